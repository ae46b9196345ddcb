#include "meter/online/online_rows.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace meter::online {

std::span<const TOnlineSection> onlineSections()
{
    // Both files' sections by number; a section both describe gets the variants of both, in file order.
    struct Registry
    {
        std::deque<std::vector<TOnlineVariant>> variants;
        std::vector<TOnlineSection> sections;
        Registry()
        {
            for (auto part : {onlineSectionsPartOne(), onlineSectionsPartTwo()}) {
                for (const TOnlineSection &s : part) {
                    auto same = std::find_if(sections.begin(), sections.end(),
                                             [&](const TOnlineSection &o) { return o.No == s.No; });
                    if (same == sections.end()) {
                        sections.push_back(s);
                        continue;
                    }
                    auto &joined = variants.emplace_back(same->Variants.begin(), same->Variants.end());
                    joined.insert(joined.end(), s.Variants.begin(), s.Variants.end());
                    same->Variants = joined;
                }
            }
            std::stable_sort(sections.begin(), sections.end(),
                             [](const TOnlineSection &a, const TOnlineSection &b) { return a.No < b.No; });
        }
    };
    static const Registry registry;
    return registry.sections;
}

} // namespace meter::online
