#pragma once

#include "sim/common/sim_link.h"

#include "platform/time_source.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace sim {

// An electricity meter that speaks IEC 62056-21 as the meter component meets it: the addressed
// call of a bus ("/A..." answered "/g..."), the sign-on request "/?!" or "/C!" answered by the
// identification message, the option select message (ACK "0" Z Y CR LF) that chooses a data
// readout or the programming mode, the password request "P0" with its seed, the passwords "P1"
// (static) and "P2" (answer to the seed), register reads, writes, execute commands and the
// break. Its replies can be spoiled on purpose (Faults) to try the component's error paths.
class MeterSim : public QObject
{
    Q_OBJECT
public:
    // Replies are numbered from 1 in the order the meter sends them; 0 switches a fault off.
    struct Faults
    {
        int dropReply = 0;       // this reply is never sent
        int delayReply = 0;      // this reply leaves delayMs late
        int delayMs = 0;
        int badBccReply = 0;     // this reply carries a wrong block check
        bool split = false;      // every reply leaves one byte at a time
        bool refusePassword = false; // every password is refused (NAK)
        bool noPasswordRequest = false; // programming mode is asked for and no "P0" comes
        bool silent = false;     // the meter answers nothing at all
        int silentAfter = 0;     // after this many replies the meter answers nothing
        int closeAfter = 0;      // after this many replies the meter drops the link
        bool echo = false;       // an optical head that echoes every byte it receives
        QByteArray noise;        // sent when the link opens and every 200 ms after (debris on the line)
    };

    explicit MeterSim(SimLink *link, QObject *parent = nullptr);

    // The identification message without "/" and CR LF: manufacturer, speed character, model
    // and the rest ("MRV5KMO-12345678-VP01.62", "EMH5LZQJ-1234", "LGZ5ZMD4104100.B23").
    void setIdentification(const QByteArray &identification) { m_identification = identification; }
    QByteArray identification() const { return m_identification; }
    // The bus address answered in addressed calls; empty answers any.
    void setAddress(const QByteArray &address) { m_address = address; }
    // The static password (P1) and the seed of the password request.
    void setPassword(const QByteArray &password) { m_password = password; }
    void setSeed(const QByteArray &seed) { m_seed = seed; }
    // The data lines of the readout, "code(value)" each, separated by CR LF or LF. Register
    // reads answer from the same lines.
    void setReadout(const QByteArray &lines);
    bool loadReadout(const QString &path, QString *error = nullptr);
    QByteArray readoutLines() const { return m_readout; }
    void setRegister(const QByteArray &code, const QByteArray &value) { m_registers[code] = value; }
    // The whole answer text to a read of code (instead of "code(value)"); by default the maker's
    // OBIS meters answer "L" with their number register.
    void setAnswer(const QByteArray &code, const QByteArray &answer) { m_answers[code] = answer; }
    QByteArray registerValue(const QByteArray &code) const { return m_registers.value(code); }
    // Registers that are not known answer "0" instead of an error.
    bool answerEveryRegister = false;
    // Commands (code and data, "R1_REG13()") the meter leaves unanswered.
    QList<QByteArray> silentCommands;
    // An LZM meter: its password request and its answers carry no block check.
    bool lzmStyle = false;
    // Register reads of these model codes come without block check (the maker's meters).
    bool readsWithoutBcc() const;

    // The full readout block: STX, the lines, "!" CR LF, ETX, BCC.
    QByteArray readoutBlock() const;
    static quint8 bcc(const QByteArray &bytes);
    // The answer the meter expects to a seed (P2) in a session that may write.
    static QByteArray dynamicAnswer(const QByteArray &seed);

    Faults faults;

    // What happened, for tests.
    int repliesSent() const { return m_replyCount; }
    bool programmingMode() const { return m_programming; }
    QByteArray lastOption() const { return m_lastOption; }
    const QList<QByteArray> &commands() const { return m_commands; } // command texts (framing removed)
    int signOns() const { return m_signOns; }
    int breaks() const { return m_breaks; }
    int wakeUpBytes() const { return m_wakeUps; }
    QList<qint64> signOnTicks() const { return m_signOnTicks; }
    bool writeAccess() const { return m_writeAccess; }

signals:
    void commandReceived(const QByteArray &command);

private:
    enum class State { Idle, AwaitOption, AwaitPassword, Programming };

    void onReceived(const QByteArray &bytes);
    void onAttached();
    void process();
    bool handleIdle();
    bool handleOption();
    bool handleFrame();
    void command(const QByteArray &code, const QByteArray &data);
    void reply(const QByteArray &bytes, bool withBcc = false);
    void reset();

    SimLink *m_link;
    QByteArray m_in;
    State m_state = State::Idle;
    QByteArray m_identification = "MRV5KMO-12345678-VP01.62";
    QByteArray m_address;
    QByteArray m_password = "1234567890";
    QByteArray m_seed = "3A7F";
    QByteArray m_readout;
    QMap<QByteArray, QByteArray> m_registers;
    QMap<QByteArray, QByteArray> m_answers;
    platform::Timer *m_noise = nullptr;

    int m_replyCount = 0;
    bool m_programming = false;
    bool m_writeAccess = false;
    QByteArray m_lastOption;
    QList<QByteArray> m_commands;
    int m_signOns = 0;
    int m_breaks = 0;
    int m_wakeUps = 0;
    QList<qint64> m_signOnTicks;
};

} // namespace sim
