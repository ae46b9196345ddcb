// gsm-sim: a simulated GSM module for the QV-1/JQ-3/GSM and VA-1/ZO-3/GSM configurators, on a
// loopback TCP port (choose "GPRS") or a pseudo-terminal (type its path as the serial port).
#include "gsm_module_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gsm-sim"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated GSM module (7E frames, channel 0x12 and 0x13)."));
    p.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Serve a TCP address (127.0.0.1:PORT)."),
                                    QStringLiteral("address"));
    const QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Serve a pseudo-terminal; its path is printed first."));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Pace the answers at this line speed (0: no pacing)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption build(QStringLiteral("build"), QStringLiteral("Module family: xj (QV-1/JQ-3) or kx (VA-1/ZO-3)."),
                                   QStringLiteral("xj|kx"), QStringLiteral("xj"));
    const QCommandLineOption firmware(QStringLiteral("firmware"),
                                      QStringLiteral("Firmware of an xj module: 0102 or 0103 (record layouts)."),
                                      QStringLiteral("0102|0103"), QStringLiteral("0103"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Remote configuration password (log-in over TCP)."), QStringLiteral("text"));
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("Keep the records in this file (\"ID: HEX\" lines)."), QStringLiteral("file"));
    const QCommandLineOption logEntries(QStringLiteral("log-entries"), QStringLiteral("Event-log entries held."),
                                        QStringLiteral("n"), QStringLiteral("12"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Take the link but never answer."));
    const QCommandLineOption silentAfter(QStringLiteral("silent-after"), QStringLiteral("Answer n requests, then fall silent."),
                                         QStringLiteral("n"));
    const QCommandLineOption badFcs(QStringLiteral("bad-fcs"), QStringLiteral("Damage the checksum of answer n (from 1)."),
                                    QStringLiteral("n"));
    const QCommandLineOption badCopy(QStringLiteral("bad-copy"),
                                     QStringLiteral("Send answer n behind a copy of itself with a damaged checksum."),
                                     QStringLiteral("n"));
    const QCommandLineOption shortAnswer(QStringLiteral("short-answer"), QStringLiteral("Cut the last byte of answer n."),
                                         QStringLiteral("n"));
    const QCommandLineOption split(QStringLiteral("split"), QStringLiteral("Send every answer in two chunks."));
    const QCommandLineOption join(QStringLiteral("join"), QStringLiteral("Send every answer behind a repeat of the previous one."));
    const QCommandLineOption garbage(QStringLiteral("garbage"), QStringLiteral("Send noise before every answer."));
    const QCommandLineOption refuse(QStringLiteral("refuse-write"), QStringLiteral("Refuse writes of this block (hex)."),
                                    QStringLiteral("block"));
    const QCommandLineOption drop(QStringLiteral("drop-after"), QStringLiteral("Drop the connection after n answers."),
                                  QStringLiteral("n"));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Pause before each answer (ms)."),
                                   QStringLiteral("ms"), QStringLiteral("0"));
    p.addOptions({listen, pty, baud, build, firmware, password, state, logEntries, silent, silentAfter, badFcs, badCopy, shortAnswer, split,
                  join, garbage, refuse, drop, delay});
    p.process(app);

    const auto fail = [](const QString &text) {
        std::fprintf(stderr, "gsm-sim: %s\n", qPrintable(text));
        return 2;
    };
    const auto number = [&](const QCommandLineOption &o, int base, int *out) {
        bool ok = false;
        *out = p.value(o).toInt(&ok, base);
        return ok && *out >= 0;
    };
    const QString b = p.value(build).toLower();
    if (b != QLatin1String("xj") && b != QLatin1String("kx"))
        return fail(QStringLiteral("--build must be xj or kx"));
    const sim::GsmModuleSim::Family family = b == QLatin1String("xj") ? sim::GsmModuleSim::Family::XJ : sim::GsmModuleSim::Family::KX;
    int fw = 1200;
    if (family == sim::GsmModuleSim::Family::XJ) {
        const QString f = p.value(firmware);
        if (f != QLatin1String("0102") && f != QLatin1String("0103"))
            return fail(QStringLiteral("--firmware must be 0102 or 0103"));
        fw = f == QLatin1String("0102") ? 102 : 103;
    }
    sim::GsmModuleSim module(family, fw);
    int n = 0;
    if (!number(logEntries, 10, &n))
        return fail(QStringLiteral("--log-entries needs a number"));
    module.setLogEntries(n);
    if (p.isSet(password))
        module.setPassword(p.value(password));
    if (p.isSet(state)) {
        QString error;
        if (!module.loadState(p.value(state), &error))
            return fail(QStringLiteral("%1: %2").arg(p.value(state), error));
        module.setStateFile(p.value(state));
    }
    sim::GsmSimFaults &f = module.faults;
    f.silent = p.isSet(silent);
    f.split = p.isSet(split);
    f.join = p.isSet(join);
    f.garbage = p.isSet(garbage);
    if (p.isSet(silentAfter) && !number(silentAfter, 10, &f.silentAfter))
        return fail(QStringLiteral("--silent-after needs a number"));
    if (p.isSet(badFcs) && !number(badFcs, 10, &f.badFcsAnswer))
        return fail(QStringLiteral("--bad-fcs needs a number"));
    if (p.isSet(badCopy) && !number(badCopy, 10, &f.damagedCopyBefore))
        return fail(QStringLiteral("--bad-copy needs a number"));
    if (p.isSet(shortAnswer) && !number(shortAnswer, 10, &f.shortAnswer))
        return fail(QStringLiteral("--short-answer needs a number"));
    if (p.isSet(refuse) && !number(refuse, 16, &f.refuseWriteBlock))
        return fail(QStringLiteral("--refuse-write needs a block number in hex"));
    if (p.isSet(drop) && !number(drop, 10, &f.dropAfter))
        return fail(QStringLiteral("--drop-after needs a number"));
    if (!number(delay, 10, &f.answerDelayMs))
        return fail(QStringLiteral("--delay needs a number"));

    sim::LinkOptions lo;
    lo.listen = p.value(listen);
    lo.pty = p.isSet(pty);
    if (!number(baud, 10, &lo.baud))
        return fail(QStringLiteral("--baud needs a number"));
    sim::SimLink *link = sim::createCommandLineLink(lo, &app);
    if (!link)
        return 1;
    module.setRequireLogin(!lo.pty);
    module.attach(link);
    return app.exec();
}
