// kx-sim: a KX module on a loopback TCP port or a pseudo-terminal, for trying the KX
// configurator without hardware.
#include "kx_module_sim.h"

#include "platform/win1250.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>

namespace {

// "N" or "N:M" (M decimal, or hexadecimal after "0x") into two numbers; false on anything else.
bool parsePair(const QString &text, int *first, int *second)
{
    const QStringList parts = text.split(u':');
    bool ok = false;
    *first = parts.value(0).toInt(&ok);
    if (!ok || *first < 0 || parts.size() > 2)
        return false;
    if (parts.size() == 2) {
        const QString m = parts[1];
        *second = m.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? m.mid(2).toInt(&ok, 16) : m.toInt(&ok);
    }
    return ok;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "kx-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kx-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A simulated KX module for the KX configurator. It wakes on ENTERCONFIG, may ask for an access "
        "password, and answers reads and writes of blocks 00..0C, the commands and the keep-alive.\n"
        "Replies are numbered from 1 in the order they are sent (the answer to ENTERCONFIG is 1)."));
    p.addHelpOption();
    const QCommandLineOption listen("listen", "Listen on ADDRESS (127.0.0.1:PORT; port 0 picks one).", "address");
    const QCommandLineOption pty("pty", "Serve a pseudo-terminal; its path is the first line printed.");
    const QCommandLineOption firmware("firmware", "Firmware number, major x 100 + minor (default 2100, a KXqm).", "n");
    const QCommandLineOption serial("serial", "Serial number of the module (default 123456).", "n");
    const QCommandLineOption password("password", "Ask for this access password.", "text");
    const QCommandLineOption baud("baud", "Pace the bytes sent at this line speed (10 bits a byte).", "n");
    const QCommandLineOption state("state", "Load blocks 00..0C from FILE (lines \"NN: HEX\") and save them there "
                                            "after every accepted write.", "file");
    const QCommandLineOption drop("drop", "Never send reply N.", "n");
    const QCommandLineOption delay("delay", "Send reply N late by MS milliseconds.", "n:ms");
    const QCommandLineOption duplicate("duplicate", "Send reply N twice.", "n");
    const QCommandLineOption badCrc("bad-crc", "Spoil the CRC of reply N.", "n");
    const QCommandLineOption badEnd("bad-end", "Spoil the end byte of reply N.", "n");
    const QCommandLineOption split("split", "Send every reply one byte at a time.");
    const QCommandLineOption noise("noise", "Send stray bytes (no 0xAA) before reply N.", "n");
    const QCommandLineOption noiseStart("noise-aa", "Send stray bytes with a 0xAA that starts no frame before reply N.", "n");
    const QCommandLineOption refuse("refuse", "Refuse N requests (those with block or command CODE only).", "n[:code]");
    const QCommandLineOption silent("silent-after", "Answer nothing after N replies.", "n");
    const QCommandLineOption silentAll("silent", "Answer nothing at all, not even ENTERCONFIG.");
    const QCommandLineOption close("close-after", "Drop the connection after reply N (a pseudo-terminal falls silent).", "n");
    const QCommandLineOption verbose("verbose", "Print every request received.");
    const QCommandLineOption meterPort("meter", "The meter on the module's meter port: when the configurator opens the "
                                                "channel to it (command 0x0C), connect to a meter simulator listening on "
                                                "ADDRESS (HOST:PORT, e.g. meter-sim --listen 127.0.0.1:2224) and pass the "
                                                "bytes both ways.", "address");
    p.addOptions({listen, pty, firmware, serial, password, baud, state, drop, delay, duplicate, badCrc, badEnd,
                  split, noise, noiseStart, refuse, silent, silentAll, close, verbose, meterPort});
    p.process(app);

    auto number = [&](const QCommandLineOption &o, int fallback, int *out) {
        if (!p.isSet(o)) {
            *out = fallback;
            return true;
        }
        bool ok = false;
        *out = p.value(o).toInt(&ok);
        return ok && *out >= 0;
    };

    sim::LinkOptions linkOptions;
    linkOptions.listen = p.value(listen);
    linkOptions.pty = p.isSet(pty);
    if (!number(baud, 0, &linkOptions.baud))
        return fail(QStringLiteral("--baud needs a number"));
    if (linkOptions.pty && p.isSet(listen))
        return fail(QStringLiteral("choose --listen or --pty"));

    sim::SimLink *link = sim::createCommandLineLink(linkOptions, &app);
    if (!link)
        return 1;
    sim::KxModuleSim module(link);

    int fw = 2100, serialNumber = 123456;
    if (!number(firmware, 2100, &fw) || !number(serial, 123456, &serialNumber))
        return fail(QStringLiteral("--firmware and --serial need numbers"));
    module.setFirmware(fw, static_cast<quint32>(serialNumber));
    if (p.isSet(state)) {
        // The blocks the file holds replace the defaults; a firmware or serial number given as
        // well changes only those fields of block 00, so the stored configuration is kept.
        QString error;
        if (QFile::exists(p.value(state))) {
            if (!module.loadState(p.value(state), &error))
                return fail(error);
            const QByteArray given = sim::KxModuleSim::defaultBlock00(fw, static_cast<quint32>(serialNumber));
            QByteArray block00 = module.block(0);
            if (p.isSet(firmware))
                block00.replace(0, 2, given.left(2));
            if (p.isSet(serial) && block00.size() >= 45)
                block00.replace(41, 4, given.mid(41, 4));
            module.setBlock(0, block00);
        }
        module.setStateFile(p.value(state));
    }
    if (p.isSet(password))
        module.setPassword(platform::toWin1250(p.value(password)));

    sim::KxModuleSim::Faults &f = module.faults;
    bool ok = number(drop, 0, &f.dropReply) && number(duplicate, 0, &f.duplicateReply) &&
              number(badCrc, 0, &f.badCrcReply) && number(badEnd, 0, &f.badEndReply) &&
              number(silent, 0, &f.silentAfter) && number(close, 0, &f.closeAfter);
    if (p.isSet(noise))
        ok = ok && number(noise, 0, &f.noiseReply);
    if (p.isSet(noiseStart)) {
        ok = ok && number(noiseStart, 0, &f.noiseReply);
        f.noiseWithStart = true;
    }
    if (p.isSet(delay))
        ok = ok && parsePair(p.value(delay), &f.delayReply, &f.delayMs);
    if (p.isSet(refuse))
        ok = ok && parsePair(p.value(refuse), &f.refuseCount, &f.refuseCode);
    if (!ok)
        return fail(QStringLiteral("a fault switch has a bad value (see --help)"));
    f.split = p.isSet(split);
    f.silent = p.isSet(silentAll);

    // The meter port: a TCP connection to the meter simulator while the channel is open.
    QTcpSocket meter;
    QString meterHost;
    quint16 meterTcpPort = 0;
    QByteArray pending; // what the configurator sent before the connection was up
    if (p.isSet(meterPort)) {
        const QString a = p.value(meterPort);
        const qsizetype colon = a.lastIndexOf(u':');
        bool portOk = false;
        meterTcpPort = colon > 0 ? a.mid(colon + 1).toUShort(&portOk) : 0;
        if (!portOk || meterTcpPort == 0)
            return fail(QStringLiteral("--meter needs HOST:PORT"));
        meterHost = a.left(colon);
        module.toMeterPort = [&meter, &pending](const QByteArray &bytes) {
            if (meter.state() == QAbstractSocket::ConnectedState)
                meter.write(bytes);
            else
                pending += bytes;
        };
        QObject::connect(&meter, &QTcpSocket::connected, [&meter, &pending] {
            meter.write(pending);
            pending.clear();
        });
        QObject::connect(&meter, &QTcpSocket::readyRead, [&meter, &module] { module.fromMeterPort(meter.readAll()); });
        QObject::connect(&module, &sim::KxModuleSim::meterChannelOpened, [&] {
            meter.abort();
            pending.clear();
            meter.connectToHost(meterHost, meterTcpPort);
        });
        QObject::connect(&meter, &QTcpSocket::errorOccurred, [&meter](QAbstractSocket::SocketError) {
            std::fprintf(stderr, "kx-sim: meter port: %s\n", qPrintable(meter.errorString()));
        });
    }

    if (p.isSet(verbose)) {
        QObject::connect(&module, &sim::KxModuleSim::requestReceived, [](quint8 type, const QByteArray &data) {
            std::printf("request %02X %s\n", type, data.toHex(' ').constData());
            std::fflush(stdout);
        });
    }
    return app.exec();
}
