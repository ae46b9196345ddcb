// What a write or a firmware update stopped at each point says the module holds.
#include "kxcfg/link/operation_record.h"
#include "kxcfg/link/session_requests.h"

#include "session_test_host.h"

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

// The steps of a ROr-u 1.05 write with the clock: blocks 01..0C, the clock, save and restart.
QList<int> longWrite()
{
    // The write states are not consecutive: blocks 01 to 03 form one run and 04 to 0C another. The
    // list has 14 steps, with the blocks at indexes 0 to 11, the clock at 12 and the save and
    // restart at 13, and the rows below count on these positions.
    QList<int> steps = {state::WriteBlock01, state::WriteBlock01 + 1, state::WriteBlock03};
    for (int s = state::WriteBlock04; s <= state::WriteBlock0C; ++s)
        steps << s;
    return steps << state::SetDateTime << state::SaveAndRestart;
}

} // namespace

TEST(OperationRecord, AWriteNamesWhatWasWrittenWhatLeftUnansweredAndTheRest)
{
    const QString part =
        QStringLiteral("Zapis konfiguracji nie został dokończony: moduł zawiera część nowej konfiguracji.\n");
    struct Row
    {
        int accepted;  // steps accepted, from the first
        bool inFlight; // the next one left without an answer
        QString held;  // what is said, without its last line
    };
    // The rows stop the write before anything was sent, during the first block, between two
    // blocks, during a later block and during the closing command. With 10 accepted and one in
    // flight, 01 to 0A are written, 0B is unconfirmed and 0C remains. Two neighbouring blocks are
    // listed with a comma, a long run as a range, and a heading with nothing under it is left out.
    const Row rows[] = {
        {0, false,
         "Zapis konfiguracji przerwano przed wysłaniem pierwszego bloku: konfiguracja modułu się nie "
         "zmieniła.\n"
         "Niezapisane: bloki 01–0C, ustawienie daty i czasu, polecenie zapisu i restartu."},
        {0, true,
         "Zapis konfiguracji nie został dokończony: moduł mógł przyjąć część nowej konfiguracji.\n"
         "Bez potwierdzenia modułu: blok 01.\n"
         "Niezapisane: bloki 02–0C, ustawienie daty i czasu, polecenie zapisu i restartu."},
        {2, false,
         part +
             "Zapisane: bloki 01, 02.\nNiezapisane: bloki 03–0C, ustawienie daty i czasu, polecenie zapisu i "
             "restartu."},
        {10, true,
         part + "Zapisane: bloki 01–0A.\nBez potwierdzenia modułu: blok 0B.\nNiezapisane: blok 0C, "
                "ustawienie daty "
                "i czasu, polecenie zapisu i restartu."},
        {13, true,
         part +
             "Zapisane: bloki 01–0C, ustawienie daty i czasu.\nBez potwierdzenia modułu: polecenie zapisu i "
             "restartu."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.accepted << (row.inFlight ? " and one in flight" : ""));
        const QList<int> steps = longWrite();
        OperationRecord r;
        r.startWrite(steps);
        for (int i = 0; i < row.accepted; ++i) {
            r.sent(steps[i]);
            r.accepted(steps[i]);
        }
        // Sent with no answer: the step must appear as unconfirmed, neither written nor unwritten.
        if (row.inFlight)
            r.sent(steps[row.accepted]);
        // The end request that follows is no step of the write.
        r.sent(state::EndConfig);
        const QStringList lines = r.moduleState().split(u'\n');
        // The last line, on the values kept in the form, is taken off here and checked by its
        // beginning below.
        EXPECT_EQ(lines.mid(0, lines.size() - 1).join(u'\n'), row.held);
        EXPECT_TRUE(
            lines.last().startsWith(QStringLiteral("Wartości wpisane w formularzu zostały zachowane")));
    }
}

TEST(OperationRecord, ARefusedBlockIsNotWritten)
{
    OperationRecord r;
    r.startWrite({state::WriteBlock01, state::WriteBlock01 + 1, state::WriteBlock03, state::SaveAndRestart});
    r.sent(state::WriteBlock01);
    r.accepted(state::WriteBlock01);
    r.sent(state::WriteBlock01 + 1);
    // A refusal settles the step: block 02 goes back among the unwritten ones, together with 03
    // that was never sent, and is not listed as unconfirmed.
    r.refused(state::WriteBlock01 + 1);
    EXPECT_TRUE(r.moduleState().contains(
        QStringLiteral("Zapisane: blok 01.\nNiezapisane: bloki 02, 03, polecenie zapisu i restartu.")));
}

// What a stopped write says the module holds, and what the question before a break-off says it will
// hold, from all the record knows: a block sent and refused each time was sent and not taken; a
// block sent again with no answer to the send before may have been taken; what an earlier stopped
// write of the module left is said where this one left less.
TEST(OperationRecord, AStopSaysWhatTheModuleHoldsWithAnEarlierStoppedWrite)
{
    using platform::WrittenPart;
    const int b01 = state::WriteBlock01;
    // The course the write takes before it is stopped; the switch below plays each one on a fresh
    // record.
    enum class Done { Nothing, Refused, UnansweredThenRefused, InFlight, OneAccepted };
    struct Row
    {
        const char *name;
        Done done;
        WrittenPart earlier;
        QString headline; // the stop's first line
        QString question; // what breaking off says beforehand
    };
    const QString notSent = QStringLiteral("Zapis konfiguracji przerwano przed wysłaniem pierwszego bloku");
    const QString notDone = QStringLiteral("Zapis konfiguracji nie został dokończony: ");
    const QString asking = QStringLiteral("Trwa zapis konfiguracji do modułu; ");
    // Used once the module may hold something new, from this write or, with a block unanswered,
    // from an earlier one. The other opening, asking, goes with a write that has surely changed
    // nothing so far.
    const QString askingBegun =
        QStringLiteral("Trwa zapis konfiguracji do modułu. Przerwany teraz zapis nie zostanie dokończony: ");
    const QString nothingYet =
        QStringLiteral("nic nie zostało jeszcze do niego wysłane, więc przerwany teraz "
                       "zapis nie zmieni jego konfiguracji");
    const QString refusedYet = QStringLiteral(
        "moduł odrzucił dotąd blok 01, więc przerwany teraz zapis nie zmieni jego konfiguracji");
    const QString part = QStringLiteral("moduł zawiera część nowej konfiguracji");
    const QString earlierPart = part + QStringLiteral(" z przerwanego wcześniej zapisu");
    // What is certain outranks what is possible. A block accepted now means that part of the new
    // configuration is held, and the earlier write is not mentioned. With a block merely
    // unanswered, a part known from an earlier write is stated as held; without one the module
    // "may have" taken something. After refusals alone the configuration is called unchanged,
    // unless an earlier write left a part or its outcome is Unknown, which is worded as a
    // possibility.
    const Row rows[] = {
        {"nothing sent", Done::Nothing, WrittenPart::Nothing,
         notSent + QStringLiteral(": konfiguracja modułu się nie zmieniła."), asking + nothingYet + u'.'},
        {"nothing sent, part of an earlier write held", Done::Nothing, WrittenPart::Some,
         notSent + QStringLiteral("; ") + earlierPart + u'.',
         asking + nothingYet + QStringLiteral(", ale ") + earlierPart + u'.'},
        {"the first block refused", Done::Refused, WrittenPart::Nothing,
         notDone + QStringLiteral("moduł odrzucił blok 01, więc konfiguracja modułu się nie zmieniła."),
         asking + refusedYet + u'.'},
        {"the first block refused, part of an earlier write held", Done::Refused, WrittenPart::Some,
         notDone + QStringLiteral("moduł odrzucił blok 01; ") + earlierPart + u'.',
         asking + refusedYet + QStringLiteral(", ale ") + earlierPart + u'.'},
        {"the first block refused, an earlier write kept from another run", Done::Refused,
         WrittenPart::Unknown,
         notDone + QStringLiteral("moduł odrzucił blok 01; moduł może zawierać część nowej konfiguracji z "
                                  "przerwanego wcześniej zapisu."),
         asking + refusedYet +
             QStringLiteral(", ale moduł może zawierać część nowej konfiguracji z przerwanego wcześniej "
                            "zapisu.")},
        {"the first block unanswered, then refused", Done::UnansweredThenRefused, WrittenPart::Nothing,
         notDone + QStringLiteral("moduł mógł przyjąć część nowej konfiguracji."),
         askingBegun + QStringLiteral("moduł mógł przyjąć część nowej konfiguracji.")},
        {"the first block unanswered, part of an earlier write held", Done::InFlight, WrittenPart::Some,
         notDone + earlierPart + u'.', askingBegun + earlierPart + u'.'},
        {"a block accepted, part of an earlier write held", Done::OneAccepted, WrittenPart::Some,
         notDone + part + u'.', askingBegun + part + u'.'},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        OperationRecord r;
        r.startWrite({b01, b01 + 1, state::WriteBlock03, state::SaveAndRestart}, row.earlier);
        switch (row.done) {
        case Done::Nothing: break;
        case Done::Refused:
            // Five sends, each refused: the text names block 01 once, however often it was tried.
            for (int i = 0; i < 5; ++i) {
                r.sent(b01);
                r.refused(b01);
            }
            break;
        // Two sends but one refusal: the first send never got its answer, so the block may have
        // been taken then and the later refusal cannot rule that out.
        case Done::UnansweredThenRefused:
            r.sent(b01);
            r.sent(b01);
            r.refused(b01);
            break;
        case Done::InFlight: r.sent(b01); break;
        case Done::OneAccepted:
            r.sent(b01);
            r.accepted(b01);
            // The second block is left in flight, which must not weaken the statement that a part
            // is held.
            r.sent(b01 + 1);
            break;
        }
        // Both texts come from the same record with no call in between: one is the question before
        // breaking off, the other the report after it. Just the headline of the report is compared
        // here.
        EXPECT_EQ(r.breakOffState(), row.question);
        EXPECT_EQ(r.moduleState().section(u'\n', 0, 0), row.headline);
    }
}

TEST(OperationRecord, AnUpdateSaysWhatTheFirmwareIsLeftWith)
{
    struct Row
    {
        bool eraseSent, eraseAccepted;
        int pieces; // accepted
        QString held;
    };
    // Before the erase is sent the old firmware is untouched. An erase without an answer leaves it
    // possibly erased, and an accepted one leaves it incomplete until the pieces are in. With all
    // 4 pieces accepted the restart is still unconfirmed, so the advice becomes conditional.
    const Row rows[] = {
        {false, false, 0,
         "Aktualizację firmware przerwano przed skasowaniem firmware modułu: firmware modułu się nie "
         "zmienił."},
        {true, false, 0,
         "Aktualizacja firmware nie została dokończona: polecenie skasowania firmware wysłano bez "
         "potwierdzenia "
         "modułu.\nFirmware modułu może być skasowany: uruchom aktualizację ponownie."},
        {true, true, 0,
         "Aktualizacja firmware nie została dokończona: moduł przyjął 0 z 4 części nowego "
         "firmware.\nFirmware "
         "modułu jest niekompletny: uruchom aktualizację ponownie."},
        {true, true, 4,
         "Aktualizacja firmware nie została dokończona: moduł przyjął wszystkie części nowego firmware (4), "
         "ale nie "
         "potwierdził restartu.\nJeśli moduł nie działa poprawnie, uruchom aktualizację ponownie."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.held.toStdString());
        OperationRecord r;
        // The number of pieces is given at the start, and the text needs it for "0 z 4".
        r.startUpdate(4);
        EXPECT_EQ(r.kind(), OperationRecord::Kind::Update);
        if (row.eraseSent)
            r.sent(state::EraseFirmware);
        if (row.eraseAccepted)
            r.accepted(state::EraseFirmware);
        // Each piece goes through the same state, so the record has to count acceptances; the
        // state number does not tell the pieces apart.
        for (int i = 0; i < row.pieces; ++i) {
            r.sent(state::WriteFirmware);
            r.accepted(state::WriteFirmware);
        }
        EXPECT_EQ(r.moduleState(), row.held);
    }
}
