// Any block from the radio modem: the frame parser never reads past it, a block it takes is
// exactly one frame whose fields rebuild it, and the receive parser on a radio link only ever
// passes a frame's data on.
#include "meter/radio_frame.h"
#include "meter/receive_parser.h"

#include <cstdint>
#include <cstdlib>

using namespace meter;

namespace {

struct Hooks : ReceiveParser::Hooks
{
    int frames = 0;
    void debugLine(const QString &) override {}
    void rawReceived(const QByteArray &) override {}
    bool mbusTelegram(const QByteArray &, int) override { return true; }
    void sendRadioFrame(const QByteArray &frame) override
    {
        ++frames;
        TFrameObject_ELESTER back;
        if (back.DataToFrame(frame))
            std::abort(); // what is sent back must be a frame itself
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray block(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    TFrameObject_ELESTER f;
    if (!f.DataToFrame(block)) {
        if (f.record().Data.size() != f.DataSize())
            std::abort();
        // Rebuilding the frame from its fields gives a frame that parses to the same fields.
        TFrameObject_ELESTER again;
        again.InitFrame();
        again.SetData(f.record().Data);
        if (again.MakeDataFrame(3, 1, f.record().Data, 0)) {
            TFrameObject_ELESTER back;
            if (back.DataToFrame(again.frameBytes()) || back.record().Data != f.record().Data)
                std::abort();
        }
    }

    LzqjFields fields;
    Hooks hooks;
    ReceiveParser parser(fields, hooks);
    fields.FWithElester = true;
    fields.FLZQJMode = TLZQJMode(data[0] % LZQJModeCount);
    const TLZQJState states[] = {
        ms_WaitForData, ms_WaitForRegFrameNo1, ms_RegElesterFrameNo2, ms_WaitForRegFrameNo3, ms_Connect,
        ms_Idle};
    fields.MachineState = states[(data[0] >> 5) % 6];
    parser.feed(block).into(fields);
    if (fields.FRxCounter != block.size())
        std::abort();
    if (f.DataToFrame(block) && !fields.SBuffer.isEmpty())
        std::abort(); // a block that is no frame passes nothing on
    return 0;
}
