#include "main/folder_order.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

bool name_less(const FolderItem& a, const FolderItem& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](unsigned char x, unsigned char y) {
                                            return std::tolower(x) < std::tolower(y);
                                        });
}

}  // namespace

void sort_items(AppState& s) {
    const bool down = s.sort_descending;
    if (s.sort_key == SortKey::size) {
        std::stable_sort(s.items.begin(), s.items.end(), [down](const FolderItem& a, const FolderItem& b) {
            return down ? a.size > b.size : a.size < b.size;
        });
    } else {
        std::stable_sort(s.items.begin(), s.items.end(), [down](const FolderItem& a, const FolderItem& b) {
            return down ? name_less(b, a) : name_less(a, b);
        });
    }
}

void set_sort(AppState& s, SortKey key, bool descending) {
    s.sort_key = key;
    s.sort_descending = descending;
    sort_items(s);
}

}  // namespace qv
