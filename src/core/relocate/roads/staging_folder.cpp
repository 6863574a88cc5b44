#include "core/relocate/roads/staging_folder.h"

#include <fmt/format.h>

#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "core/folder.h"
#include "core/log/log.h"
#include "core/copy/delete_tree_parallel.h"
#include "base/utf8_text.h"
#include "base/with_cause.h"
#include "platform/platform.h"
#include "core/relocate/links/backup_name.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view marker_head = "quorvane staging folder\n";

// The owner's path byte for byte: two folders of one name never share a marker.
std::string marker_for(const fs::path& owner) {
    const auto& native = owner.native();
    std::string text(marker_head);
    text.append(reinterpret_cast<const char*>(native.data()), native.size() * sizeof(native[0]));
    return text + "\n";
}

// ".<name>"; appended, not `"." + name`, which g++ 12 at -O3 warns about wrongly.
std::string hidden_name(const fs::path& owner) {
    std::string name(".");
    name += path_text(owner.filename());
    return name;
}

std::span<const std::byte> as_bytes(std::string_view text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

}  // namespace

StagingFolder::StagingFolder(const fs::path& beside, const fs::path& owner)
    : path_(beside / path_from_utf8(fitted_name(path_text(owner.filename()), ".partial"))),
      marker_(beside / path_from_utf8(fitted_name(hidden_name(owner), ".partial.quorvane"))),
      marker_text_(marker_for(owner)) {}

bool StagingFolder::marked() const {
    auto meta = platform().read_link_metadata(marker_);
    if (!meta || !meta->is_file() || meta->length != marker_text_.size()) return false;
    auto file = platform().open_read(marker_);
    if (!file) return false;
    std::vector<std::byte> got(marker_text_.size());
    auto read = (*file)->read(got);
    return read && *read == got.size() && std::memcmp(got.data(), marker_text_.data(), got.size()) == 0;
}

Status StagingFolder::clear_leftover() const {
    const bool ours = marked();
    if (!platform().read_link_metadata(path_)) {
        if (ours) (void)platform().remove_file(marker_);
        return {};
    }
    if (!ours) return fail(say("临时目录已存在但不是本程序创建的，已保留，请移走后重试: {}", {path_text(path_)}));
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
    if (auto written = (*file)->write(as_bytes(marker_text_)); !written)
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

Status StagingFolder::resume_or_create() const {
    if (!holds_ours()) return create();
    log_line(fmt::format("resume staging {}", path_text(path_)));
    return {};
}

void StagingFolder::discard() const {
    if (auto removed = delete_tree_parallel(path_); !removed) {
        log_line(fmt::format("remove staging failed {}: {}", path_text(path_), removed.error().message()));
        return;
    }
    (void)platform().remove_file(marker_);
}

void StagingFolder::release() const { (void)platform().remove_file(marker_); }

bool is_our_staging(const fs::path& path) {
    constexpr std::string_view suffix = ".partial";
    const std::string name = path.filename().string();
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return false;
    const fs::path owner = path.parent_path() / name.substr(0, name.size() - suffix.size());
    const StagingFolder staging(path.parent_path(), owner);
    return staging.path() == path && staging.holds_ours();
}

}  // namespace qv
