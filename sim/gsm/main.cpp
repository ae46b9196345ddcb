// gsm-sim: a simulated GSM module for the QV-1/JQ-3/GSM and VA-1/ZO-3/GSM configurators, on a
// loopback TCP port (choose "GPRS") or a pseudo-terminal (type its path as the serial port).
#include "gsm_module_sim.h"

#include "sim/common/sim_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

// Checks the options first, then builds the module, then opens the link, so a bad option ends the
// program before anything can connect. Within the module setup the order matters too: the state
// file is loaded before the serial number is put in.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gsm-sim"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated GSM module (7E frames, channel 0x12 and 0x13).\n"
                                               "Answers are numbered from 1 in the order they are sent."));
    p.addHelpOption();
    sim::CommonOptions common(p);
    const QCommandLineOption build(QStringLiteral("build"),
                                   QStringLiteral("Module family: xj (QV-1/JQ-3) or kx (VA-1/ZO-3)."),
                                   QStringLiteral("xj|kx"), QStringLiteral("xj"));
    const QCommandLineOption firmware(
        QStringLiteral("firmware"),
        QStringLiteral("Firmware of an xj module: 0102 or 0103 (record layouts)."),
        QStringLiteral("0102|0103"), QStringLiteral("0103"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Remote configuration password (log-in over TCP)."),
                                      QStringLiteral("text"));
    const QCommandLineOption serial(
        QStringLiteral("serial"),
        QStringLiteral("Serial number of the module (up to 8 characters; default 26031601): another "
                       "module for the configurator. Wins over the one of a state file."),
        QStringLiteral("number"));
    const QCommandLineOption state(
        QStringLiteral("state"),
        QStringLiteral(
            "Keep the records in this file (\"NN: HEX\" lines): a regular file, made when missing."),
        QStringLiteral("file"));
    const QCommandLineOption logEntries(QStringLiteral("log-entries"),
                                        QStringLiteral("Event-log entries held (default 12)."),
                                        QStringLiteral("n"));
    const QCommandLineOption badFcs(QStringLiteral("bad-fcs"),
                                    QStringLiteral("Damage the checksum of answer n (from 1)."),
                                    QStringLiteral("n"));
    const QCommandLineOption badCopy(
        QStringLiteral("bad-copy"),
        QStringLiteral("Send answer n behind a copy of itself with a damaged checksum."),
        QStringLiteral("n"));
    const QCommandLineOption shortAnswer(QStringLiteral("short-answer"),
                                         QStringLiteral("Cut the last byte of answer n."),
                                         QStringLiteral("n"));
    const QCommandLineOption join(QStringLiteral("join"),
                                  QStringLiteral("Send every answer behind a repeat of the previous one."));
    const QCommandLineOption refuse(QStringLiteral("refuse-write"),
                                    QStringLiteral("Refuse writes of this block (hex)."),
                                    QStringLiteral("block"));
    p.addOptions(
        {build, firmware, password, serial, state, logEntries, badFcs, badCopy, shortAnswer, join, refuse});
    // Qt ends the program itself here for --help and for options it does not know, so the code
    // below sees only known options.
    p.process(app);

    const auto fail = [](const QString &text) { return sim::optionError("gsm-sim", text); };
    QString error;
    const QString b = p.value(build).toLower();
    if (b != QLatin1String("xj") && b != QLatin1String("kx"))
        return fail(QStringLiteral("--build must be xj or kx"));
    const auto family =
        b == QLatin1String("xj") ? sim::GsmModuleSim::Family::XJ : sim::GsmModuleSim::Family::KX;
    // A KX module has this fixed number, and --firmware is neither used nor checked for it. Only
    // the XJ branch replaces it, with 102 or 103.
    int fw = 1200;
    if (family == sim::GsmModuleSim::Family::XJ) {
        const QString f = p.value(firmware);
        if (f != QLatin1String("0102") && f != QLatin1String("0103"))
            return fail(QStringLiteral("--firmware must be 0102 or 0103"));
        fw = f == QLatin1String("0102") ? 102 : 103;
    }
    // Latin-1 gives one byte per character, so the size check below counts characters of the
    // field. Eight is the limit because the 9-byte serial block needs a closing zero.
    const QByteArray serialNumber = p.value(serial).toLatin1();
    // Without --serial the size is not checked and the block is left alone, so the factory number
    // or that of the state file stays.
    if (p.isSet(serial) && (serialNumber.isEmpty() || serialNumber.size() > 8))
        return fail(QStringLiteral("--serial must have 1 to 8 characters"));
    sim::GsmSimFaults f;
    int entries = 12;
    // The chain stops at the first option that fails, and that one's message is reported. The
    // third argument is the value for an option not given: answers are numbered from 1, so 0 names
    // none, and -1 is no block number. The refused block is read as hex, so 0C is block 12.
    if (!common.read(&error) || !common.count(logEntries, 12, &entries, &error) ||
        !common.count(badFcs, 0, &f.badFcsAnswer, &error) ||
        !common.count(badCopy, 0, &f.damagedCopyBefore, &error) ||
        !common.count(shortAnswer, 0, &f.shortAnswer, &error) ||
        !common.count(refuse, -1, &f.refuseWriteBlock, &error, 16))
        return fail(error);
    // Only the transport part of the faults is copied through the base reference. A plain
    // assignment to the whole object could not keep the module's own faults read just above.
    static_cast<sim::TransportFaults &>(f) = common.faults;
    f.join = p.isSet(join);

    sim::GsmModuleSim module(family, fw);
    module.faults = f;
    module.setLogEntries(entries);
    if (p.isSet(password))
        module.setPassword(p.value(password));
    if (p.isSet(state)) {
        // The path becomes the module's state file only after loading has succeeded, so a file
        // refused here is never taken as the place to save to.
        if (!module.loadState(p.value(state), &error))
            return fail(error);
        module.setStateFile(p.value(state));
        // A failed save during the run is reported through this handler, and the simulator goes on
        // working.
        QObject::connect(&module, &sim::GsmModuleSim::stateNotSaved,
                         [](const QString &why) { sim::stateNotSaved("gsm-sim", why); });
    }
    // This comes after loading the state, otherwise the file's serial block would replace the
    // number from the command line. Zeros fill the field to 9 bytes: "1234" gets five of them, and
    // the longest allowed number still gets one.
    if (p.isSet(serial))
        module.setBlockImage(sim::gsmrec::Serial, serialNumber + QByteArray(9 - serialNumber.size(), '\0'));
    sim::SimLink *link = common.createLink(&app);
    if (!link)
        return 1;
    // The log-in belongs to the TCP connection. On a pseudo-terminal, which stands for the serial
    // port, the module asks for none.
    module.setRequireLogin(!common.link.pty);
    module.attach(link);
    return app.exec();
}
