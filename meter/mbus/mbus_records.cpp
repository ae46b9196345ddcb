/*
 * Turns the data records of M-Bus telegrams into the text lines of a register readout. A table,
 * built once, maps the DIF/VIF bytes that open a record to the way its value is read and written;
 * `FastTable` holds a compiled copy of it for quick lookup. `appendRecord` decodes one record: it
 * reads the key, finds the row, reads the value and then appends text, keeps the value in
 * `DecoderState` or hands out the meter number. Many records write only a piece of a line, or use
 * a date or flags kept from an earlier record, so records must be decoded in telegram order with
 * one state and one output buffer.
 */
#include "meter/mbus/mbus_records.h"

#include "meter/mbus/mbus_values.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace meter::mbus {

namespace {

constexpr char V = Rendering::ValueMark;
constexpr char T = Rendering::TempMark;
// Pattern tail that writes the value and closes the line.
const QByteArray LineEnd = QByteArray(1, V) + ")\r\n";

// Takes ints so that bytes above 7F can be listed without casts.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out += char(b);
    return out;
}

QByteArray two(int n)
{
    return twoDigits(n);
}

// A unit at one resolution: its VIF/VIFE bytes and how the value is scaled and written.
struct Unit
{
    // The tail of the record key; the DIF chain goes in front of it.
    QByteArray bytes;
    int decimals;
    const char *mask;
};

// 4-byte values at resolutions 10, 1 and 0.1 of the base unit (texts in kilo-units).
Unit unit4(QByteArray b, int resolutionIndex)
{
    // One step of 10 base units is 0.01 of the kilo-unit, hence two decimals at index 0; each
    // finer resolution adds one decimal.
    static const char *const masks[] = {"000000.00", "00000.000", "0000.0000"};
    return {std::move(b), 2 + resolutionIndex, masks[resolutionIndex]};
}

// 2-byte values at resolutions 100, 10, 1 and 0.1.
Unit unit2(QByteArray b, int resolution)
{
    // Takes the resolution itself, not an index as `unit4` does. Callers pass 0 for 0.1, which
    // lands in the default case.
    switch (resolution) {
    case 100: return {std::move(b), 1, "000.0"};
    case 10: return {std::move(b), 2, "000.00"};
    case 1: return {std::move(b), 3, "00.000"};
    default: return {std::move(b), 4, "0.0000"};
    }
}

// Collects the rows under their key bytes. `text` and `unitText` add rows that write, `state` rows
// that act on the decoder, `byType` rows whose text depends on the meter type.
class TableBuilder
{
public:
    QHash<QByteArray, RecordRow> rows;
    // Rows offered, including any that replaced an earlier one; `buildTable` compares it with the
    // rows kept.
    int added = 0;

    void text(const QByteArray &key, Reader reader, const QByteArray &pattern, int decimals = 0,
              const char *mask = nullptr, bool hex = false)
    {
        // Only variant 0 is filled: `appendRecord` looks at variant 1 only in rows marked type
        // dependent.
        RecordRow r;
        r.key = key;
        r.reader = reader;
        r.variants[0] = {pattern, decimals, mask, hex};
        add(r);
    }
    void unitText(const QByteArray &chain, const Unit &u, Reader reader, const QByteArray &pattern)
    {
        text(chain + u.bytes, reader, pattern, u.decimals, u.mask);
    }
    void state(const QByteArray &key, Reader reader, Action action)
    {
        RecordRow r;
        r.key = key;
        r.reader = reader;
        r.action = action;
        add(r);
    }
    void byType(const QByteArray &key, Reader reader, const Rendering &xru, const Rendering &xgun)
    {
        RecordRow r;
        r.key = key;
        r.reader = reader;
        // The index is the meter type: 0 for xRU, 1 for xGUN.
        r.variants[0] = xru;
        r.variants[1] = xgun;
        r.typeDependent = true;
        add(r);
    }

private:
    void add(const RecordRow &r)
    {
        ++added;
        // `insert` replaces a row with the same key, so a duplicate leaves `added` larger than the
        // table.
        rows.insert(r.key, r);
    }
};

QByteArray storageSuffix(int storage)
{
    return storage == 0 ? QByteArray() : "." + two(storage);
}

// Family 1: energies and cumulative demands; family 2: the storages' time stamps.
void energies(TableBuilder &t)
{
    struct Family
    {
        QList<QByteArray> units; // resolutions 10, 1, 0.1
        const char *base[2];     // subunit 0 and 1 (nullptr: none)
        // With tariffs, the tariff number enters both the record key and the printed code; without
        // them the base is the whole code.
        bool tariffs;
        int lastStorage;
    };
    const QList<Family> families = {
        {{bytes({0x04}), bytes({0x03}), bytes({0x02})}, {"0.8", "1.8"}, true, 12},
        {{bytes({0xFF, 0x06}), bytes({0xFF, 0x05}), bytes({0xFF, 0x04})}, {"2.8", "3.8"}, true, 12},
        {{bytes({0xAC, 0xFF, 0x16}), bytes({0xAB, 0xFF, 0x16}), bytes({0xAA, 0xFF, 0x16})},
         {"0.2.1", nullptr},
         false,
         12},
        {{bytes({0xFF, 0x86, 0xFF, 0x16}), bytes({0xFF, 0x85, 0xFF, 0x16}), bytes({0xFF, 0x84, 0xFF, 0x16})},
         {"2.2.1", nullptr},
         false,
         12},
        {{bytes({0x84, 0xFF, 0x33}), bytes({0x83, 0xFF, 0x33}), bytes({0x82, 0xFF, 0x33})},
         {"99.8.0", nullptr},
         false,
         0},
    };
    for (const Family &f : families) {
        for (int res = 0; res < 3; ++res) {
            const Unit u = unit4(f.units[res], res);
            for (int sub = 0; sub < 2; ++sub) {
                if (!f.base[sub])
                    continue;
                for (int s = 0; s <= f.lastStorage; ++s) {
                    // In the tariff families tariff 0 has a row only in storage 0; later storages
                    // start at tariff 1.
                    const int firstTariff = f.tariffs && s > 0 ? 1 : 0;
                    const int lastTariff = f.tariffs ? 4 : 0;
                    for (int tariff = firstTariff; tariff <= lastTariff; ++tariff) {
                        QByteArray code = f.base[sub];
                        if (f.tariffs)
                            code += "." + QByteArray::number(tariff);
                        code += storageSuffix(s) + "(";
                        // A stored value is written behind its storage's time stamp, which the T
                        // marker takes from `state.temp`. The current values of storage 0 have no
                        // time stamp.
                        const QByteArray pattern = s == 0 ? code + LineEnd : code + T + ";" + LineEnd;
                        t.unitText(storageChain(s, tariff, sub, 0, 4), u, Reader::Int32, pattern);
                    }
                }
            }
        }
    }
    // These time stamps write nothing; they fill `state.temp` for the energies of the same
    // storage, so they have to be decoded before them. The next record that sets `temp` replaces
    // the stamp.
    for (int s = 1; s <= 12; ++s)
        t.state(storageChain(s, 0, 0, 0, 4) + bytes({0x6D}), Reader::TypeF, Action::SetTemp);
}

// Family 3: maximum demands, a line start with the time of the maximum and a line end with
// its value; families 4 and 5: register 93 and a skipped byte per storage.
void demands(TableBuilder &t)
{
    for (int s = 0; s <= 12; ++s) {
        for (int sub = 0; sub < 2; ++sub) {
            // 3 * n - 2 turns n = 1, 2, 3 into the codes x.6.1, x.6.4 and x.6.7.
            for (int n = 1; n <= 3; ++n) {
                const QByteArray code =
                    QByteArray::number(sub) + ".6." + QByteArray::number(3 * n - 2) + storageSuffix(s) + "(";
                // Function 1 in the DIF marks a maximum. This record leaves the line open after
                // ";", and the demand record with the same n writes the value and closes it, so
                // the two must follow one another.
                t.text(storageChain(s, 0, sub, 1, 4) + bytes({0xED, 0xFF, n}), Reader::TypeF, code + V + ";");
                const int units[] = {0xAC, 0xAB, 0xAA};
                // 0 stands for 0.1: it falls to the default case of `unit2`.
                const int resolutions[] = {10, 1, 0};
                for (int r = 0; r < 3; ++r)
                    t.unitText(storageChain(s, 0, sub, 1, 2),
                               unit2(bytes({units[r], 0xFF, n}), resolutions[r]), Reader::UInt16, LineEnd);
            }
        }
        t.text(storageChain(s, 0, 0, 0, 2) + bytes({0xFF, 0x17}), Reader::UInt16,
               "93" + storageSuffix(s) + "(" + LineEnd, 0, "0000");
        // The byte has no text, but it needs a row: a record with an unknown key is not consumed,
        // and its length would not be known.
        t.state(storageChain(s, 0, 0, 0, 1) + bytes({0xFF, 0x15}), Reader::UInt8, Action::Skip);
    }
}

// Families 6 and 7: text registers and register 110.
void registers(TableBuilder &t)
{
    // VIFE 29 to 2D become 112.1 to 112.5.
    for (int n = 0x29; n <= 0x2D; ++n)
        t.text(bytes({0x0D, 0xFF, n}), Reader::AsciiLVar,
               "112." + QByteArray::number(n - 0x28) + "(" + LineEnd);
    // VIFE 41 to 59 become the registers 1 to 25 of 28.1.
    for (int n = 0x41; n <= 0x59; ++n)
        t.text(bytes({0x0D, 0xFF, n}), Reader::AsciiLVar, "28.1." + two(n - 0x40) + "(" + LineEnd);
    // VIFE 20 to 27 become 110.0 to 110.7, written as two hex digits.
    for (int n = 0x20; n <= 0x27; ++n)
        t.text(bytes({0x01, 0xFF, n}), Reader::UInt8, "110." + QByteArray::number(n - 0x20) + "(" + LineEnd,
               0, nullptr, true);
}

// The line groups: records whose pieces join to one line.
void lineGroups(TableBuilder &t)
{
    const QByteArray dif0 = bytes({0x02});
    // The same two-byte integer as `dif0`, with a DIFE whose bit 6 selects subunit 1.
    const QByteArray dif1 = bytes({0x82, 0x40});
    const int a[] = {0xAC, 0xAB, 0xAA};
    const int ff[] = {0x8A, 0x89, 0x88};
    // Runs in step with `a` and `ff`: the same index names one resolution in each array.
    const int res[] = {10, 1, 0};

    // 0.4 and 0.4.1
    t.text(bytes({0x01, 0xFF, 0x0D}), Reader::UInt8, "0.4.(" + QByteArray(1, V) + ":", 0, "00");
    for (int vife : {0x0E, 0x0F}) {
        const QByteArray first = vife == 0x0F ? QByteArray("0.4.1(") : QByteArray();
        for (int r = 0; r < 3; ++r) {
            t.unitText(dif0, unit2(bytes({a[r], 0xFF, vife}), res[r]), Reader::UInt16, first + V + ";");
            t.unitText(dif1, unit2(bytes({a[r], 0xFF, vife}), res[r]), Reader::UInt16,
                       QByteArray(1, V) + ";");
            t.unitText(dif0, unit2(bytes({0xFF, ff[r], 0xFF, vife}), res[r]), Reader::UInt16,
                       QByteArray(1, V) + ";");
            // The fourth of the values closes the line; the three before it end in ";".
            t.unitText(dif1, unit2(bytes({0xFF, ff[r], 0xFF, vife}), res[r]), Reader::UInt16, LineEnd);
        }
    }

    // 107 and 109: four values, " " before each for subunit 0 and "-" for subunit 1.
    struct Group
    {
        const char *code;
        QByteArray res100, res1;
    };
    for (const Group &g : {Group{"107(", bytes({0xAD}), bytes({0xAB})},
                           Group{"109(", bytes({0xFF, 0x8B}), bytes({0xFF, 0x89})}}) {
        for (int sub = 0; sub < 2; ++sub) {
            const QByteArray dif = sub ? dif1 : dif0;
            const QByteArray s = sub ? "-" : " ";
            // The order is that of the line: n = 1 opens it with the code, 2 and 3 continue it,
            // and 0 closes it.
            for (int n : {1, 2, 3, 0}) {
                const QByteArray open = n == 1 ? QByteArray(g.code) : QByteArray();
                const QByteArray end = n == 0 ? QByteArray(")\r\n") : QByteArray(";");
                const QByteArray vife = bytes({0xFF, n});
                t.unitText(dif, unit2(g.res100 + vife, 100), Reader::UInt16, open + s + V + end);
                const QByteArray piece = open + s + V + end;
                // For meter type 1 the line holds this one value, so it is closed at once and
                // written with three decimals; type 0 goes on with the other values.
                if (n == 1)
                    t.byType(dif + g.res1 + vife, Reader::UInt16, {piece, 0, "0000"},
                             {open + s + V + ")\r\n", 3, "00.000"});
                else
                    t.text(dif + g.res1 + vife, Reader::UInt16, piece, 0, "0000");
            }
        }
    }

    // 97.5.6 (voltages and the status flags) and 97.4.4.
    t.byType(bytes({0x02, 0xFD, 0xC7, 0xFF, 0x01}), Reader::UInt16,
             {"97.5.6(" + QByteArray(1, V) + ";", 2, "000.00"},
             {"97.5.6(" + QByteArray(1, V) + ";" + T + ")\r\n", 2, "000.00"});
    t.text(bytes({0x02, 0xFD, 0xC7, 0xFF, 0x02}), Reader::UInt16, QByteArray(1, V) + ";", 2, "000.00");
    // T stands for the status flags here, so the flags record must come earlier, with no date or
    // time stamp kept in between. Type 0 writes them after the third voltage, type 1 directly
    // after the first.
    t.text(bytes({0x02, 0xFD, 0xC7, 0xFF, 0x03}), Reader::UInt16, QByteArray(1, V) + ";" + T + ")\r\n", 2,
           "000.00");
    t.byType(bytes({0x02, 0xFD, 0xDA, 0xFF, 0x01}), Reader::UInt16,
             {"97.4.4(" + QByteArray(1, V) + ";", 2, "00.00"}, {"97.4.4(" + LineEnd, 2, "00.00"});
    // Records 2 and 3 continue the line that type 0 left open; for type 1 the first record has
    // closed it.
    t.text(bytes({0x02, 0xFD, 0xDA, 0xFF, 0x02}), Reader::UInt16, QByteArray(1, V) + ";", 2, "00.00");
    t.text(bytes({0x02, 0xFD, 0xDA, 0xFF, 0x03}), Reader::UInt16, LineEnd, 2, "00.00");

    // 90: a time stamp and a count.
    t.text(bytes({0x04, 0xED, 0xFF, 0x12}), Reader::TypeF, "90(" + QByteArray(1, V) + ";");
    t.text(bytes({0x02, 0xFF, 0x13}), Reader::UInt16, LineEnd, 0, "00000");

    // 102.1 and 102.2: the date is carried to the time record.
    for (int n : {0x10, 0x11}) {
        t.state(bytes({0x02, 0xEC, 0xFF, n}), Reader::TypeG, Action::SetTemp);
        // The time is written first and the date kept from the record above after it; 0x10 - 0x0F
        // gives 102.1, 0x11 gives 102.2.
        t.text(bytes({0x03, 0xED, 0xFF, n}), Reader::TypeJ,
               "102." + QByteArray::number(n - 0x0F) + "(" + V + " " + T + ")\r\n");
    }
}

void singleRegisters(TableBuilder &t)
{
    // Each text row here is a whole line of its own. Texts, dates and times need no number mask,
    // as their readers write the characters themselves.
    t.text(bytes({0x0D, 0xFD, 0x0C}), Reader::AsciiLVar, "27.(" + LineEnd);
    t.text(bytes({0x0D, 0xFD, 0x11}), Reader::AsciiLVar, "0.0.0(" + LineEnd);
    t.text(bytes({0x02, 0x6C}), Reader::TypeG, "29.(" + LineEnd);
    t.text(bytes({0x03, 0x6D}), Reader::TypeJ, "28.(" + LineEnd);
    t.text(bytes({0x02, 0xFF, 0x0C}), Reader::UInt16, "97.6.0(" + LineEnd, 2, "00.00");
    t.text(bytes({0x02, 0xFD, 0x60}), Reader::UInt16, "101(" + LineEnd, 0, "0000");
    t.text(bytes({0x01, 0xFF, 0x34}), Reader::UInt8, "199(" + LineEnd, 0, "0");
    t.text(bytes({0x02, 0xFF, 0x30}), Reader::UInt16, "0.1.(" + LineEnd, 0, "0000");
    t.text(bytes({0x04, 0xED, 0xFF, 0x31}), Reader::TypeF, "70(" + LineEnd);
    t.text(bytes({0x01, 0xFF, 0x35}), Reader::UInt8, "0.44.(" + LineEnd, 0, "00");
    t.text(bytes({0x01, 0xFF, 0x36}), Reader::UInt8, "0.43.(" + LineEnd, 0, "00");
    t.text(bytes({0x02, 0xFF, 0x18}), Reader::UInt16, "103.3(" + LineEnd, 2, "0.00");
    const int a[] = {0xAC, 0xAB, 0xAA};
    const int res[] = {10, 1, 0};
    for (int r = 0; r < 3; ++r)
        t.unitText(bytes({0x02}), unit2(bytes({a[r], 0xFF, 0x14}), res[r]), Reader::UInt16,
                   "103.2(" + LineEnd);

    t.state(bytes({0x01, 0xFF, 0x32}), Reader::UInt8, Action::Flags);
    // The number leaves through `appendRecord`'s out parameter and adds no line.
    t.state(bytes({0x0D, 0xFF, 0x38}), Reader::AsciiLVar, Action::MeterNumber);
}

QHash<QByteArray, RecordRow> buildTable()
{
    TableBuilder t;
    energies(t);
    demands(t);
    registers(t);
    lineGroups(t);
    singleRegisters(t);
    // Two families that made the same key would otherwise overwrite each other silently.
    Q_ASSERT(t.added == t.rows.size()); // every key once
    return t.rows;
}

// Bytes that must be present before the value can be read.
int valueSize(Reader reader)
{
    switch (reader) {
    case Reader::UInt8: return 1;
    case Reader::UInt16:
    case Reader::TypeG: return 2;
    case Reader::TypeJ: return 3;
    case Reader::Int32:
    case Reader::TypeF: return 4;
    case Reader::AsciiLVar: return 1; // the length byte; the text follows
    }
    return 1;
}

// The status flags: for type 0 bits 0 to 2 as "1;" or "0;", then "0" when bits 3 and 4 are
// clear or "x" when both are set (nothing when only one is); for type 1 bit 0 alone.
char *writeStatusFlags(char *p, quint8 b, int meterType)
{
    // For type 0, 0x19 has bit 0 and bits 3 and 4 set and gives "1;0;0;x"; for type 1 it gives
    // "1". Other types write nothing.
    if (meterType == 0) {
        for (int bit = 0; bit < 3; ++bit) {
            *p++ = (b & (1 << bit)) ? '1' : '0';
            *p++ = ';';
        }
        const int high = (b >> 3) & 3;
        if (high == 0)
            *p++ = '0';
        else if (high == 3)
            *p++ = 'x';
    } else if (meterType == 1) {
        *p++ = (b & 1) ? '1' : '0';
    }
    return p;
}

// A rendering made ready for writing: the pattern's literal runs between its markers, and the
// number mask read once.
struct Compiled
{
    // Points into the row kept by `recordTable`, which lives as long as the program and is not
    // changed after it is built.
    const char *pattern = nullptr;
    int length = 0;
    // One more than the number of markers, at most four.
    int runs = 1;
    // Starts and lengths fit one byte because `compile` asserts patterns shorter than 256
    // characters.
    quint8 runStart[4] = {};
    quint8 runLength[4] = {};
    // The marker that follows each run but the last: V or T.
    char marks[3] = {};
    // A number with neither a mask nor `hex` gives no characters, as for the skipped records.
    bool hasMask = false;
    bool hex = false;
    NumberMask mask;
};

struct FastRow
{
    Reader reader = Reader::UInt8;
    Action action = Action::Text;
    bool typeDependent = false;
    quint8 valueSize = 1;
    Compiled variants[2];
};

// The longest key a slot holds; no key of the table is longer.
constexpr int MaxPackedKey = 7;

// The record table for the decoder: the rows in an array, found by their key packed into one
// integer (its bytes, and its length in the top byte) in an open-addressed table of 4096 slots.
class FastTable
{
public:
    FastTable()
    {
        const QHash<QByteArray, RecordRow> &table = recordTable();
        m_rows.reserve(size_t(table.size()));
        // Keeping the table less than half full keeps the probing short and guarantees the empty
        // slot at which `find` gives up.
        Q_ASSERT(table.size() < SlotCount / 2);
        for (const RecordRow &row : table) {
            Q_ASSERT(row.key.size() <= MaxPackedKey);
            FastRow f;
            f.reader = row.reader;
            f.action = row.action;
            f.typeDependent = row.typeDependent;
            f.valueSize = quint8(valueSize(row.reader));
            for (int v = 0; v < 2; ++v)
                f.variants[v] = compile(row.variants[v]);
            const quint16 index = quint16(m_rows.size());
            m_rows.push_back(f);
            // A taken slot sends the key to the next one, wrapping at the end; `find` walks the
            // same way.
            quint32 slot = slotOf(pack(row.key));
            while (m_keys[slot] != 0)
                slot = (slot + 1) & (SlotCount - 1);
            m_keys[slot] = pack(row.key);
            m_index[slot] = index;
        }
    }

    // The first byte goes lowest: the key 02 6C packs to 0x0200000000006C02. The length in the top
    // byte tells keys apart that differ only in trailing zero bytes, and keeps a packed key from
    // being 0. `appendRecord` packs its key itself and must keep to this layout.
    static quint64 pack(QByteArrayView key)
    {
        quint64 packed = quint64(key.size()) << 56;
        for (int i = 0; i < key.size() && i < MaxPackedKey; ++i)
            packed |= quint64(quint8(key[i])) << (8 * i);
        return packed;
    }

    const FastRow *find(quint64 packed) const
    {
        // The key searched for must not be 0, since 0 marks an empty slot.
        for (quint32 slot = slotOf(packed);; slot = (slot + 1) & (SlotCount - 1)) {
            if (m_keys[slot] == packed)
                return &m_rows[m_index[slot]];
            if (m_keys[slot] == 0)
                return nullptr;
        }
    }

private:
    // A power of two, so that the mask can wrap a slot number. It is tied to the shift in
    // `slotOf`: 64 - 52 = 12 bits, and 2^12 = 4096.
    static constexpr quint32 SlotCount = 4096;

    // The product wraps at 64 bits, and its top 12 bits are the slot, 0 to 4095.
    static quint32 slotOf(quint64 packed) { return quint32((packed * 0x9E3779B97F4A7C15ULL) >> 52); }

    // Cuts the pattern at its markers. "0.8.1(" V ")\r\n" gives the run at 0 of length 6, the mark
    // V, and the run at 7 of length 3.
    static Compiled compile(const Rendering &r)
    {
        Compiled c;
        c.pattern = r.pattern.constData();
        c.length = int(r.pattern.size());
        Q_ASSERT(c.length < 256);
        int start = 0;
        c.runs = 0;
        for (int i = 0; i < c.length; ++i) {
            if (r.pattern[i] != V && r.pattern[i] != T)
                continue;
            Q_ASSERT(c.runs < 3);
            c.runStart[c.runs] = quint8(start);
            c.runLength[c.runs] = quint8(i - start);
            c.marks[c.runs] = r.pattern[i];
            ++c.runs;
            start = i + 1;
        }
        // The text behind the last marker is kept as a run even if it is empty, so the writer can
        // end on a run.
        c.runStart[c.runs] = quint8(start);
        c.runLength[c.runs] = quint8(c.length - start);
        ++c.runs;
        c.hex = r.hex;
        c.hasMask = r.mask != nullptr;
        if (c.hasMask)
            c.mask = readMask(r.decimals, r.mask);
        return c;
    }

    std::vector<FastRow> m_rows;
    // 0 means the slot is empty; `m_index` has a meaning only where the key is set.
    quint64 m_keys[SlotCount] = {};
    quint16 m_index[SlotCount] = {};
};

const FastTable &fastTable()
{
    // Built on the first call. Its constructor calls `recordTable`, so that table is finished
    // first and destroyed later, and the pattern pointers stay valid.
    static const FastTable table;
    return table;
}

// Room for any value: a text of up to 255 characters, a number, a date.
constexpr int ValueRoom = 256 + 48;

} // namespace

// Builds the DIF and DIFEs as a meter sends them. Storage 3, tariff 2, subunit 1, function 0 and
// data field 4 give C4 61: storage bit 0 is bit 6 of the DIF, and the DIFE holds the other storage
// bits, the tariff and the subunit.
QByteArray storageChain(int storage, int tariff, int subunit, int function, int dataField)
{
    quint8 dif = quint8(dataField | (function << 4) | ((storage & 1) << 6));
    // Storages 0 and 1 fit the DIF's own bit, so without tariff or subunit no DIFE follows.
    if (storage <= 1 && tariff == 0 && subunit == 0)
        return QByteArray(1, char(dif));
    dif |= 0x80;
    quint8 dife = quint8(((storage >> 1) & 0x0F) | ((tariff & 3) << 4) | (subunit << 6));
    QByteArray chain(1, char(dif));
    // Tariff 4 needs a third bit, which goes to a second DIFE: storage 0 with data field 4 gives
    // 84 80 10.
    if (tariff > 3) {
        chain += char(dife | 0x80);
        chain += char(((tariff >> 2) & 3) << 4);
    } else {
        chain += char(dife);
    }
    return chain;
}

const QHash<QByteArray, RecordRow> &recordTable()
{
    static const QHash<QByteArray, RecordRow> table = buildTable();
    return table;
}

RecordStep appendRecord(QByteArrayView telegram, int position, DecoderState &state, TextBuffer &out,
                        QByteArray *meterNo)
{
    // With an unknown key or a truncated record, `next` stays at `position`, and `state` and `out`
    // are left as they were; `keyEnd` tells how far the key was read.
    RecordStep step;
    step.next = position;
    const int size = int(telegram.size());
    const char *data = telegram.data();
    // The key: DIF and DIFEs, then VIF and VIFEs, each followed by another while bit 7 is set.
    int at = position;
    quint64 packed = 0;
    // Part 0 reads the DIF chain, part 1 the VIF chain.
    for (int part = 0; part < 2; ++part) {
        quint8 b = 0;
        do {
            if (at >= size) {
                step.status = RecordResult::Truncated;
                step.keyEnd = at;
                return step;
            }
            b = quint8(data[at]);
            const int n = at - position;
            // Bytes past the seventh are read but not packed; the length check below keeps such a
            // key from the lookup.
            if (n < MaxPackedKey)
                packed |= quint64(b) << (8 * n);
            ++at;
        } while (b & 0x80);
    }
    step.keyEnd = at;
    const int keyLength = at - position;
    const FastRow *row =
        keyLength <= MaxPackedKey ? fastTable().find(packed | (quint64(keyLength) << 56)) : nullptr;
    if (!row)
        return step; // UnknownKey
    const Compiled *rendering = &row->variants[0];
    // The type indexes the two variants, so other values must stop here.
    if (row->typeDependent) {
        if (state.meterType != 0 && state.meterType != 1)
            return step; // not known for this meter type: nothing consumed
        rendering = &row->variants[state.meterType];
    }

    // The value.
    int valueAt = at;
    int count = row->valueSize;
    if (valueAt + count > size) {
        step.status = RecordResult::Truncated;
        return step;
    }
    if (row->reader == Reader::AsciiLVar) {
        // The byte counted so far is the length of the text, up to 255, so the end of the telegram
        // has to be checked a second time.
        count = quint8(data[valueAt]);
        ++valueAt;
        if (valueAt + count > size) {
            step.status = RecordResult::Truncated;
            return step;
        }
    }
    // From here on the record counts as consumed, whatever its action does with the value.
    step.status = RecordResult::Decoded;
    step.next = valueAt + count;

    char value[ValueRoom];
    char *end = value;
    switch (row->reader) {
    case Reader::AsciiLVar:
        // The text is sent last character first: "CBA" is written as "ABC".
        for (int i = count - 1; i >= 0; --i)
            *end++ = data[valueAt + i];
        break;
    case Reader::TypeF: end = writeTypeF(value, telegram, valueAt); break;
    case Reader::TypeG: end = writeTypeG(value, telegram, valueAt); break;
    case Reader::TypeJ: end = writeTypeJ(value, telegram, valueAt); break;
    default: {
        const qint32 n = GetMBusInt(telegram, valueAt, count);
        if (row->action == Action::Flags) {
            end = writeStatusFlags(value, quint8(n), state.meterType);
        } else if (rendering->hex && n >= 0 && n <= 0xFF) {
            static constexpr char Hex[] = "0123456789ABCDEF";
            *end++ = Hex[n >> 4];
            *end++ = Hex[n & 15];
        } else if (rendering->hex) {
            // For hex values that do not fit two digits; the hex rows of the table read one byte.
            const QByteArray h = QByteArray::number(n, 16).toUpper().rightJustified(2, '0');
            std::memcpy(value, h.constData(), size_t(h.size()));
            end = value + h.size();
        } else if (rendering->hasMask) {
            end = writeNumber(value, n, rendering->mask);
        }
    }
    }
    const int valueLength = int(end - value);

    switch (row->action) {
    case Action::Text: {
        const qsizetype tempLength = state.temp.size();
        // Room for the whole line piece is taken once. One value and one `temp` are enough because
        // no pattern in the table holds the same marker twice; a pattern that did would need more.
        char *p = out.room(rendering->length + ValueRoom + tempLength);
        const char *pattern = rendering->pattern;
        // Runs and markers alternate, and the last run has no marker behind it.
        for (int i = 0;; ++i) {
            std::memcpy(p, pattern + rendering->runStart[i], rendering->runLength[i]);
            p += rendering->runLength[i];
            if (i + 1 == rendering->runs)
                break;
            if (rendering->marks[i] == V) {
                std::memcpy(p, value, size_t(valueLength));
                p += valueLength;
            } else {
                std::memcpy(p, state.temp.constData(), size_t(tempLength));
                p += tempLength;
            }
        }
        out.commit(p);
        break;
    }
    case Action::SetTemp:
    // Dates, time stamps and flags share this one place, and each replaces the last; a text row
    // that uses it does not clear it.
    case Action::Flags: state.temp = QByteArray(value, valueLength); break;
    case Action::Skip: break;
    case Action::MeterNumber:
        step.meterNumber = true;
        // The caller may pass null and still learn from `meterNumber` that the record was one.
        if (meterNo)
            *meterNo = QByteArray(value, valueLength);
        break;
    }
    return step;
}

RecordResult DecodeMBusRecord(QByteArrayView telegram, int position, DecoderState &state)
{
    // A buffer of its own makes the text that of this record alone; pieces of one line come back
    // one by one. `position` must not lie past the end of the telegram, as the key is cut out from
    // there even when decoding fails.
    TextBuffer out;
    RecordResult result;
    const RecordStep step = appendRecord(telegram, position, state, out, &result.meterNo);
    result.status = step.status;
    result.next = step.next;
    result.key = telegram.sliced(position, step.keyEnd - position).toByteArray();
    result.text = out.take();
    result.meterNumber = step.meterNumber;
    return result;
}

char *TextBuffer::room(qsizetype n)
{
    // At least doubles the buffer when it has to grow: with 100 of 120 bytes used, a request for
    // 50 makes it 240. Growing can move the bytes, so a pointer from an earlier call must not be
    // used after this one.
    if (m_used + n > m_bytes.size())
        m_bytes.resize(qMax(m_used + n, 2 * m_bytes.size()));
    return m_bytes.data() + m_used;
}

QByteArray TextBuffer::take()
{
    // Cuts off the room reserved but not written, then hands the bytes over and starts again from
    // zero.
    m_bytes.truncate(m_used);
    m_used = 0;
    return std::move(m_bytes);
}

MBusIdentity makeMBusHeader(const QByteArray &meterNo, int meterType, const QByteArray &meterVer, int baud)
{
    // Also stands for rates the switch does not list.
    char digit = '4';
    switch (baud) {
    case 300: digit = '0'; break;
    case 600: digit = '1'; break;
    case 1200: digit = '2'; break;
    case 2400: digit = '3'; break;
    case 4800: digit = '4'; break;
    case 9600: digit = '5'; break;
    default: break;
    }
    MBusIdentity id;
    id.header = QByteArray("/MRV") + digit;
    // Type 0, number 12345678, version 10 and 2400 baud give "/MRV3xRU-12345678-VP10*" and a line
    // end. Any other type gets the short "/MRV3", with no line end and an empty model.
    if (meterType == 0 || meterType == 1) {
        id.model = meterType == 0 ? QByteArray("xRU") : QByteArray("xGUN");
        id.header += id.model + "-" + meterNo + "-VP" + meterVer + "*\r\n";
    }
    return id;
}

} // namespace meter::mbus
