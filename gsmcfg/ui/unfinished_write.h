#pragma once

#include "gsmcfg/protocol/kept_write.h"

#include <QObject>

#include <optional>

namespace gsm {

class GsmExchange;
class GsmFormMapping;

// A configuration write that stopped part-way, once the module had told its serial number. The
// form keeps the values, so that writing again completes the work; they are also kept beside the
// program at once (see kept_write.h), so that they outlive the window however the program ends.
// A read of the module replaces the form with what the module holds and then offers them: "Tak"
// puts them back into the form, to be written as usual, "Nie" forgets them. A completed write of
// the module forgets them too. Closing the window while they are pending asks first.
class UnfinishedWrite : public QObject
{
public:
    // How often the offer looks whether the box before it has been answered.
    static constexpr int BoxLookMs = 200;

    UnfinishedWrite(Build build, GsmExchange &exchange, GsmFormMapping &mapping, QObject *parent = nullptr);

    // Values of a stopped write are kept in this run of the program.
    bool pending() const { return m_kept.has_value(); }
    // The write of the exchange's records stopped part-way (partlyWritten: the module may hold
    // some of them): they are kept. Returns a line for its report: where they are kept, or why
    // they could not be.
    QString stopped(bool partlyWritten);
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
    bool save(QString *why) const;
    bool keep();
    void offer(const KeptWrite &kept);
    void putBack(const KeptWrite &kept);
    void tell(const QString &text) const;

    const Build m_build;
    GsmExchange &m_exchange;
    GsmFormMapping &m_mapping;
    std::optional<KeptWrite> m_kept;
    bool m_partly = false; // the module holds part of them
    bool m_inForm = false; // the form holds them (and the technician's later changes)
    bool m_closed = false; // the window has closed
};

} // namespace gsm
