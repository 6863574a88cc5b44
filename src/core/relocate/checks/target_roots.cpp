/*
 * Makes the folders under the target root that moved folders go into, one for each root kind. Both
 * entry points share one check and differ in the set of advice texts they pass, while
 * `prepare_target_roots` first makes sure the place is not inside another folder's relocated data.
 */
#include "core/relocate/checks/target_roots.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "core/relocate/checks/target_claims.h"
#include "platform/platform.h"

namespace qv {

namespace {

// The holes are filled by position: `not_a_folder` takes the root and the default root,
// `cannot_create` the root, the system error and the default root. A new set must keep that order.
struct AdviceTexts {
    std::string_view not_a_folder;
    std::string_view cannot_create;
};

// The system's error text already ends in its code; the last hole is the
// platform's own default target root.
constexpr AdviceTexts run_texts{
    "目标根目录不是文件夹：{}\n建议：选择一个新的目标根目录（例如 {}），或删除/更名该路径后重试",
    "无法创建目标根目录：{}\n系统错误：{}\n建议：确认目标磁盘存在且可写；尝试手动创建该目录；检查安全软件的拦截；"
    "建议使用 {} 作为目标根目录",
};

constexpr AdviceTexts item_texts{
    "目标根目录不是文件夹：{}\n建议：\n- 请选择一个新的目标根目录（例如 {}）\n- 或者删除/更名该路径后再重试",
    "无法创建目标根目录：{}\n系统错误：{}\n建议：\n- 确认目标磁盘存在且可写\n- 尝试手动创建该目录看是否报权限\n"
    "- 检查是否被安全软件拦截\n- 避免把目标根目录放在受保护目录下（建议 {}）",
};

Status check_kind_root(const std::filesystem::path& root, const AdviceTexts& texts) {
    auto& os = platform();
    // Something other than a folder at this path gets its own advice before any attempt to create
    // the tree.
    if (auto meta = os.read_metadata(root); meta && !meta->is_directory())
        return fail(say(texts.not_a_folder, {path_text(root), path_text(default_target_root())}));
    if (os.read_metadata(root)) return {};
    if (auto made = os.make_folder_tree(root); !made) {
        const Error& e = made.error();
        return fail(say(texts.cannot_create, {path_text(root), e.text(), path_text(default_target_root())}));
    }
    return {};
}

}  // namespace

std::filesystem::path default_target_root() {
#ifdef _WIN32
    return std::filesystem::path(L"D:\\AppData");
#else
    return std::filesystem::path("/mnt/data") / "AppData";
#endif
}

std::filesystem::path kind_root_of(const std::filesystem::path& target_root, RootKind kind) {
    return target_root / std::string(root_kind_text(kind));
}

Status prepare_target_roots(const std::filesystem::path& target_root, std::span<const RootKind> kinds) {
    // Before a kind root is made inside another folder's relocated data.
    if (!kinds.empty()) {
        // The empty source means no record is set aside as the caller's own, so the data of each
        // recorded move is respected.
        if (auto apart = refuse_inside_relocated(target_root, {}); !apart) return apart;
    }
    // Walking the kinds in a fixed order checks each at most once, even if `kinds` repeats one.
    // The first failure ends the loop, and a root made before it stays.
    for (RootKind kind : {RootKind::Local, RootKind::Roaming}) {
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) continue;
        if (auto ok = check_kind_root(kind_root_of(target_root, kind), run_texts); !ok) return ok;
    }
    return {};
}

Status ensure_target_root(const std::filesystem::path& kind_root) { return check_kind_root(kind_root, item_texts); }

}  // namespace qv
