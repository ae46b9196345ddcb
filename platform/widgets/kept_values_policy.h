#pragma once

#include "platform/dialogs.h"
#include "platform/kept_store.h"
#include "platform/written_part.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// Calls fn once no box of the program is open any more: after the boxes open now, and those asked
// for before (a message is shown a moment after it is asked for), have been answered. One box at a
// time: two over one another would take each other's keys.
void afterOpenBoxes(QObject *context, std::function<void()> fn);

// A module as the kept values know it.
struct KeptModule
{
    // The same for one module and for no other; modules that give no serial number share it with
    // every module of their kind (they cannot be told apart).
    QByteArray identity;
    // It gives a serial number.
    bool told = true;
    // How a sentence names it after "modułu": "(ROr-u, firmware 01.05, numer 100000)", "QV-1 nr
    // 26031601".
    QString name;
    // The file its values are kept in; the files earlier versions kept them in (read, and removed
    // once superseded, never written).
    QString file;
    QStringList earlierFiles;

    bool owns(const QString &path) const { return path == file || earlierFiles.contains(path); }
};

// The values of a configuration write that stopped before its end, as their file keeps them.
struct KeptValues
{
    KeptModule module;
    QByteArray bytes;
};

// What becomes of the values of configuration writes that stopped before their end: one policy
// for every configurator, above the store that keeps them (KeptStore).
//
// The values of a stopped write stay in the form, so that writing again completes the work, and are
// kept beside the program from the moment the write stopped, one file for each module, so that they
// outlive the window however the program ends. A read of their module offers them: "Tak" (also
// Return, Escape and the box's close) puts them into the form, "Nie" lets them go. A completed write
// of the module lets them go too. A module that gives no serial number cannot be told from another
// such module: the offer says so and asks, and the values kept for one are never replaced by
// another's. Values that cannot be kept in their file are held in memory only and never called
// kept: before the form shows another module they are asked about (saved to a configuration file of
// the technician's choice, or let go), never dropped without a word. Saved to a file by the window's
// own button, they are saved elsewhere just as through that question, and from then on the program
// says where they are. Closing the window while values are pending asks first and says what is so:
// where they will be kept, or that closing loses them. Each event leaves one line in the daily log
// (never a value), and a box that tells of what no event's line says has its words there, on one
// line; a reason that stands in the way is said in full once in a run.
//
// A configurator supplies only what differs (Program): its record format, how it names a module,
// how values go into and out of its form, its save dialog and its words.
class KeptValuesPolicy : public QObject
{
public:
    // How often a box that waits for others looks whether they have been answered.
    static constexpr int BoxLookMs = 200;

    struct Words
    {
        QString title;    // the boxes' caption (empty: the kind's)
        QString window;   // what closes: "okno", "program"
        QString ofWindow; // "okna", "programu"
        QString write;    // the button that writes the form to the module: "„Programuj”"
        QString saveFile; // the button that saves the form to a file: "„Zapisz konfigurację”"
        QString loadFile; // the button that loads a file into the form: "„Wczytaj konfigurację”"
        QString read;     // the button that reads the module's configuration: "„Rozpocznij”"
    };

    class Program
    {
    public:
        virtual ~Program() = default;
        virtual Words words() const = 0;
        // The values of a kept file's bytes, with their module; nullopt, with why, when the bytes
        // are not such values.
        virtual std::optional<KeptValues> decode(const QByteArray &bytes, QString *why) const = 0;
        // Whether a file of the store's folder is one the program keeps values in.
        virtual bool isKeptFileName(const QString &fileName) const = 0;
        // Files outside the folder in which earlier versions kept values, looked over at start.
        virtual QStringList earlierFilesOutside() const { return {}; }

        // The form's values in place of these (for their module), as the kept file holds them;
        // nullopt, with why, when the form holds something that cannot be kept.
        virtual std::optional<QByteArray> fromForm(const KeptValues &current, QString *why) = 0;
        // Why the form could not show the values as they are (empty when it can).
        virtual QString unusable(const KeptValues &) const { return {}; }
        // Puts the values into the form; false, with why, when they do not fit it.
        virtual bool toForm(const KeptValues &values, QString *why) = 0;
        // Whether the form still shows this module, read, and no operation runs: an offer of its
        // values is asked now, or its answer counts.
        virtual bool canOffer(const KeptModule &read) const = 0;
        // Whether the write button writes the form's values once the operation that runs now (if
        // any) has ended; else the module's configuration is to be read first (Words::read).
        virtual bool canWriteNow() const { return true; }
        // Asks for a configuration file of the values' kind and saves them there: the path, or
        // empty with why none was saved ("nie wybrano pliku", a refusal, a failure).
        virtual QString saveAs(const KeptValues &values, QString *why) = 0;
    };

    KeptValuesPolicy(KeptStore store, Program &program, QObject *parent = nullptr);

    KeptStore &store() { return m_store; }

    // Looks over the kept files as the program starts: what cannot be used is said in one box once
    // ready() says the start is over, and moved aside (or, not being the program's own file, left
    // as it is); it is not said again at a read.
    void review(std::function<bool()> ready = {});

    // A write stopped before its end: these are the values it was writing (the form's). They are
    // kept. Returns a line for what the stop says: where they are kept, or why they could not be.
    // closing: the window closes and the form goes.
    QString stopped(const KeptValues &values, WrittenPart part, bool closing);
    // The same for a write whose values belong to no module known (why).
    QString stoppedUnknown(const QString &why);
    // A write of the form's values to this module completed: what is kept for it is done with.
    void completed(const KeptModule &written);
    // What the module holds from writes of it that stopped, as far as the values pending for it
    // tell (Nothing when none are).
    WrittenPart earlierPart(const KeptModule &module) const;

    // The form is about to show something else (a read, a configuration file): the values pending
    // are taken from it first and kept again.
    void formLeaving();
    // The form came back as it was (a session that read nothing): the values pending are in it.
    void formBack();
    // The form shows this module's configuration, read: values pending for another module are
    // seen to (kept, or asked about when held in memory only), then the values kept for this one
    // are offered.
    void formShows(const KeptModule &read);
    // The form shows something else than the values pending and no module read (a configuration
    // file, another module's layout): they stay pending, offered at their module's read.
    void formReplaced();
    // The window's own button saved the form's values to a file.
    void formSaved(const QString &path);
    // The module read is gone (its link has closed): an offer of its values open now closes by
    // itself, unanswered, and the values stay as they are. Returns what the box that tells of the
    // end is to say of them (where they stay, and that the module's next read offers them again);
    // empty when no offer was open.
    QString readEnded();

    // Values of a stopped write are pending; the form holds them; they are put aside while the form
    // shows something else for a while (a session, a read under way); they are in their file.
    bool pending() const { return m_pending.has_value(); }
    bool inForm() const { return m_pending && m_pending->where == Where::InForm; }
    bool aside() const { return m_pending && m_pending->where == Where::Aside; }
    bool kept() const { return m_pending && m_pending->inFile; }
    std::optional<KeptValues> pendingValues() const;

    // What a write under way is, for the question before the window closes.
    struct Writing
    {
        QString progress;                 // what breaking it off leaves in the module
        std::optional<KeptModule> module; // whose values it writes; none when that is unknown
        QString unknownWhy;               // why it is unknown
    };
    struct CloseQuestion
    {
        QString text;             // empty: nothing to ask
        bool losesValues = false; // it says that closing loses values
    };
    // The question before the window closes, while a write runs or values are pending: where the
    // values will be kept, or, when they cannot be, that closing loses them.
    CloseQuestion closeQuestion(const Writing *writing = nullptr);
    // The question before a close that goes on by itself: one asked for while an operation ran, whose
    // question closed unanswered when the operation ended, once the operation's outcome has been
    // acknowledged. Nobody chose to lose anything: where closing loses nothing, nothing is asked
    // (the text is empty); where it would lose values only the program holds, the close question of
    // the moment is asked again, as an ordinary close asks it ("Nie" the default).
    CloseQuestion resumedCloseQuestion();
    // The window closes: the values pending are kept beside the program. False when they could not
    // be and the technician chose to stay; with lossAccepted the close question said so already.
    bool keepOnClose(bool lossAccepted);

private:
    enum class Where { InForm, Aside, Away };
    struct Saved
    {
        QString path;
        QByteArray bytes;
    };
    struct Pending
    {
        KeptValues values;
        QString file;        // the file that holds them (written or read in this run)
        bool inFile = false; // the last keep of them succeeded
        QString why;         // why it failed
        QString loggedWhy;   // the failure logged for them
        WrittenPart part = WrittenPart::Unknown;
        // What the module holds as the box of the last stop of its write in this run said it (empty
        // when none stopped in this run).
        QString held;
        Where where = Where::InForm;
        std::optional<Saved> saved; // saved to a file of the technician's choice
    };
    struct Loose
    {
        Pending held;
        QString headline; // what the question about them begins with
        quint64 id = 0;
    };

    Words words() const { return m_program.words(); }
    // Keeps values in their module's file, never over another module's values (p.file: the file
    // that holds them already, theirs to replace). False, with why, when they cannot be kept;
    // logged once for one stopped write and one reason. Kept, they are logged when the file changes,
    // and when the file held them already at a stop (stop: every stop is an event of its own) or once
    // they were not kept (a keep that failed before: the log says when they are kept).
    bool keep(Pending &p, bool stop = false);
    // Keeps again what could not be kept: the values pending for the form's module (with pending)
    // and those of other modules held in memory.
    void retryKeeping(bool pending = true);
    // Takes the form's values when it holds those pending; the reason when the form refuses.
    QString takeForm();
    // What stands in the way of keeping this module's values in its file (p: the values pending,
    // when they are its): what the store refuses, or another module's values there.
    QString heldBy(const KeptModule &module, const Pending *p) const;
    // Why the values of this module could not be kept in its file, as far as can be seen now: what
    // stands in the way, else why the last keep of them failed.
    QString keepObstacle(const KeptModule &module, const Pending *p) const;
    // Removes the file when it holds this module's values; true when it went.
    bool removeIfHeld(const QString &path, const KeptModule &module);
    // Whether the values are safe in a file of the technician's choice.
    static bool savedAsTheyAre(const Pending &p);
    // A reason as a box says it: in full the first time in a run, then in short.
    QString reason(const QString &why);
    // Sets values that could not be kept aside, to be asked about.
    void loosen(Pending p, const QString &headline);
    QStringList looseLines(const KeptModule *writing);
    QString keptWhere(const KeptModule &module, const QString &file) const;
    QString finishHow(const KeptModule &module) const;
    // After "zapisz je do modułu": the steps that write the form's values to the module now.
    QString writeSteps() const;
    void lost(const Pending &p);

    // Offers the values kept for the module read; true when anything was said of them.
    bool offerFor(const KeptModule &read);
    // One file that may hold them: offered (or refused, ending the look), said of, or passed over.
    enum class FileOffer { Offered, Said, PassedOver };
    FileOffer offerFile(const QString &path, const KeptModule &read);
    CloseQuestion closeQuestionWhileWriting(const Writing &writing);
    // The lines of the close question about the values pending; losesValues set when they say
    // closing loses them.
    QStringList pendingLines(const Pending &p, bool *losesValues);
    // A file that cannot be used (why); true when that is said now (it is said once).
    bool refuseFile(const QString &path, const QString &why);
    void offer(const KeptValues &values, const QString &file, bool inFile, const KeptModule &read);
    void answered(int answer, const KeptValues &values, const QString &file, bool inFile);
    // An answer that came once the form no longer showed the module read: nothing changes, and
    // that is said and logged with the answer given (where the values stay, unless the box that
    // told of the end of the read said it: endTold).
    void answeredTooLate(int answer, const KeptValues &values, const QString &file, bool inFile,
                         bool endTold);
    void take(const KeptValues &values, const QString &file, bool inFile);
    // Where offered values stay when the offer changed nothing: kept in their file, or in memory.
    QString stayWhere(const KeptValues &values, const QString &file, bool inFile) const;
    void forget(const KeptModule &module, const QString &offeredFile);
    // Asks about the values held in memory only, one module after another, once no box is open;
    // then runs what waits. headline: what the next question begins with, when not their own.
    void askLoose(const QString &headline = {}, int delayMs = 0);
    void askLooseNow(const QString &headline);
    // Where a box's words are in the daily log: a line of their own, written as the box shows; or
    // the line of the event the box tells of, which the caller has written.
    enum class Line { Own, Event };
    // Shows the text once no box is open; the reasons it gives in full count as said from then on.
    void tell(const QString &text, MsgKind kind, Line line, const QStringList &reasons = {});
    // tell() once ready() says so, looked at again every BoxLookMs.
    void tellWhenReady(std::function<bool()> ready, const QString &text, Line line,
                       const QStringList &reasons, int delayMs);

    KeptStore m_store;
    Program &m_program;
    std::optional<Pending> m_pending;
    QList<Loose> m_loose;
    quint64 m_looseCount = 0;
    bool m_asking = false;
    struct Offered
    {
        KeptValues values;
        QString file;
        bool inFile = false;
        bool endTold = false; // the end of the read said where they stay (readEnded())
    };
    std::optional<Offered> m_offering;  // an offer of kept values waits for its answer
    std::function<void()> m_afterLoose; // what waits for the answers about them
    bool m_closed = false;
    QStringList m_said;      // reasons a box has said in full in this run
    QStringList m_toldFiles; // files of another module's values under a module's name, said once
};

} // namespace platform
