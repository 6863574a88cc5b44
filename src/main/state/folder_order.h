#pragma once
// The order of the folder table: by size or by name, either way round.

#include "main/state/app_state.h"

namespace qv {

// Sorts `items` by the state's sort key; equal keys keep their order.
void sort_items(AppState& state);
// The order chosen in the table's header.
void set_sort(AppState& state, SortKey key, bool descending);

}  // namespace qv
