#pragma once

// A Hayes-compatible modem on the computer's line, with a far end behind it once it has dialled.
// In command mode it takes AT command lines ending CR and answers with verbose result codes
// (CR LF text CR LF); ATD dials and, after the dial time, answers CONNECT, BUSY, NO CARRIER,
// NO ANSWER or NO DIALTONE; in data mode the bytes pass to the far end and back; "+++" with a
// guard time of silence before and after returns to command mode; ATH and a closed line (DTR
// dropped) hang up.

#include "sim/common/sim_link.h"
#include "sim/modem/behind.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

namespace sim {

class HayesModemSim : public QObject
{
    Q_OBJECT
public:
    enum class Dial { Connect, Busy, NoCarrier, NoAnswer, NoDialTone };

    explicit HayesModemSim(SimLink *link, QObject *parent = nullptr);

    void setBehind(Behind *behind);

    // Settings and faults.
    Dial dialOutcome = Dial::Connect;
    int dialTimeMs = 3000;
    int guardTimeMs = 1000;
    bool echo = true;
    bool silent = false; // answers nothing at all
    QByteArray connectText = "CONNECT 9600";
    // BUSY followed at once by NO CARRIER in the same block.
    bool busyThenNoCarrier = false;

    // The far end drops the carrier: NO CARRIER, back to command mode.
    void dropCarrier();

    bool online() const { return m_online; }
    bool dataMode() const { return m_dataMode; }
    QList<QByteArray> commands() const { return m_commands; }
    QByteArray lastDialled() const { return m_lastDialled; }
    int hangUps() const { return m_hangUps; }
    int escapes() const { return m_escapes; }
    // Everything the far end received.
    QByteArray passedOn() const { return m_passedOn; }

private:
    void onReceived(const QByteArray &bytes);
    void commandByte(char c);
    void runCommand(const QByteArray &line);
    void result(const QByteArray &text);
    void hangUp(bool tellComputer);
    void connectFarEnd();

    QPointer<SimLink> m_link;
    Behind *m_behind = nullptr;
    bool m_online = false;   // carrier up
    bool m_dataMode = false; // bytes go to the far end
    bool m_dialling = false;
    QByteArray m_line;
    QList<QByteArray> m_commands;
    QByteArray m_lastDialled;
    QByteArray m_passedOn;
    int m_hangUps = 0;
    int m_escapes = 0;
    // Escape detection.
    qint64 m_lastDataTick = -1000000;
    int m_plusCount = 0;
    int m_generation = 0; // cancels pending dial and escape checks
};

} // namespace sim
