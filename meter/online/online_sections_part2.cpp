#include "meter/online/online_rows.h"

namespace meter::online {

// Sections 13 (firmware 300 on) to 21: none yet.
std::span<const TOnlineSection> onlineSectionsPartTwo() { return {}; }

} // namespace meter::online
