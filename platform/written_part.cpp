/*
 * Orders the outcomes of a stopped configuration write by how much the module may hold, and words
 * them in Polish. Comparisons go through a separate rank, because the enum declares Unknown before
 * Nothing while Unknown counts as more.
 */
#include "written_part.h"

namespace platform {

namespace {

int rank(WrittenPart part)
{
    switch (part) {
    case WrittenPart::Nothing: return 0;
    case WrittenPart::Unknown: return 1;
    case WrittenPart::Perhaps: return 2;
    case WrittenPart::Some: return 3;
    }
    return 1;
}

} // namespace

bool holdsMore(WrittenPart a, WrittenPart b)
{
    return rank(a) > rank(b);
}

WrittenPart mostOf(WrittenPart a, WrittenPart b)
{
    return holdsMore(b, a) ? b : a;
}

QString writtenPartClause(WrittenPart part)
{
    switch (part) {
    case WrittenPart::Nothing: return QStringLiteral("konfiguracja modułu się nie zmieniła");
    case WrittenPart::Perhaps: return QStringLiteral("moduł mógł przyjąć część nowej konfiguracji");
    case WrittenPart::Some: return QStringLiteral("moduł zawiera część nowej konfiguracji");
    case WrittenPart::Unknown: break;
    }
    return {};
}

QString earlierWriteClause(WrittenPart earlier)
{
    switch (earlier) {
    case WrittenPart::Some:
        return QStringLiteral("moduł zawiera część nowej konfiguracji z przerwanego wcześniej zapisu");
    case WrittenPart::Perhaps:
        return QStringLiteral("moduł mógł przyjąć część nowej konfiguracji w przerwanym wcześniej zapisie");
    case WrittenPart::Unknown:
        return QStringLiteral("moduł może zawierać część nowej konfiguracji z przerwanego wcześniej zapisu");
    case WrittenPart::Nothing: break;
    }
    return {};
}

// The earlier write is named only when it left strictly more. Some after an earlier Some gives
// this write's clause, while Nothing (0) after an earlier Unknown (1) gives the earlier one.
// Unknown after Nothing or Unknown gives an empty string.
QString moduleHoldsClause(WrittenPart thisWrite, WrittenPart earlier)
{
    return holdsMore(earlier, thisWrite) ? earlierWriteClause(earlier) : writtenPartClause(thisWrite);
}

} // namespace platform
