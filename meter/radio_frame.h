#pragma once

// The frames of the Elester radio modem: start 0xF1, frame type, receiver, sender, size (all
// little-endian), the data, a CRC-16/KERMIT over the unescaped fields and data, stop 0xF2. Between
// start and stop the bytes 0xF0, 0xF1 and 0xF2 are escaped as 0xF0 and their low four bits.

#include <QByteArray>
#include <QByteArrayView>

namespace meter {

// One frame as its fields.
struct TFrameRecord_ELESTER
{
    quint8 Starter = 0xF1;
    quint8 FrameType = 0;
    quint16 Receiver = 0;
    quint16 Sender = 0;
    quint16 Size = 0;
    QByteArray Data;
    quint16 CRC = 0;
    quint8 Stoper = 0xF2;
};

// CRC-16/KERMIT (reflected 0x8408, initial 0, no final XOR), table-driven.
quint16 elesterCrc(QByteArrayView bytes, quint16 crc = 0);

// Frame types the radio modem uses.
enum ElesterFrameType : quint8 {
    eftRegister = 0, // registration request and its answer
    eftData = 3,
    eftError = 5,   // the radio modem reports an error
    eftConfirm = 8, // a frame that asks for confirmation, and the confirmation
};

// Builds frames into its frame buffer (FrameSize bytes of it are what goes on the line) and
// parses received ones.
class TFrameObject_ELESTER
{
public:
    // The escaped form of one frame never exceeds this.
    static constexpr int FrameBufferSize = 1026;

    quint8 FrameType() const { return m_rec.FrameType; }
    // Accepts 3 to 6 only; other values are ignored.
    void setFrameType(quint8 value);
    quint16 Receiver() const { return m_rec.Receiver; }
    // Accepts 0 to 130 only.
    void setReceiver(quint16 value);
    quint16 Sender() const { return m_rec.Sender; }
    // Accepts 0 to 255 only.
    void setSender(quint16 value);
    quint16 DataSize() const { return m_rec.Size; }
    quint16 FrameSize() const { return m_frameSize; }
    const TFrameRecord_ELESTER &record() const { return m_rec; }

    void GetData(QByteArray &data, quint16 &size) const;
    void SetData(const QByteArray &data);
    // The data byte at index; past the end the last one (0 without data).
    quint8 GetDataByte(int index) const;

    // Starter and stopper set, type, addresses, size and CRC zeroed; the data stay.
    void InitFrame();
    void MakeCRC();
    // Writes the escaped frame into the frame buffer. A frame whose escaped form would not fit
    // is refused: false and FrameSize 0, nothing to send.
    bool MakeFrame();

    // Registration frame with the data 0x01, n, 0, 0 (n = 3, 4, 5 for the frames 1, 2, 3).
    bool MakeRegisterFrame(quint8 n);
    // Confirmation of a received type-8 frame; carries the confirm counter, which then counts on
    // (0 to 255, then 0 again).
    bool MakeConfirmFrame();
    // A frame of the given type and addresses (through the property setters) whose data are the
    // bytes of text.
    bool MakeDataFrame(quint8 type, quint16 receiver, const QByteArray &text, quint16 sender);

    // Parses a received block that must be exactly one frame. True when it is NO frame (does
    // not start with 0xF1 and end with 0xF2, or is shorter than its fields and declared data);
    // the object is then left initialised. The CRC is taken, not checked.
    bool DataToFrame(QByteArrayView bytes);

    // The bytes of the last built frame.
    QByteArray frameBytes() const { return m_buffer.left(m_frameSize); }

    // The confirm counter is shared by every frame object of the program.
    static quint16 ElesterFrameCounter();
    static void setElesterFrameCounter(quint16 value);

private:
    TFrameRecord_ELESTER m_rec;
    QByteArray m_buffer; // the frame buffer
    quint16 m_frameSize = 0;
};

} // namespace meter
