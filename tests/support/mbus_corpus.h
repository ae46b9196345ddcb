#pragma once

// A corpus of M-Bus telegrams that carries every key of the record table several times, each
// time with another value of its reader (zero, the largest, the negative ones, an invalid date,
// an empty and a long text, ...), in telegrams of at most 240 bytes with the maker's header. The
// keys go in sorted order, all of them once per round, so that stamped records read the stamps
// and flags carried from earlier ones. Header-only: the decoder's tests and its benchmark share
// it.

#include "meter/mbus/mbus_records.h"

#include <QByteArray>
#include <QList>

#include <algorithm>

namespace mbustest {

struct MBusCorpus
{
    QList<QByteArray> telegrams; // from the C field to the last record (a "more records" 1F but
                                 // on the last one)
    int records = 0;
};

// Value `variant` (0, 1, ...) for a record read by `reader`.
inline QByteArray mbusCorpusValue(meter::mbus::Reader reader, int variant)
{
    using meter::mbus::Reader;
    auto pick = [variant](std::initializer_list<const char *> hex) {
        return QByteArray::fromHex(hex.begin()[variant % int(hex.size())]);
    };
    switch (reader) {
    case Reader::UInt8: return pick({"1F", "00", "FF", "0A", "18"});
    case Reader::UInt16: return pick({"3930", "0000", "FFFF", "0100", "D204"});
    case Reader::Int32: return pick({"39300000", "FFFFFFFF", "00000000", "FFFFFF7F", "00000080", "C7CFFFFF"});
    case Reader::TypeF: return pick({"1E0C851A", "00000000", "BF1FFFFF", "3B17FF7F", "0000E0FF"});
    case Reader::TypeG: return pick({"851A", "0000", "FFFF", "2103"});
    case Reader::TypeJ: return pick({"051E0C", "000000", "FFFFFF", "3B3B17"});
    case Reader::AsciiLVar:
        return pick({"083837363534333231", "00", "0141", "10504F4E4D4C4B4A494847464544434241", "03E50020"});
    }
    return {};
}

inline MBusCorpus makeMBusCorpus(int rounds = 5)
{
    using namespace meter::mbus;
    QList<QByteArray> keys = recordTable().keys();
    std::sort(keys.begin(), keys.end());
    const QByteArray header = QByteArray::fromHex("080172785634125636040201000000");
    MBusCorpus corpus;
    QByteArray current = header;
    for (int round = 0; round < rounds; ++round) {
        for (const QByteArray &key : keys) {
            const QByteArray record = key + mbusCorpusValue(recordTable().value(key).reader, round);
            if (current.size() + record.size() > 240) {
                corpus.telegrams << current + char(0x1F);
                current = header;
            }
            current += record;
            ++corpus.records;
        }
    }
    corpus.telegrams << current;
    return corpus;
}

} // namespace mbustest
