#pragma once

#include "gsmcfg/protocol/gsm_exchange.h"
#include "gsmcfg/protocol/kept_write.h"

#include "platform/kept_store.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace gsm {

class GsmFormMapping;

// Calls fn once no box of the program is open any more: after the boxes open now, and those asked
// for before (a message is shown a moment after it is asked for), have been answered. One box at a
// time: two over one another would take each other's keys.
void afterOpenBoxes(QObject *context, std::function<void()> fn);

// A configuration write that stopped part-way, once the module had told its serial number, or that
// was broken off because the window closes. The form keeps the values, so that writing again
// completes the work; they are also kept beside the program at once (see kept_write.h), so that
// they outlive the window however the program ends. A read of the module replaces the form with
// what the module holds and then offers them: "Tak" (also Return, Escape and the box's close) puts
// them back into the form, to be written as usual, "Nie" lets them go. A completed write of the
// module lets them go too. Closing the window while they are pending asks first. A module without a
// serial number cannot be told apart from another without one: the offer says so, and the values
// kept for one are never replaced by another's. Values that could not be kept in their file are
// held in memory only and never called kept: when the form goes over to another module they are
// asked about (saved to a configuration file of the technician's choice, or let go), never dropped
// without a word. What happens to them goes to the daily log (never the values themselves).
class UnfinishedWrite : public QObject
{
public:
    // How often a box that waits for others looks whether they have been answered.
    static constexpr int BoxLookMs = 200;

    UnfinishedWrite(Build build, GsmExchange &exchange, GsmFormMapping &mapping, QObject *parent = nullptr);

    // Values of a stopped write are pending in this run of the program.
    bool pending() const { return m_kept.has_value(); }
    // The values pending are in their file (the last keep of them succeeded), not in memory only.
    bool inFile() const { return m_kept && m_inFile; }
    // A write stopped (see GsmExchange::keepStoppedWrite): its values are kept. Returns a line for
    // its report: where they are kept, or why they could not be.
    QString stopped(const GsmExchange::StoppedWrite &stop);
    // A write of the exchange's module completed: its kept values are done with.
    void completed();
    // A read (or a configuration file) is about to replace the form: what the form holds of the
    // values pending is taken first.
    void readStarting();
    // A read completed (the form shows the module's records): values held in memory only for
    // another module are asked about first; then the values kept for that module, if any, are
    // offered, once the read's message has been shown.
    void readCompleted();
    // A configuration file replaced the form.
    void formReplaced() { m_inForm = false; }
    // Looks over the kept files as the program starts (see KeptStore::review()); what cannot be
    // used is said in one box, once ready() tells that the start is over (the main window up, the
    // splash screen gone) and no other box is open.
    void review(std::function<bool()> ready = {});

    // The question before the window closes: while a write runs, what breaking it off leaves in the
    // module; while values are pending, where they will be kept, or, when they cannot be, that
    // closing loses them. Empty when there is nothing to ask.
    struct CloseQuestion
    {
        QString text;
        bool losesValues = false; // it says that closing loses values held in memory only
    };
    CloseQuestion closeQuestion();
    // The window closes: the values pending are kept beside the program. False when they could not
    // be and the technician chose to stay; with lossAccepted the close question said so already and
    // is not asked again.
    bool keepOnClose(bool lossAccepted = false);

private:
    // Values held in memory only, for a module the form no longer shows.
    struct Loose
    {
        KeptWrite kept;
        QString why;      // why they are not in their file
        QString headline; // what the question about them begins with
        quint64 id = 0;
    };

    QString path() const;
    // Takes the form's values when it holds those kept; the reason when the form refuses.
    QString takeForm();
    // Keeps values in their module's file: never over another module's values (ownFile: the file
    // that holds these values already). False, with why, when they cannot be kept.
    bool keepValues(const KeptWrite &kept, const QString &ownFile, QString *why);
    bool save(QString *why);
    // Values held in memory only are tried once more: kept now where nothing stands in the way.
    void retryKeeping();
    bool keep(bool lossAccepted);
    // Why the values of this module cannot be kept in its file, as far as can be seen now.
    QString keepObstacle(const GsmRecords &module) const;
    // The lines of the close question about values held in memory only for another module.
    QStringList looseLines(const GsmRecords *writing) const;
    // The values of the write broken off before the module told who it is: the form's, for the
    // module whose configuration it holds; nullopt, with the reason, when there is none.
    std::optional<KeptWrite> formValues(QString *why) const;
    void offerFor(const GsmRecords &read);
    void refuseFile(const QString &path, const QString &why);
    void offer(const KeptWrite &kept, const QString &file, bool inFile);
    void answered(int answer, const KeptWrite &kept, const QString &file, bool inFile);
    void putBack(const KeptWrite &kept, const QString &file, bool inFile);
    CloseQuestion closeQuestionWhileWriting() const;
    // Asks about the values held in memory only, one module after another, once no box is open;
    // then runs what waits. headline: what the next question begins with, when not their own.
    void askLoose(const QString &headline = {}, int delayMs = 0);
    void askLooseNow(const QString &headline);
    void tell(const QString &text, platform::MsgKind kind = platform::MsgKind::Warning);
    // tell() once ready() says so, looked at again every BoxLookMs.
    void tellWhenReady(std::function<bool()> ready, const QString &text, int delayMs);

    const Build m_build;
    GsmExchange &m_exchange;
    GsmFormMapping &m_mapping;
    platform::KeptStore m_store;
    std::optional<KeptWrite> m_kept;
    QString m_file;        // the file that holds them (written, or read, in this run)
    bool m_inFile = false; // the file holds them: the last keep of them succeeded
    QString m_keepWhy;     // why the last keep of them failed
    bool m_partly = false; // the module holds part of them
    bool m_inForm = false; // the form holds them (and the technician's later changes)
    bool m_closed = false; // the window has closed
    QString m_lastHeld;    // the last file that held another module's values (said once)
    QList<Loose> m_loose;  // values held in memory only for modules the form does not show
    quint64 m_looseCount = 0;
    bool m_asking = false;              // the question about them is under way
    std::function<void()> m_afterLoose; // what waits for the answers about them
};

} // namespace gsm
