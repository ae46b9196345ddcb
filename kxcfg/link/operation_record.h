#pragma once

#include "platform/written_part.h"

#include <QList>
#include <QString>

namespace kxcfg {

// What a write of the configuration or a firmware update has done so far, so that one that
// stops before its end can say what the module now holds. Its steps are the session machine's
// sending states: a write's blocks, the clock and the save-and-restart; an update's erase, its
// pieces and the restart.
class OperationRecord
{
public:
    enum class Kind { None, Write, Update };

    // A write that takes these steps, in order, to a module that holds `earlier` from writes of it
    // that stopped before.
    void startWrite(const QList<int> &steps, platform::WrittenPart earlier = platform::WrittenPart::Nothing);
    // An update of an image sent in `pieces` pieces.
    void startUpdate(int pieces);
    // A step's request has left, has been accepted, has been refused (the module did not take
    // it). States that are no step of the operation are not noted. A step sent again while its
    // earlier send waits for its answer may have been taken by that send, whatever comes after.
    void sent(int state);
    void accepted(int state);
    void refused(int state);
    // The operation is over (completed, or its end has been said).
    void clear() { *this = OperationRecord(); }

    Kind kind() const { return m_kind; }
    bool running() const { return m_kind != Kind::None; }
    // A step has left for the module (it may have changed it).
    bool begun() const { return m_inFlight >= 0 || !m_accepted.isEmpty(); }
    // How much of a write the module may hold if it stopped now: a step accepted (Some), one left
    // without its answer (Perhaps), else Nothing (none sent, or each refused).
    platform::WrittenPart part() const;

    // What breaking the write off now leaves in the module, for the question before it is broken
    // off, in the terms the stop then uses (see moduleState()); empty for no write.
    QString breakOffState() const;

    // What the module holds when the operation stops now: a headline, then what was written,
    // what left without the module's answer and what was not written (a write), or the pieces
    // the module took (an update), and what to do next. Lines end with "\n" but the last.
    // valuesLine, when given, says what became of the values the technician entered, in place of
    // the write's own last line.
    QString moduleState(const QString &valuesLine = {}) const;

private:
    QString writeState(const QString &valuesLine) const;
    QString updateState() const;
    int acceptedCount(int state) const;
    // The steps of the write the module may have taken without confirming them.
    QList<int> unconfirmed() const;

    Kind m_kind = Kind::None;
    QList<int> m_steps;      // in order; an update's pieces are one step each
    QList<int> m_accepted;   // the steps accepted, in the order they were
    int m_inFlight = -1;     // the step sent and not answered yet
    QList<int> m_unanswered; // steps sent again while a send of theirs had no answer
    QList<int> m_refused;    // steps the module refused (and did not accept since)
    platform::WrittenPart m_earlier = platform::WrittenPart::Nothing;
};

} // namespace kxcfg
