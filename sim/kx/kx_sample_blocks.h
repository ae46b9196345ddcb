#pragma once

#include <QByteArray>
#include <QString>

namespace sim {

// The contents (without the block number) of the configuration blocks 01..04 of a module as a
// technician meets it in the field, by the kind its firmware gives (as ROr-u 1.03 and 1.05,
// VA-1/ZO-3 10.00 and 11.01, KXqm 21.00 have them); zeros for a firmware of no kind and for the
// schedule blocks 05..0C. Every value is one the configurator shows and writes back unchanged.
QByteArray sampleBlock(int firmware, int block);

// Builds the bytes of a block field by field.
class Bytes
{
public:
    Bytes &u8(int v);
    Bytes &u16(int v);
    Bytes &u32(quint32 v);
    Bytes &text(const char *latin1, int width);
    Bytes &zeros(int n);
    Bytes &hex(const char *text); // "08 08 08 08"
    // The bytes, zero-padded to size.
    QByteArray padded(int size) const;
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace sim
