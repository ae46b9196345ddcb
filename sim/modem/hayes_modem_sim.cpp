/*
 * Each block from the link takes one of two paths, chosen by m_online and m_dataMode: as data it
 * goes byte by byte to m_behind, otherwise commandByte gathers it into a line for runCommand. Dial
 * outcomes and the end of an escape happen later, through callbacks posted with a delay. Each
 * callback keeps the m_generation it was posted under and does nothing once that number has moved
 * on, so whatever cancels pending work must increment it. An escape leaves m_online set, which is
 * what lets ATO resume the call.
 */
#include "sim/modem/hayes_modem_sim.h"

#include "platform/time_source.h"

namespace sim {

HayesModemSim::HayesModemSim(SimLink *link, QObject *parent) : QObject(parent), m_link(link)
{
    connect(link, &SimLink::received, this, &HayesModemSim::onReceived);
    // The computer closing its line drops DTR: the modem hangs up.
    connect(link, &SimLink::detached, this, [this]() {
        if (m_online || m_dialling)
            hangUp(false);
        m_line.clear();
    });
}

void HayesModemSim::setBehind(Behind *behind)
{
    m_behind = behind;
    if (!behind)
        return;
    // Bytes the far end sends while the modem is in command mode are dropped, not kept for a later
    // ATO.
    behind->reply = [this](const QByteArray &bytes) {
        if (m_online && m_dataMode && m_link)
            m_link->send(bytes);
    };
    behind->hangUp = [this]() {
        if (m_online)
            dropCarrier();
    };
}

void HayesModemSim::result(const QByteArray &text)
{
    if (!silent && m_link)
        m_link->send("\r\n" + text + "\r\n");
}

void HayesModemSim::onReceived(const QByteArray &bytes)
{
    if (m_online && m_dataMode) {
        const qint64 now = platform::tickCount();
        for (char c : bytes) {
            const qint64 tick = platform::tickCount();
            // Only the first plus needs the silence before it; the next two just have to follow
            // with no other byte between. With a guard time of 1000 and the last data at tick
            // 5000, a plus at 5999 is data and one at 6000 starts an escape. A fourth plus fails
            // the count test and releases the three held.
            if (c == '+' && (m_plusCount > 0 || tick - m_lastDataTick >= guardTimeMs) && m_plusCount < 3) {
                ++m_plusCount;
                m_lastDataTick = tick;
                if (m_plusCount == 3) {
                    // The silence after the third plus is checked by delay: a byte arriving within
                    // the guard time increments m_generation below, and this callback then finds a
                    // different number.
                    const int gen = ++m_generation;
                    platform::post(
                        this,
                        [this, gen]() {
                            if (gen != m_generation || m_plusCount != 3 || !m_online)
                                return;
                            m_plusCount = 0;
                            m_dataMode = false;
                            ++m_escapes;
                            result("OK");
                        },
                        guardTimeMs);
                }
                continue;
            }
            // Not an escape: the pluses held back go on as data.
            if (m_plusCount > 0) {
                const QByteArray held(m_plusCount, '+');
                m_plusCount = 0;
                ++m_generation;
                m_passedOn += held;
                if (m_behind)
                    m_behind->receive(held);
            }
            m_lastDataTick = tick;
            m_passedOn += c;
            if (m_behind)
                m_behind->receive(QByteArray(1, c));
        }
        Q_UNUSED(now)
        return;
    }
    for (char c : bytes)
        commandByte(c);
}

void HayesModemSim::commandByte(char c)
{
    if (echo && !silent && m_link)
        m_link->send(QByteArray(1, c));
    if (c == '\r') {
        const QByteArray line = m_line.trimmed();
        m_line.clear();
        if (!line.isEmpty())
            runCommand(line);
        return;
    }
    // The LF of a CR LF pair is skipped, so it does not become the start of the next command.
    if (c == '\n')
        return;
    m_line += c;
    if (m_line.size() > 256)
        m_line.clear();
}

void HayesModemSim::runCommand(const QByteArray &line)
{
    m_commands << line;
    const QByteArray cmd = line.toUpper();
    // This test comes before the dialling one, so a line without AT gets ERROR and leaves the call
    // being dialled alone.
    if (!cmd.startsWith("AT")) {
        result("ERROR");
        return;
    }
    if (m_dialling) {
        // Any command while dialling aborts the call.
        ++m_generation;
        m_dialling = false;
        result("NO CARRIER");
        return;
    }
    const QByteArray body = cmd.mid(2);
    // The D is sought in the upper-case copy but the number is cut from the line as typed. For
    // ATX3DT123 the body is X3DT123, d is 2, the cut starts at index 5 with T123, and dropping the
    // T leaves 123.
    const qsizetype d = body.indexOf('D');
    if (d >= 0) {
        QByteArray number = line.mid(2 + d + 1);
        if (number.startsWith('T') || number.startsWith('P') || number.startsWith('t') ||
            number.startsWith('p'))
            number.remove(0, 1);
        m_lastDialled = number;
        m_dialling = true;
        const int gen = ++m_generation;
        platform::post(
            this,
            [this, gen]() {
                if (gen != m_generation || !m_dialling)
                    return;
                m_dialling = false;
                switch (dialOutcome) {
                case Dial::Connect:
                    result(connectText);
                    // The result goes out first, so whatever the far end sends on linkUp follows
                    // the CONNECT line.
                    connectFarEnd();
                    break;
                case Dial::Busy:
                    if (busyThenNoCarrier)
                        result("BUSY\r\n\r\nNO CARRIER");
                    else
                        result("BUSY");
                    break;
                case Dial::NoCarrier: result("NO CARRIER"); break;
                case Dial::NoAnswer: result("NO ANSWER"); break;
                case Dial::NoDialTone: result("NO DIALTONE"); break;
                }
            },
            dialTimeMs);
        return;
    }
    if (body.contains('H')) {
        if (m_online)
            hangUp(false);
        result("OK");
        return;
    }
    if (body == "O" || body == "O0") {
        if (m_online) {
            m_dataMode = true;
            result(connectText);
        } else {
            result("NO CARRIER");
        }
        return;
    }
    result("OK");
}

void HayesModemSim::connectFarEnd()
{
    // Both flags are set before linkUp, because the reply callback discards bytes unless both are
    // true.
    m_online = true;
    m_dataMode = true;
    m_plusCount = 0;
    m_lastDataTick = platform::tickCount();
    if (m_behind)
        m_behind->linkUp();
}

void HayesModemSim::hangUp(bool tellComputer)
{
    ++m_generation;
    const bool wasOnline = m_online;
    // The state is cleared before linkDown is called, so a far end that answers with its own
    // hangUp finds m_online false and does not come back in here. A call still being dialled is
    // cancelled without counting as a hang-up.
    m_online = m_dataMode = m_dialling = false;
    m_plusCount = 0;
    if (wasOnline) {
        ++m_hangUps;
        if (m_behind)
            m_behind->linkDown();
    }
    if (tellComputer)
        result("NO CARRIER");
}

void HayesModemSim::dropCarrier()
{
    if (!m_online)
        return;
    hangUp(true);
}

} // namespace sim
