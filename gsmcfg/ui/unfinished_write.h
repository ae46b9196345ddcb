#pragma once

#include "gsmcfg/protocol/gsm_exchange.h"
#include "gsmcfg/protocol/kept_write.h"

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
// what the module holds and then offers them: "Tak" puts them back into the form, to be written
// as usual, "Nie" forgets them. A completed write of the module forgets them too. Closing the
// window while they are pending asks first. A module without a serial number cannot be told apart
// from another without one: the offer says so, and the values kept for one are never replaced by
// another's. What happens to them goes to the daily log (never the values themselves).
class UnfinishedWrite : public QObject
{
public:
    // How often a box that waits for others looks whether they have been answered.
    static constexpr int BoxLookMs = 200;

    UnfinishedWrite(Build build, GsmExchange &exchange, GsmFormMapping &mapping, QObject *parent = nullptr);

    // Values of a stopped write are kept in this run of the program.
    bool pending() const { return m_kept.has_value(); }
    // A write stopped (see GsmExchange::keepStoppedWrite): its values are kept. Returns a line for
    // its report: where they are kept, or why they could not be.
    QString stopped(const GsmExchange::StoppedWrite &stop);
    // A write of the exchange's module completed: its kept values are done with.
    void completed();
    // A read is about to replace the form: what the form holds of the kept values is taken first.
    void readStarting();
    // A read completed (the form shows the module's records): the values kept for that module,
    // if any, are offered once the read's message has been shown.
    void readCompleted();

    // The question before the window closes while values are pending; empty when none are.
    QString closeQuestion() const;
    // The window closes: the values pending are kept beside the program. False when they could not
    // be and the technician chose to stay.
    bool keepOnClose();

private:
    QString path() const;
    // Takes the form's values when it holds those kept; the reason when the form refuses.
    QString takeForm();
    bool save(QString *why);
    bool keep();
    // The values of the write broken off before the module told who it is: the form's, for the
    // module whose configuration it holds; nullopt, with the reason, when there is none.
    std::optional<KeptWrite> formValues(QString *why) const;
    void refuseFile(const QString &path, const QString &why);
    void offer(const KeptWrite &kept, const QString &file);
    void answered(int answer, const KeptWrite &kept, const QString &file);
    void putBack(const KeptWrite &kept, const QString &file);
    void tell(const QString &text);
    void log(const QString &text) const;

    const Build m_build;
    GsmExchange &m_exchange;
    GsmFormMapping &m_mapping;
    std::optional<KeptWrite> m_kept;
    QString m_file;        // the file that holds them (written, or read, in this run)
    bool m_partly = false; // the module holds part of them
    bool m_inForm = false; // the form holds them (and the technician's later changes)
    bool m_closed = false; // the window has closed
};

} // namespace gsm
