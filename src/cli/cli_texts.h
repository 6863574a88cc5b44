#pragma once
// Text keys of quorvane-cli (the Chinese forms; `tr` gives the chosen
// language). The window's own captions it shares come from the table too.

#include <string_view>

namespace qv::cli_text {

inline constexpr std::string_view usage_error = "用法错误: {}";
inline constexpr std::string_view no_such_folder = "找不到文件夹: {}（应是 {} 或 {} 下的第一级文件夹）";
inline constexpr std::string_view in_both_roots = "{} 在两个根目录下都有，请给出完整路径: {} 或 {}";
inline constexpr std::string_view not_first_level = "不是两个根目录下的第一级文件夹: {}";
inline constexpr std::string_view already_link = "已是链接（可能已迁移），不能再迁移: {}";
inline constexpr std::string_view given_twice = "同一文件夹给出了两次: {}";
inline constexpr std::string_view not_relocated = "不是已迁移的文件夹: {}";
inline constexpr std::string_view moved = "已迁移: {} → {}";
inline constexpr std::string_view moved_back = "已迁回: {}";
inline constexpr std::string_view moving_back = "正在迁回: {}";
inline constexpr std::string_view none_relocated = "没有已迁移的文件夹";
inline constexpr std::string_view none_large = "没有大文件夹";
inline constexpr std::string_view recovery_skipped = "{}。本次未做启动恢复，列表可能不是最新的";

// --help
inline constexpr std::string_view about = "在命令行中扫描、迁移和迁回应用数据文件夹";
inline constexpr std::string_view about_scan = "列出两个根目录下的大文件夹";
inline constexpr std::string_view about_move = "把文件夹迁移到目标根目录，并在原位置留下链接";
inline constexpr std::string_view about_list = "列出已迁移的文件夹及其状态";
inline constexpr std::string_view about_back = "把已迁移的文件夹迁回原位置";
inline constexpr std::string_view about_repair = "重新放置已迁移文件夹的链接（与窗口中的修复相同）";
inline constexpr std::string_view opt_json = "以 JSON 输出";
inline constexpr std::string_view opt_folders = "文件夹的名称或完整路径，按给出的顺序迁移";
inline constexpr std::string_view opt_to = "目标根目录（完整路径）";
inline constexpr std::string_view opt_workers = "复制线程数（1 为顺序复制）";
inline constexpr std::string_view opt_relocated = "已迁移文件夹的名称或其原位置的完整路径";
inline constexpr std::string_view opt_lang = "语言: en 或 zh（默认取自系统区域设置）";
inline constexpr std::string_view opt_version = "显示版本";
inline constexpr std::string_view opt_help = "显示帮助后退出";
inline constexpr std::string_view exit_codes =
    "退出码: 0 完成，1 有文件夹失败，2 用法错误，3 未做任何改动即被拒绝";

}  // namespace qv::cli_text
