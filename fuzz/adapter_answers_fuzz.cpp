// Any answer of the communication adapter, in pieces, in each of the states that wait for one:
// the keyword rules, the packet test and the header extraction never crash or read past the
// buffer, and a packet the test accepts holds at least its declared length. The packet check
// takes any text.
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

const TLZQJState States[] = {msInit,
                             ms_WaitForNDa,
                             ms_WaitForNDaLogging,
                             ms_WaitForMeterList,
                             ms_WaitForPacketMode,
                             ms_WaitForNDaPacket,
                             ms_WaitForNDaOnline,
                             ms_NDaWaitForDays,
                             ms_WaitForData,
                             ms_WaitForRAccept,
                             ms_WaitForStatus3,
                             ms_WaitForBAccept,
                             ms_InitModem,
                             ms_ConnectByModem,
                             ms_WaitForWQT,
                             ms_WaitForWQTLogging};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    LzqjFields f;
    Hooks hooks;
    ReceiveParser parser(f, hooks);
    f.MachineState = States[data[0] % (sizeof(States) / sizeof(States[0]))];
    const uint8_t flags = data[1];
    f.FNDasmModemTransmission = flags & 1;
    f.FNDa2smEthTransparent = flags & 2;
    f.FNDa2smModTransparent = flags & 4;
    f.FModemTransmission = flags & 8;
    f.FWQTTransmission = flags & 16;
    f.FLZQJMode = (flags & 32) ? lcmNDaFR : lcmNDa24;
    const int piece = 1 + data[2] % 16;
    const QByteArray all(reinterpret_cast<const char *>(data) + 3, qsizetype(size) - 3);
    for (qsizetype at = 0; at < all.size(); at += piece) {
        parser.feed(all.mid(at, piece)).into(f);
        if (f.MachineState == ms_WaitForNDaPacket && f.GotNDAPacket && f.SBuffer.size() < 9)
            std::abort();
    }
    QByteArray packet = f.SBuffer.text();
    CheckPacketCRC(packet, nullptr);
    CheckCRC(f.SBuffer.text(), true, nullptr);
    return 0;
}
