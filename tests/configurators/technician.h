#pragma once

// A technician at one of the three configurators, in virtual time, its module played by the
// family's simulator: what the tests of the behaviour every configurator shares do with it, in
// words that fit all three. The window and the module are the program's own; the dialogs are
// answered by a recorder.
#include "platform/dialogs.h"
#include "platform/widgets/kept_values_policy.h"

#include "tests/support/daily_logs.h"

#include "platform/base_folder.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

namespace configurators_test {

enum class Program { Kxcfg, Xjgsmcfg, Kx1kx3cfg };

class Technician
{
public:
    virtual ~Technician() = default;

    // Reads the module of this serial number ("" or 0 for one without); what the read leads to
    // (an offer, a question) is answered as the recorder is told.
    virtual void read(const QString &serial) = 0;
    // Types a value of the configuration (the APN, which every module has).
    virtual void type(const QString &apn) = 0;
    // Writes the form; the module dies part-way. Confirmed: after it has confirmed the first
    // record or block; else while the first one waits for its answer.
    virtual void writeThatStops(bool confirmed = true) = 0;
    // Writes the form; the module refuses its first block or record each time it is sent.
    virtual void writeRefused() = 0;
    // Writes the form and closes the window while the first block or record waits for the module's
    // answer, the answers to its questions given; true when it closed.
    virtual bool closeWhileWriting(std::deque<int> answers) = 0;
    // How a write whose module fell silent ends: it runs out of tries, or the module's link drops.
    enum class WriteEnd { TriesRunOut, LinkDrops };
    // Writes the form and closes the window while the first block or record waits for the module's
    // answer, which never comes; the question is left unanswered while the write ends as `end` says
    // (it closes by itself), and the boxes after it are answered as `answers` say. True when the
    // window closed.
    virtual bool closeLeftUnansweredWhileAWriteStops(WriteEnd end, std::deque<int> answers) = 0;
    // The window's own button saves the form to this file.
    virtual void saveWithButton(const QString &path) = 0;
    // The window's close, the answers to its questions given; true when it closed.
    virtual bool close(std::deque<int> answers = {}) = 0;
    // Lets the program go on for a while (posted work, a box shown a moment later).
    virtual void wait(int ms) = 0;

    virtual platform::DialogRecorder &dialogs() = 0;
    // What becomes of the values of stopped writes in the window (its store's steps to be watched).
    virtual platform::KeptValuesPolicy &keptValues() = 0;
    // The button that writes the form to the module and the one that reads the module's
    // configuration, as boxes name them ("„Programuj”"); whether the first can be pressed now.
    virtual QString writeButton() const = 0;
    virtual QString readButton() const = 0;
    virtual bool canPressWrite() const = 0;
    // The module of this serial number as the program's boxes and log name it.
    virtual QString moduleName(const QString &serial) const = 0;
    virtual QString keptFolder() const = 0;
    virtual QString keptFile(const QString &serial) const = 0;
    // What the program's daily log gained since the technician sat down.
    virtual QString log() const = 0;
    // The extension of the program's configuration files.
    virtual QString configExtension() const = 0;
    // What closes, as its questions say it: "okno", "program".
    virtual QString window() const = 0;

    // --- answers that come after the operation they were about has ended
    // Whether the program holds its link with the module between operations, while its boxes wait
    // for the technician (KXCFG's session does; the GSM programs open it for one operation, once
    // its questions have been answered, and close it at the operation's end).
    virtual bool holdsTheLinkBetweenOperations() const = 0;
    // The module's link goes (the module closes it), as it may while a box waits for an answer.
    virtual void loseLink() = 0;
    // Writes the form with a report of the programming where the program makes one: for a module
    // that does not tell its serial number the technician gives the device number (KXCFG). The
    // boxes are answered as the recorder is told.
    virtual void writeWithReport() = 0;
    // The window's own button loads this configuration file into the form.
    virtual void loadWithButton(const QString &path) = 0;
    // The value typed with type(), as the form shows it now.
    virtual QString typed() const = 0;
};

// The program's daily logs of this name, by their sizes; what they gained since.
inline QHash<QString, qsizetype> logSizes(const QString &name)
{
    return test_support::dailyLogSizes(platform::besideProgram(QStringLiteral("LOGS")), name);
}
inline QString logSince(const QString &name, const QHash<QString, qsizetype> &before)
{
    return test_support::dailyLogSince(platform::besideProgram(QStringLiteral("LOGS")), name, before);
}

std::unique_ptr<Technician> kxcfgTechnician();
std::unique_ptr<Technician> gsmTechnician(Program program);

inline std::unique_ptr<Technician> technicianAt(Program program)
{
    return program == Program::Kxcfg ? kxcfgTechnician() : gsmTechnician(program);
}

} // namespace configurators_test
