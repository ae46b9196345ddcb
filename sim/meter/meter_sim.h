#pragma once

#include "sim/common/sim_link.h"

#include "platform/time_source.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace sim {

// An electricity meter as IEC 62056-21 (mode C) describes it from the meter's side, plus what
// the maker's meters add (the addressed call "/A...", the password handshake, "E2_SETENA").
//
// The meter answers a request after its reaction time (200 ms unless set), at the line speed in
// force: it signs on at its initial speed (300 baud on an optical head), switches to the speed
// of the option select only after that message, and returns to the initial speed after a
// readout, a break or its inactivity time. On a link that knows the configurator's line speed
// (an in-process fake port) it ignores what was sent at another speed, and what it sends at
// another speed reaches the configurator as debris. Over TCP (a module's transparent port) and a
// pseudo-terminal there is no speed.
//
// It checks the option select (protocol character "0", a speed not above the one it proposed, a
// known mode), the block check of every programming-mode message (NAK on a bad one), answers a
// NAK by repeating its last message, and checks passwords with its own handshake settings.
class MeterSim : public QObject
{
    Q_OBJECT
public:
    // The line's faults (see TransportFaults) and the meter's own; a reply number of 0
    // switches a fault off.
    struct Faults : TransportFaults
    {
        int badBccReply = 0;            // this reply carries a wrong block check
        bool badBccAll = false;         // every reply carries a wrong block check
        int damageReply = 0;            // a bit of this reply is flipped on the line (the last value
                                        // character before ")"), after its block check was made
        bool damageAll = false;         // every reply is damaged so
        bool refusePassword = false;    // every password is refused (NAK): a wrong password
        bool noPasswordRequest = false; // programming mode is asked for and no "P0" comes
        bool echo = false;              // an optical head that echoes every byte it receives
        int slowMs = 0;                 // a slow meter: every reply this much later than the reaction time
        bool endlessReadout = false;    // a readout starts (STX and lines) and never ends
        QByteArray debris; // sent when the link opens and every 200 ms after (debris on the line)
    };

    // The maker's password handshake, as the meter holds it: the answer to a seed s is
    // (s + addend) mod modulus in hexadecimal (4 digits at least); a read-only session may
    // answer readAnswer; the seed staticSeed asks for the static password.
    struct Handshake
    {
        int addend = 0x3A5C;
        int modulus = 0x10000;
        QByteArray readAnswer = "2718";
        QByteArray staticSeed = "9999";
    };

    // Identities of the families a configurator meets.
    enum class Family { MakerOld, MakerObis, Emh, Lgz, Abb };
    static QByteArray identificationOf(Family family);

    explicit MeterSim(SimLink *link, QObject *parent = nullptr);

    // The identification message without "/" and CR LF: manufacturer, speed character, model
    // and the rest ("MRV5KMO-12345678-VP01.62", "EMH5LZQJ-1234", "LGZ5ZMD4104100.B23").
    void setIdentification(const QByteArray &identification) { m_identification = identification; }
    void setFamily(Family family) { m_identification = identificationOf(family); }
    QByteArray identification() const { return m_identification; }
    // The bus address answered in addressed calls; empty answers any.
    void setAddress(const QByteArray &address) { m_address = address; }
    // The static password (P1) and the seed of the password request.
    void setPassword(const QByteArray &password) { m_password = password; }
    void setSeed(const QByteArray &seed) { m_seed = seed; }
    void setHandshake(const Handshake &handshake) { m_handshake = handshake; }
    Handshake handshake() const { return m_handshake; }
    // The data lines of the readout, "code(value)" each, separated by CR LF or LF. Register
    // reads answer from the same lines.
    void setReadout(const QByteArray &lines);
    // The most a file of readout lines may hold (meter-sim --data).
    static constexpr qint64 MaxReadoutFileSize = 16 << 20;
    QByteArray readoutLines() const { return m_readout; }
    // A readout of about this many bytes: the current lines and then load lines.
    void setReadoutSize(qsizetype bytes);
    // The lines of the table a mode character (option select "0".."9") selects; by default every
    // table is the readout.
    void setTable(char mode, const QByteArray &lines);
    void setRegister(const QByteArray &code, const QByteArray &value) { m_registers[code] = value; }
    // The whole answer text to a read of code (instead of "code(value)"); by default the maker's
    // OBIS meters answer "L" with their number register.
    void setAnswer(const QByteArray &code, const QByteArray &answer) { m_answers[code] = answer; }
    QByteArray registerValue(const QByteArray &code) const { return m_registers.value(code); }
    // The answer to a register the meter does not know ("(ERR01)", "(ERROR)", "(ER01)").
    void setErrorText(const QByteArray &text) { m_errorText = text; }
    // Registers that are not known answer "0" instead of the error text.
    bool answerEveryRegister = false;
    // Commands (code and data, "R1_REG13()") the meter leaves unanswered.
    QList<QByteArray> silentCommands;
    // An LZM meter: its password request and its answers carry no block check.
    bool lzmStyle = false;
    // Register reads of these model codes come without block check (the maker's meters).
    bool readsWithoutBcc() const;

    // Commands the meter does not know (code "R5", data "P.01(...)"): the answer between STX
    // and ETX (the meter adds the framing and block check), or a single ACK or NAK byte; no
    // value: the meter answers NAK.
    using CommandHandler =
        std::function<std::optional<QByteArray>(const QByteArray &code, const QByteArray &data)>;
    void setCommandHandler(CommandHandler handler) { m_handler = std::move(handler); }
    // A memory the meter holds beside its registers (a load-profile memory): once the password
    // is settled it is asked first for every command, before the meter's own registers (the
    // clock among them); what it answers leaves with the meter's framing, speed, reaction time
    // and block check; nothing: the meter answers as it would without it.
    void attachMemory(CommandHandler memory) { m_memory = std::move(memory); }
    // The same, for a memory that also says how each answer leaves: later than the reaction
    // time (a meter slow with that answer), twice (the copy some time after it), or not at all.
    struct MemoryAnswer
    {
        QByteArray text;
        int laterMs = 0;
        int copies = 1;
        int copyAfterMs = 0;
    };
    using MemoryAnswers =
        std::function<std::optional<MemoryAnswer>(const QByteArray &code, const QByteArray &data)>;
    void attachMemoryAnswers(MemoryAnswers memory) { m_memoryAnswers = std::move(memory); }

    // --- timing and speed
    // The time between the end of a request and the start of its answer (standard: 200-1500 ms).
    void setReactionMs(int ms) { m_reactionMs = ms; }
    int reactionMs() const { return m_reactionMs; }
    // The speed the meter signs on at (300 on an optical head; a bus meter its bus speed).
    void setInitialBaud(int baud) { m_initialBaud = baud; }
    int initialBaud() const { return m_initialBaud; }
    // A bus meter keeps its speed whatever the option select says.
    void setFixedSpeed(bool fixed) { m_fixedSpeed = fixed; }
    // The speed the meter talks at now (over a link without speed: 0).
    int currentBaud() const { return m_speed; }
    // How long the meter waits for the option select after its identification, and without a
    // message in programming mode, before it returns to its initial state.
    void setOptionTimeoutMs(int ms) { m_optionTimeoutMs = ms; }
    void setInactivityMs(int ms) { m_inactivityMs = ms; }

    // The full readout block: STX, the lines, "!" CR LF, ETX, BCC.
    QByteArray readoutBlock() const;
    static quint8 bcc(const QByteArray &bytes);
    // The answer the meter expects to a seed (P2) in a session that may write.
    QByteArray dynamicAnswer(const QByteArray &seed) const;
    static QByteArray dynamicAnswer(const QByteArray &seed, const Handshake &handshake);

    Faults faults;

    // What happened, for tests.
    int repliesSent() const { return m_link->repliesMade(); }
    bool programmingMode() const { return m_programming; }
    QByteArray lastOption() const { return m_lastOption; }
    const QList<QByteArray> &commands() const { return m_commands; } // command texts (framing removed)
    int signOns() const { return m_signOns; }
    int breaks() const { return m_breaks; }
    int wakeUpBytes() const { return m_wakeUps; }
    QList<qint64> signOnTicks() const { return m_signOnTicks; }
    bool writeAccess() const { return m_writeAccess; }
    int naksReceived() const { return m_naksReceived; }    // NAKs the configurator sent
    int naksSent() const { return m_naksSent; }            // NAKs for damaged messages
    int badOptions() const { return m_badOptions; }        // option selects refused
    int wrongSpeedBytes() const { return m_wrongSpeed; }   // bytes ignored for their speed
    QList<int> speedsUsed() const { return m_speedsUsed; } // speeds the meter answered at, in order

signals:
    void commandReceived(const QByteArray &command);

private:
    enum class State { Idle, AwaitOption, Programming };

    void onReceived(const QByteArray &bytes);
    void onAttached();
    void process();
    bool handleIdle();
    bool handleOption();
    bool handleFrame();
    void command(const QByteArray &code, const QByteArray &data);
    // Sends a handler's answer: a lone ACK or NAK as it is, else text between STX and ETX.
    void replyText(const QByteArray &answer, int laterMs = 0);
    // Sends a message after the reaction time (and laterMs more) at the speed now in force;
    // withBcc adds the block check over everything after the first byte.
    void reply(const QByteArray &bytes, bool withBcc = false, bool remember = true, int laterMs = 0);
    void sendLater(const QByteArray &bytes, int baud, int delayMs);
    std::function<bool()> leaving(int baud);
    void toIdle();
    void armTimeout(int ms);
    QByteArray tableFor(char mode) const;

    SimLink *m_link;
    QByteArray m_in;
    State m_state = State::Idle;
    QByteArray m_identification = "MRV5KMO-12345678-VP01.62";
    QByteArray m_address;
    QByteArray m_password = "1234567890";
    QByteArray m_seed = "3A7F";
    Handshake m_handshake;
    QByteArray m_readout;
    QMap<char, QByteArray> m_tables;
    QMap<QByteArray, QByteArray> m_registers;
    QMap<QByteArray, QByteArray> m_answers;
    QByteArray m_errorText = "(ERR01)";
    CommandHandler m_handler;
    CommandHandler m_memory;
    MemoryAnswers m_memoryAnswers;
    platform::Timer *m_noise = nullptr;
    platform::Timer *m_timeout = nullptr;

    int m_reactionMs = 200;
    int m_initialBaud = 300;
    bool m_fixedSpeed = false;
    int m_speed = 0;
    int m_optionTimeoutMs = 5000;
    int m_inactivityMs = 120000;
    QByteArray m_lastSent; // the last message, repeated on a NAK
    int m_lastSentBaud = 0;
    quint64 m_epoch = 0; // bumps when the meter starts over: answers still waiting are dropped

    bool m_programming = false;
    bool m_writeAccess = false;
    bool m_passwordAccepted = false;
    QByteArray m_lastOption;
    QList<QByteArray> m_commands;
    int m_signOns = 0;
    int m_breaks = 0;
    int m_wakeUps = 0;
    int m_naksReceived = 0;
    int m_naksSent = 0;
    int m_badOptions = 0;
    int m_wrongSpeed = 0;
    QList<int> m_speedsUsed;
    QList<qint64> m_signOnTicks;
};

} // namespace sim
