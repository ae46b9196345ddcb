// One exchange over a real loopback TCP connection (with the log-in) and one over a
// pseudo-terminal at 115200 baud, in real time.
#include "tests/gsmcfg/support/gsm_rig.h"

#include "gsmcfg/protocol/gsm_exchange.h"
#include "platform/dialogs.h"
#include "sim/common/sim_link.h"
#include "sim/gsm/gsm_module_sim.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace gsm;

namespace {

bool runUntilIdle(GsmExchange &x, int ms)
{
    return waitUntil([&x] { return x.isIdle(); }, ms);
}

} // namespace

TEST(GsmIntegration, ReadOverLoopbackTcpWithLogIn)
{
    platform::DialogRecorder dialogs;
    sim::TcpServerLink link;
    // Port 0 lets the system pick a free port, so serverPort is read only after listen has
    // succeeded.
    ASSERT_TRUE(link.listen(QStringLiteral("127.0.0.1:0")));
    sim::GsmModuleSim module(simFamily(Build::XJ), 103);
    module.setRequireLogin(true);
    module.setPassword(QStringLiteral("zdalne1"));
    patchBlock(module, blkREST, 0, textField("dane.example.net", 65)); // the first server's address
    module.attach(&link);

    GsmExchange x(Build::XJ);
    GsmConnection c;
    c.gprs = true;
    c.host = QStringLiteral("127.0.0.1");
    c.tcpPort = link.serverPort();
    // Must equal the password set in the module, which has been told to require a log-in.
    c.loginPassword = QStringLiteral("zdalne1");
    x.readDevice(c);
    ASSERT_TRUE(runUntilIdle(x, kSessionLimitMs));
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Odczyt konfiguracji z urządzenia zakończony powodzeniem.")});
    // An exact count, so a repeated request fails here as well as one left out.
    EXPECT_EQ(module.requests.size(), 17);
    EXPECT_EQ(fieldText(x.records().FGSMREST.Address1), QStringLiteral("dane.example.net"));
}

TEST(GsmIntegration, WriteOverAPseudoTerminalAt115200)
{
    platform::DialogRecorder dialogs;
    sim::PtyLink link;
    ASSERT_TRUE(link.open());
    link.setBaud(115200);
    sim::GsmModuleSim module(simFamily(Build::KX), 1200);
    module.attach(&link);

    GsmExchange x(Build::KX);
    // The values go into x's own records before the write starts, because the write takes its data
    // from there.
    setFieldText(x.records().FGSMAPN.APNName, QStringLiteral("pty.apn"));
    x.records().FGSMConfig103.MeterBaudSpeed = 2400;
    x.formToConfig = [&]() {
        // The write states are consecutive enum values, so counting from the first to the last
        // queues one step for each record. The save is queued after them so that it covers what
        // they wrote.
        for (int s = msWriteConfig; s <= msWriteRestart; ++s)
            x.pendingWrites().append(static_cast<TMachineState>(s));
        x.pendingWrites().append(msSaveConfig);
        return true;
    };
    GsmConnection c;
    c.device = link.slavePath();
    x.writeDevice(c);
    ASSERT_TRUE(runUntilIdle(x, kSessionLimitMs));
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Zapis konfiguracji do urządzenia zakończony powodzeniem.")});
    // Decodes the module's own block images, so the checks below see what arrived over the line
    // and not what x still holds.
    const GsmRecords held = recordsOf(module, Build::KX, 1200);
    EXPECT_EQ(fieldText(held.FGSMAPN.APNName), QStringLiteral("pty.apn"));
    EXPECT_EQ(held.FGSMConfig103.MeterBaudSpeed, 2400);
    EXPECT_EQ(module.savesDone, 1);
}
