#include "meter/mbus/mbus_records.h"

#include "meter/mbus/mbus_values.h"

#include <initializer_list>

namespace meter::mbus {

namespace {

constexpr char V = Rendering::ValueMark;
constexpr char T = Rendering::TempMark;
const QByteArray LineEnd = QByteArray(1, V) + ")\r\n";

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
    QByteArray bytes;
    int decimals;
    const char *mask;
};

// 4-byte values at resolutions 10, 1 and 0.1 of the base unit (texts in kilo-units).
Unit unit4(QByteArray b, int resolutionIndex)
{
    static const char *const masks[] = {"000000.00", "00000.000", "0000.0000"};
    return {std::move(b), 2 + resolutionIndex, masks[resolutionIndex]};
}

// 2-byte values at resolutions 100, 10, 1 and 0.1.
Unit unit2(QByteArray b, int resolution)
{
    switch (resolution) {
    case 100: return {std::move(b), 1, "000.0"};
    case 10: return {std::move(b), 2, "000.00"};
    case 1: return {std::move(b), 3, "00.000"};
    default: return {std::move(b), 4, "0.0000"};
    }
}

class TableBuilder
{
public:
    QHash<QByteArray, RecordRow> rows;
    int added = 0;

    void text(const QByteArray &key, Reader reader, const QByteArray &pattern, int decimals = 0,
              const char *mask = nullptr, bool hex = false)
    {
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
        r.variants[0] = xru;
        r.variants[1] = xgun;
        r.typeDependent = true;
        add(r);
    }

private:
    void add(const RecordRow &r)
    {
        ++added;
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
        bool tariffs;
        int lastStorage;
    };
    const QList<Family> families = {
        {{bytes({0x04}), bytes({0x03}), bytes({0x02})}, {"0.8", "1.8"}, true, 12},
        {{bytes({0xFF, 0x06}), bytes({0xFF, 0x05}), bytes({0xFF, 0x04})}, {"2.8", "3.8"}, true, 12},
        {{bytes({0xAC, 0xFF, 0x16}), bytes({0xAB, 0xFF, 0x16}), bytes({0xAA, 0xFF, 0x16})}, {"0.2.1", nullptr}, false, 12},
        {{bytes({0xFF, 0x86, 0xFF, 0x16}), bytes({0xFF, 0x85, 0xFF, 0x16}), bytes({0xFF, 0x84, 0xFF, 0x16})},
         {"2.2.1", nullptr},
         false,
         12},
        {{bytes({0x84, 0xFF, 0x33}), bytes({0x83, 0xFF, 0x33}), bytes({0x82, 0xFF, 0x33})}, {"99.8.0", nullptr}, false, 0},
    };
    for (const Family &f : families) {
        for (int res = 0; res < 3; ++res) {
            const Unit u = unit4(f.units[res], res);
            for (int sub = 0; sub < 2; ++sub) {
                if (!f.base[sub])
                    continue;
                for (int s = 0; s <= f.lastStorage; ++s) {
                    const int firstTariff = f.tariffs && s > 0 ? 1 : 0;
                    const int lastTariff = f.tariffs ? 4 : 0;
                    for (int tariff = firstTariff; tariff <= lastTariff; ++tariff) {
                        QByteArray code = f.base[sub];
                        if (f.tariffs)
                            code += "." + QByteArray::number(tariff);
                        code += storageSuffix(s) + "(";
                        const QByteArray pattern = s == 0 ? code + LineEnd : code + T + ";" + LineEnd;
                        t.unitText(storageChain(s, tariff, sub, 0, 4), u, Reader::Int32, pattern);
                    }
                }
            }
        }
    }
    for (int s = 1; s <= 12; ++s)
        t.state(storageChain(s, 0, 0, 0, 4) + bytes({0x6D}), Reader::TypeF, Action::SetTemp);
}

// Family 3: maximum demands, a line start with the time of the maximum and a line end with
// its value; families 4 and 5: register 93 and a skipped byte per storage.
void demands(TableBuilder &t)
{
    for (int s = 0; s <= 12; ++s) {
        for (int sub = 0; sub < 2; ++sub) {
            for (int n = 1; n <= 3; ++n) {
                const QByteArray code =
                    QByteArray::number(sub) + ".6." + QByteArray::number(3 * n - 2) + storageSuffix(s) + "(";
                t.text(storageChain(s, 0, sub, 1, 4) + bytes({0xED, 0xFF, n}), Reader::TypeF, code + V + ";");
                const int units[] = {0xAC, 0xAB, 0xAA};
                const int resolutions[] = {10, 1, 0};
                for (int r = 0; r < 3; ++r)
                    t.unitText(storageChain(s, 0, sub, 1, 2), unit2(bytes({units[r], 0xFF, n}), resolutions[r]),
                               Reader::UInt16, LineEnd);
            }
        }
        t.text(storageChain(s, 0, 0, 0, 2) + bytes({0xFF, 0x17}), Reader::UInt16,
               "93" + storageSuffix(s) + "(" + LineEnd, 0, "0000");
        t.state(storageChain(s, 0, 0, 0, 1) + bytes({0xFF, 0x15}), Reader::UInt8, Action::Skip);
    }
}

// Families 6 and 7: text registers and register 110.
void registers(TableBuilder &t)
{
    for (int n = 0x29; n <= 0x2D; ++n)
        t.text(bytes({0x0D, 0xFF, n}), Reader::AsciiLVar, "112." + QByteArray::number(n - 0x28) + "(" + LineEnd);
    for (int n = 0x41; n <= 0x59; ++n)
        t.text(bytes({0x0D, 0xFF, n}), Reader::AsciiLVar, "28.1." + two(n - 0x40) + "(" + LineEnd);
    for (int n = 0x20; n <= 0x27; ++n)
        t.text(bytes({0x01, 0xFF, n}), Reader::UInt8, "110." + QByteArray::number(n - 0x20) + "(" + LineEnd, 0,
               nullptr, true);
}

// The line groups: records whose pieces join to one line.
void lineGroups(TableBuilder &t)
{
    const QByteArray dif0 = bytes({0x02});
    const QByteArray dif1 = bytes({0x82, 0x40});
    const int a[] = {0xAC, 0xAB, 0xAA};
    const int ff[] = {0x8A, 0x89, 0x88};
    const int res[] = {10, 1, 0};

    // 0.4 and 0.4.1
    t.text(bytes({0x01, 0xFF, 0x0D}), Reader::UInt8, "0.4.(" + QByteArray(1, V) + ":", 0, "00");
    for (int vife : {0x0E, 0x0F}) {
        const QByteArray first = vife == 0x0F ? QByteArray("0.4.1(") : QByteArray();
        for (int r = 0; r < 3; ++r) {
            t.unitText(dif0, unit2(bytes({a[r], 0xFF, vife}), res[r]), Reader::UInt16, first + V + ";");
            t.unitText(dif1, unit2(bytes({a[r], 0xFF, vife}), res[r]), Reader::UInt16, QByteArray(1, V) + ";");
            t.unitText(dif0, unit2(bytes({0xFF, ff[r], 0xFF, vife}), res[r]), Reader::UInt16, QByteArray(1, V) + ";");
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
            for (int n : {1, 2, 3, 0}) {
                const QByteArray open = n == 1 ? QByteArray(g.code) : QByteArray();
                const QByteArray end = n == 0 ? QByteArray(")\r\n") : QByteArray(";");
                const QByteArray vife = bytes({0xFF, n});
                t.unitText(dif, unit2(g.res100 + vife, 100), Reader::UInt16, open + s + V + end);
                const QByteArray piece = open + s + V + end;
                if (n == 1)
                    t.byType(dif + g.res1 + vife, Reader::UInt16, {piece, 0, "0000"},
                             {open + s + V + ")\r\n", 3, "00.000"});
                else
                    t.text(dif + g.res1 + vife, Reader::UInt16, piece, 0, "0000");
            }
        }
    }

    // 97.5.6 (voltages and the status flags) and 97.4.4.
    t.byType(bytes({0x02, 0xFD, 0xC7, 0xFF, 0x01}), Reader::UInt16, {"97.5.6(" + QByteArray(1, V) + ";", 2, "000.00"},
             {"97.5.6(" + QByteArray(1, V) + ";" + T + ")\r\n", 2, "000.00"});
    t.text(bytes({0x02, 0xFD, 0xC7, 0xFF, 0x02}), Reader::UInt16, QByteArray(1, V) + ";", 2, "000.00");
    t.text(bytes({0x02, 0xFD, 0xC7, 0xFF, 0x03}), Reader::UInt16, QByteArray(1, V) + ";" + T + ")\r\n", 2, "000.00");
    t.byType(bytes({0x02, 0xFD, 0xDA, 0xFF, 0x01}), Reader::UInt16, {"97.4.4(" + QByteArray(1, V) + ";", 2, "00.00"},
             {"97.4.4(" + LineEnd, 2, "00.00"});
    t.text(bytes({0x02, 0xFD, 0xDA, 0xFF, 0x02}), Reader::UInt16, QByteArray(1, V) + ";", 2, "00.00");
    t.text(bytes({0x02, 0xFD, 0xDA, 0xFF, 0x03}), Reader::UInt16, LineEnd, 2, "00.00");

    // 90: a time stamp and a count.
    t.text(bytes({0x04, 0xED, 0xFF, 0x12}), Reader::TypeF, "90(" + QByteArray(1, V) + ";");
    t.text(bytes({0x02, 0xFF, 0x13}), Reader::UInt16, LineEnd, 0, "00000");

    // 102.1 and 102.2: the date is carried to the time record.
    for (int n : {0x10, 0x11}) {
        t.state(bytes({0x02, 0xEC, 0xFF, n}), Reader::TypeG, Action::SetTemp);
        t.text(bytes({0x03, 0xED, 0xFF, n}), Reader::TypeJ,
               "102." + QByteArray::number(n - 0x0F) + "(" + V + " " + T + ")\r\n");
    }
}

void singleRegisters(TableBuilder &t)
{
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
        t.unitText(bytes({0x02}), unit2(bytes({a[r], 0xFF, 0x14}), res[r]), Reader::UInt16, "103.2(" + LineEnd);

    t.state(bytes({0x01, 0xFF, 0x32}), Reader::UInt8, Action::Flags);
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
    Q_ASSERT(t.added == t.rows.size()); // every key once
    return t.rows;
}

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
QByteArray statusFlags(quint8 b, int meterType)
{
    QByteArray out;
    if (meterType == 0) {
        for (int bit = 0; bit < 3; ++bit)
            out += (b & (1 << bit)) ? "1;" : "0;";
        const int high = (b >> 3) & 3;
        if (high == 0)
            out += '0';
        else if (high == 3)
            out += 'x';
    } else if (meterType == 1) {
        out += (b & 1) ? '1' : '0';
    }
    return out;
}

QByteArray render(const Rendering &r, const QByteArray &value, const QByteArray &temp)
{
    QByteArray out;
    out.reserve(r.pattern.size() + value.size() + temp.size());
    for (char c : r.pattern) {
        if (c == V)
            out += value;
        else if (c == T)
            out += temp;
        else
            out += c;
    }
    return out;
}

} // namespace

QByteArray storageChain(int storage, int tariff, int subunit, int function, int dataField)
{
    quint8 dif = quint8(dataField | (function << 4) | ((storage & 1) << 6));
    if (storage <= 1 && tariff == 0 && subunit == 0)
        return QByteArray(1, char(dif));
    dif |= 0x80;
    quint8 dife = quint8(((storage >> 1) & 0x0F) | ((tariff & 3) << 4) | (subunit << 6));
    QByteArray chain(1, char(dif));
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

RecordResult DecodeMBusRecord(QByteArrayView telegram, int position, DecoderState &state)
{
    RecordResult result;
    result.next = position;
    const int size = int(telegram.size());
    // The key: DIF and DIFEs, then VIF and VIFEs, each followed by another while bit 7 is set.
    int at = position;
    for (int part = 0; part < 2; ++part) {
        do {
            if (at >= size) {
                result.status = RecordResult::Truncated;
                result.key = telegram.sliced(position, at - position).toByteArray();
                return result;
            }
        } while (quint8(telegram[at++]) & 0x80);
    }
    const QByteArray key = QByteArray::fromRawData(telegram.data() + position, at - position);
    const auto found = recordTable().constFind(key);
    if (found == recordTable().constEnd()) {
        result.key = key;
        result.key.detach();
        return result;
    }
    const RecordRow &row = *found;
    result.key = row.key;
    const Rendering *rendering = &row.variants[0];
    if (row.typeDependent) {
        if (state.meterType != 0 && state.meterType != 1)
            return result; // not known for this meter type: nothing consumed
        rendering = &row.variants[state.meterType];
    }

    // The value.
    int valueAt = at;
    int count = valueSize(row.reader);
    if (valueAt + count > size) {
        result.status = RecordResult::Truncated;
        return result;
    }
    if (row.reader == Reader::AsciiLVar) {
        count = quint8(telegram[valueAt]);
        ++valueAt;
        if (valueAt + count > size) {
            result.status = RecordResult::Truncated;
            return result;
        }
    }
    result.status = RecordResult::Decoded;
    result.next = valueAt + count;

    QByteArray value;
    switch (row.reader) {
    case Reader::AsciiLVar: value = GetMBusAscii(telegram, valueAt, count); break;
    case Reader::TypeF: value = DecodeMBusTypeF(telegram, valueAt); break;
    case Reader::TypeG: value = DecodeMBusTypeG(telegram, valueAt); break;
    case Reader::TypeJ: value = DecodeMBusTypeJ(telegram, valueAt); break;
    default: {
        const qint32 n = GetMBusInt(telegram, valueAt, count);
        if (row.action == Action::Flags)
            value = statusFlags(quint8(n), state.meterType);
        else if (rendering->hex)
            value = QByteArray::number(n, 16).toUpper().rightJustified(2, '0');
        else if (rendering->mask)
            value = formatMask(n, rendering->decimals, rendering->mask);
    }
    }

    switch (row.action) {
    case Action::Text: result.text = render(*rendering, value, state.temp); break;
    case Action::SetTemp:
    case Action::Flags: state.temp = value; break;
    case Action::Skip: break;
    case Action::MeterNumber:
        result.meterNumber = true;
        result.meterNo = value;
        break;
    }
    return result;
}

MBusIdentity makeMBusHeader(const QByteArray &meterNo, int meterType, const QByteArray &meterVer, int baud)
{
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
    if (meterType == 0 || meterType == 1) {
        id.model = meterType == 0 ? QByteArray("xRU") : QByteArray("xGUN");
        id.header += id.model + "-" + meterNo + "-VP" + meterVer + "*\r\n";
    }
    return id;
}

} // namespace meter::mbus
