#pragma once

#include <QByteArray>
#include <QString>

namespace sim {

// The contents (without the block number) of the configuration blocks 01..0C of a module as a
// technician meets it in the field, by the kind its firmware gives (as ROr-u 1.03 and 1.05,
// VA-1/ZO-3 10.00 and 11.01, KXqm 21.00 have them) and, for a ROr-u, whether its serial number
// leaves it a CLO port; zeros for a firmware of no kind. Every value lies within what that kind and
// firmware take (the larger packets only on the firmware that has them, the work modes, time
// sources and rates it offers), so the configurator shows each and writes it back unchanged. The
// schedule entries of blocks 05..0C are unused: switched off, with no script and the FTP port 21.
QByteArray sampleBlock(int firmware, int block, quint32 serialNumber = 0);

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
