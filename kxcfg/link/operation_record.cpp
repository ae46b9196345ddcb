/*
 * Keeps account of how far a configuration write or a firmware update has got, and words it for
 * the technician when the operation stops or is about to be stopped. `startWrite` or `startUpdate`
 * lays down the expected steps first; `sent`, `accepted` and `refused` then move each step between
 * in flight, unanswered, accepted and refused. `unconfirmed` and `part` derive from these lists
 * what the module may hold, and the text methods build their sentences on that. A send without an
 * answer counts as possibly carried out, so the texts do not promise an unchanged module in that
 * case.
 */
#include "operation_record.h"

#include "session_requests.h"

#include <QStringList>

namespace kxcfg {

namespace {

// At least two digits, upper case: block 12 gives "0C".
QString hexBlock(int block)
{
    return QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper();
}

// Blocks in ascending order as "blok 03" or "bloki 01, 02, 04–0C" (three or more in a row as a
// range).
QString blocksText(const QList<int> &blocks)
{
    QStringList runs;
    for (qsizetype i = 0; i < blocks.size();) {
        qsizetype j = i;
        // Needs ascending blocks without repeats; an equal neighbour would end the run just as a
        // gap does.
        while (j + 1 < blocks.size() && blocks[j + 1] == blocks[j] + 1)
            ++j;
        // The difference is 2 for three blocks in a row, so 4, 5, 6 become a range while 1, 2 are
        // listed singly.
        if (j - i >= 2) {
            runs << hexBlock(blocks[i]) + QStringLiteral("–") + hexBlock(blocks[j]);
        } else {
            for (qsizetype k = i; k <= j; ++k)
                runs << hexBlock(blocks[k]);
        }
        i = j + 1;
    }
    return (blocks.size() == 1 ? QStringLiteral("blok ") : QStringLiteral("bloki ")) +
           runs.join(QStringLiteral(", "));
}

// The steps of a write by name, in their order.
QString writeStepsText(const QList<int> &states)
{
    QStringList items;
    QList<int> blocks;
    // Blocks are collected until another kind of step comes, then named together, which keeps the
    // order of the steps. The check for an empty list avoids a bare "bloki " with no numbers after
    // it.
    const auto takeBlocks = [&] {
        if (!blocks.isEmpty())
            items << blocksText(blocks);
        blocks.clear();
    };
    for (const int s : states) {
        // A positive number marks a state that writes a block; the others are named below, and a
        // state with no name there adds nothing to the text.
        if (const int block = writeBlockOfState(s); block > 0) {
            blocks << block;
            continue;
        }
        takeBlocks();
        if (s == state::SetDateTime)
            items << QStringLiteral("ustawienie daty i czasu");
        else if (s == state::SaveAndRestart)
            items << QStringLiteral("polecenie zapisu i restartu");
    }
    // Names the blocks that no other step followed.
    takeBlocks();
    return items.join(QStringLiteral(", "));
}

} // namespace

void OperationRecord::startWrite(const QList<int> &steps, platform::WrittenPart earlier)
{
    clear();
    m_kind = Kind::Write;
    m_steps = steps;
    m_earlier = earlier;
}

void OperationRecord::startUpdate(int pieces)
{
    clear();
    m_kind = Kind::Update;
    // The steps are appended, so `clear` has to leave the list empty for the counts in
    // `updateState` to be right.
    m_steps << state::EraseFirmware;
    // Every piece is the same state, repeated: 3 pieces make five steps with the erase and the
    // restart. `updateState` gets the number of pieces back by counting them.
    for (int i = 0; i < pieces; ++i)
        m_steps << state::WriteFirmware;
    m_steps << state::Restart;
}

void OperationRecord::sent(int s)
{
    // Requests that are not steps of this operation, such as others sent on the same link, leave
    // the record as it is.
    if (!m_steps.contains(s))
        return;
    // Sent again with no answer to the send before (none came, or a damaged one).
    if (m_inFlight == s && !m_unanswered.contains(s))
        m_unanswered << s;
    m_inFlight = s;
}

void OperationRecord::accepted(int s)
{
    if (!m_steps.contains(s))
        return;
    // Repeats are kept on purpose: the firmware pieces share one state, and `acceptedCount` tells
    // how many were taken.
    m_accepted << s;
    // Acceptance settles the earlier doubts about this step, both sends without an answer and
    // refusals.
    m_unanswered.removeAll(s);
    m_refused.removeAll(s);
    if (m_inFlight == s)
        m_inFlight = -1;
}

void OperationRecord::refused(int s)
{
    // The refusal answers only the latest send. `m_unanswered` is left alone: if a step was sent
    // twice and the second send refused, the first may still have been carried out, so the step
    // stays unconfirmed.
    if (m_inFlight == s)
        m_inFlight = -1;
    if (m_steps.contains(s) && !m_refused.contains(s))
        m_refused << s;
}

QList<int> OperationRecord::unconfirmed() const
{
    QList<int> out;
    for (const int s : m_steps) {
        // A step accepted at any time is not in doubt. The last test lists a repeated state only
        // once, and the result follows the order of the steps.
        if ((s == m_inFlight || m_unanswered.contains(s)) && !m_accepted.contains(s) && !out.contains(s))
            out << s;
    }
    return out;
}

platform::WrittenPart OperationRecord::part() const
{
    // The strongest finding wins: one accepted step is enough for Some, and an open send gives
    // Perhaps. Steps that were only refused count as Nothing.
    if (!m_accepted.isEmpty())
        return platform::WrittenPart::Some;
    if (!unconfirmed().isEmpty())
        return platform::WrittenPart::Perhaps;
    return platform::WrittenPart::Nothing;
}

QString OperationRecord::breakOffState() const
{
    // Only a write has such a text; an update or an empty record gives an empty string.
    if (m_kind != Kind::Write)
        return {};
    const platform::WrittenPart now = part();
    // What an earlier stopped write of the module left stays so, whatever this one leaves.
    const QString earlier = platform::holdsMore(m_earlier, now)
                                ? QStringLiteral(", ale ") + platform::earlierWriteClause(m_earlier)
                                : QString();
    if (now != platform::WrittenPart::Nothing)
        return QStringLiteral("Trwa zapis konfiguracji do modułu. Przerwany teraz zapis nie zostanie "
                              "dokończony: %1.")
            .arg(platform::moduleHoldsClause(now, m_earlier));
    // Reached only with nothing accepted and nothing in doubt, so each refused step can be said to
    // have changed nothing.
    if (!m_refused.isEmpty())
        return QStringLiteral("Trwa zapis konfiguracji do modułu; moduł odrzucił dotąd %1, więc przerwany "
                              "teraz zapis nie zmieni jego konfiguracji%2.")
            .arg(writeStepsText(m_refused), earlier);
    // No step has been sent when this is reached: a sent step stays in flight until it is accepted
    // or refused, and those cases have returned above.
    return QStringLiteral("Trwa zapis konfiguracji do modułu; nic nie zostało jeszcze do niego wysłane, "
                          "więc przerwany teraz zapis nie zmieni jego konfiguracji%1.")
        .arg(earlier);
}

int OperationRecord::acceptedCount(int s) const
{
    return int(m_accepted.count(s));
}

QString OperationRecord::moduleState(const QString &valuesLine) const
{
    switch (m_kind) {
    case Kind::Write: return writeState(valuesLine);
    case Kind::Update: return updateState();
    case Kind::None: break;
    }
    return {};
}

QString OperationRecord::writeState(const QString &valuesLine) const
{
    const QList<int> perhaps = unconfirmed();
    // Each step goes into one group at most: accepted ones are written, unconfirmed ones are left
    // to `perhaps`, the rest are not written. A step that was plainly refused therefore appears as
    // not written.
    QList<int> written, notWritten;
    for (const int s : m_steps) {
        if (m_accepted.contains(s))
            written << s;
        else if (!perhaps.contains(s))
            notWritten << s;
    }
    const platform::WrittenPart now = part();
    // What an earlier stopped write of the module left is said where this one left less.
    const bool earlierMore = platform::holdsMore(m_earlier, now);
    QStringList lines;
    // The opening line follows `part`: something may have been written, everything sent was
    // refused, or nothing was sent. The lists of steps come after it, and an empty group gets no
    // line.
    if (now != platform::WrittenPart::Nothing)
        lines << QStringLiteral("Zapis konfiguracji nie został dokończony: %1.")
                     .arg(platform::moduleHoldsClause(now, m_earlier));
    else if (!m_refused.isEmpty())
        // Sent, and refused each time: the module did not take it.
        lines << QStringLiteral("Zapis konfiguracji nie został dokończony: moduł odrzucił %1%2.")
                     .arg(writeStepsText(m_refused),
                          earlierMore ? QStringLiteral("; ") + platform::earlierWriteClause(m_earlier)
                                      : QStringLiteral(", więc ") +
                                            platform::writtenPartClause(platform::WrittenPart::Nothing));
    else
        lines << QStringLiteral("Zapis konfiguracji przerwano przed wysłaniem pierwszego bloku%1.")
                     .arg(earlierMore ? QStringLiteral("; ") + platform::earlierWriteClause(m_earlier)
                                      : QStringLiteral(": ") +
                                            platform::writtenPartClause(platform::WrittenPart::Nothing));
    if (!written.isEmpty())
        lines << QStringLiteral("Zapisane: %1.").arg(writeStepsText(written));
    if (!perhaps.isEmpty())
        lines << QStringLiteral("Bez potwierdzenia modułu: %1.").arg(writeStepsText(perhaps));
    if (!notWritten.isEmpty())
        lines << QStringLiteral("Niezapisane: %1.").arg(writeStepsText(notWritten));
    // The caller's line about the form values takes the place of the standard hint, so the text
    // ends with one or the other.
    if (!valuesLine.isEmpty())
        lines << valuesLine;
    else
        lines << QStringLiteral(
            "Wartości wpisane w formularzu zostały zachowane: aby dokończyć zapis, naciśnij "
            "„Rozpocznij”, a po odczycie konfiguracji „Programuj”.");
    return lines.join(QLatin1Char('\n'));
}

QString OperationRecord::updateState() const
{
    const int pieces = int(m_steps.count(state::WriteFirmware));
    const int taken = acceptedCount(state::WriteFirmware);
    const QString head = QStringLiteral("Aktualizacja firmware nie została dokończona: ");
    // The tests follow the order of the update, and each relies on the one before: erase, then
    // pieces, then restart.
    if (acceptedCount(state::EraseFirmware) == 0) {
        // Without an accepted erase, the outcome hangs on whether that command is still in flight;
        // if it is, the firmware may already be gone.
        if (m_inFlight != state::EraseFirmware)
            return QStringLiteral(
                "Aktualizację firmware przerwano przed skasowaniem firmware modułu: firmware "
                "modułu się nie zmienił.");
        return head + QStringLiteral("polecenie skasowania firmware wysłano bez potwierdzenia modułu.\n"
                                     "Firmware modułu może być skasowany: uruchom aktualizację ponownie.");
    }
    // With 10 pieces and 4 accepted, the text says "4 z 10".
    if (taken < pieces)
        return head + QStringLiteral("moduł przyjął %1 z %2 części nowego firmware.\n"
                                     "Firmware modułu jest niekompletny: uruchom aktualizację ponownie.")
                          .arg(taken)
                          .arg(pieces);
    // All pieces were taken, so only the restart is left open. Its acceptance is not looked up
    // here: the sentence fits an update that stopped before that answer.
    return head +
           QStringLiteral("moduł przyjął wszystkie części nowego firmware (%1), ale nie potwierdził "
                          "restartu.\nJeśli moduł nie działa poprawnie, uruchom aktualizację ponownie.")
               .arg(pieces);
}

} // namespace kxcfg
