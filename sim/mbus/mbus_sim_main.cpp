// mbus-sim: an M-Bus electricity meter of the maker on a loopback TCP port or a pseudo-terminal,
// for trying the meter component's M-Bus session without hardware.
#include "mbus_sim.h"

#include "sim/common/sim_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The result of sim::optionError is handed back unchanged as main's exit status, so an option
// error is reported and ends the program in one return.
int fail(const QString &message)
{
    return sim::optionError("mbus-sim", message);
}

// The M-Bus line is 2400 baud 8E1; a pseudo-terminal that will not take the parity is run 8N1.
void setLine(const QString &slavePath)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming the simulator's controlling terminal, and
    // O_NONBLOCK keeps open() from waiting for a carrier.
    const int fd = ::open(qPrintable(slavePath), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfsetispeed(&t, B2400);
        cfsetospeed(&t, B2400);
        // CS8 is a value within the CSIZE bits, so these are cleared first. PARENB with PARODD
        // cleared means even parity, and a cleared CSTOPB means one stop bit.
        t.c_cflag = (t.c_cflag & ~(CSIZE | PARODD | CSTOPB)) | CS8 | PARENB;
        termios back{};
        // tcsetattr() reports success as soon as one of the requested changes was made, so the
        // settings are read back to see whether the parity bit really stayed.
        const bool parity =
            tcsetattr(fd, TCSANOW, &t) == 0 && tcgetattr(fd, &back) == 0 && (back.c_cflag & PARENB);
        if (!parity) {
            t.c_cflag &= ~PARENB;
            tcsetattr(fd, TCSANOW, &t);
        }
        std::printf("line 2400 %s\n", parity ? "8E1" : "8N1 (the pseudo-terminal refuses parity)");
        std::fflush(stdout);
    }
    ::close(fd);
}

} // namespace

// The link has to exist before the meter that takes it, so the meter's own options are checked
// after the link was created. The meter is declared after app and is therefore destroyed before
// it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mbus-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A simulated M-Bus electricity meter. It acknowledges SND_NKE, the selection by its secondary "
        "address, the application reset and the commands with E5, and answers REQ_UD2 with its readout "
        "in three RSP_UD telegrams.\n"
        "Replies (E5 and telegrams) are numbered from 1 in the order they are sent; telegrams from 1 "
        "in readout order."));
    p.addHelpOption();
    sim::CommonOptions common(p);
    const QCommandLineOption primary("primary", "Primary address (default 1).", "n");
    const QCommandLineOption secondary("secondary", "Secondary address, eight digits (default 12345678).",
                                       "digits");
    const QCommandLineOption version("version", "Version byte in hex; bits 7-6: 0 xRU, 1 xGUN (default 04).",
                                     "hex");
    const QCommandLineOption number("number", "Meter number (default 12345678).", "text");
    const QCommandLineOption badSum("bad-checksum", "Spoil the checksum of reply N.", "n");
    const QCommandLineOption garbage("garbage", "Garble reply N as a collision on the bus would.", "n");
    const QCommandLineOption unknown("unknown-record", "Put a record of no meaning into telegram N.", "n");
    const QCommandLineOption overrun("overrun",
                                     "Let a text record of telegram N run past the telegram's end.", "n");
    const QCommandLineOption stale(
        "stale-copy", "Send a copy of telegram N again just before the answer to the next frame.", "n");
    const QCommandLineOption ackByte(
        "ack-byte", "Give telegram N the access number E5 (the acknowledgement's byte).", "n");
    const QCommandLineOption persistent("persistent",
                                        "The telegram faults every time, not only the first time.");
    const QCommandLineOption verbose("verbose", "Print every frame received.");
    p.addOptions({primary, secondary, version, number, badSum, garbage, unknown, overrun, stale, ackByte,
                  persistent, verbose});
    // process() ends the program itself on --help or an unknown option, so the options have to be
    // registered before this call.
    p.process(app);

    QString error;
    // The present value of *out goes in beside the pointer, so callers set it first: address
    // starts at 1, the fault numbers at 0.
    auto count = [&](const QCommandLineOption &o, int *out) { return common.count(o, *out, out, &error); };
    if (!common.read(&error))
        return fail(error);
    // Both sides are equal when both options are given (true == true) and when neither is (false
    // == false), so one test refuses both cases.
    if (common.link.pty == !common.link.listen.isEmpty())
        return fail(QStringLiteral("choose one of --listen or --pty"));

    sim::SimLink *link = common.createLink(&app);
    if (!link)
        return 1;
    if (auto *ptyLink = dynamic_cast<sim::PtyLink *>(link))
        setLine(ptyLink->slavePath());
    sim::MBusSim meter(link);
    int address = 1;
    // 250 is the highest primary address of a single meter on the M-Bus; FD (253) stands for the
    // one selected by its secondary address.
    if (!count(primary, &address) || address > 250)
        return fail(QStringLiteral("--primary needs 0..250"));
    meter.setPrimaryAddress(address);
    if (p.isSet(secondary)) {
        const QByteArray s = p.value(secondary).toLatin1();
        // The length is tested first and the characters after it, so "1234567" fails for its size
        // and "1234567A" for its last character.
        bool digits = s.size() == 8;
        for (char ch : s)
            digits = digits && ch >= '0' && ch <= '9';
        if (!digits)
            return fail(QStringLiteral("--secondary needs eight digits"));
        meter.setSecondaryAddress(s);
    }
    if (p.isSet(version)) {
        int v = 0;
        // Read as hexadecimal: "41" gives 0x41, whose bits 7-6 are 01, the model xGUN.
        if (!sim::parseCount(p.value(version), &v, 16) || v > 0xFF)
            return fail(QStringLiteral("--version needs a hexadecimal byte"));
        meter.setVersion(quint8(v));
    }
    if (p.isSet(number))
        meter.setMeterNumber(p.value(number).toLatin1());

    sim::MBusSim::Faults &f = meter.faults;
    // The base reference limits the assignment to the TransportFaults part; the meter's own faults
    // keep their defaults until the counts below fill them.
    static_cast<sim::TransportFaults &>(f) = common.faults;
    if (!count(badSum, &f.badChecksumReply) || !count(garbage, &f.garbageReply) ||
        !count(unknown, &f.unknownRecordTelegram) || !count(overrun, &f.overrunTelegram) ||
        !count(stale, &f.staleCopyTelegram) || !count(ackByte, &f.ackByteTelegram))
        return fail(error);
    f.persistent = p.isSet(persistent);

    if (p.isSet(verbose)) {
        QObject::connect(&meter, &sim::MBusSim::frameReceived, [](const QByteArray &frame) {
            std::printf("frame %s\n", frame.toHex(' ').toUpper().constData());
            std::fflush(stdout);
        });
    }
    return app.exec();
}
