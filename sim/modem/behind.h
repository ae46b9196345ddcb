#pragma once

#include "sim/common/sim_link.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>

namespace sim {

// What sits behind a link device (a modem, a communication unit, a radio modem): it hears what
// the far end sends and answers through reply(). linkUp and linkDown say when a connection
// to it is made and lost.
class Behind
{
public:
    virtual ~Behind() = default;
    virtual void receive(const QByteArray &bytes) = 0;
    virtual void linkUp() {}
    virtual void linkDown() {}
    // Set by the device in front.
    std::function<void(const QByteArray &)> reply;
    // Asks the device in front to end the connection (an adapter that refuses a user).
    std::function<void()> hangUp;

protected:
    void send(const QByteArray &bytes)
    {
        if (reply)
            reply(bytes);
    }
};

// Puts a Behind directly on a link (a unit reached over TCP, without a modem).
class BehindOnLink : public QObject
{
    Q_OBJECT
public:
    BehindOnLink(SimLink *link, Behind *behind, QObject *parent = nullptr);

private:
    QPointer<SimLink> m_link;
};

// A minimal IEC 62056-21 meter: answers the sign-on request ("/?!" or "/?" address "!") with its
// identification and the option select message with its data readout; a break ends the dialogue.
class MiniIecMeter : public Behind
{
public:
    MiniIecMeter();
    void receive(const QByteArray &bytes) override;
    void linkDown() override { m_in.clear(); }

    // Without "/" and CR LF.
    QByteArray identification = "MRV5KMO-12345678-VP01.62";
    // The address it answers in addressed calls; empty: any.
    QByteArray address;
    // The register lines of the readout, each ending CR LF.
    QByteArray lines = "0.0.0(12345678)\r\n1.8.0(000123.4*kWh)\r\n2.8.0(000001.2*kWh)\r\n";
    // Faults.
    bool silent = false;

    // The data message as sent: STX, lines, "!" CR LF, ETX, BCC.
    QByteArray readoutBlock() const;
    int signOns() const { return m_signOns; }
    int readouts() const { return m_readouts; }
    QByteArray lastOption() const { return m_lastOption; }

    static quint8 bcc(const QByteArray &bytes);

private:
    QByteArray m_in;
    int m_signOns = 0;
    int m_readouts = 0;
    QByteArray m_lastOption;
};

} // namespace sim
