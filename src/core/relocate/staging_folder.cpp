#include "core/relocate/staging_folder.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "core/folder.h"
#include "core/log/log.h"
#include "core/copy/delete_tree_parallel.h"
#include "core/relocate/junction.h"
#include "core/utf8_text.h"
#include "core/with_cause.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view marker_text = "quorvane staging folder\n";

std::span<const std::byte> as_bytes(std::string_view text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

}  // namespace

StagingFolder::StagingFolder(const fs::path& kind_root, const std::string& folder_name)
    : path_(kind_root / path_from_utf8(fitted_name(folder_name, ".partial"))),
      marker_(kind_root / path_from_utf8(fitted_name("." + folder_name, ".partial.quorvane"))) {}

bool StagingFolder::marked() const {
    auto meta = platform().read_link_metadata(marker_);
    if (!meta || !meta->is_file() || meta->length != marker_text.size()) return false;
    auto file = platform().open_read(marker_);
    if (!file) return false;
    std::array<std::byte, marker_text.size()> got{};
    auto read = (*file)->read(got);
    return read && *read == got.size() && std::memcmp(got.data(), marker_text.data(), got.size()) == 0;
}

Status StagingFolder::clear_leftover() const {
    const bool ours = marked();
    if (!platform().read_link_metadata(path_)) {
        // A marker without its folder guards nothing, so it goes; one that is not ours is left.
        if (ours) (void)platform().remove_file(marker_);
        return {};
    }
    if (!ours) return fail(fmt::format("临时目录已存在但不是本程序创建的，已保留，请移走后重试: {}", path_text(path_)));
    log_line(fmt::format("remove stale staging {}", path_text(path_)));
    if (auto removed = delete_tree_parallel(path_); !removed) {
        // Kept marked, so the next run may try again.
        log_line(fmt::format("remove stale staging failed {}: {}", path_text(path_), removed.error().message()));
        return {};
    }
    (void)platform().remove_file(marker_);
    return {};
}

Status StagingFolder::mark() const {
    auto file = platform().create_write(marker_, 0600);
    if (!file) return fail(with_cause(file.error(), "无法创建临时目标目录"));
    if (auto written = (*file)->write(as_bytes(marker_text)); !written)
        return fail(with_cause(written.error(), "无法创建临时目标目录"));
    return {};
}

bool StagingFolder::holds_ours() const { return platform().read_link_metadata(path_) && marked(); }

Status StagingFolder::create() const {
    if (auto marked = mark(); !marked) return marked;
    if (auto made = platform().make_folder(path_, 0700); !made) {
        // A leftover that could not be removed stays marked as ours.
        if (!platform().read_link_metadata(path_)) (void)platform().remove_file(marker_);
        return fail(with_cause(made.error(), "无法创建临时目标目录"));
    }
    return {};
}

void StagingFolder::discard() const {
    // After a failed delete the marker stays, so clear_leftover still knows the remains as ours
    // and can try again.
    if (auto removed = delete_tree_parallel(path_); !removed) {
        log_line(fmt::format("remove staging failed {}: {}", path_text(path_), removed.error().message()));
        return;
    }
    (void)platform().remove_file(marker_);
}

// The folder itself is not touched. A marker that cannot be removed is left for clear_leftover,
// which drops it once no folder stands beside it.
void StagingFolder::release() const { (void)platform().remove_file(marker_); }

}  // namespace qv
