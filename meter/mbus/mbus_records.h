#pragma once

// The record table of the M-Bus telegram decoder: each data record of the maker's meters,
// identified by the exact bytes of its DIF, DIFEs, VIF and VIFEs, becomes a piece of readout
// text in the maker's register numbering ("0.8.1(000123.45)" CR LF), state for a later record
// (a time stamp, a date, status flags) or the meter number. The table is built once from the
// families' rules and the listed rows.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

namespace meter::mbus {

enum class Reader : quint8 { UInt8, UInt16, Int32, AsciiLVar, TypeF, TypeG, TypeJ };

enum class Action : quint8 {
    Text,        // the row's text
    SetTemp,     // the value becomes the carried text (a storage's time stamp, a date)
    Skip,        // the value is consumed, nothing else
    Flags,       // the status flags become the carried text
    MeterNumber, // the meter number: the identification message is built from it
};

// How a row writes its text: the pattern with the value and the carried text put in at their
// markers, the value of a number scaled by 10^-decimals and written under the mask.
struct Rendering
{
    static constexpr char ValueMark = '\x01';
    static constexpr char TempMark = '\x02';
    QByteArray pattern;
    int decimals = 0;
    const char *mask = nullptr; // numbers only; nullptr for the text readers
    bool hex = false;           // the byte as two upper-case hexadecimal digits
};

// The copy this struct gets by default loops over variants with the compiler's own '__i0'.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
struct RecordRow
{
    QByteArray key; // DIF, DIFEs, VIF, VIFEs
    Reader reader = Reader::UInt8;
    Action action = Action::Text;
    // variants[0] for every meter type; with typeDependent, variants[0] for type 0 (xRU) and
    // variants[1] for type 1 (xGUN), and other types do not know the record.
    Rendering variants[2];
    bool typeDependent = false;
};

// What records carry to later records: the meter type of the telegram header and the text
// `_mbustemp` (a stamp, a date or the flags), which later records read as it stands. It is not
// cleared between telegrams: a stamped record reads whatever stamp came last, even an earlier
// storage's.
struct DecoderState
{
    int meterType = -1;
    QByteArray temp;
};

struct RecordResult
{
    enum Status {
        Decoded,
        UnknownKey, // not in the table (or a type-dependent row for a type that has none)
        Truncated,  // the key chain or the value runs past the end of the telegram
    };
    Status status = UnknownKey;
    int next = 0; // the index after the record; the record's own index when not decoded
    QByteArray key;
    QByteArray text;
    bool meterNumber = false;
    QByteArray meterNo;
};

// Decodes the record whose DIF is at position; reads nothing at or past telegram.size().
RecordResult DecodeMBusRecord(QByteArrayView telegram, int position, DecoderState &state);

// The telegram decoder's way to the same records: each record's text is written straight into
// one buffer that grows as needed, and the key is reported by where it ends.
class TextBuffer
{
public:
    // Room for n more bytes after what is written; write there, then commit the end.
    char *room(qsizetype n);
    void commit(const char *end) { m_used = end - m_bytes.constData(); }
    void reserve(qsizetype n) { m_bytes.resize(qMax(n, m_bytes.size())); }
    qsizetype size() const { return m_used; }
    // What was written; the buffer is empty after.
    QByteArray take();

private:
    QByteArray m_bytes;
    qsizetype m_used = 0;
};

struct RecordStep
{
    RecordResult::Status status = RecordResult::UnknownKey;
    int keyEnd = 0; // the index after the key (as far as it goes when truncated)
    int next = 0;   // as RecordResult::next
    bool meterNumber = false;
};
// As DecodeMBusRecord, the text appended to out and the meter number, when the record is that,
// put in *meterNo.
RecordStep appendRecord(QByteArrayView telegram, int position, DecoderState &state, TextBuffer &out,
                        QByteArray *meterNo);

// The table, by key.
const QHash<QByteArray, RecordRow> &recordTable();
// The DIF/DIFE chain of a storage number, tariff, subunit, function field and data field, in
// its shortest form.
QByteArray storageChain(int storage, int tariff, int subunit, int function, int dataField);

// The identification message built from the meter-number record: "/MRV", the baud digit, then
// for type 0 "xRU-" (type 1 "xGUN-"), the number, "-VP", the version, "*", CR LF; model is then
// "xRU" or "xGUN". Other types: "/MRV" and the digit alone, model empty.
struct MBusIdentity
{
    QByteArray header;
    QByteArray model;
};
MBusIdentity makeMBusHeader(const QByteArray &meterNo, int meterType, const QByteArray &meterVer, int baud);

} // namespace meter::mbus
