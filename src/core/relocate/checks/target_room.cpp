/*
 * Compares the bytes still to be copied with the free space where the target goes, and refuses
 * when they do not fit. Data already at the target counts as done, so a resumed move needs room
 * only for the rest.
 */
#include "core/relocate/checks/target_room.h"

#include <fmt/format.h>

#include <cstdint>

#include "core/folder.h"
#include "core/format.h"
#include "core/log/log.h"
#include "core/scanner/scan.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// The target itself when an earlier run made it, else the folder it goes in.
fs::path existing_place(const fs::path& target) {
    return platform().read_metadata(target) ? target : target.parent_path();
}

}  // namespace

Status check_target_room(const fs::path& source, const fs::path& target, std::optional<std::uint64_t> source_size) {
    const std::uint64_t size = source_size ? *source_size : folder_size(source);
    const std::uint64_t there = folder_size(target);
    // The comparison guards the unsigned subtraction: 10 GiB with 4 GiB there needs 6 GiB, while a
    // target larger than the source needs 0 instead of wrapping to a huge number.
    const std::uint64_t needed = size > there ? size - there : 0;
    auto volume = platform().volume_info(existing_place(target));
    if (!volume) {
        log_line(fmt::format("free space unknown at {}: {}", path_text(target), volume.error().message()));
        return {};
    }
    if (needed <= volume->free_bytes) return {};
    log_line(fmt::format("free space short {} needs={} free={}", path_text(target), needed, volume->free_bytes));
    return fail(say("目标磁盘空间不足: 需要 {}，可用 {}（{}）。请释放空间，或另选目标根目录",
                    {format_size(needed), format_size(volume->free_bytes), path_text(existing_place(target))}));
}

}  // namespace qv
