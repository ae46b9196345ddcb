// meter-sim: an IEC 62056-21 meter on a loopback TCP port or a pseudo-terminal, for trying the
// meter component (and the KX configurator's meter check and test readout) without hardware.
#include "meter_sim.h"

#include "sim/common/sim_options.h"
#include "sim/meterprofile/meter_profile_memory.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Option errors are returned from main through here, so what optionError() returns becomes the
// exit code of the process.
int fail(const QString &message)
{
    return sim::optionError("meter-sim", message);
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the parser runs and before the link and the meter are made, since Qt's
    // timers and notifications need the application's event loop.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("meter-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A simulated IEC 62056-21 electricity meter. It answers the addressed call and the sign-on request "
        "with its identification, gives its data readout or enters programming mode with a password "
        "request, and answers register reads, writes and commands.\n"
        "Each answer leaves after the meter's reaction time. On a pseudo-terminal it plays an optical head's "
        "meter, over TCP a meter behind a module's transparent port (no line speed there; --baud only paces "
        "the bytes).\n"
        "Replies are numbered from 1 in the order they are sent (the identification is the first)."));
    p.addHelpOption();
    // Gets the parser before process() runs, so that the shared options can be declared on it;
    // their values are fetched by common.read() only after parsing.
    sim::CommonOptions common(p);
    const QCommandLineOption ident(
        "ident",
        "Identification message without \"/\" and CR LF (default "
        "MRV5KMO-12345678-VP01.62; e.g. EMH5LZQJ-12345678-V3.10, LGZ5ZMD4104100.B23).",
        "text");
    const QCommandLineOption family(
        "family",
        "Identification of a family: maker (the maker's older numbering), obis (the "
        "maker's OBIS meter), emh, lgz, abb.",
        "name");
    const QCommandLineOption reaction("reaction",
                                      "Reaction time in ms between a request and its answer "
                                      "(default 200; the standard allows 200-1500).",
                                      "ms");
    const QCommandLineOption readoutSize("readout-size",
                                         "Make the readout about N bytes long (load lines added).", "n");
    const QCommandLineOption errorText("error-text",
                                       "Answer to an unknown register (default (ERR01); e.g. "
                                       "(ERROR), (ER01)).",
                                       "text");
    const QCommandLineOption slow("slow", "A slow meter: every answer MS later than the reaction time.",
                                  "ms");
    const QCommandLineOption badBccAll("bad-bcc-all", "Spoil the block check of every reply.");
    const QCommandLineOption debris("debris",
                                    "Send this text as soon as the link opens and every 200 ms after "
                                    "(debris on the line).",
                                    "text");
    const QCommandLineOption endless("endless-readout", "Start the readout and never end it.");
    const QCommandLineOption address("address", "Bus address answered in addressed calls (default: any).",
                                     "text");
    const QCommandLineOption password("password", "Static password (P1) (default 1234567890).", "text");
    const QCommandLineOption handshake(
        "handshake",
        "The password handshake as ADDEND:MODULUS:READANSWER:STATICSEED, the first "
        "two in hexadecimal (default 3A5C:10000:2718:9999).",
        "a:m:r:s");
    const QCommandLineOption seed("seed", "Seed of the password request P0 (default 3A7F).", "text");
    const QCommandLineOption data("data",
                                  "Readout data lines \"code(value)\" from FILE; register reads answer "
                                  "from them too.",
                                  "file");
    const QCommandLineOption anyRegister("any-register",
                                         "Answer unknown registers with 0 instead of an error.");
    const QCommandLineOption badBcc("bad-bcc", "Spoil the block check of reply N.", "n");
    const QCommandLineOption refuse("refuse-password", "Refuse every password (a wrong password).");
    const QCommandLineOption echo("echo", "Echo every byte received, as some optical heads do.");
    const QCommandLineOption profile(
        "profile",
        "Carry a load-profile memory of this family and answer its profile requests: "
        "older (the maker's older numbering), obis (the maker's OBIS meter), emh-lzqj, "
        "emh-lzqm, lgz. Unless --ident or --family says otherwise, the meter signs on "
        "as a meter of that family. The meter's clock starts at the local time.",
        "family");
    const QCommandLineOption profileDays("profile-days",
                                         "Days of records before today in the profile memory "
                                         "(default 40).",
                                         "n");
    const QCommandLineOption period("period",
                                    "Recording period of the profile in minutes, a divisor of 60 "
                                    "(default 15).",
                                    "min");
    const QCommandLineOption profileFault("profile-fault",
                                          "A fault of one answer of the profile memory: KIND:N:FAULT[:MS], "
                                          "KIND block, clock or number (the Nth "
                                          "question of that kind, re-sent questions counted again), FAULT "
                                          "late (MS later), twice (a copy MS after "
                                          "it), lost, next or previous (under a good block check, the "
                                          "answer to the next or previous day, block or record, or "
                                          "another register). May be given more than once.",
                                          "fault");
    const QCommandLineOption profileForm(
        "profile-form",
        "An answer form of the profile memory: c512 (obis: the period as C.51.2 instead of 133.0.0), "
        "lp-named (emh-lzqj: the period digit as _lp(d)), bounds-pp (emh-lzqj: the memory bounds "
        "with P.P), day-stamps (emh-lzqj: day blocks stamped yymmdd). May be given more than once.",
        "form");
    const QCommandLineOption verbose("verbose", "Print every command received.");
    // A new option has to be listed here as well as declared above: process() ends the program on
    // an option the parser does not know.
    p.addOptions({profile,     profileDays, period,   profileFault, profileForm, handshake,
                  ident,       family,      reaction, readoutSize,  errorText,   slow,
                  badBccAll,   endless,     address,  password,     seed,        data,
                  anyRegister, badBcc,      refuse,   echo,         debris,      verbose});
    // Prints the help or an error and exits by itself for --help and for unknown options, so the
    // code below runs only on a command line Qt could parse.
    p.process(app);

    QString error;
    // Callers load *out with the default first, because its present value is handed to count()
    // along with the place for the result. A false return leaves the text for fail() in error.
    auto number = [&](const QCommandLineOption &o, int *out) { return common.count(o, *out, out, &error); };
    if (!common.read(&error))
        return fail(error);
    // Equal truth values mean both or neither was given: --pty with --listen compares true with
    // true, no choice at all compares false with false, and both are refused.
    if (common.link.pty == !common.link.listen.isEmpty())
        return fail(QStringLiteral("choose one of --listen or --pty"));

    // The readout data are read before the meter listens: a file it cannot take (a FIFO, a
    // device, a folder, binary data) is refused at once.
    std::optional<QByteArray> dataLines;
    // dataLines stays without a value when --data is absent; that is how the later step tells "no
    // file" from a file that was read.
    if (p.isSet(data)) {
        dataLines = sim::readInputFile(p.value(data), sim::MeterSim::MaxReadoutFileSize, &error);
        if (!dataLines)
            return fail(error);
    }

    // A null link ends the program with 1 directly rather than through fail(), as there is no
    // message in error to pass on at this point.
    sim::SimLink *link = common.createLink(&app);
    if (!link)
        return 1;
    // The meter lives on main's stack until app.exec() has returned, and everything below
    // configures it before the event loop starts.
    sim::MeterSim meter(link);
    if (p.isSet(ident))
        meter.setIdentification(p.value(ident).toLatin1());
    // Comes after --ident on purpose of precedence: setFamily() writes the same identification, so
    // with both options given the family wins.
    if (p.isSet(family)) {
        const QString name = p.value(family).toLower();
        using F = sim::MeterSim::Family;
        const QList<QPair<QString, F>> names = {{"maker", F::MakerOld},
                                                {"obis", F::MakerObis},
                                                {"emh", F::Emh},
                                                {"lgz", F::Lgz},
                                                {"abb", F::Abb}};
        bool found = false;
        // The names in the table differ from each other, so at most one entry matches; found stays
        // false for an unknown word, and the meter is then never started.
        for (const auto &n : names) {
            if (n.first == name) {
                meter.setFamily(n.second);
                found = true;
            }
        }
        if (!found)
            return fail(QStringLiteral("--family takes maker, obis, emh, lgz or abb"));
    }
    if (p.isSet(address))
        meter.setAddress(p.value(address).toLatin1());
    if (p.isSet(password))
        meter.setPassword(p.value(password).toLatin1());
    if (p.isSet(handshake)) {
        // value(i) gives an empty string for a missing part, so a short text such as "3A5C" can be
        // taken apart without an index error and is refused by the check below.
        const QStringList parts = p.value(handshake).split(u':');
        bool a = false, m = false;
        sim::MeterSim::Handshake h;
        // Base 16 applies to the first two parts alone: "3A5C:10000:2718:9999" gives addend 14940
        // and modulus 65536, while the last two parts stay text.
        h.addend = parts.value(0).toInt(&a, 16);
        h.modulus = parts.value(1).toInt(&m, 16);
        h.readAnswer = parts.value(2).toLatin1();
        h.staticSeed = parts.value(3).toLatin1();
        // The modulus divides when an answer is worked out, so zero would be a division by zero.
        // Nothing reaches the meter until all four parts have passed.
        if (parts.size() != 4 || !a || !m || h.modulus <= 0)
            return fail(QStringLiteral("--handshake takes ADDEND:MODULUS:READANSWER:STATICSEED"));
        meter.setHandshake(h);
    }
    if (p.isSet(seed))
        meter.setSeed(p.value(seed).toLatin1());
    // Must come before setReadoutSize() below, which keeps the lines the meter has at that moment
    // and adds load lines to them.
    if (dataLines)
        meter.setReadout(*dataLines);
    meter.answerEveryRegister = p.isSet(anyRegister);
    if (p.isSet(errorText))
        meter.setErrorText(p.value(errorText).toLatin1());
    // Starting from the meter's own value means that a missing --reaction writes the same time
    // back, and the default is kept in one place, the class.
    int reactionMs = meter.reactionMs();
    int size = 0;
    if (!number(reaction, &reactionMs) || !number(readoutSize, &size))
        return fail(error);
    meter.setReactionMs(reactionMs);
    // Zero doubles as "not asked for", which leaves the readout at its own length.
    if (size > 0)
        meter.setReadoutSize(size);

    sim::MeterSim::Faults &f = meter.faults;
    // Assigns the transport part of the faults alone; the meter's own fields keep their defaults
    // until the lines below fill them. A plain assignment to f would not compile, since
    // common.faults has the base type.
    static_cast<sim::TransportFaults &>(f) = common.faults;
    // Both numbers start from the field's default of 0, which switches the fault off, so a missing
    // option leaves it off.
    if (!number(slow, &f.slowMs) || !number(badBcc, &f.badBccReply))
        return fail(error);
    f.badBccAll = p.isSet(badBccAll);
    f.endlessReadout = p.isSet(endless);
    f.refusePassword = p.isSet(refuse);
    f.echo = p.isSet(echo);
    f.debris = p.value(debris).toLatin1();

    // Declared outside the block that fills it because the handler given to the meter keeps a raw
    // pointer to it: the memory has to live until app.exec() returns.
    std::unique_ptr<sim::MeterProfileMemory> memory;
    if (p.isSet(profile)) {
        using PF = sim::MeterProfileMemory::Family;
        // One row ties the word on the command line to the memory's family and to the
        // identification the meter signs on with when the user chose none.
        struct Kind
        {
            const char *name;
            PF family;
            QByteArray identification;
        };
        const Kind kinds[] = {
            {"older", PF::Older, sim::MeterSim::identificationOf(sim::MeterSim::Family::MakerOld)},
            {"obis", PF::Obis, sim::MeterSim::identificationOf(sim::MeterSim::Family::MakerObis)},
            {"emh-lzqj", PF::Lzqj, "EMH5LZQJ-12345678-V3.10"},
            {"emh-lzqm", PF::Lzqm, "EMH5LZQM-12345678-V3.10"},
            {"lgz", PF::Lgz, sim::MeterSim::identificationOf(sim::MeterSim::Family::Lgz)}};
        const QString name = p.value(profile).toLower();
        const Kind *kind = nullptr;
        // kind points into the local table, so it is good until the end of this block; null means
        // that no name matched.
        for (const Kind &k : kinds)
            if (name == QLatin1String(k.name))
                kind = &k;
        if (!kind)
            return fail(QStringLiteral("--profile takes older, obis, emh-lzqj, emh-lzqm or lgz"));
        // The defaults of Config serve as the defaults of the options below, so days and period
        // are read from it before they are overwritten.
        sim::MeterProfileMemory::Config cfg;
        cfg.family = kind->family;
        // The meter's wall clock, without a zone.
        const QDateTime local = QDateTime::currentDateTime();
        // The local date and time are relabelled as UTC, not converted: 14:30 on the wall stays
        // 14:30. The memory counts days of 86400 seconds, and a UTC value has no daylight-saving
        // jump to upset that.
        cfg.clock = QDateTime(local.date(), local.time(), Qt::UTC);
        int days = cfg.spanDays, minutes = cfg.periodMinutes;
        // The order matters: minutes < 1 is tested before the remainder, which keeps a period of 0
        // from dividing by zero. 15 passes (60 % 15 is 0), 7 is refused (60 % 7 is 4). The
        // memory's constructor would quietly take 15 instead, so the user is told here.
        if (!number(profileDays, &days) || !number(period, &minutes) || days < 1 || minutes < 1 ||
            60 % minutes != 0)
            return fail(QStringLiteral("--profile-days takes a number from 1, --period a divisor of 60"));
        cfg.spanDays = days;
        cfg.periodMinutes = minutes;
        // There is no option of its own for the second profile's period; it follows --period.
        cfg.qualityPeriodMinutes = minutes;
        // The maker's OBIS meters carry a number of 14 digits.
        if (kind->family == PF::Obis)
            cfg.meterNumber = "12345678901234";
        // A form is not matched against the family: c512 together with lgz is accepted and changes
        // nothing, because the flag is read by the obis answers.
        for (const QString &form : p.values(profileForm)) {
            // Inside this loop f is the form's name and hides the meter's faults, which carry the
            // same name outside.
            const QString f = form.toLower();
            if (f == "c512")
                cfg.periodAsC512 = true;
            else if (f == "lp-named")
                cfg.namedPeriodDigit = true;
            else if (f == "bounds-pp")
                cfg.boundsWithPP = true;
            else if (f == "day-stamps")
                cfg.dayStamps = true;
            else
                return fail(QStringLiteral("--profile-form takes c512, lp-named, bounds-pp or day-stamps"));
        }
        // The configuration has to be complete here: the memory keeps its own copy and starts its
        // clock from it, so later changes to cfg would have no effect.
        memory = std::make_unique<sim::MeterProfileMemory>(cfg);
        // An identification the user asked for is kept, even one of another family than the
        // memory's.
        if (!p.isSet(ident) && !p.isSet(family))
            meter.setIdentification(kind->identification);
        using PM = sim::MeterProfileMemory;
        // Splits "block:2:late:500" into kind "block", second question, fault "late" and 500 ms.
        // Each option adds one fault, and several may name the same question.
        for (const QString &option : p.values(profileFault)) {
            const QStringList parts = option.toLower().split(u':');
            PM::AnswerFault af;
            // okMs starts true when the fourth part is absent, so the delay keeps its default;
            // with four parts the conversion decides, and with more it stays false.
            bool okN = false, okMs = parts.size() < 4;
            af.nth = parts.value(1).toInt(&okN);
            if (parts.size() == 4)
                af.ms = parts[3].toInt(&okMs);
            const QString kindName = parts.value(0), faultName = parts.value(2);
            const bool okKind = kindName == "block" || kindName == "clock" || kindName == "number";
            const bool okFault = faultName == "late" || faultName == "twice" || faultName == "lost" ||
                                 faultName == "next" || faultName == "previous";
            // Everything is checked in one place before the conversions below, which rely on it:
            // their last branch takes whatever is left over as the remaining valid word.
            if (parts.size() < 3 || parts.size() > 4 || !okN || af.nth < 1 || !okMs || af.ms < 0 || !okKind ||
                !okFault)
                return fail(QStringLiteral("--profile-fault takes KIND:N:FAULT[:MS] (block|clock|number, "
                                           "late|twice|lost|next|previous)"));
            af.asked = kindName == "block"   ? PM::Asked::Block
                       : kindName == "clock" ? PM::Asked::Clock
                                             : PM::Asked::MeterNumber;
            // "next" and "previous" are one fault to the memory; the direction travels separately
            // in shift.
            af.fault = faultName == "late"    ? PM::Fault::Late
                       : faultName == "twice" ? PM::Fault::Twice
                       : faultName == "lost"  ? PM::Fault::Lost
                                              : PM::Fault::Neighbour;
            // Set for the other faults too, where reply() does not look at it.
            af.shift = faultName == "previous" ? -1 : 1;
            memory->addFault(af);
        }
        PM *m = memory.get();
        // The meter hands over code and data apart ("R5" and "P.01(...)"); the memory compares
        // whole commands, so they are joined again. An empty result passes through, and the meter
        // then answers as it would without a memory.
        meter.attachMemoryAnswers([m](const QByteArray &code, const QByteArray &data) {
            std::optional<sim::MeterSim::MemoryAnswer> out;
            if (const auto r = m->reply(code + data))
                out = sim::MeterSim::MemoryAnswer{r->text, r->laterMs, r->copies, r->copyAfterMs};
            return out;
        });
    } else if (p.isSet(profileDays) || p.isSet(period) || p.isSet(profileFault) || p.isSet(profileForm)) {
        // Options that would have no effect without a memory are refused, so that a forgotten
        // --profile does not go unnoticed.
        return fail(
            QStringLiteral("--profile-days, --period, --profile-fault and --profile-form need --profile"));
    }

    if (p.isSet(verbose)) {
        QObject::connect(&meter, &sim::MeterSim::commandReceived, [](const QByteArray &command) {
            std::printf("command %s\n", command.constData());
            // Output into a pipe or file is buffered in blocks, so without the flush a command
            // would show up long after it was received.
            std::fflush(stdout);
        });
    }
    // Runs until the application quits; the link, the meter and the memory do their work from this
    // loop.
    return app.exec();
}
