// link-sim: the devices in front of a meter, on a loopback TCP port or a pseudo-terminal, for
// trying the meter component's links in stages without hardware: a Hayes modem with a meter,
// a communication unit WQT or an adapter NDa behind it; an adapter NDa reached over TCP; or the
// Elester radio modem with a meter at the far end.
#include "sim/adapter/nda_adapter_sim.h"
#include "sim/adapter/wqt_unit_sim.h"
#include "sim/common/sim_options.h"
#include "sim/modem/behind.h"
#include "sim/modem/hayes_modem_sim.h"
#include "sim/radio/radio_modem_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

int fail(const QString &message)
{
    return sim::optionError("link-sim", message);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("link-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated devices between the meter component and a meter: a Hayes modem (--device modem) "
        "with a meter, a unit WQT or an adapter NDa behind it (--behind), an adapter NDa on its own "
        "(--device nda, over TCP), or the Elester radio modem (--device radio)."));
    p.addHelpOption();
    // The devices here answer in their own ways; the line faults are not offered.
    sim::CommonOptions common(p, sim::CommonOptions::Faults::None);
    const QCommandLineOption device("device", "modem (default), nda or radio.", "kind",
                                    QStringLiteral("modem"));
    const QCommandLineOption behind("behind", "Behind the modem: meter (default), wqt or nda.", "kind",
                                    QStringLiteral("meter"));
    const QCommandLineOption password("password",
                                      "Password of the unit or adapter (default 1234; empty: none).", "text");
    const QCommandLineOption meters("meters", "Numbers of the adapter's meters, comma-separated.", "list");
    const QCommandLineOption dial("dial",
                                  "Answer to a dial: connect, busy, no-carrier, no-answer, no-dialtone.",
                                  "answer", QStringLiteral("connect"));
    const QCommandLineOption silent("silent", "The modem answers nothing.");
    const QCommandLineOption echo("echo", "The adapter NDa echoes every line it receives, the password too, "
                                          "after a CR LF, before it answers.");
    p.addOptions({device, behind, password, meters, dial, silent, echo});
    // process() ends the program itself on --help or an unknown option, so the code below sees
    // only options the parser knows.
    p.process(app);

    QString error;
    // The common options can be read only now that the command line has been parsed.
    if (!common.read(&error))
        return fail(error);
    // The two sides are equal when both options are given (true and true) or neither is (false and
    // false), so one test refuses both cases.
    if (common.link.pty == !common.link.listen.isEmpty())
        return fail(QStringLiteral("choose one of --listen or --pty"));
    sim::SimLink *link = common.createLink(&app);
    if (!link)
        return 1;

    // The meter is declared before the adapter and the unit that hold its address, and the front
    // devices come later still. Locals are destroyed in reverse order, so each device goes before
    // what it points to.
    sim::MiniIecMeter meter;
    auto nda = std::make_unique<sim::NdaAdapterSim>(&meter);
    auto wqt = std::make_unique<sim::WqtUnitSim>(&meter);
    // The test is for the option being present, not for its value: an empty password given on the
    // command line replaces the default, while leaving the option out keeps it.
    if (p.isSet(password)) {
        nda->password = wqt->password = p.value(password).toLatin1();
    }
    nda->echo = p.isSet(echo);
    // Without a list the adapter gets one meter, 12345678. A list such as "111, 222" gives two,
    // with the blanks trimmed, and the second identifies itself as MRV5KMO-222-VP01.62.
    const QStringList numbers =
        p.value(meters).isEmpty() ? QStringList{QStringLiteral("12345678")} : p.value(meters).split(u',');
    for (const QString &n : numbers) {
        sim::NdaMeter m;
        m.number = n.trimmed().toLatin1();
        m.identification = "MRV5KMO-" + m.number + "-VP01.62";
        nda->meters << m;
    }

    const QString kind = p.value(device);
    // Two owners, because the modem needs its own type for the settings made after construction,
    // while the other devices only have to stay alive until exec() returns.
    std::unique_ptr<QObject> front;
    std::unique_ptr<sim::HayesModemSim> modem;
    if (kind == QLatin1String("modem")) {
        modem = std::make_unique<sim::HayesModemSim>(link);
        const QString b = p.value(behind);
        // The casts give the branches one common type, which a conditional expression cannot find
        // for pointers to different classes. The default, meter, has no test of its own and comes
        // from the last branch.
        modem->setBehind(b == QLatin1String("wqt")   ? static_cast<sim::Behind *>(wqt.get())
                         : b == QLatin1String("nda") ? static_cast<sim::Behind *>(nda.get())
                                                     : static_cast<sim::Behind *>(&meter));
        const QString d = p.value(dial);
        using Dial = sim::HayesModemSim::Dial;
        // Connect is likewise the last branch, so the default answer needs no comparison.
        modem->dialOutcome = d == QLatin1String("busy")          ? Dial::Busy
                             : d == QLatin1String("no-carrier")  ? Dial::NoCarrier
                             : d == QLatin1String("no-answer")   ? Dial::NoAnswer
                             : d == QLatin1String("no-dialtone") ? Dial::NoDialTone
                                                                 : Dial::Connect;
        modem->silent = p.isSet(silent);
    } else if (kind == QLatin1String("nda")) {
        front = std::make_unique<sim::BehindOnLink>(link, nda.get());
    } else if (kind == QLatin1String("radio")) {
        front = std::make_unique<sim::RadioModemSim>(link, &meter);
    } else {
        return fail(QStringLiteral("unknown device %1").arg(kind));
    }
    // The devices work from link signals and timers, so nothing happens until the event loop runs.
    return app.exec();
}
