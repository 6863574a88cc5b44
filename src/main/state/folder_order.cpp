#include "main/state/folder_order.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "main/state/growth_text.h"

namespace qv {

namespace {

bool less_text(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

// Failures first: they are what needs the user.
int status_rank(const AppState& s, const FolderItem& item) {
    const RowState* row = row_state(s, item.path);
    if (!row) return 4;
    switch (row->status) {
        case RowStatus::failed: return 0;
        case RowStatus::moving: return 1;
        case RowStatus::waiting: return 2;
        case RowStatus::moved: return 3;
    }
    return 4;
}

// Whether `a` goes before `b` by the key, read ascending.
bool key_less(const AppState& s, const FolderItem& a, const FolderItem& b) {
    switch (s.sort_key) {
        case SortKey::size: return a.size < b.size;
        case SortKey::name: return less_text(a.name, b.name);
        case SortKey::root: return a.kind < b.kind;
        case SortKey::path: return less_text(path_text(a.path), path_text(b.path));
        case SortKey::status: return status_rank(s, a) < status_rank(s, b);
        case SortKey::growth: return growth_of(a).value_or(INT64_MIN) < growth_of(b).value_or(INT64_MIN);
    }
    return false;
}

}  // namespace

void sort_items(AppState& s) {
    const bool down = s.sort_descending;
    std::stable_sort(s.items.begin(), s.items.end(), [&s, down](const FolderItem& a, const FolderItem& b) {
        return down ? key_less(s, b, a) : key_less(s, a, b);
    });
}

void set_sort(AppState& s, SortKey key, bool descending) {
    s.sort_key = key;
    s.sort_descending = descending;
    sort_items(s);
}

}  // namespace qv
