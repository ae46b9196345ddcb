#pragma once

// The communication adapter NDa: a concentrator that keeps the data of the meters attached to it
// and answers text questions (lines ending CR LF) over a modem link or TCP. It greets a new
// connection with its banner and password prompt, answers "LIST" with its meter list, "DAT",
// "DAP", "DAI", "ONL", "ONC" and "DAD" with a meter's data table, profile, last cycles, online
// values and daily data (STX ... ETX BCC, then "endm."), switches to packet mode on "PACK"
// (packets STX, 4-digit length, SOH, data, ETX, XOR check, acknowledged by "ISOK", asked again
// by "ISER"), and opens a transparent channel to a meter with "/R", "/S", "/B" (or "EXTR",
// "EXTS", "EXTB" over a modem): "/X" text passes the text with CR LF, "/Y" text without, "/K"
// ends the channel.

#include "sim/modem/behind.h"

#include <QList>
#include <QMap>

namespace sim {

struct NdaMeter
{
    QByteArray number;
    QByteArray identification = "MRV5KMO-12345678-VP01.62";
    QByteArray table = "0.0.0(12345678)\r\n1.8.0(000123.4*kWh)\r\n";
    QByteArray online = "1.7.0(0.123*kW)\r\n32.7.0(230.1*V)\r\n"; // empty: "???"
    QByteArray profile = "P.01(2603150015)(0.25)\r\n";
    QMap<int, QByteArray> days; // day (1 = today) to its lines; a missing day has no data
};

class NdaAdapterSim : public Behind
{
public:
    explicit NdaAdapterSim(Behind *transparentMeter = nullptr);
    void receive(const QByteArray &bytes) override;
    void linkUp() override;
    void linkDown() override;

    QList<NdaMeter> meters;
    QByteArray banner = "NDa v3.1";
    QByteArray password = "1234";
    int packetSize = 40;

    // Echoes every line it receives (the log-on password too), after echoLead, before it
    // answers: as an adapter on a terminal line does.
    bool echo = false;
    QByteArray echoLead = "\r\n";

    // Faults.
    bool silent = false;
    bool greets = true;            // greets a new connection (otherwise only a "CONNECT" line)
    int refuseUsers = 0;           // connections refused with "USERS"
    int endConnections = 0;        // connections ended with "END."
    int updatingAnswers = 0;       // data questions answered "Aktualizacja danych"
    int damagedPackets = 0;        // packets sent with a wrong check character (each once)
    bool repeatPacketOnce = false; // sends a packet twice, as if "ISOK" was lost
    int damagedOnline = 0;         // online and day answers with a wrong block check
    bool noData = false;
    bool dayStopsHalfWay = false; // day answers break off after their first characters       // every data
                                  // question answered "Brak danych"
    int statusPollsBefore3 = 2;
    bool busyOnR = false;
    bool silentOnR = false;
    bool silentOnData = false;

    // Everything asked, one line each.
    QList<QByteArray> questions() const { return m_questions; }
    bool loggedOn() const { return m_loggedOn; }
    bool transparent() const { return m_transparent; }
    int connections() const { return m_connections; }
    int packetsSent() const { return m_packetsSent; }

    static QByteArray block(const QByteArray &text); // STX text ETX BCC

private:
    void line(const QByteArray &l);
    void question(const QByteArray &q);
    const NdaMeter *meterAt(const QByteArray &digits) const;
    QByteArray dataAnswer(const NdaMeter &m, const QByteArray &lines) const;
    void startPackets(const NdaMeter &m);
    void sendPacket();

    Behind *m_meter;
    QByteArray m_in;
    bool m_loggedOn = false;
    bool m_refused = false;
    bool m_packetMode = false;
    bool m_transparent = false;
    int m_statusPolls = 0;
    QList<QByteArray> m_questions;
    QList<QByteArray> m_packets;
    int m_packet = 0;
    int m_packetsSent = 0;
    int m_connections = 0;
};

} // namespace sim
