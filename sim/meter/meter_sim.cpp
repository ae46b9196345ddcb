/*
 * Plays an IEC 62056-21 meter at the far end of a SimLink. Received bytes gather in m_in, and
 * process() hands them to the handler of the current state: idle waits for a sign-on, the next
 * state for the option select, and programming mode for framed commands, which command() answers.
 * Answers go through reply(), which adds the block check and the faults and can keep the message
 * for a NAK. toIdle() raises m_epoch, and answers still waiting compare it with the epoch they
 * were made in, so a meter that starts over drops what it owed.
 */
#include "meter_sim.h"

#include "platform/time_source.h"

namespace sim {

namespace {

// The control characters of IEC 62056-21.
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;

// The baud rates of the speed characters of mode C.
int baudOf(char z)
{
    static const int rates[] = {300, 600, 1200, 2400, 4800, 9600, 19200};
    // 0 tells the callers that the character names no speed of mode C: '5' gives 9600, a letter
    // gives 0.
    return z >= '0' && z <= '6' ? rates[z - '0'] : 0;
}

// The maker's models whose register reads come without block check.
bool isNoBccModel(const QByteArray &identification)
{
    // Tested first, so an identification with xDIM counts as one with block check even if it also
    // contains a code from the list.
    if (identification.contains("xDIM"))
        return false;
    for (const char *code : {"ZUH", "TVR", "KMO", "GWD", "xRU", "xGUN", "PELQ", "BOWH", "QV1", "JQ3", "HN8",
                             "RX2", "VONIR", "ZETUG", "YUT", "OKW", "xWOF"}) {
        if (identification.contains(code))
            return true;
    }
    return false;
}

// The code ("0.9.1") and the value of a line "0.9.1(10:00:00)"; false for anything else.
bool splitRegister(const QByteArray &line, QByteArray *code, QByteArray *value)
{
    // The first '(' and the last ')' count, so a value may hold parentheses itself: "0.1(a)(b)"
    // gives the value "a)(b". A line with nothing before the '(' is refused.
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open <= 0 || close < open)
        return false;
    *code = line.left(open);
    *value = line.mid(open + 1, close - open - 1);
    return true;
}

} // namespace

// The strings lack the leading '/', which handleIdle() adds. The fourth character is the speed
// proposal handleOption() checks against, here '5' for 9600, and the first three decide in
// command() whether a password is needed.
QByteArray MeterSim::identificationOf(Family family)
{
    switch (family) {
    case Family::MakerOld: return "MRV5KMO-12345678-VP01.62";
    case Family::MakerObis: return "MRV5PELQ-1234567-VP05.10";
    case Family::Emh: return "EMH5LZQJ-12345678-V3.10";
    case Family::Lgz: return "LGZ5ZMD4104100.B23";
    case Family::Abb: return "ABB5A1700";
    }
    return {};
}

MeterSim::MeterSim(SimLink *link, QObject *parent) : QObject(parent), m_link(link)
{
    connect(link, &SimLink::received, this, &MeterSim::onReceived);
    connect(link, &SimLink::attached, this, &MeterSim::onAttached);
    // Half a request from the lost peer must not be joined to the first bytes of the next one, so
    // the input is dropped along with the session.
    connect(link, &SimLink::detached, this, [this] {
        m_noise->stop();
        m_in.clear();
        toIdle();
    });
    m_noise = new platform::Timer(this, 200);
    connect(m_noise, &platform::Timer::timeout, this, [this] {
        if (m_link->isAttached() && !faults.debris.isEmpty())
            m_link->send(faults.debris);
        else
            m_noise->stop();
    });
    m_timeout = new platform::Timer(this, m_optionTimeoutMs);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &platform::Timer::timeout, this, [this] { toIdle(); });
    // Sent word for word when register "L" is read, so the answer carries another code than the
    // request. command() looks here before it looks in m_registers.
    m_answers["L"] = "C.1.0(12345678901234)";
    setReadout("0.0.0(12345678)\r\n"
               "0.9.1(10:00:00)\r\n"
               "0.9.2(26-03-16)\r\n"
               "1.8.0(000123.456*kWh)\r\n"
               "1.8.1(000100.000*kWh)\r\n"
               "1.8.2(000023.456*kWh)\r\n"
               "2.8.0(000000.000*kWh)\r\n"
               "C.1.0(12345678901234)\r\n"
               "D110(12345678901)\r\n");
}

// Takes lines ending in LF or CR LF and stores them with CR LF. The readout is replaced, while
// m_registers is added to or overwritten; a line that splitRegister() refuses stands in the
// readout alone.
void MeterSim::setReadout(const QByteArray &lines)
{
    QByteArray text = lines;
    text.replace("\r\n", "\n");
    m_readout.clear();
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        m_readout += line + "\r\n";
        QByteArray code, value;
        if (splitRegister(line, &code, &value))
            m_registers[code] = value;
    }
}

void MeterSim::setReadoutSize(qsizetype bytes)
{
    int n = 0;
    while (m_readout.size() < bytes) {
        const QByteArray line = "P.98." + QByteArray::number(n % 100) + "(" +
                                QByteArray::number(n).rightJustified(10, '0') + "*kWh)\r\n";
        m_readout += line;
        ++n;
    }
}

void MeterSim::setTable(char mode, const QByteArray &lines)
{
    QByteArray text = lines;
    text.replace("\r\n", "\n");
    QByteArray table;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            table += line + "\r\n";
    }
    m_tables[mode] = table;
}

// A mode without a table of its own gets the general readout; a table that was set empty stays
// empty.
QByteArray MeterSim::tableFor(char mode) const
{
    return m_tables.value(mode, m_readout);
}

// This concerns the block check of the requests, which handleFrame() then treats as optional; the
// answers of these meters still carry one.
bool MeterSim::readsWithoutBcc() const
{
    return m_identification.startsWith("MRV") && isNoBccModel(m_identification);
}

// XOR over the bytes given. Callers leave out the leading SOH or STX and include the ETX: for a
// break, "B0" and ETX give 42 ^ 30 ^ 03 = 71 (hex).
quint8 MeterSim::bcc(const QByteArray &bytes)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    return x;
}

QByteArray MeterSim::readoutBlock() const
{
    const QByteArray body = m_readout + "!\r\n" + ETX;
    return STX + body + char(bcc(body));
}

QByteArray MeterSim::dynamicAnswer(const QByteArray &seed) const
{
    return dynamicAnswer(seed, m_handshake);
}

// The seed is read as hexadecimal, and the sum is reduced by the modulus: seed "00FF" with addend
// 1 and modulus 65536 gives 256, sent as "0100". A seed that is no number or a modulus below 1
// gives an empty answer, which command() does not accept as the computed one.
QByteArray MeterSim::dynamicAnswer(const QByteArray &seed, const Handshake &handshake)
{
    bool ok = false;
    const quint64 value = seed.toULongLong(&ok, 16);
    if (!ok || handshake.modulus <= 0)
        return {};
    const quint64 answer = (value + quint64(handshake.addend)) % quint64(handshake.modulus);
    return QByteArray::number(answer, 16).toUpper().rightJustified(4, '0');
}

// Ends the session and cancels answers not yet sent by raising the epoch. m_in stays as it is,
// because process() calls this with a new sign-on still in it. Speed 0 means that the link cannot
// tell the peer's speed, which turns off the speed check and switching.
void MeterSim::toIdle()
{
    ++m_epoch;
    m_state = State::Idle;
    m_programming = false;
    m_writeAccess = false;
    m_passwordAccepted = false;
    m_lastSent.clear();
    m_timeout->stop();
    m_speed = m_link->knowsPeerSpeed() ? m_initialBaud : 0;
}

// A time of 0 or less switches the timeout off, so the state then lasts until the peer ends it.
void MeterSim::armTimeout(int ms)
{
    if (ms <= 0) {
        m_timeout->stop();
        return;
    }
    m_timeout->setInterval(ms);
    m_timeout->start();
}

void MeterSim::onAttached()
{
    m_in.clear();
    toIdle();
    if (!faults.debris.isEmpty()) {
        m_link->send(faults.debris);
        m_noise->start();
    }
}

void MeterSim::onReceived(const QByteArray &bytes)
{
    if (faults.echo)
        m_link->send(bytes);
    if (m_link->knowsPeerSpeed()) {
        if (m_speed == 0)
            m_speed = m_initialBaud;
        // A value of 0 or less counts as unknown, and the bytes are then taken. After a switch to
        // 9600, a peer still sending at 300 is not heard, and its bytes are counted.
        const int sentAt = m_link->peerBaud();
        if (sentAt > 0 && sentAt != m_speed) {
            // A receiver at another speed sees no characters, only a broken line.
            m_wrongSpeed += int(bytes.size());
            return;
        }
    }
    m_in += bytes;
    // Nothing a real meter keeps grows without bound: a line longer than any request is noise.
    if (m_in.size() > 65536)
        m_in = m_in.right(1024);
    process();
}

// A handler returns true after it has removed something from m_in and false when it needs more
// bytes. Returning true without removing anything would keep this loop running forever.
void MeterSim::process()
{
    bool progressed = true;
    while (progressed && !m_in.isEmpty()) {
        // Wake-up characters and keep-alive NULs are taken in any state.
        while (!m_in.isEmpty() && (quint8(m_in.at(0)) == 0xFF || m_in.at(0) == '\0')) {
            ++m_wakeUps;
            m_in.remove(0, 1);
        }
        if (m_in.isEmpty())
            return;
        // A NAK asks for the last message again.
        if (m_in.at(0) == NAK) {
            m_in.remove(0, 1);
            // In Idle a NAK is counted but not answered, which includes the time after a data
            // readout, since handleOption() sets Idle as soon as the readout is queued.
            ++m_naksReceived;
            if (!m_lastSent.isEmpty() && m_state != State::Idle)
                sendLater(m_lastSent, m_lastSentBaud, m_reactionMs + faults.slowMs);
            continue;
        }
        if (m_in.at(0) == '/' && m_state != State::Idle)
            toIdle(); // a new sign-on request starts over
        switch (m_state) {
        case State::Idle: progressed = handleIdle(); break;
        case State::AwaitOption: progressed = handleOption(); break;
        case State::Programming: progressed = handleFrame(); break;
        }
    }
}

bool MeterSim::handleIdle()
{
    if (m_in.at(0) == SOH)
        return handleFrame(); // a break
    const qsizetype slash = m_in.indexOf('/');
    if (slash < 0) {
        m_in.clear();
        return false;
    }
    // What stands before the '/' is noise; the request itself stays in the buffer until its CR LF
    // has come.
    m_in.remove(0, slash);
    const qsizetype end = m_in.indexOf("\r\n");
    if (end < 0)
        return false;
    const QByteArray line = m_in.left(end);
    m_in.remove(0, end + 2);
    if (line.startsWith("/?") || line == "/C!") {
        if (!line.endsWith('!'))
            return true;
        // "/?12345678!" has 11 characters, so mid(2, 8) gives the address; "/C!" signs on without
        // one. An empty address on either side matches, and a request for another meter gets no
        // answer.
        const QByteArray address = line.startsWith("/?") ? line.mid(2, line.size() - 3) : QByteArray();
        if (!address.isEmpty() && !m_address.isEmpty() && address != m_address)
            return true;
        ++m_signOns;
        m_signOnTicks.append(platform::tickCount());
        m_state = State::AwaitOption;
        reply("/" + m_identification + "\r\n");
        // The wait starts when the identification is queued, not when it leaves, so the meter's
        // own delay is added to the time the peer has.
        armTimeout(m_optionTimeoutMs + m_reactionMs + faults.slowMs);
        return true;
    }
    // Answered without a sign-on: "/A123!" gets "/g123!", the state stays Idle, and the '!' comes
    // back if the request had one.
    if (line.startsWith("/A")) {
        const bool bang = line.endsWith('!');
        const QByteArray address = line.mid(2, line.size() - 2 - (bang ? 1 : 0));
        if (m_address.isEmpty() || address == m_address)
            reply("/g" + address + (bang ? "!" : "") + "\r\n");
    }
    return true;
}

bool MeterSim::handleOption()
{
    if (m_in.at(0) == SOH)
        return handleFrame();
    const qsizetype ack = m_in.indexOf(ACK);
    // Input without an ACK is dropped as noise unless it holds a '/', which may begin a new
    // sign-on.
    if (ack < 0) {
        if (!m_in.contains('/'))
            m_in.clear();
        return false;
    }
    const qsizetype end = m_in.indexOf("\r\n", ack);
    if (end < 0)
        return false;
    m_lastOption = m_in.mid(ack, end - ack);
    m_in.remove(0, end + 2);

    // ACK V Z Y: protocol control, speed, mode.
    const QByteArray &o = m_lastOption;
    // With '5' proposed, ACK 0 5 1 is taken as 9600 baud and programming mode, ACK 0 3 0 as a
    // readout at the lower 2400, and ACK 0 6 0 is refused because it is faster than the proposal.
    // A proposal that is no mode C speed has to be returned unchanged.
    const char proposed = m_identification.size() > 3 ? m_identification.at(3) : '0';
    bool good = o.size() == 4 && o.at(1) == '0';
    const char z = good ? o.at(2) : '\0';
    const char y = good ? o.at(3) : '\0';
    if (good) {
        if (baudOf(proposed) > 0)
            good = baudOf(z) > 0 && z <= proposed;
        else
            good = z == proposed; // a speed character of its own
        good = good && y >= '0' && y <= '9' && y != '2';
    }
    if (!good) {
        // Not an option select this meter takes: it goes back to the start.
        ++m_badOptions;
        toIdle();
        return true;
    }
    m_timeout->stop();
    // The new speed holds from the first answer after the option select on.
    if (m_speed > 0 && !m_fixedSpeed)
        m_speed = baudOf(z) > 0 ? baudOf(z) : m_speed;
    if (y == '1') {
        if (faults.noPasswordRequest) {
            toIdle();
            return true;
        }
        m_state = State::Programming;
        m_programming = false;
        armTimeout(m_inactivityMs);
        if (lzmStyle)
            reply(SOH + QByteArray("P0()"));
        else
            reply(SOH + QByteArray("P0") + STX + "(" + m_seed + ")" + ETX, true);
        return true;
    }
    // A data readout of the table the mode selects; the meter then starts over.
    const QByteArray body = tableFor(y);
    if (faults.endlessReadout) {
        reply(STX + body, false, false);
        // Set directly, because toIdle() would raise the epoch and so cancel the readout that was
        // just queued. The same holds for the normal readout below.
        m_state = State::Idle; // the line never ends, the meter takes nothing more
        return true;
    }
    const int speedAtReadout = m_speed;
    reply(STX + body + "!\r\n" + ETX, true);
    // The meter returns to its initial speed once the readout has left.
    const quint64 epoch = m_epoch;
    m_state = State::Idle;
    const int baud = speedAtReadout > 0 ? speedAtReadout : m_link->baud();
    // The 6 bytes beside the body are STX, "!", CR, LF, ETX and the block check, at 10 bits a
    // character: a body of 954 bytes at 9600 baud takes 960 * 10 * 1000 / 9600 = 1000 ms.
    const qint64 wire = baud > 0 ? qint64(body.size() + 6) * 10 * 1000 / baud : 0;
    platform::post(
        this,
        [this, epoch] {
            // A sign-on that arrives in Idle does not raise the epoch, so the state is compared
            // too; otherwise this late return would end the new session.
            if (epoch == m_epoch && m_state == State::Idle)
                toIdle();
        },
        m_reactionMs + faults.slowMs + faults.delayMs + wire + 50);
    return true;
}

bool MeterSim::handleFrame()
{
    const qsizetype start = m_in.indexOf(SOH);
    if (start < 0) {
        m_in.clear();
        return false;
    }
    const qsizetype etx = m_in.indexOf(ETX, start);
    if (etx < 0)
        return false;
    const QByteArray frame = m_in.mid(start, etx + 1 - start);
    const qsizetype stx = frame.indexOf(STX);
    // With an STX the code is what stands between SOH and STX; without one it is the two
    // characters after SOH, and the data runs from there to the ETX. SOH "R1" STX "1.8.0()" ETX
    // gives "R1" and "1.8.0()".
    const QByteArray code = stx > 0 ? frame.mid(1, stx - 1) : frame.mid(1, 2);
    const QByteArray data =
        stx > 0 ? frame.mid(stx + 1, frame.size() - stx - 2) : frame.mid(3, frame.size() - 4);
    const bool isBreak = code == "B0";
    // Reads of the maker's older meters may come without block check: one that follows and
    // matches is taken with the frame.
    const bool bccOptional = ((code == "R1" || code == "R3") && readsWithoutBcc()) || lzmStyle;
    // Where the check is optional, a following byte that does not match is left in m_in as the
    // start of what comes next, so such a frame is not refused with a NAK for its check.
    const bool noBcc =
        bccOptional && (m_in.size() <= etx + 1 || quint8(m_in.at(etx + 1)) != bcc(frame.mid(1)));
    if (!noBcc && !isBreak && m_in.size() < etx + 2)
        return false; // the block check is still to come
    qsizetype used = etx + 1;
    bool bccGood = true;
    if (!noBcc && m_in.size() > etx + 1) {
        // A break's block check is optional: a byte that does not match belongs to what follows.
        const bool matches = quint8(m_in.at(etx + 1)) == bcc(frame.mid(1));
        if (!isBreak || matches)
            ++used;
        bccGood = isBreak || matches;
    }
    m_in.remove(0, used);
    if (isBreak) {
        ++m_breaks;
        toIdle();
        return true;
    }
    if (m_state != State::Programming) {
        return true; // a command outside programming mode is not taken
    }
    armTimeout(m_inactivityMs);
    if (!bccGood) {
        ++m_naksSent;
        // Not remembered, so a NAK from the peer still fetches the last real answer.
        reply(QByteArray(1, NAK), false, false);
        return true;
    }
    command(code, data);
    return true;
}

void MeterSim::command(const QByteArray &code, const QByteArray &data)
{
    // Recorded before any refusal or silence, as code and data joined: a read of "1.8.0()" is
    // "R11.8.0()". silentCommands is matched against the same text.
    m_commands.append(code + data);
    emit commandReceived(code + data);
    if (silentCommands.contains(code + data))
        return;
    const qsizetype open = data.indexOf('(');
    const qsizetype close = data.lastIndexOf(')');
    const QByteArray reg = open < 0 ? data : data.left(open);
    const QByteArray value = open < 0 || close < open ? QByteArray() : data.mid(open + 1, close - open - 1);
    const QByteArray ack(1, ACK), nak(1, NAK);

    if (code == "P1" || code == "P2") {
        if (faults.refusePassword) {
            reply(nak);
            return;
        }
        bool accepted = false;
        // P1 with the set password gives write access, and an empty P1 gives read access if the
        // seed is the static one. P2 gives write access for the answer computed from the seed and
        // read access for the fixed readAnswer. Blank passwords do not match, even if the set one
        // is blank.
        if (code == "P1") {
            const bool staticSeed = m_seed == m_handshake.staticSeed;
            if (value.trimmed() == m_password.trimmed() && !value.trimmed().isEmpty()) {
                accepted = m_writeAccess = true;
            } else if (value.isEmpty() && staticSeed) {
                accepted = true;
                m_writeAccess = false;
            }
        } else if (!value.isEmpty() && value == dynamicAnswer(m_seed)) {
            accepted = m_writeAccess = true;
        } else if (value == m_handshake.readAnswer) {
            accepted = true;
            m_writeAccess = false;
        }
        // A wrong password after a good one gets a NAK but does not withdraw the access already
        // given; toIdle() does that.
        m_passwordAccepted = m_passwordAccepted || accepted;
        reply(accepted ? ack : nak);
        return;
    }
    // The maker's meters and /ABB meters want a password first; the others take commands after
    // their password request as they are.
    const bool needsPassword = m_identification.startsWith("MRV") || m_identification.startsWith("ABB");
    if (!m_passwordAccepted && needsPassword) {
        reply(nak);
        return;
    }
    if (!needsPassword)
        m_writeAccess = true;
    // The two memory hooks come before the registers and can therefore answer in their place; a
    // hook that returns nothing passes the command on.
    if (m_memory) {
        if (const std::optional<QByteArray> a = m_memory(code, data)) {
            replyText(*a);
            return;
        }
    }
    if (m_memoryAnswers) {
        if (const std::optional<MemoryAnswer> a = m_memoryAnswers(code, data)) {
            if (a->copies < 1)
                return; // lost: the meter answered, the line never delivered it
            // Has to run before the copy is queued, because it leaves the message in m_lastSent as
            // it was before any fault.
            replyText(a->text, a->laterMs);
            // The copy is the same message, block check and all.
            if (a->copies > 1)
                sendLater(m_lastSent, m_lastSentBaud,
                          m_reactionMs + faults.slowMs + a->laterMs + a->copyAfterMs);
            return;
        }
    }
    // The order is a fixed answer, a known register, the handler, and last "(0)" or the error
    // text. By default "1.8.0()" gives "1.8.0(000123.456*kWh)".
    if (code == "R1" || code == "R2" || code == "R3" || code == "R5") {
        QByteArray answer;
        if (m_answers.contains(reg))
            answer = m_answers.value(reg);
        else if (m_registers.contains(reg))
            answer = reg + "(" + m_registers.value(reg) + ")";
        else if (m_handler) {
            if (const std::optional<QByteArray> a = m_handler(code, data)) {
                replyText(*a);
                return;
            }
            answer = answerEveryRegister ? reg + "(0)" : m_errorText;
        } else if (answerEveryRegister)
            answer = reg + "(0)";
        else
            answer = m_errorText;
        reply(STX + answer + ETX, !lzmStyle);
        return;
    }
    if (code == "W1" || code == "W2" || code == "W5") {
        if (!m_writeAccess) {
            reply(nak);
            return;
        }
        // A code not yet known becomes a new register. Later register reads see the value, but the
        // readout text keeps the old one.
        m_registers[reg] = value;
        reply(ack);
        return;
    }
    if (code == "E2" && (data == "_SETENA(1)" || data == "_SETENA(0)")) {
        m_programming = data == "_SETENA(1)";
        reply(ack);
        return;
    }
    if (m_handler) {
        if (const std::optional<QByteArray> a = m_handler(code, data)) {
            replyText(*a);
            return;
        }
    }
    // An E2 that nothing above took is acknowledged, while any other unknown command gets a NAK.
    if (code == "E2") {
        reply(ack);
        return;
    }
    reply(nak);
}

// A lone ACK or NAK goes out bare; other text is framed with STX and ETX and gets a block check
// unless lzmStyle is set.
void MeterSim::replyText(const QByteArray &answer, int laterMs)
{
    if (answer.size() == 1 && (answer.at(0) == ACK || answer.at(0) == NAK))
        reply(answer, false, true, laterMs);
    else
        reply(STX + answer + ETX, !lzmStyle, true, laterMs);
}

void MeterSim::reply(const QByteArray &bytes, bool withBcc, bool remember, int laterMs)
{
    const int n = m_link->repliesMade() + 1;
    QByteArray out = bytes;
    if (withBcc)
        out.append(char(bcc(out.mid(1))));
    if (remember) {
        // A NAK gets the message as the meter made it, whatever the line did to the first copy.
        m_lastSent = out;
        m_lastSentBaud = m_speed;
    }
    if (withBcc && (faults.badBccReply == n || faults.badBccAll))
        out[out.size() - 1] = char(out.at(out.size() - 1) ^ 0x5A);
    // The block check was computed before, so it no longer fits the changed character:
    // "(10:00:00)" becomes "(10:00:01)", and a receiver can notice it.
    if (faults.damageReply == n || faults.damageAll) {
        const qsizetype close = out.indexOf(')');
        if (close > 0)
            out[close - 1] = char(out.at(close - 1) ^ 0x01);
    }
    m_link->sendReply(out, faults, m_reactionMs + faults.slowMs + laterMs, leaving(m_speed));
}

std::function<bool()> MeterSim::leaving(int baud)
{
    // A meter that started over (a break, a new sign-on) sends nothing it owed before, except
    // the identification that the new sign-on itself asked for.
    QPointer<MeterSim> self(this);
    const quint64 epoch = m_epoch;
    // Called just before the bytes go out; false means that they must be dropped. Speed and epoch
    // are those of the moment the answer was queued, so a later speed change does not touch it.
    // The QPointer covers a call after the meter is gone.
    return [self, baud, epoch] {
        if (!self || epoch != self->m_epoch)
            return false;
        if (baud > 0) {
            self->m_link->setBaud(baud);
            self->m_speedsUsed.append(baud);
        }
        return true;
    };
}

void MeterSim::sendLater(const QByteArray &bytes, int baud, int delayMs)
{
    // A repeat asked for by a NAK: not a reply of its own, so no fault but the splitting of
    // every reply touches it.
    auto send = [this, bytes, go = leaving(baud)] {
        if (!go())
            return;
        if (faults.splitReply == TransportFaults::Every) {
            for (char c : bytes)
                m_link->send(QByteArray(1, c));
        } else {
            m_link->send(bytes);
        }
    };
    if (delayMs > 0)
        platform::post(this, send, delayMs);
    else
        send();
}

} // namespace sim
