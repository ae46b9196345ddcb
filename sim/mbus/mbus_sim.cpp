/*
 * Plays an M-Bus meter on a simulated link. Received bytes collect in a buffer, from which checked
 * short and long frames are cut, recorded and handled one by one. Short frames reset the link or
 * ask for data; long ones select the meter, restart its readout or change its settings. The
 * position in the telegrams and the last frame count bit, shared by these handlers, decide whether
 * a request gets a new telegram or the previous one again. Answers leave through reply(), which
 * can spoil them on demand.
 */
#include "mbus_sim.h"

#include <algorithm>

namespace sim {

namespace {

// The single character that acknowledges a frame; it has no address or checksum.
constexpr char Ack = char(0xE5);

// fromHex() skips the spaces, so the records can be written in groups.
QByteArray h(const char *hexText)
{
    return QByteArray::fromHex(hexText);
}

// The M-Bus checksum: the sum of the bytes modulo 256. For 53 FE 50 the sum is 0x1A1, which leaves
// A1.
quint8 sum(const QByteArray &bytes)
{
    unsigned s = 0;
    for (char b : bytes)
        s += quint8(b);
    return quint8(s);
}

} // namespace

MBusSim::MBusSim(SimLink *link, QObject *parent) : QObject(parent), m_link(link)
{
    connect(link, &SimLink::received, this, &MBusSim::onReceived);
}

// The sample meter's records, with what it means by them (EN 13757-3 with the maker's own
// VIFE codes; values little-endian).
QList<QList<MBusSim::Record>> MBusSim::sampleTelegrams()
{
    // Each inner list is one telegram, sent in this order. An empty line means the record adds no
    // readout line of its own; its value may be joined to a later record's, as the time 1E0C851A
    // is to the maximum 0.6.1.
    return {
        {
            {h("04 04 39300000"), "0.8.0(000123.45)"},           // energy, 10 Wh, 12345
            {h("84 10 04 A0860100"), "0.8.1(001000.00)"},        // tariff 1, 100000
            {h("84 40 04 01000000"), "1.8.0(000000.01)"},        // subunit 1
            {h("84 C0 10 FF 05 FFFFFFFF"), "3.8.4(-00000.001)"}, // tariff 4, subunit 1, Wh, -1
            {h("04 FF 06 F4010000"), "2.8.0(000005.00)"},        // the maker's unit, 500
            {h("02 6C 851A"), "29.(05-10-12)"},                  // date, type G
            {h("03 6D 051E0C"), "28.(12:30:05)"},                // time, type J
        },
        {
            {h("44 6D 1E0C851A"), ""}, // storage 1 stamped 12:30 05-10-12
            {h("C4 10 04 39300000"), "0.8.1.01(12:30 05-10-12;000123.45)"},
            {h("14 ED FF 01 1E0C851A"), ""},                         // time of the maximum ...
            {h("12 AC FF 01 7B00"), "0.6.1(12:30 05-10-12;001.23)"}, // ... and its value
            {h("02 AB FF 01 7B00"), ""},
            {h("02 AB FF 02 C801"), ""},
            {h("02 AB FF 03 1503"), ""},
            {h("02 AB FF 00 5805"), "107( 0123; 0456; 0789; 1368)"},
            {h("02 FF 17 0700"), "93(0007)"},
            {h("01 FF 15 00"), ""}, // a byte the readout skips
        },
        {
            {h("01 FF 32 1F"), ""}, // status flags 1;1;1;x
            {h("02 FD C7 FF 01 D859"), ""},
            {h("02 FD C7 FF 02 E259"), ""},
            {h("02 FD C7 FF 03 EC59"), "97.5.6(230.00;230.10;230.20;1;1;1;x)"},
            {h("0D FD 0C 02 4241"), "27.(AB)"},
            {h("0D FF 29 03 333231"), "112.1(123)"},
            {h("01 FF 20 0A"), "110.0(0A)"},
            {h("02 FF 0C 3930"), "97.6.0(123.45)"},
        },
    };
}

// Gives the text a readout of all telegrams should come to, for comparison with what a reader
// makes of the frames.
QByteArray MBusSim::readoutLines() const
{
    QByteArray out;
    for (const QList<Record> &telegram : m_telegrams) {
        for (const Record &r : telegram) {
            if (!r.line.isEmpty())
                out += r.line + "\r\n";
        }
    }
    return out;
}

// Builds the whole frame anew from the current state. The caller must already have counted this
// sending in m_sendings and set m_access, as both shape the result.
QByteArray MBusSim::telegramFrame(int index) const
{
    QByteArray user;
    user += char(0x08); // RSP_UD
    user += char(m_primary);
    user += char(0x72); // variable data, long header
    // The identification goes out as BCD with the least significant pair first: 12345678 becomes
    // 78 56 34 12.
    for (qsizetype pair = 3; pair >= 0; --pair)
        user += QByteArray::fromHex(m_secondary.mid(pair * 2, 2));
    user += h("5636"); // the maker's manufacturer code
    user += char(m_version);
    user += char(0x02); // electricity
    user += char(m_access);
    user += char(0x00); // status
    user += h("0000");  // signature
    // Only the first telegram carries the meter number. M-Bus sends text last character first,
    // hence the reversal: 123 goes out as 33 32 31 after its length byte.
    if (index == 0) {
        QByteArray number = m_meterNumber;
        std::reverse(number.begin(), number.end());
        user += h("0DFF38") + char(number.size()) + number;
    }
    const int sendings = m_sendings.value(index);
    // The count is 1 during the first sending, so a repeated request gets a good telegram unless
    // the faults are persistent. Telegrams are numbered from 1 in the faults, which lets 0 mean
    // none.
    const bool faulty = faults.persistent || sendings == 1;
    for (const Record &r : m_telegrams.value(index))
        user += r.bytes;
    if (faults.unknownRecordTelegram == index + 1 && faulty)
        user += h("05 FD 3B 00000000"); // a record the maker's meters do not send
    if (faults.overrunTelegram == index + 1 && faulty)
        user += h("0D FF 2A 20 3132"); // a text that claims 32 characters and has 2
    // Tells the master to ask again; the last telegram goes without it, and that ends the readout.
    if (index + 1 < m_telegrams.size())
        user += char(0x1F); // more records follow
    QByteArray frame;
    frame += char(0x68);
    // The length counts the user data alone and is sent twice. It is a single byte, so the records
    // of a telegram must leave the user data within 255 bytes.
    frame += char(user.size());
    frame += char(user.size());
    frame += char(0x68);
    frame += user;
    frame += char(sum(user));
    frame += char(0x16);
    return frame;
}

// Takes bytes in pieces of any size: an incomplete frame stays in m_in until more arrive, and
// several frames in one piece are handled in turn.
void MBusSim::onReceived(const QByteArray &bytes)
{
    m_in += bytes;
    // A held-up copy of an old answer reaches the line before anything the meter answers now.
    auto staleFirst = [this] {
        if (!m_staleCopy.isEmpty()) {
            note("STALE COPY");
            m_link->send(m_staleCopy);
            m_staleCopy.clear();
        }
    };
    for (;;) {
        // Bytes that start no frame are noise on the bus.
        while (!m_in.isEmpty() && m_in.at(0) != 0x10 && m_in.at(0) != 0x68)
            m_in.remove(0, 1);
        if (m_in.isEmpty())
            return;
        if (m_in.at(0) == 0x10) {
            if (m_in.size() < 5)
                return;
            const QByteArray frame = m_in.left(5);
            const quint8 c = quint8(frame.at(1)), a = quint8(frame.at(2));
            // A short frame is 10 C A checksum 16, as in 10 5B 01 5C 16. When a check fails only
            // the first byte goes, because the true start may lie among the next ones.
            if (quint8(frame.at(3)) != quint8(c + a) || frame.at(4) != 0x16) {
                m_in.remove(0, 1);
                continue;
            }
            m_in.remove(0, 5);
            m_frames << frame;
            emit frameReceived(frame);
            // Must run before the handler, which may store a new copy that is meant for the frame
            // after this one.
            staleFirst();
            handleShort(c, a);
            continue;
        }
        if (m_in.size() < 4)
            return;
        const int l = quint8(m_in.at(1));
        if (m_in.at(2) != m_in.at(1) || m_in.at(3) != 0x68) {
            m_in.remove(0, 1);
            continue;
        }
        // Six bytes surround the user data: four of header, the checksum and the end byte.
        if (m_in.size() < l + 6)
            return;
        const QByteArray frame = m_in.left(l + 6);
        const QByteArray user = frame.mid(4, l);
        if (quint8(frame.at(l + 4)) != sum(user) || frame.at(l + 5) != 0x16) {
            m_in.remove(0, 1);
            continue;
        }
        m_in.remove(0, l + 6);
        m_frames << frame;
        emit frameReceived(frame);
        staleFirst();
        handleLong(user);
    }
}

// 0xFE reaches any meter and 0xFD the one selected by its secondary address. Broadcast 0xFF is
// left to the callers, since it must not be answered.
bool MBusSim::addressed(quint8 a) const
{
    return a == m_primary || a == 0xFE || (a == 0xFD && m_selected);
}

// Puts the position before the first telegram and forgets the count bit, so the next request
// counts as new whichever bit it has. The sendings are not reset, so a fault meant for the first
// sending does not return in the next readout.
void MBusSim::restartReadout()
{
    m_current = -1;
    m_lastFcb.reset();
}

void MBusSim::handleShort(quint8 c, quint8 a)
{
    if (c == 0x40) {
        if (a == 0xFD)
            m_selected = false; // a link reset to the selected meter ends the selection
        note("SND_NKE " + QByteArray::number(a));
        // After 0xFD the selection is already gone and addressed() is false, so that address is
        // tested separately; its readout restarts without an acknowledgement.
        if (addressed(a) || a == 0xFD) {
            restartReadout();
            if (a != 0xFF && a != 0xFD)
                reply(QByteArray(1, Ack));
        }
        return;
    }
    // Masking bit 0x20 lets both 5B and 7B through.
    if ((c & 0xDF) == 0x5B) { // REQ_UD2, frame count bit 0x20
        const bool fcb = c & 0x20;
        note("REQ_UD2 " + QByteArray::number(c, 16).toUpper());
        if (!addressed(a))
            return;
        // The master flips the bit for each new request, so the same bit twice means it did not
        // get the answer. With three telegrams after a link reset, 7B, 5B, 5B, 7B give telegrams
        // 1, 2, 2, 3.
        const bool repeat = m_lastFcb && *m_lastFcb == fcb;
        m_lastFcb = fcb;
        if (repeat && m_current < 0) {
            // The frame before was the application reset: its acknowledgement again.
            reply(QByteArray(1, Ack));
            return;
        }
        if (!repeat || m_current < 0) {
            // A new request: the next telegram (the last one again at the end).
            m_current = qMin(m_current + 1, int(m_telegrams.size()) - 1);
            // The access number changes for new telegrams only, so a repeat is recognisable as the
            // same one. The fault sets it to E5, a byte inside the frame that looks like an
            // acknowledgement.
            m_access = faults.ackByteTelegram == m_current + 1 ? quint8(0xE5) : quint8(m_access + 1);
        }
        while (m_sendings.size() <= m_current)
            m_sendings << 0;
        ++m_sendings[m_current];
        const QByteArray frame = telegramFrame(m_current);
        // Kept from the first sending only; onReceived() puts it on the line ahead of the answer
        // to the next frame.
        if (faults.staleCopyTelegram == m_current + 1 && m_sendings[m_current] == 1)
            m_staleCopy = frame;
        reply(frame);
        return;
    }
    note("SHORT " + QByteArray::number(c, 16).toUpper());
}

void MBusSim::handleLong(const QByteArray &user)
{
    if (user.size() < 3)
        return;
    const quint8 c = quint8(user.at(0)), a = quint8(user.at(1)), ci = quint8(user.at(2));
    const QByteArray data = user.mid(3);
    // 53 and 73 are the same send request with the frame count bit clear or set; other control
    // fields are noted and get no answer.
    if (c != 0x53 && c != 0x73) {
        note("LONG " + user.toHex(' ').toUpper());
        return;
    }
    const bool broadcast = a == 0xFF;
    if (ci == 0x52 && a == 0xFD) {
        // Selection: identification (BCD, least significant byte first), manufacturer, version,
        // medium; FF (or F digits) match anything.
        bool match = data.size() == 8;
        if (match) {
            QByteArray id;
            // Turns the bytes back into reading order, so 78 56 34 12 compares as 12345678 digit
            // by digit with m_secondary.
            for (int i = 3; i >= 0; --i)
                id += data.mid(i, 1).toHex().toUpper();
            for (int i = 0; i < 8; ++i)
                match = match && (id.at(i) == 'F' || id.at(i) == m_secondary.at(i));
            match = match && (data.mid(4, 2) == h("5636") || data.mid(4, 2) == h("FFFF")) &&
                    (quint8(data.at(6)) == 0xFF || quint8(data.at(6)) == m_version) &&
                    (quint8(data.at(7)) == 0xFF || quint8(data.at(7)) == 0x02);
        }
        // A selection that does not match also ends an earlier one, and it stays unanswered, so
        // that only the meter meant replies.
        m_selected = match;
        note("SELECT " + data.toHex().toUpper() + (match ? " ok" : " other"));
        if (match) {
            restartReadout();
            reply(QByteArray(1, Ack));
        }
        return;
    }
    if (!broadcast && !addressed(a))
        return;
    if (ci == 0x50) {
        m_table = data.isEmpty() ? 0 : quint8(data.at(0));
        note("APP_RESET " + data.toHex().toUpper() + (broadcast ? " broadcast" : ""));
        restartReadout();
        // The next new request raises the number first, so the readout starts with 1.
        if (accessFromOneEachReadout)
            m_access = 0;
        // Has to follow restartReadout(), which clears the bit. After a reset sent as 73, a
        // request 7B counts as a repeat and gets the acknowledgement again, while 5B gets the
        // first telegram.
        m_lastFcb = bool(c & 0x20); // the reset is a frame with the count valid
    } else if (ci >= 0xB8 && ci <= 0xBD && data.isEmpty()) {
        // The control codes B8 to BD index this table in order: BB is entry 3, 2400 Bd. The speed
        // is just remembered here.
        static const int rates[] = {300, 600, 1200, 2400, 4800, 9600};
        m_speed = rates[ci - 0xB8];
        note("SPEED " + QByteArray::number(m_speed));
    } else if (ci == 0x51 && data.size() == 3 && data.left(2) == h("017A")) {
        if (broadcast)
            return; // every meter would take the same address: ignored
        // The acknowledgement carries no address, so the change can take effect before it is sent.
        m_primary = quint8(data.at(2));
        note("PRIMARY " + QByteArray::number(m_primary));
    } else if (ci == 0x51 && data.size() == 6 && data.left(2) == h("0C79")) {
        QByteArray id;
        for (int i = 5; i >= 2; --i)
            id += data.mid(i, 1).toHex().toUpper();
        m_secondary = id;
        note("SECONDARY " + id);
    } else if (ci == 0x51 && data.size() == 9 && data.left(2) == h("026C") && data.mid(4, 2) == h("036D")) {
        // The year is split over both bytes, three low bits in the first and four high bits in the
        // second. 85 1A gives day 5, month 10 and year 4 + 8, so 2012-10-05; the time follows as
        // seconds, minutes, hours.
        const quint8 g1 = quint8(data.at(2)), g2 = quint8(data.at(3));
        const int year = 2000 + ((g1 >> 5) & 7) + 8 * ((g2 >> 4) & 15);
        const QDate date(year, g2 & 0x0F, g1 & 0x1F);
        const QTime time(quint8(data.at(8)), quint8(data.at(7)), quint8(data.at(6)));
        m_clock = QDateTime(date, time);
        note("CLOCK " + m_clock->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() +
             (broadcast ? " broadcast" : ""));
    } else {
        note("SND_UD " + user.toHex(' ').toUpper());
        return; // not understood: no acknowledgement
    }
    // A broadcast reaches every meter on the bus, and their acknowledgements would collide.
    if (!broadcast)
        reply(QByteArray(1, Ack));
}

void MBusSim::reply(QByteArray bytes)
{
    // The number this answer is about to get, counted from 1, for comparison with the reply
    // numbers in the faults.
    const int n = m_link->repliesMade() + 1;
    if (faults.badChecksumReply == n) {
        // A long frame has its checksum in the last byte but one, and XOR with a value other than
        // zero is sure to change it. An acknowledgement has no checksum, so a wrong character
        // takes its place.
        if (bytes.size() > 6)
            bytes[bytes.size() - 2] = char(quint8(bytes.at(bytes.size() - 2)) ^ 0x5A);
        else
            bytes = QByteArray(1, char(0xE4));
    }
    // Comes last, so it wins when both faults name the same reply.
    if (faults.garbageReply == n)
        bytes = h("FF 00 68 33 10 55 0F"); // two answers on the bus at once
    m_link->sendReply(bytes, faults);
}

void MBusSim::note(const QByteArray &text)
{
    m_events << text;
}

} // namespace sim
