/*
 * Plays the adapter's side of a line-based dialogue: greeting, login, commands, and meter data
 * framed with XOR checks. Received bytes gather until CR LF; each line then goes to the login, to
 * the transparent relay or to the command handling, in that order of precedence. Flags and
 * counters make it refuse, stay silent or damage its answers, and the counters run down as they
 * are used. Packets prepared by one command are sent one by one as later commands confirm them.
 */
#include "sim/adapter/nda_adapter_sim.h"

namespace sim {

namespace {

quint8 xorOf(const QByteArray &bytes)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    return x;
}

} // namespace

// The meter's replies reach the line only in transparent mode; others are dropped. The callback
// holds this object's address, so the meter must not call it once the simulator is gone.
NdaAdapterSim::NdaAdapterSim(Behind *transparentMeter) : m_meter(transparentMeter)
{
    if (m_meter)
        m_meter->reply = [this](const QByteArray &bytes) {
            if (m_transparent)
                send(bytes);
        };
}

// The check covers the text and the closing 0x03 but not the opening 0x02: "A" becomes 02 41 03
// 42.
QByteArray NdaAdapterSim::block(const QByteArray &text)
{
    const QByteArray body = text + '\x03';
    return '\x02' + body + char(xorOf(body));
}

void NdaAdapterSim::linkUp()
{
    ++m_connections;
    m_in.clear();
    m_loggedOn = m_packetMode = m_transparent = m_refused = false;
    if (silent)
        return;
    if (refuseUsers > 0 || endConnections > 0) {
        // One refusal is used up per connection, refuseUsers first: with both counters at 1, the
        // first connection gets the users message, the second END, and the third is greeted as
        // usual.
        const bool users = refuseUsers > 0;
        (users ? refuseUsers : endConnections)--;
        // Set before anything is sent, so that receive() already ignores what the client writes in
        // return. It holds until the next linkUp().
        m_refused = true;
        send(users ? "\r\nToo many USERS\r\n" : "\r\nEND.\r\n");
        if (hangUp)
            hangUp();
        return;
    }
    if (!greets)
        return;
    if (password.isEmpty()) {
        m_loggedOn = true;
        send("\r\n" + banner + "\r\nNDa>");
    } else {
        send("\r\n" + banner + "\r\nHASLO: ");
    }
}

void NdaAdapterSim::linkDown()
{
    m_loggedOn = m_transparent = m_packetMode = false;
    m_in.clear();
    if (m_meter)
        m_meter->linkDown();
}

void NdaAdapterSim::receive(const QByteArray &bytes)
{
    if (m_refused)
        return;
    m_in += bytes;
    // One call may bring several lines or only part of one; an unfinished line stays in m_in for
    // the next call.
    for (;;) {
        const qsizetype end = m_in.indexOf("\r\n");
        if (end < 0)
            break;
        const QByteArray l = m_in.left(end);
        m_in.remove(0, end + 2);
        line(l);
    }
    // Only an unfinished line is left here, so a long run of complete lines is never cut by this
    // limit.
    if (m_in.size() > 4096)
        m_in.clear();
}

void NdaAdapterSim::line(const QByteArray &l)
{
    if (silent)
        return;
    // The echo goes out before any answer and in every state, login and transparent mode included.
    if (echo)
        send(echoLead + l + "\r\n");
    if (!m_loggedOn) {
        if (l.trimmed() == "CONNECT") {
            send("\r\n" + banner + (password.isEmpty() ? "\r\nNDa>" : "\r\nHASLO: "));
            return;
        }
        if (l == password) {
            m_loggedOn = true;
            send("\r\nPodaj polecenie\r\nNDa>");
        } else {
            send("\r\nZle HASLO\r\nHASLO: ");
        }
        return;
    }
    if (m_transparent) {
        // These lines must match exactly. They are recorded as questions, unlike the other lines
        // of transparent mode.
        for (const char *end : {"/K", "EXTK"}) {
            if (l == end) {
                m_transparent = false;
                m_questions << l;
                return;
            }
        }
        // The X forms get back the CR LF that receive() took off, while the Y forms pass on the
        // bare rest. Lines with another prefix are dropped unanswered.
        if (m_meter) {
            if (l.startsWith("/X"))
                m_meter->receive(l.mid(2) + "\r\n");
            else if (l.startsWith("EXTX"))
                m_meter->receive(l.mid(4) + "\r\n");
            else if (l.startsWith("/Y"))
                m_meter->receive(l.mid(2));
            else if (l.startsWith("EXTY"))
                m_meter->receive(l.mid(4));
        }
        return;
    }
    question(l);
}

// Gives nullptr for empty or non-numeric digits and for a number outside the list. The pointer
// leads into meters, so it holds only while that list is unchanged.
const NdaMeter *NdaAdapterSim::meterAt(const QByteArray &digits) const
{
    bool ok = false;
    const int i = digits.toInt(&ok);
    return ok && i >= 0 && i < meters.size() ? &meters.at(i) : nullptr;
}

// The identification line stands before the block, so the check does not cover it; the DAD answer
// puts it inside.
QByteArray NdaAdapterSim::dataAnswer(const NdaMeter &m, const QByteArray &lines) const
{
    return "/" + m.identification + "\r\n" + block(lines + "!\r\n") + "\r\nendm.\r\n";
}

void NdaAdapterSim::question(const QByteArray &q)
{
    m_questions << q;
    // The link stays up, and the next line is taken as a login again.
    if (q == "QUIT") {
        m_loggedOn = false;
        return;
    }
    if (q == "LIST") {
        QByteArray list = "LIST\r\n";
        for (int i = 0; i < meters.size(); ++i)
            list += meters.at(i).number + " [" + QByteArray::number(i) + "]\r\n";
        send(list + "ENDLIST\r\n");
        return;
    }
    if (q == "PACK") {
        m_packetMode = true;
        send("PACKET TRANSMISSION ON\r\n");
        return;
    }
    if (q == "ISOK") {
        // The same packet goes out once more although it was confirmed, and m_packet does not
        // advance.
        if (repeatPacketOnce && m_packet < m_packets.size()) {
            repeatPacketOnce = false;
            sendPacket();
            return;
        }
        ++m_packet;
        if (m_packet < m_packets.size())
            sendPacket();
        return;
    }
    if (q == "ISER") {
        // The check is worked out anew for each sending, so a packet damaged once comes right when
        // asked for again, provided damagedPackets has run out.
        if (m_packet < m_packets.size())
            sendPacket();
        return;
    }
    const QByteArray kind = q.left(q.startsWith("EXT") ? 4 : 2);
    if (kind == "/R" || kind == "EXTR") {
        if (silentOnR)
            return;
        m_statusPolls = 0;
        send(busyOnR ? "STATUS 7\r\n" : "STATUS 0\r\n");
        return;
    }
    if (kind == "/S" || kind == "EXTS") {
        // With statusPollsBefore3 at 3, two polls give STATUS 1 and the third STATUS 3, as do
        // later ones until a new /R or EXTR resets the count.
        send(++m_statusPolls >= statusPollsBefore3 ? "STATUS 3\r\n" : "STATUS 1\r\n");
        return;
    }
    if (kind == "/B" || kind == "EXTB") {
        m_transparent = true;
        send("STATUS 0\r\n");
        return;
    }
    const QByteArray code = q.left(3);
    const bool data =
        code == "DAT" || code == "DAP" || code == "DAI" || code == "ONL" || code == "ONC" || code == "DAD";
    if (!data) {
        send("?\r\n");
        return;
    }
    if (silentOnData)
        return;
    // These answers come before the meter number is read, and noData leaves updatingAnswers
    // unspent.
    if (noData) {
        send("Brak danych\r\n");
        return;
    }
    if (updatingAnswers > 0) {
        --updatingAnswers;
        send("Aktualizacja danych\r\n");
        return;
    }
    // Takes off what stands before the meter's number: DAT3 means meter 3, and DAD053 means day 5
    // of meter 3.
    QByteArray rest = q.mid(3);
    int day = 0;
    if (code == "DAD") {
        day = rest.left(2).toInt();
        rest = rest.mid(2);
    } else if (code == "DAI") {
        rest = rest.mid(6); // the first cycle (4 digits) and the count (2 hexadecimal digits)
    }
    const NdaMeter *m = meterAt(rest);
    if (!m) {
        send("Brak danych\r\nendm.\r\n");
        return;
    }
    if (code == "DAT" && m_packetMode) {
        startPackets(*m);
        return;
    }
    if (code == "DAT") {
        send(dataAnswer(*m, m->table));
    } else if (code == "DAP" || code == "DAI") {
        send(dataAnswer(*m, m->profile));
    } else if (code == "ONL" || code == "ONC") {
        if (m->online.isEmpty()) {
            send(block("???") + "\r\nendm.\r\n");
            return;
        }
        QByteArray answer = dataAnswer(*m, m->online);
        if (damagedOnline > 0) {
            --damagedOnline;
            // The check follows the first 0x03, so the meter's own data must hold none. XOR with a
            // value other than zero is sure to change it.
            answer[answer.indexOf('\x03') + 1] = char(answer.at(answer.indexOf('\x03') + 1) ^ 0x5A);
        }
        send(answer);
    } else if (code == "DAD") {
        if (!m->days.contains(day)) {
            send("Brak danych\r\nendm.\r\n");
            return;
        }
        QByteArray answer = block("/" + m->identification + "\r\n" + m->days.value(day) + "!\r\n");
        if (damagedOnline > 0) {
            --damagedOnline;
            // Here the check is still the last byte, because the trailer is added only on sending.
            answer[answer.size() - 1] = char(answer.back() ^ 0x5A);
        }
        if (dayStopsHalfWay) {
            send(answer.left(12));
            return;
        }
        send(answer + "\r\nendm.\r\n");
    }
}

void NdaAdapterSim::startPackets(const NdaMeter &m)
{
    const QByteArray body = "/" + m.identification + "\r\n" + block(m.table + "!\r\n");
    const QByteArray trailer = "\r\nENDDAT\r\n";
    m_packets.clear();
    // Cuts fall anywhere, even inside the block. packetSize must be above zero, or the loop never
    // ends.
    for (qsizetype at = 0; at < body.size(); at += packetSize)
        m_packets << body.mid(at, packetSize);
    if (m_packets.isEmpty())
        m_packets << QByteArray();
    // The last packet may exceed packetSize by the trailer's 10 bytes: a body of 250 in packets of
    // 100 gives 100, 100 and 60.
    m_packets.last() += trailer;
    m_packet = 0;
    sendPacket();
}

// m_packet must lie within m_packets. Unlike in block(), the check covers the data alone, without
// the length or the 0x03: "A" goes out as 02, "0001", 01, 41, 03, 41.
void NdaAdapterSim::sendPacket()
{
    const QByteArray data = m_packets.at(m_packet);
    quint8 check = xorOf(data);
    if (damagedPackets > 0) {
        --damagedPackets;
        check ^= 0x5A;
    }
    ++m_packetsSent;
    send('\x02' + QByteArray::number(data.size()).rightJustified(4, '0') + '\x01' + data + '\x03' +
         char(check));
}

} // namespace sim
