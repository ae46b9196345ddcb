#include "meter_sim.h"

#include "meter/service_conf.h"

#include "platform/time_source.h"

#include <QFile>

namespace sim {

namespace {

constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;

// The maker's models whose register reads come without block check.
bool isNoBccModel(const QByteArray &identification)
{
    if (identification.contains("xDIM"))
        return false;
    for (const char *code : {"ZUH", "TVR", "KMO", "GWD", "xRU", "xGUN", "PELQ", "BOWH", "QV1", "JQ3", "HN8", "RX2",
                             "VONIR", "ZETUG", "YUT", "OKW", "xWOF"}) {
        if (identification.contains(code))
            return true;
    }
    return false;
}

// The code ("0.9.1") and the value of a line "0.9.1(10:00:00)"; false for anything else.
bool splitRegister(const QByteArray &line, QByteArray *code, QByteArray *value)
{
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open <= 0 || close < open)
        return false;
    *code = line.left(open);
    *value = line.mid(open + 1, close - open - 1);
    return true;
}

} // namespace

MeterSim::MeterSim(SimLink *link, QObject *parent) : QObject(parent), m_link(link)
{
    connect(link, &SimLink::received, this, &MeterSim::onReceived);
    connect(link, &SimLink::attached, this, &MeterSim::onAttached);
    connect(link, &SimLink::detached, this, [this] {
        m_noise->stop();
        reset();
    });
    m_noise = new platform::Timer(this, 200);
    connect(m_noise, &platform::Timer::timeout, this, [this] {
        if (m_link->isAttached() && !faults.noise.isEmpty())
            m_link->send(faults.noise);
        else
            m_noise->stop();
    });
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

bool MeterSim::loadReadout(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    setReadout(f.readAll());
    return true;
}

bool MeterSim::readsWithoutBcc() const
{
    return m_identification.startsWith("MRV") && isNoBccModel(m_identification);
}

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

QByteArray MeterSim::dynamicAnswer(const QByteArray &seed)
{
    bool ok = false;
    const quint64 value = seed.toULongLong(&ok, 16);
    const quint64 answer = (value + meter::TServiceConf::DefaultHandshakeAddend) % meter::TServiceConf::DefaultHandshakeModulus;
    return QByteArray::number(answer, 16).toUpper().rightJustified(4, '0');
}

void MeterSim::reset()
{
    m_in.clear();
    m_state = State::Idle;
    m_programming = false;
    m_writeAccess = false;
}

void MeterSim::onAttached()
{
    reset();
    if (!faults.noise.isEmpty()) {
        m_link->send(faults.noise);
        m_noise->start();
    }
}

void MeterSim::onReceived(const QByteArray &bytes)
{
    if (faults.echo)
        m_link->send(bytes);
    m_in += bytes;
    // Nothing a real meter keeps grows without bound: a line longer than any request is noise.
    if (m_in.size() > 65536)
        m_in = m_in.right(1024);
    process();
}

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
        if (m_in.at(0) == '/' && m_state != State::Idle)
            m_state = State::Idle; // a new sign-on request starts over
        switch (m_state) {
        case State::Idle:
            progressed = handleIdle();
            break;
        case State::AwaitOption:
            progressed = handleOption();
            break;
        case State::AwaitPassword:
        case State::Programming:
            progressed = handleFrame();
            break;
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
    m_in.remove(0, slash);
    const qsizetype end = m_in.indexOf("\r\n");
    if (end < 0)
        return false;
    const QByteArray line = m_in.left(end);
    m_in.remove(0, end + 2);
    if (line.startsWith("/?") || line == "/C!") {
        if (!line.endsWith('!'))
            return true;
        const QByteArray address = line.startsWith("/?") ? line.mid(2, line.size() - 3) : QByteArray();
        if (!address.isEmpty() && !m_address.isEmpty() && address != m_address)
            return true;
        ++m_signOns;
        m_signOnTicks.append(platform::tickCount());
        m_state = State::AwaitOption;
        reply("/" + m_identification + "\r\n");
        return true;
    }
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
    const char y = m_lastOption.size() >= 4 ? m_lastOption.at(3) : '0';
    if ((y == '1' || y == '2') && faults.noPasswordRequest) {
        m_state = State::Idle;
    } else if ((y == '1' || y == '2') && lzmStyle) {
        m_state = State::AwaitPassword;
        reply(SOH + QByteArray("P0()"));
    } else if (y == '1' || y == '2') {
        m_state = State::AwaitPassword;
        reply(SOH + QByteArray("P0") + STX + "(" + m_seed + ")" + ETX, true);
    } else {
        m_state = State::Idle;
        reply(readoutBlock().chopped(1), true);
    }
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
    const QByteArray code = stx > 0 ? frame.mid(1, stx - 1) : frame.mid(1, 2);
    const QByteArray data = stx > 0 ? frame.mid(stx + 1, frame.size() - stx - 2) : frame.mid(3, frame.size() - 4);
    const bool isBreak = code == "B0";
    const bool noBcc = (code == "R1" || code == "R3") && readsWithoutBcc();
    if (!noBcc && !isBreak && m_in.size() < etx + 2)
        return false; // the block check is still to come
    qsizetype used = etx + 1;
    bool bccGood = true;
    if (!noBcc && m_in.size() > etx + 1) {
        bccGood = isBreak || quint8(m_in.at(etx + 1)) == bcc(frame.mid(1));
        ++used;
    }
    m_in.remove(0, used);
    if (isBreak) {
        ++m_breaks;
        reset();
        return true;
    }
    if (!bccGood) {
        reply(QByteArray(1, NAK));
        return true;
    }
    command(code, data);
    return true;
}

void MeterSim::command(const QByteArray &code, const QByteArray &data)
{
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
        if (code == "P1") {
            const bool staticSeed = m_seed == meter::TServiceConf::DefaultStaticSeed;
            if (value.trimmed() == m_password.trimmed() && !value.trimmed().isEmpty()) {
                accepted = m_writeAccess = true;
            } else if (value.isEmpty() && staticSeed) {
                accepted = true;
                m_writeAccess = false;
            }
        } else if (value == dynamicAnswer(m_seed)) {
            accepted = m_writeAccess = true;
        } else if (value == meter::TServiceConf::DefaultReadAnswer) {
            accepted = true;
            m_writeAccess = false;
        }
        if (accepted)
            m_state = State::Programming;
        reply(accepted ? ack : nak);
        return;
    }
    // The maker's meters and /ABB meters want a password first; the others take commands after
    // their password request as they are.
    const bool needsPassword = m_identification.startsWith("MRV") || m_identification.startsWith("ABB");
    if (m_state != State::Programming && needsPassword) {
        reply(nak);
        return;
    }
    if (!needsPassword)
        m_writeAccess = true;
    if (code == "R1" || code == "R2" || code == "R3" || code == "R5") {
        QByteArray answer;
        if (m_answers.contains(reg))
            answer = m_answers.value(reg);
        else if (m_registers.contains(reg))
            answer = reg + "(" + m_registers.value(reg) + ")";
        else if (answerEveryRegister)
            answer = reg + "(0)";
        else
            answer = "(ERR01)";
        reply(STX + answer + ETX, !lzmStyle);
        return;
    }
    if (code == "W1" || code == "W2" || code == "W5") {
        if (!m_writeAccess) {
            reply(nak);
            return;
        }
        m_registers[reg] = value;
        reply(ack);
        return;
    }
    if (code == "E2") {
        if (data == "_SETENA(1)")
            m_programming = true;
        else if (data == "_SETENA(0)")
            m_programming = false;
        reply(ack);
        return;
    }
    reply(nak);
}

void MeterSim::reply(const QByteArray &bytes, bool withBcc)
{
    const int n = ++m_replyCount;
    if (faults.silent || (faults.silentAfter > 0 && n > faults.silentAfter) || faults.dropReply == n)
        return;
    QByteArray out = bytes;
    if (withBcc)
        out.append(char(bcc(out.mid(1))));
    if (withBcc && faults.badBccReply == n)
        out[out.size() - 1] = char(out.at(out.size() - 1) ^ 0x5A);
    auto send = [this, out] {
        if (faults.split) {
            for (char c : out)
                m_link->send(QByteArray(1, c));
        } else {
            m_link->send(out);
        }
    };
    const int delay = faults.delayReply == n ? faults.delayMs : 0;
    if (delay > 0)
        platform::post(this, send, delay);
    else
        send();
    if (faults.closeAfter == n) {
        // The link goes once the reply has left (at the line speed when one is set).
        const int baud = m_link->baud();
        const qint64 wire = baud > 0 ? qint64(out.size()) * 10 * 1000 / baud : 0;
        platform::post(this, [this] { m_link->drop(); }, delay + wire + 20);
    }
}

} // namespace sim
