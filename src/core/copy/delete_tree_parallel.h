#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/error.h"
#include "base/pause.h"
#include "platform/platform.h"

namespace qv {

// Like the platform's delete_tree (links inside are removed as links, a link
// given as `path` is removed itself), but folders are emptied in parallel.
// Goes on past failures and returns the first one, naming the entry that stayed.
// While `pause_flag` is set no further entry goes.
// `removed` hears now and then, on any of the deleting threads, how many
// entries below `path` went so far, and once at the end.
using RemovedCount = std::function<void(std::uint64_t removed)>;
[[nodiscard]] Status delete_tree_parallel(const std::filesystem::path& path, const PauseFlag& pause_flag = {},
                                          const RemovedCount& removed = {});

// What a deletion run on its own thread is told and tells: a set `cancel`
// leaves the rest where it is (the deletion fails), and `freed` (when given)
// grows by each regular file's length as it goes.
struct DeleteWatch {
    CancelFlag cancel{};
    std::atomic<std::uint64_t>* freed = nullptr;
};
[[nodiscard]] Status delete_tree_watched(const std::filesystem::path& path, const DeleteWatch& watch);

// The same as delete_tree_parallel for the entry `name` (of the listed `type`) of the open `parent`.
[[nodiscard]] Status delete_entry_parallel(Folder& parent, const std::filesystem::path& name, EntryType type,
                                          const PauseFlag& pause_flag = {}, const RemovedCount& removed = {});

}  // namespace qv
