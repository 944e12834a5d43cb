#include "app/chooser_filters.h"

#include <algorithm>

namespace tolvik {

void setChooserFilters(fw::FileChooserRecord& record, ChooserFilters filters) {
    // 0 until the user picked a filter: the chooser then shows the first one.
    int carried = 0;
    const int picked = record.filterIndex;
    if (picked >= 1 && picked <= static_cast<int>(record.filters.size())) {
        const std::string& pattern = record.filters[static_cast<std::size_t>(picked - 1)].second;
        const auto same = std::find_if(filters.begin(), filters.end(),
                                       [&](const auto& filter) { return filter.second == pattern; });
        carried = same == filters.end() ? 1 : static_cast<int>(same - filters.begin()) + 1;
    }
    record.filters = std::move(filters);
    record.filterIndex = carried;
}

}  // namespace tolvik
