// The simulated KX module itself: what tests and the technician rely on.
#include "kxcfg/link/module_frame.h"
#include "kxcfg/link/receive_assembler.h"

#include "platform/message_text.h"
#include "platform/port.h"
#include "platform/time_source.h"
#include "sim/kx/kx_module_sim.h"

#include "session_test_host.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

// Wires a simulated module to a fake port: bytes written to the port reach the module through the
// link, and its answers are read back from the port into the assembler. The order of the members
// matters, because link takes the address of port and module that of link; they are built in this
// order and destroyed in reverse.
class KxSim : public ::testing::Test
{
protected:
    platform::VirtualTime vt;
    platform::FakePort port;
    sim::FakePortLink link{&port};
    sim::KxModuleSim module{&link};
    ReceiveAssembler replies;

    void SetUp() override
    {
        replies.setAcceptedTypes({frame::Accepted, frame::Refused, frame::PasswordRequired});
        port.open();
        // Lets what the opening of the port has queued run before a test sends its first bytes.
        vt.runPending();
    }
    // Sends bytes and returns the frames that came back.
    QList<ReceiveAssembler::Event> exchange(const QByteArray &bytes)
    {
        // The module answers in virtual time, so the clock must move before the port is read. The
        // 50 ms count towards the module's own time limits too. No answer gives an empty list.
        port.write(bytes);
        vt.advance(50);
        return replies.feed(port.readAll());
    }
    QList<ReceiveAssembler::Event> request(quint8 type, const QByteArray &data)
    {
        return exchange(encodeFrame(type, data));
    }
};

} // namespace

TEST_F(KxSim, WakesOnAFragmentedWordAndAsksForItsPassword)
{
    module.setPassword("tajne");
    // The wake-up word arrives in three pieces over three exchanges, so the module has to keep
    // what it has matched between them and stay silent until the last letter.
    EXPECT_TRUE(exchange("ENTER").isEmpty());
    auto out = exchange("CONF");
    EXPECT_TRUE(out.isEmpty());
    out = exchange("IG");
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].type, frame::PasswordRequired);
    // Nothing but the password is answered until it is given.
    out = request(frame::Read, QByteArray(1, '\0'));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].type, frame::PasswordRequired);
    // fitText fills the text up to the ten bytes of the password field: "zle" goes out as three
    // letters and seven zero bytes.
    out = request(frame::Password, fitText("zle", 10));
    // value(0) gives a default-constructed event when nothing came back, where out[0] would read
    // past the end of the list.
    EXPECT_EQ(out.value(0).type, frame::Refused);
    out = request(frame::Password, fitText("tajne", 10));
    EXPECT_EQ(out.value(0).type, frame::Accepted);
    out = request(frame::Read, QByteArray(1, '\0'));
    ASSERT_EQ(out.size(), 1);
    // The block number asked for comes first, followed by 80 bytes of contents.
    EXPECT_EQ(out[0].data.size(), 81);
    EXPECT_EQ(out[0].data.left(3), QByteArray::fromHex("001500"));
}

TEST_F(KxSim, AnswersReadsWritesAndCommands)
{
    // With no password set, the word alone opens configuration mode.
    exchange("ENTERCONFIG");
    QByteArray block(128, '\0');
    block[0] = 2;
    EXPECT_EQ(request(frame::Write, QByteArray(1, '\x01') + block).value(0).type, frame::Accepted);
    EXPECT_EQ(module.block(1), block);
    EXPECT_EQ(request(frame::Read, QByteArray(1, '\x01')).value(0).data, QByteArray(1, '\x01') + block);
    // Three refusals follow: a block of 100 bytes instead of 128, a write to block 0 even at full
    // length, and a read of 0D, one past the last block 0C.
    EXPECT_EQ(request(frame::Write, QByteArray(1, '\x01') + block.left(100)).value(0).type, frame::Refused);
    EXPECT_EQ(request(frame::Write, QByteArray(1, '\0') + block).value(0).type, frame::Refused);
    EXPECT_EQ(request(frame::Read, QByteArray(1, '\x0D')).value(0).type, frame::Refused);
    // A command's reply repeats the command byte before its value.
    EXPECT_EQ(request(frame::Command, QByteArray::fromHex("0A")).value(0).data, QByteArray::fromHex("0A14"));
    EXPECT_EQ(request(frame::Command, QByteArray::fromHex("11")).value(0).data.size(), 44);
    // 0B followed by six bytes sets the clock, and 0B alone reads it. Just the echo and the first
    // three clock bytes are compared below, since virtual time moves on by 50 ms with each
    // exchange.
    EXPECT_EQ(request(frame::Command, QByteArray::fromHex("0B05031510203A")).value(0).type, frame::Accepted);
    EXPECT_EQ(request(frame::Command, QByteArray::fromHex("0B")).value(0).data.left(4),
              QByteArray::fromHex("0B050315"));
    EXPECT_EQ(request(frame::KeepAlive, {}).value(0).data, QByteArray());
    // The command is acknowledged first and then ends configuration mode, so the read below gets
    // no answer at all.
    EXPECT_EQ(request(frame::Command, QByteArray::fromHex("0E")).value(0).type, frame::Accepted);
    EXPECT_FALSE(module.inConfigMode());
    EXPECT_TRUE(request(frame::Read, QByteArray(1, '\0')).isEmpty()); // asleep again
}

TEST_F(KxSim, StateFileIsLoadedAndWrittenBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kx.state");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds a comment line and then one line per block: its number in hex, a colon and
    // the contents, in which spaces are allowed. The first two bytes of block 0 give the firmware,
    // 01 05 being read as 105. Block 0 may be short, whereas "02: 1122" is refused further down.
    f.write("# a ROr-u 1.05\n00: 0105 4F\n02: " + QByteArray(128, '\x11').toHex() + "\n");
    f.close();
    QString error;
    ASSERT_TRUE(module.loadState(path, &error)) << error.toStdString();
    EXPECT_EQ(module.firmware(), 105);
    EXPECT_EQ(module.block(2), QByteArray(128, '\x11'));
    // With the path set, the accepted write of block 3 reaches the file before request() returns,
    // along with what was loaded earlier.
    module.setStateFile(path);
    exchange("ENTERCONFIG");
    request(frame::Write, QByteArray(1, '\x03') + QByteArray(128, '\x33'));

    // A second module proves that the state comes from the file and not from memory. Nothing is
    // exchanged over the shared link from here on.
    sim::KxModuleSim other(&link);
    ASSERT_TRUE(other.loadState(path, &error)) << error.toStdString();
    EXPECT_EQ(other.block(3), QByteArray(128, '\x33'));
    EXPECT_EQ(other.block(2), QByteArray(128, '\x11'));
    EXPECT_EQ(other.firmware(), 105);

    for (const QByteArray &bad :
         {QByteArray("02: 1122\n"), QByteArray("0D: 00\n"), QByteArray("xx\n"), QByteArray("01: 0G\n")}) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bad);
        f.close();
        EXPECT_FALSE(other.loadState(path, &error)) << bad.constData();
        EXPECT_TRUE(error.startsWith(platform::quotedPath(path) + QStringLiteral(": wiersz 1: ")))
            << error.toStdString();
        EXPECT_EQ(other.block(3), QByteArray(128, '\x33')); // nothing half loaded
    }
}

// A state file the simulator can no longer write (its folder gone) is said, never lost without a
// word; the module answers all the same.
TEST_F(KxSim, AStateThatCannotBeWrittenIsSaid)
{
    QTemporaryDir dir;
    // This folder is never created, so the state file cannot be written.
    const QString folder = dir.filePath("stan");
    const QString path = QDir(folder).filePath("kx.state");
    module.setStateFile(path);
    QStringList said;
    QObject::connect(&module, &sim::KxModuleSim::stateNotSaved, [&](const QString &why) { said << why; });
    exchange("ENTERCONFIG");
    EXPECT_EQ(request(frame::Write, QByteArray(1, '\x03') + QByteArray(128, '\x33')).value(0).type,
              frame::Accepted);
    // Comparing the whole list also proves that one failed write is reported exactly once.
    EXPECT_EQ(said, QStringList(QStringLiteral("%1: folder %2 nie istnieje.")
                                    .arg(platform::quotedPath(path), platform::quotedPath(folder))));
}

TEST_F(KxSim, FirmwarePiecesLandAtTheirAddresses)
{
    exchange("ENTERCONFIG");
    request(frame::Command, QByteArray::fromHex("13"));
    // The four bytes after 14 are the address, highest byte first. The piece for address 2 is sent
    // before the one for address 0, so an image put together in order of arrival would read
    // "cdab".
    request(frame::Command, QByteArray::fromHex("1400000002") + "cd");
    request(frame::Command, QByteArray::fromHex("1400000000") + "ab");
    EXPECT_EQ(module.firmwareImage(), QByteArray("abcd"));
    EXPECT_TRUE(module.firmwareErased());
}

// ---------------------------------------------------------------------------------------------
// The channel to the meter port

class KxSimMeterChannel : public KxSim
{
protected:
    QByteArray toMeter;
    QList<sim::KxModuleSim::ChannelEnd> ends;

    void SetUp() override
    {
        KxSim::SetUp();
        // The callback and the signal handler are in place before command 0C opens the channel, so
        // no byte and no closing is missed. From then on, what the port receives is passed to the
        // meter as it is, not read as frames.
        module.toMeterPort = [this](const QByteArray &bytes) { toMeter += bytes; };
        QObject::connect(&module, &sim::KxModuleSim::meterChannelClosed,
                         [this](sim::KxModuleSim::ChannelEnd why) { ends.append(why); });
        exchange("ENTERCONFIG");
        ASSERT_EQ(request(frame::Command, QByteArray::fromHex("0C")).value(0).type, frame::Accepted);
        ASSERT_TRUE(module.meterChannelOpen());
    }
};

TEST_F(KxSimMeterChannel, EndsAfterTwelveSecondsWithoutTrafficEitherWay)
{
    using End = sim::KxModuleSim::ChannelEnd;
    EXPECT_TRUE(exchange("/?12345678!\r\n").isEmpty());
    EXPECT_EQ(toMeter, QByteArray("/?12345678!\r\n"));
    // The meter's answers keep the channel open as the configurator's bytes do.
    vt.advance(11000);
    // Comes 11 s after the channel's last traffic, one second before the limit, and starts the
    // twelve seconds afresh.
    module.fromMeterPort("/LGZ5ZMD4104100.B23\r\n");
    vt.advance(11000);
    EXPECT_EQ(port.readAll(), QByteArray("/LGZ5ZMD4104100.B23\r\n"));
    EXPECT_TRUE(module.meterChannelOpen());
    EXPECT_TRUE(ends.isEmpty());
    // Completes exactly 12 000 ms since the meter's bytes, though more than 23 s have passed since
    // the configurator's.
    vt.advance(1000);
    EXPECT_FALSE(module.meterChannelOpen());
    EXPECT_EQ(ends, QList<End>{End::Idle});
    // The module has left configuration mode with it: a frame is no longer answered, and the
    // meter is not heard any more.
    toMeter.clear();
    EXPECT_TRUE(request(frame::Read, QByteArray(1, '\0')).isEmpty());
    EXPECT_TRUE(toMeter.isEmpty());
    module.fromMeterPort("late");
    vt.advance(50);
    EXPECT_TRUE(port.readAll().isEmpty());
    // A new session wakes it.
    EXPECT_EQ(exchange("ENTERCONFIG").value(0).type, frame::Accepted);
    EXPECT_EQ(request(frame::Read, QByteArray(1, '\0')).value(0).data.size(), 81);
}

TEST_F(KxSimMeterChannel, TheWakeUpWordEndsItAndStartsANewSession)
{
    using End = sim::KxModuleSim::ChannelEnd;
    // Set after SetUp has already opened a session without a password, so it first matters at the
    // next wake-up.
    module.setPassword("tajne");
    // Half the word changes nothing: it is passed on to the meter and the channel stays open until
    // "CONFIG" completes it.
    EXPECT_TRUE(exchange("ENTER").isEmpty());
    EXPECT_TRUE(module.meterChannelOpen());
    const auto out = exchange("CONFIG");
    ASSERT_EQ(out.size(), 1);
    // A new session: the password is asked for again.
    EXPECT_EQ(out[0].type, frame::PasswordRequired);
    EXPECT_FALSE(module.meterChannelOpen());
    EXPECT_EQ(ends, QList<End>{End::WakeUp});
    EXPECT_EQ(request(frame::Password, fitText("tajne", 10)).value(0).type, frame::Accepted);
    EXPECT_EQ(request(frame::Read, QByteArray(1, '\0')).value(0).data.size(), 81);
    EXPECT_EQ(toMeter, QByteArray("ENTERCONFIG")); // what passed before the word was whole
}

TEST_F(KxSimMeterChannel, EndsWhenTheLinkDrops)
{
    using End = sim::KxModuleSim::ChannelEnd;
    port.close();
    // The module learns of the closed port through the event queue, so pending events must run
    // before the check.
    vt.runPending();
    EXPECT_FALSE(module.meterChannelOpen());
    EXPECT_EQ(ends, QList<End>{End::LinkDropped});
    // Well past the twelve seconds: a limit still running would add a second, idle end to the
    // list.
    vt.advance(20000);
    EXPECT_EQ(ends.size(), 1); // the idle limit no longer runs
}
