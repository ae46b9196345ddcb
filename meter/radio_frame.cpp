/*
 * Builds and parses the radio modem's frames. The Make methods for whole frames fill the record,
 * then call SetData, MakeCRC and MakeFrame in that order, since each step uses what the one before
 * it stored. DataToFrame goes the other way, from received bytes to the record, and leaves the
 * built frame buffer alone. The record therefore serves both directions, and parsing overwrites
 * the fields of a frame built earlier.
 */
#include "meter/radio_frame.h"

#include <array>

namespace meter {

namespace {

// Entry i is what the CRC register becomes when byte i is shifted through it bit by bit, lowest
// bit first; entry 1 is 0x1189. elesterCrc then needs one lookup per byte.
std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> t{};
    for (int i = 0; i < 256; ++i) {
        quint16 c = quint16(i);
        for (int b = 0; b < 8; ++b)
            c = (c & 1) ? quint16((c >> 1) ^ 0x8408) : quint16(c >> 1);
        t[i] = c;
    }
    return t;
}

const std::array<quint16, 256> CrcTable = makeCrcTable();

quint16 FrameCounter = 0;

bool needsEscape(quint8 b)
{
    return b == 0xF0 || b == 0xF1 || b == 0xF2;
}

} // namespace

// Passing an earlier result as crc continues that calculation, so header and data can be summed in
// two calls without joining them.
quint16 elesterCrc(QByteArrayView bytes, quint16 crc)
{
    for (char ch : bytes)
        crc = quint16(CrcTable[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8));
    return crc;
}

void TFrameObject_ELESTER::setFrameType(quint8 value)
{
    if (value >= 3 && value <= 6)
        m_rec.FrameType = value;
}

void TFrameObject_ELESTER::setReceiver(quint16 value)
{
    if (value <= 130)
        m_rec.Receiver = value;
}

void TFrameObject_ELESTER::setSender(quint16 value)
{
    if (value <= 255)
        m_rec.Sender = value;
}

void TFrameObject_ELESTER::GetData(QByteArray &data, quint16 &size) const
{
    data = m_rec.Data;
    size = m_rec.Size;
}

void TFrameObject_ELESTER::SetData(const QByteArray &data)
{
    // Size has 16 bits, so the data are cut to 65535 bytes to keep Size equal to their length.
    // What fits in a frame is far less and is checked in MakeFrame.
    m_rec.Data = data.left(0xFFFF);
    m_rec.Size = quint16(m_rec.Data.size());
}

quint8 TFrameObject_ELESTER::GetDataByte(int index) const
{
    if (m_rec.Data.isEmpty())
        return 0;
    if (index < 0)
        index = 0;
    if (index >= m_rec.Data.size())
        index = int(m_rec.Data.size()) - 1;
    return quint8(m_rec.Data.at(index));
}

void TFrameObject_ELESTER::InitFrame()
{
    m_rec.Starter = 0xF1;
    m_rec.FrameType = 0;
    m_rec.Receiver = 0;
    m_rec.Sender = 0;
    m_rec.Size = 0;
    m_rec.CRC = 0;
    m_rec.Stoper = 0xF2;
}

// MakeCRC and MakeFrame both take the header from here, so the checksum covers the same bytes in
// the same order as the line carries. A size of 4 becomes 04 00.
static QByteArray headerBytes(const TFrameRecord_ELESTER &r)
{
    QByteArray h;
    h.reserve(7);
    h.append(char(r.FrameType));
    h.append(char(r.Receiver & 0xFF));
    h.append(char(r.Receiver >> 8));
    h.append(char(r.Sender & 0xFF));
    h.append(char(r.Sender >> 8));
    h.append(char(r.Size & 0xFF));
    h.append(char(r.Size >> 8));
    return h;
}

// Call this after the last change to a field or the data; MakeFrame writes the stored CRC and does
// not recalculate it.
void TFrameObject_ELESTER::MakeCRC()
{
    const QByteArray data = m_rec.Data.left(m_rec.Size);
    m_rec.CRC = elesterCrc(data, elesterCrc(headerBytes(m_rec)));
}

bool TFrameObject_ELESTER::MakeFrame()
{
    QByteArray out;
    out.reserve(FrameBufferSize);
    out.append(char(0xF1));
    // A data byte 0xF1 goes out as F0 01. The CRC bytes pass through here too, while the start and
    // stop bytes are appended directly and stay unescaped.
    auto put = [&out](quint8 b) {
        if (needsEscape(b)) {
            out.append(char(0xF0));
            out.append(char(b & 0x0F));
        } else {
            out.append(char(b));
        }
    };
    for (char b : headerBytes(m_rec))
        put(quint8(b));
    for (qsizetype i = 0; i < m_rec.Size && i < m_rec.Data.size(); ++i)
        put(quint8(m_rec.Data.at(i)));
    put(quint8(m_rec.CRC & 0xFF));
    put(quint8(m_rec.CRC >> 8));
    out.append(char(0xF2));
    // Start, header, CRC and stop take 11 bytes, which leaves 1015 for data when nothing is
    // escaped; each escaped byte costs one more.
    if (out.size() > FrameBufferSize) {
        m_buffer.clear();
        m_frameSize = 0;
        return false;
    }
    m_buffer = out;
    m_frameSize = quint16(out.size());
    return true;
}

bool TFrameObject_ELESTER::MakeRegisterFrame(quint8 n)
{
    InitFrame();
    // The type is assigned directly because setFrameType accepts 3 to 6 and would ignore this one;
    // the confirmation's type 8 is set the same way.
    m_rec.FrameType = eftRegister;
    m_rec.Receiver = 0;
    m_rec.Sender = 0;
    SetData(QByteArray("\x01", 1) + char(n) + QByteArray(2, '\0'));
    MakeCRC();
    return MakeFrame();
}

bool TFrameObject_ELESTER::MakeConfirmFrame()
{
    m_rec.FrameType = eftConfirm;
    m_rec.Receiver = 0;
    m_rec.Sender = 0;
    QByteArray data("\x01", 1);
    data.append(char(FrameCounter & 0xFF));
    data.append(char(FrameCounter >> 8));
    SetData(data);
    MakeCRC();
    const bool made = MakeFrame();
    // The counter moves on whether or not the frame was made. It stays within 0 to 255, so the
    // high byte sent above is 0.
    ++FrameCounter;
    if (FrameCounter > 255)
        FrameCounter = 0;
    return made;
}

bool TFrameObject_ELESTER::MakeDataFrame(quint8 type, quint16 receiver, const QByteArray &text,
                                         quint16 sender)
{
    // Clearing first matters because the setters ignore values out of range: such a field is then
    // 0 and not left over from the previous frame.
    InitFrame();
    setFrameType(type);
    setReceiver(receiver);
    setSender(sender);
    SetData(text);
    MakeCRC();
    return MakeFrame();
}

bool TFrameObject_ELESTER::DataToFrame(QByteArrayView bytes)
{
    InitFrame();
    if (bytes.size() < 2 || quint8(bytes.front()) != 0xF1 || quint8(bytes.back()) != 0xF2)
        return true;
    // Undo the escaping between start and stop.
    QByteArray plain;
    plain.reserve(bytes.size());
    for (qsizetype i = 1; i + 1 < bytes.size(); ++i) {
        quint8 b = quint8(bytes[i]);
        // The pair F0 01 becomes 0xF1 again. The bound keeps the stop byte from being taken as the
        // second half of a pair, so an 0xF0 right before it is kept as it is.
        if (b == 0xF0 && i + 2 < bytes.size()) {
            ++i;
            b = quint8(0xF0 + quint8(bytes[i]));
        }
        plain.append(char(b));
    }
    if (plain.size() < 9)
        return true; // shorter than the fields and the CRC
    auto word = [&plain](int at) { return quint16(quint8(plain.at(at)) | (quint8(plain.at(at + 1)) << 8)); };
    const quint16 size = word(5);
    // The sum is done in qsizetype, so a declared size near 65535 cannot wrap. The record is
    // filled only after this check, so a refused block leaves the values InitFrame set.
    if (plain.size() < 7 + qsizetype(size) + 2)
        return true; // shorter than its declared data: nothing is read past the block
    m_rec.FrameType = quint8(plain.at(0));
    m_rec.Receiver = word(1);
    m_rec.Sender = word(3);
    m_rec.Size = size;
    m_rec.Data = plain.mid(7, size);
    m_rec.CRC = word(7 + size);
    return false;
}

quint16 TFrameObject_ELESTER::ElesterFrameCounter()
{
    return FrameCounter;
}

void TFrameObject_ELESTER::setElesterFrameCounter(quint16 value)
{
    FrameCounter = value > 255 ? 0 : value;
}

} // namespace meter
