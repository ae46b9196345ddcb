/*
 * Merges the two section lists into one table sorted by number, built on the first call and kept
 * until the program ends, so the returned span stays valid.
 */
#include "meter/online/online_rows.h"

#include <algorithm>
#include <vector>

namespace meter::online {

std::span<const TOnlineSection> onlineSections()
{
    // Both files' sections, ordered by number.
    static const std::vector<TOnlineSection> sections = [] {
        std::vector<TOnlineSection> all;
        for (auto part : {onlineSectionsOfTheMaker(), onlineSectionsOfOtherMakers()})
            all.insert(all.end(), part.begin(), part.end());
        // Stable, so with equal numbers the maker's section stays first.
        std::stable_sort(all.begin(), all.end(),
                         [](const TOnlineSection &a, const TOnlineSection &b) { return a.No < b.No; });
        return all;
    }();
    return sections;
}

} // namespace meter::online
