#pragma once
// Incremental tree copies with progress, pausing and locked-file retries.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/copy/refused_kinds.h"
#include "base/error.h"
#include "core/events.h"
#include "base/pause.h"

namespace qv {

// What a successful tree copy left out, for the caller to tell the user.
struct CopyReport {
    std::uint64_t skipped_specials = 0;  // sockets and devices: nothing to copy, not recreated
    std::uint64_t entries = 0;           // entries walked below the source (the sequential copy counts them)
    std::uint64_t vanished = 0;          // listed, but gone when their turn came: left to the last pass
    std::uint64_t refused_attributes = 0;  // extended attributes the target would not hold (each kind logged)
    RefusedKinds refused_kinds;  // what the target would not hold: attribute kinds, owners, modes, times
};

// Like copy_dir_all, with what was left out.
[[nodiscard]] Result<CopyReport> copy_dir_all_reporting(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination,
                                                        const EventSender& events, const PauseFlag& pause_flag,
                                                        std::size_t worker_count, const CancelFlag& cancel = {});
// Sequential below two workers, otherwise a walker feeding `worker_count` copy threads.
// A set `cancel` ends the copy at the next file with copy_cancelled().
[[nodiscard]] Status copy_dir_all(const std::filesystem::path& source, const std::filesystem::path& destination,
                                  const EventSender& events, const PauseFlag& pause_flag,
                                  std::size_t worker_count, const CancelFlag& cancel = {});
[[nodiscard]] Status copy_tree_with_progress(const std::filesystem::path& source,
                                             const std::filesystem::path& destination,
                                             const EventSender& events, const PauseFlag& pause_flag,
                                             const CancelFlag& cancel = {});
[[nodiscard]] Status copy_tree_plain(const std::filesystem::path& source, const std::filesystem::path& destination,
                                     const PauseFlag& pause_flag);
// Brings a copy made moments ago up to date with its source, without pausing:
// like copy_tree_plain, but a file is unchanged only at the same instant.
// With `mirror` (the destination is this program's own copy), what the source
// no longer holds goes from the destination too. `report`, when given, gets
// what the pass left out and the number of entries below the source. Kinds
// in `told` (refused to the copy before) are counted, not logged again.
[[nodiscard]] Status copy_tree_catching_up(const std::filesystem::path& source,
                                           const std::filesystem::path& destination, bool mirror,
                                           CopyReport* report = nullptr, const RefusedKinds& told = {});
[[nodiscard]] Status copy_file_with_progress(const std::filesystem::path& source,
                                             const std::filesystem::path& destination,
                                             const EventSender& events, const PauseFlag& pause_flag);
[[nodiscard]] Status copy_file_plain(const std::filesystem::path& source, const std::filesystem::path& destination,
                                     const PauseFlag& pause_flag);
bool is_leveldb_lock(const std::filesystem::path& path);

}  // namespace qv
