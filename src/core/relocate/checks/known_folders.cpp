#include "core/relocate/checks/known_folders.h"

#include <algorithm>
#include <cctype>

#include "core/folder_overlap.h"
#include "core/i18n/i18n.h"
#include "core/log/log.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr const char* programs_reason =
    "此文件夹含有程序文件（.exe/.dll）：程序的更新程序可能会删除链接并在原处重新安装，迁移前请确认该程序能接受";

constexpr KnownFolder table[] = {
    {"Packages", RootKind::Local, System::windows, FolderRisk::refused,
     "Microsoft Store 应用的数据在此，它们不跟随目录联接，迁移后这些应用会无法启动或丢失数据，不能迁移: {}"},
    {"Temp", RootKind::Local, System::windows, FolderRisk::warned,
     "这是临时文件夹：其中的文件应当清理，而不是迁移；迁移后新的临时文件也会写到目标盘"},
    {"Programs", RootKind::Local, System::windows, FolderRisk::warned, programs_reason},
    {"flatpak", RootKind::Local, System::xdg, FolderRisk::warned,
     "Flatpak 不接受符号链接：迁移后它的应用可能无法安装、更新或启动"},
    {"Trash", RootKind::Local, System::xdg, FolderRisk::warned,
     "这是回收站：其中的文件应当清空，而不是迁移；迁移后删除文件将跨盘复制"},
};

constexpr const char* own_reason = "此文件夹存放着本程序自己的缓存、日志和迁移记录，不能迁移: {}";

// Windows compares names without regard to case; the XDG layout does not.
bool same_name(std::string_view a, std::string_view b, System system) {
    if (system == System::xdg) return a == b;
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

const KnownFolder* row_for(const fs::path& folder, RootKind kind, System system) {
    const std::string name = path_text(folder.filename());
    for (const auto& row : table)
        if (row.system == system && row.kind == kind && same_name(row.name, name, system)) return &row;
    return nullptr;
}

bool is_own_folder(const fs::path& source) {
    auto cache = app_cache_dir();
    if (!cache) return false;
    // `kestrun/Velmora/cache`: the folder itself, anything in it (the journal,
    // the backups) and anything holding it.
    const fs::path own = cache->parent_path().parent_path();
    return lies_within(*cache, source) || lies_within(source, own);
}

}  // namespace

std::span<const KnownFolder> known_folders() { return table; }

FolderVerdict folder_verdict(const fs::path& folder, RootKind kind, bool holds_programs, System system) {
    if (is_own_folder(folder)) return {FolderRisk::refused, say(own_reason, {path_text(folder)})};
    if (const auto* row = row_for(folder, kind, system)) return {row->risk, say(row->reason, {path_text(folder)})};
    if (holds_programs) return {FolderRisk::warned, say(programs_reason)};
    return {};
}

Status refuse_own_folder(const fs::path& source) {
    // The cache, log and journal live there: moved, the journal would sit behind
    // the very link it records, and the log would describe the move from inside it.
    if (!is_own_folder(source)) return {};
    return fail(say(own_reason, {path_text(source)}));
}

Status refuse_known_folder(const fs::path& source, RootKind kind, System system) {
    if (auto own = refuse_own_folder(source); !own) return own;
    const auto* row = row_for(source, kind, system);
    if (!row || row->risk != FolderRisk::refused) return {};
    return fail(say(row->reason, {path_text(source)}));
}

}  // namespace qv
