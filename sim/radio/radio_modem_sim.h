#pragma once

// The Elester radio modem behind a TCP transparent module, with a meter at the far end of its
// radio link. Everything travels in its frames: F1, type, receiver, sender, size (little-endian),
// data, CRC-16/KERMIT, F2, with F0, F1 and F2 escaped as F0 and their low four bits. It answers
// the registration frames (type 0, data 01 n 00 00) with "A" n, passes the data of type-3 frames
// to the meter and sends the meter's answer back in type-3 frames, each frame one block. It can
// ask for confirmations (type 8) and report errors (type 5).

#include "sim/common/sim_link.h"
#include "sim/modem/behind.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace sim {

class RadioModemSim : public QObject
{
    Q_OBJECT
public:
    struct Frame
    {
        quint8 type = 0;
        quint16 receiver = 0;
        quint16 sender = 0;
        QByteArray data;
        bool crcGood = false;
    };

    explicit RadioModemSim(SimLink *link, Behind *meter, QObject *parent = nullptr);

    // Frame codec of the radio modem.
    static quint16 crc(const QByteArray &bytes);
    static QByteArray frame(quint8 type, quint16 receiver, quint16 sender, const QByteArray &data);
    // False when the block is not exactly one frame.
    static bool parse(const QByteArray &block, Frame *out);

    // Settings and faults.
    QSet<int> unansweredRegistrations; // registration numbers (3, 4, 5) never answered
    int wrongRegistrationAnswers = 0;  // answers "A" 9 first, that many times
    bool askConfirmation = false;      // sends a type-8 frame before each answer
    bool reportErrorFrame = false;     // sends a type-5 frame before each answer
    int chunk = 64;                    // data bytes per answer frame

    QList<Frame> received() const { return m_received; }
    QList<int> registrations() const { return m_registrations; }
    QList<QByteArray> confirmations() const { return m_confirmations; }
    int noise() const { return m_noise; }

private:
    void onReceived(const QByteArray &bytes);

    QPointer<SimLink> m_link;
    Behind *m_meter;
    QByteArray m_in;
    QList<Frame> m_received;
    QList<int> m_registrations;
    QList<QByteArray> m_confirmations;
    int m_noise = 0;
};

} // namespace sim
