// kx-sim: a KX module on a loopback TCP port or a pseudo-terminal, for trying the KX
// configurator without hardware.
#include "kx_module_sim.h"
#include "kx_sim_frame.h"

#include "sim/common/sim_options.h"

#include "platform/win1250.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>
#include <map>

namespace {

// Hands back the value of optionError() so that main can report a bad option and leave in one
// return statement.
int fail(const QString &message)
{
    return sim::optionError("kx-sim", message);
}

// A request as --verbose prints it: its type and data, a firmware piece by its address and size,
// and at the restart after an update the size of the image the module holds.
void printRequest(const sim::KxModuleSim &module, quint8 type, const QByteArray &data)
{
    // A command without data gets code 0, which is none of the command codes, so the tests below
    // need no separate check for empty data.
    const auto code = data.isEmpty() ? 0 : quint8(data[0]);
    const bool command = type == sim::kx::Command;
    // Five bytes are the code and the four address bytes, most significant first. Data of 14 00 00
    // 04 00 and 128 more bytes prints as a piece at 1024 of 128 bytes; a shorter one falls through
    // to the plain hex print.
    if (command && code == sim::kx::CmdWriteFirmware && data.size() >= 5)
        std::printf("request %02X 14: firmware piece at %u, %d bytes\n", type,
                    (quint32(quint8(data[1])) << 24) | (quint32(quint8(data[2])) << 16) |
                        (quint32(quint8(data[3])) << 8) | quint32(quint8(data[4])),
                    int(data.size() - 5));
    else
        std::printf("request %02X %s\n", type, data.toHex(' ').constData());
    // A restart with no erase before it is an ordinary one and has no image to report.
    if (command && code == sim::kx::CmdRestart && module.firmwareErased())
        std::printf("firmware image: %lld bytes\n", static_cast<long long>(module.firmwareImage().size()));
    // Output to a pipe or file is buffered in blocks, so without the flush a reader would see
    // requests late.
    std::fflush(stdout);
}

} // namespace

// Sets up the simulator in a fixed order: parse the options, read the state file, open the link,
// give the module its firmware and stored blocks, then wire up the meter port and the printing.
// Everything after that happens in signal handlers run by the event loop. The handlers capture
// locals of main by reference, so those must stay in this scope until exec() returns.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kx-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A simulated KX module for the KX configurator. It wakes on ENTERCONFIG, may ask for an access "
        "password, and answers reads and writes of blocks 00..0C, the commands and the keep-alive.\n"
        "Replies are numbered from 1 in the order they are sent (the answer to ENTERCONFIG is 1).\n"
        "Firmware update: the module takes the erase (command 0x13), the pieces of the image at their "
        "addresses (0x14) and the restart (0x12), and keeps the image in memory. The KX configurator "
        "updates only a ROr-u (KXm-sa) from firmware 01.04 on, so try it with --firmware 105 (the default "
        "KXqm is refused once its block 00 has been read). The configurator takes any file with the "
        "extension "
        ".img as the image and sends it as it is; --verbose prints each piece and the image's size at the "
        "restart."));
    p.addHelpOption();
    sim::CommonOptions common(p);
    const QCommandLineOption firmware("firmware",
                                      "Firmware number, major x 100 + minor (default 2100, a KXqm; 105 a "
                                      "ROr-u, which takes a firmware update).",
                                      "n");
    const QCommandLineOption serial("serial", "Serial number of the module (default 123456).", "n");
    const QCommandLineOption password("password", "Ask for this access password.", "text");
    const QCommandLineOption state("state",
                                   "Load blocks 00..0C from FILE (lines \"NN: HEX\") and save them there "
                                   "after every accepted write.",
                                   "file");
    const QCommandLineOption badCrc("bad-crc", "Spoil the CRC of reply N.", "n");
    const QCommandLineOption badEnd("bad-end", "Spoil the end byte of reply N.", "n");
    const QCommandLineOption badType("bad-type", "Spoil the type byte of reply N.", "n");
    const QCommandLineOption badLength("bad-length", "Spoil the length field of reply N.", "n");
    const QCommandLineOption noiseStart(
        "noise-aa", "Send stray bytes with a 0xAA that starts no frame before reply N.", "n");
    const QCommandLineOption refuse(
        "refuse",
        "Refuse N requests (with :CODE only those for that block or command; CODE "
        "is decimal, or hexadecimal after 0x: 12 and 0x0C are the same).",
        "n[:code]");
    const QCommandLineOption refuseWrite("refuse-write",
                                         "Refuse every write of this block (hexadecimal, 01..0C); its "
                                         "reads are answered as always.",
                                         "block");
    const QCommandLineOption verbose("verbose", "Print every request received.");
    const QCommandLineOption meterPort(
        "meter",
        "The meter on the module's meter port: when the configurator opens the "
        "channel to it (command 0x0C), connect to a meter simulator listening on "
        "ADDRESS (HOST:PORT, e.g. meter-sim --listen 127.0.0.1:2224) and pass the "
        "bytes both ways. The channel ends after 12 s without traffic, on the wake-up word or when the "
        "link drops.",
        "address");
    p.addOptions({firmware, serial, password, state, badCrc, badEnd, badType, badLength, noiseStart, refuse,
                  refuseWrite, verbose, meterPort});
    // Prints and ends the process itself for the help option or an unknown option, so the code
    // below sees parsed arguments only. Options have to be added before this call.
    p.process(app);

    QString error;
    int fw = 2100, serialNumber = 123456;
    sim::KxModuleSim::Faults f;
    // The chain stops at the first value that cannot be read, and error then holds its message.
    // Replies are numbered from 1, so the default 0 for a spoiled reply selects none; the refused
    // block defaults to -1 because 0 is itself a block number. The last argument, 16, makes that
    // block hexadecimal.
    if (!common.read(&error) || !common.count(firmware, 2100, &fw, &error) ||
        !common.count(serial, 123456, &serialNumber, &error) ||
        !common.count(badCrc, 0, &f.badCrcReply, &error) ||
        !common.count(badEnd, 0, &f.badEndReply, &error) ||
        !common.count(badType, 0, &f.badTypeReply, &error) ||
        !common.count(badLength, 0, &f.badLengthReply, &error) ||
        !common.count(refuseWrite, -1, &f.refuseWriteBlock, &error, 16))
        return fail(error);
    // Assigns the TransportFaults part of f alone, so the fields that Faults adds keep the values
    // read above.
    static_cast<sim::TransportFaults &>(f) = common.faults;
    if (p.isSet(noiseStart)) {
        // Read after the transport faults are copied in, so that copy cannot overwrite the reply
        // number given here. The flag set below then asks for noise that contains a 0xAA.
        if (!common.count(noiseStart, 0, &f.noiseReply, &error))
            return fail(error);
        f.noiseWithStart = true;
    }
    // With 2:0x0C the count becomes 2 and the code 12, so two requests for that block or command
    // are refused.
    if (p.isSet(refuse) && !sim::parseCountPair(p.value(refuse), &f.refuseCount, &f.refuseCode))
        return fail(QStringLiteral("--refuse needs N or N:CODE (CODE decimal, or hexadecimal after 0x)"));
    // The state file is read before the module listens: one it cannot take (a FIFO, a device, a
    // folder, binary data, no blocks of the module, a place where it cannot be written) is refused at
    // once, not found out by a configurator left waiting.
    std::map<int, QByteArray> stateBlocks;
    if (p.isSet(state) && !sim::KxModuleSim::readState(p.value(state), &stateBlocks, &error))
        return fail(error);

    sim::SimLink *link = common.createLink(&app);
    if (!link)
        return 1;
    sim::KxModuleSim module(link);
    module.faults = f;
    // Has to come before the stored blocks are put in, because they replace the defaults that
    // belong to this firmware and serial number.
    module.setFirmware(fw, static_cast<quint32>(serialNumber));
    if (p.isSet(state)) {
        // The blocks the file holds replace the defaults; a firmware or serial number given as
        // well changes only those fields of block 00, so the stored configuration is kept.
        if (!stateBlocks.empty()) {
            // With no blocks read, this part is skipped and the module keeps its defaults, though
            // the file is still set below as the place to save to.
            for (const auto &[block, contents] : stateBlocks)
                module.setBlock(block, contents);
            // A default block 00 is built just to take the encoded fields from it: the firmware in
            // bytes 0 and 1, the serial number in bytes 41 to 44. This keeps the encoding in one
            // place.
            const QByteArray given = sim::KxModuleSim::defaultBlock00(fw, static_cast<quint32>(serialNumber));
            QByteArray block00 = module.block(0);
            if (p.isSet(firmware))
                block00.replace(0, 2, given.left(2));
            // The serial number ends at byte 44, so a stored block needs at least 45 bytes to hold
            // it; in a shorter one it is left alone.
            if (p.isSet(serial) && block00.size() >= 45)
                block00.replace(41, 4, given.mid(41, 4));
            module.setBlock(0, block00);
        }
        module.setStateFile(p.value(state));
        QObject::connect(&module, &sim::KxModuleSim::stateNotSaved,
                         [](const QString &why) { sim::stateNotSaved("kx-sim", why); });
    }
    // The password travels as single bytes, so the text from the command line is converted to
    // Windows-1250 before the module gets it.
    if (p.isSet(password))
        module.setPassword(platform::toWin1250(p.value(password)));

    // The meter port: a TCP connection to the meter simulator while the channel is open.
    QTcpSocket meter;
    QString meterHost;
    quint16 meterTcpPort = 0;
    QByteArray pending; // what the configurator sent before the connection was up
    if (p.isSet(meterPort)) {
        const QString a = p.value(meterPort);
        // The last colon separates the port, so a host may contain colons itself: ::1:2224 gives
        // the host ::1 and port 2224.
        const qsizetype colon = a.lastIndexOf(u':');
        bool portOk = false;
        // A colon at position 0 would leave no host and -1 means there is none; both keep portOk
        // false. Text that is no number or is above 65535 fails in toUShort(), and port 0 is
        // refused below.
        meterTcpPort = colon > 0 ? a.mid(colon + 1).toUShort(&portOk) : 0;
        if (!portOk || meterTcpPort == 0)
            return fail(QStringLiteral("--meter needs HOST:PORT"));
        meterHost = a.left(colon);
        // The connection is made asynchronously, so the configurator may send before it is up.
        // Those bytes wait in pending and keep their order.
        module.toMeterPort = [&meter, &pending](const QByteArray &bytes) {
            if (meter.state() == QAbstractSocket::ConnectedState)
                meter.write(bytes);
            else
                pending += bytes;
        };
        // Sends what was waiting in one go and empties it, so that a later connection does not
        // repeat it.
        QObject::connect(&meter, &QTcpSocket::connected, [&meter, &pending] {
            meter.write(pending);
            pending.clear();
        });
        QObject::connect(&meter, &QTcpSocket::readyRead,
                         [&meter, &module] { module.fromMeterPort(meter.readAll()); });
        QObject::connect(&module, &sim::KxModuleSim::meterChannelOpened, [&] {
            // Each opening starts afresh: abort() returns the socket to the unconnected state that
            // connectToHost() needs, and clearing pending keeps bytes of an earlier channel from
            // reaching the meter.
            meter.abort();
            pending.clear();
            meter.connectToHost(meterHost, meterTcpPort);
        });
        // Reports a refused connection or an unknown host, and also the meter simulator closing
        // its end, which Qt signals as an error too.
        QObject::connect(&meter, &QTcpSocket::errorOccurred, [&meter](QAbstractSocket::SocketError) {
            std::fprintf(stderr, "kx-sim: meter port: %s\n", qPrintable(meter.errorString()));
        });
        // The meter's line is let go with the channel.
        QObject::connect(&module, &sim::KxModuleSim::meterChannelClosed, [&meter, &pending] {
            // abort() closes at once and drops unsent bytes, where disconnectFromHost() would
            // first wait to write them.
            meter.abort();
            pending.clear();
        });
    }

    if (p.isSet(verbose)) {
        QObject::connect(
            &module, &sim::KxModuleSim::requestReceived,
            [&module](quint8 type, const QByteArray &data) { printRequest(module, type, data); });
        // Connected whether or not a meter address was given, so the reason for the end of a
        // channel is printed in both cases.
        QObject::connect(
            &module, &sim::KxModuleSim::meterChannelClosed, [](sim::KxModuleSim::ChannelEnd why) {
                using End = sim::KxModuleSim::ChannelEnd;
                std::printf("meter channel closed: %s\n", why == End::Idle     ? "12 s without traffic"
                                                          : why == End::WakeUp ? "wake-up word"
                                                                               : "link dropped");
                std::fflush(stdout);
            });
    }
    return app.exec();
}
