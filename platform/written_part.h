#pragma once

#include <QString>

// What a configuration write that stopped before its end left in the module, and how every box says
// it: the stop's, the question before a break-off and the close question, alike in every program.
namespace platform {

// How much of a stopped write the module may hold: nothing known of it (Unknown: values of an
// earlier run, kept without it), none of it, perhaps a part (a part left without the module's
// answer), a part (the module confirmed it).
enum class WrittenPart { Unknown, Nothing, Perhaps, Some };

// Whether a module may hold more after `a` than after `b`: Nothing, Unknown, Perhaps, Some.
bool holdsMore(WrittenPart a, WrittenPart b);
// The more of two: what a module holds after two stopped writes of it.
WrittenPart mostOf(WrittenPart a, WrittenPart b);

// What a stopped write left in the module: "konfiguracja modułu się nie zmieniła", "moduł mógł
// przyjąć część nowej konfiguracji", "moduł zawiera część nowej konfiguracji"; empty for Unknown.
QString writtenPartClause(WrittenPart part);

// What the module holds from an earlier write of it that stopped, said where the last write left
// less: "moduł zawiera część nowej konfiguracji z przerwanego wcześniej zapisu", "moduł mógł przyjąć
// część nowej konfiguracji w przerwanym wcześniej zapisie", "moduł może zawierać część nowej
// konfiguracji z przerwanego wcześniej zapisu" (Unknown); empty for Nothing.
QString earlierWriteClause(WrittenPart earlier);

// What the module holds once this write has stopped, an earlier stopped write of it considered: this
// write's clause, or the earlier one's where that left more.
QString moduleHoldsClause(WrittenPart thisWrite, WrittenPart earlier);

} // namespace platform
