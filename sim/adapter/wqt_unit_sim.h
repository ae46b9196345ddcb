#pragma once

// The communication unit WQT at the far end of a modem link: it greets a new connection with
// its banner and a password prompt (or its ready prompt when it has no password), takes the
// log-on request SOH "0100PI" password EOT, answers SOH "0100T" EOT or SOH "0100N" EOT, and once
// logged on passes everything to the meter behind it. SOH "0100K" EOT logs off.

#include "sim/modem/behind.h"

namespace sim {

class WqtUnitSim : public Behind
{
public:
    explicit WqtUnitSim(Behind *meter = nullptr);
    void receive(const QByteArray &bytes) override;
    void linkUp() override;
    void linkDown() override;

    QByteArray banner = "WQT v2.10";
    QByteArray password = "1234";
    // Faults.
    bool silent = false;
    bool refuseAlways = false;

    bool loggedOn() const { return m_loggedOn; }
    QList<QByteArray> passwordsTried() const { return m_tried; }
    int logOffs() const { return m_logOffs; }

private:
    void logOn();

    Behind *m_meter;
    QByteArray m_in;
    QByteArray m_tail;
    bool m_loggedOn = false;
    QList<QByteArray> m_tried;
    int m_logOffs = 0;
};

} // namespace sim
