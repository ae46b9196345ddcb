// Any bytes from a meter, in pieces of any size, in any session state and mode: the receive
// parser never crashes, counts every byte, keeps the sign-on buffer bounded, and its remembered
// searches agree with a fresh search of the answer text.
#include "meter/iec_frames.h"
#include "meter/receive_parser.h"

#include <cstdint>
#include <cstdlib>

using namespace meter;

namespace {

struct Hooks : ReceiveParser::Hooks
{
    void debugLine(const QString &) override {}
    void rawReceived(const QByteArray &) override {}
    bool mbusTelegram(const QByteArray &, int) override { return true; }
};

// The first input byte picks one of these modulo the table's length, so an added state is reached
// without touching the index code but shifts which state existing inputs select.
const TLZQJState States[] = {ms_Idle,
                             ms_WaitForData,
                             ms_SendCommand,
                             ms_Connect,
                             ms_CheckForDebris,
                             ms_AddressCall,
                             ms_WaitForConnectAddress,
                             ms_WaitForConnectPalkaZapalka,
                             ms_AcceptWorkMode,
                             ms_WaitForP0,
                             ms_AcceptWorkMode_Step1,
                             ms_WaitForMeterNumber,
                             ms_WaitForAcceptTestCommand,
                             ms_WaitForDataLZMWBCC,
                             ms_WaitForUserTableOBIS,
                             ms_WaitForMBusTelegram,
                             ms_GetZMDTime};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Four bytes choose the setup. With exactly four, no piece is fed and the closing checks run
    // on the parser's starting state.
    if (size < 4)
        return 0;
    LzqjFields f;
    Hooks hooks;
    ReceiveParser parser(f, hooks);
    f.MachineState = States[data[0] % (sizeof(States) / sizeof(States[0]))];
    f.FLZQJMode = TLZQJMode(data[1] % LZQJModeCount);
    const uint8_t flags = data[2];
    f.FWithCLO = flags & 1;
    f.IsEcho = flags & 2;
    f.ZMD = flags & 4;
    f.ABB = flags & 8;
    f.EMHXC = flags & 16;
    f.APA = flags & 32;
    f.MRV_OBIS = flags & 64;
    // Needs both top bits, so MRV_OBIS is set whenever this is. Bit 0 is shared too: it sets
    // FWithCLO and picks typek.
    f.FWithMBus = (flags & 0xC0) == 0xC0;
    f.FMeterType = TLZQJLT(data[3] % 6);
    f.FNo485 = "12345678";
    f.typek = (flags & 1) ? "KMO" : "LZM";
    // The literal is split because a hex escape takes every hex digit after it: unsplit, \x02
    // would swallow the 0 of 0.9.1.
    f.CLOCommand = QByteArray("\x01R1\x02"
                              "0.9.1()\x03");
    f.PartialBufSize = 64; // move aside often

    // The rest in pieces: each piece's first byte gives its length.
    size_t at = 4;
    qint64 total = 0;
    while (at < size) {
        // at < size keeps the subtraction from wrapping. With size 10, at 4 and a length byte of
        // 200, 200 % 64 + 1 = 9 is cut to the 5 bytes left. A length byte at the very end feeds an
        // empty piece.
        const size_t n = std::min<size_t>(size - at - 1, size_t(data[at] % 64) + 1);
        const QByteArray piece(reinterpret_cast<const char *>(data + at + 1), qsizetype(n));
        parser.feed(piece).into(f);
        total += piece.size();
        at += n + 1;
        // Tested after each piece, since feeding may change the state. The range comparison
        // depends on the declaration order of TLZQJState.
        const bool signOn = f.MachineState == ms_Connect ||
                            (f.MachineState >= ms_AddressCall && f.MachineState <= ms_AcceptWorkMode_Step1);
        if (signOn && !f.FWithMBus && f.SBuffer.size() > ReceiveParser::SignOnBufferLimit)
            abort();
    }
    if (f.FRxCounter != total)
        abort();
    // Both searches must agree on the position, or on -1 when the needle is absent.
    for (const char *needle : {"!\r\n", "\x02", "\x03", "(", ")", "C.1.0(", "/MRV", "\r\n", "P0\x02("}) {
        const QByteArray n(needle);
        if (f.SBuffer.indexOf(n) != f.SBuffer.text().indexOf(n))
            abort();
    }
    return 0;
}
