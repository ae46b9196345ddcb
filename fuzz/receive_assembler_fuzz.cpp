// Any bytes from the module link, in pieces of any size: the assembler never crashes, holds at
// most one frame, gives out only whole frames with a good CRC (and the headers of damaged
// ones), and gives out the same events however the bytes were cut into pieces.
#include "kxcfg/link/module_frame.h"
#include "kxcfg/link/receive_assembler.h"

#include <cstdint>
#include <cstdlib>

using kxcfg::ReceiveAssembler;

namespace {

ReceiveAssembler replies()
{
    ReceiveAssembler a;
    a.setAcceptedTypes({kxcfg::frame::Accepted, kxcfg::frame::Refused, kxcfg::frame::PasswordRequired});
    a.setIgnoredTypes({kxcfg::frame::Read, kxcfg::frame::Write, kxcfg::frame::Command, kxcfg::frame::Password,
                       kxcfg::frame::KeepAlive});
    a.setMaxDataLength(kxcfg::frame::MaxReplyDataSize);
    return a;
}

void check(const ReceiveAssembler::Event &e)
{
    using namespace kxcfg;
    using Kind = ReceiveAssembler::Event::Kind;
    const QByteArray &r = e.raw;
    if (e.kind == Kind::BadType || e.kind == Kind::BadLength) {
        // A damaged header: the start byte, then a type no frame has or a length beyond the longest.
        if (r.size() != frame::HeaderSize || quint8(r[0]) != frame::Delimiter || quint8(r[1]) != e.type)
            abort();
        const bool reply =
            e.type == frame::Accepted || e.type == frame::Refused || e.type == frame::PasswordRequired;
        const int n = (quint8(r[2]) << 8) | quint8(r[3]);
        const bool request = e.type == frame::Read || e.type == frame::Write || e.type == frame::Command ||
                             e.type == frame::Password || e.type == frame::KeepAlive;
        if (e.kind == Kind::BadType ? reply || request || e.type == frame::Delimiter
                                    : !reply || n <= frame::MaxReplyDataSize)
            abort();
        return;
    }
    if (r.size() < frame::OverheadSize || quint8(r.front()) != frame::Delimiter ||
        quint8(r.back()) != frame::Delimiter)
        abort();
    const int n = (quint8(r[2]) << 8) | quint8(r[3]);
    if (r.size() != n + frame::OverheadSize || quint8(r[1]) != e.type)
        abort();
    const quint16 crc = crc16Xmodem(r.constData() + 1, n + 3);
    if (crc != e.computedCrc)
        abort();
    if (e.kind == ReceiveAssembler::Event::Kind::Frame && (crc != e.frameCrc || e.data != r.mid(4, n)))
        abort();
    if (e.kind == ReceiveAssembler::Event::Kind::CrcError && crc == e.frameCrc)
        abort();
}

bool same(const QList<ReceiveAssembler::Event> &a, const QList<ReceiveAssembler::Event> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].raw != b[i].raw)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses how the rest is cut into pieces.
    const int step = 1 + data[0] % 17;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    ReceiveAssembler whole = replies();
    const QList<ReceiveAssembler::Event> once = whole.feed(bytes);

    ReceiveAssembler cut = replies();
    QList<ReceiveAssembler::Event> pieces;
    for (qsizetype i = 0; i < bytes.size(); i += step) {
        pieces += cut.feed(bytes.mid(i, step));
        if (cut.pending() >= kxcfg::frame::MaxFrameSize)
            abort();
    }
    for (const auto &e : once)
        check(e);
    if (!same(once, pieces) || whole.pending() != cut.pending())
        abort();
    return 0;
}
