// Data readouts: the sign-on of an optical head, the option select message and the readout
// delivered with its block check, for the maker's meters and other makers'.
#include "tests/meter/support/session_fixture.h"

#include "meter/lzqj_errors.h"

using namespace meter;
using namespace metertest;

namespace {

class Readout : public MeterSession
{
};

} // namespace

TEST_F(Readout, FullReadoutOfTheMakersMeterOverAnOpticalHead)
{
    c.setLZQJMode(lcmFR);
    c.Connect();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(events.readouts.size(), 1);
    EXPECT_TRUE(events.crcs.first());
    const QByteArray expected =
        "/MRV5KMO-12345678-VP01.62\r\n\r\n" + readoutBlock(meter.readoutLines()) + "\r\n";
    EXPECT_EQ(events.readouts.first(), expected);
    EXPECT_EQ(meter.lastOption(), QByteArray("\x06"
                                             "050"));
    EXPECT_EQ(events.order, (QStringList{"connect", "readed", "disconnect"}));
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(c.typek, "KMO");
    EXPECT_EQ(c.GetMeterNumber(), "12345678");
    EXPECT_EQ(c.GetMeterSoftStr(), "01.62");
    EXPECT_EQ(c.portBaud(), 9600);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(c.GetMachineState(), ms_Done);
}
