/*
 * Gives names to the command line's texts, each constant being both the Chinese wording and the
 * key it is looked up by. Including the header is enough to have the table registered: the inline
 * variable's initialiser does it, and being inline it is one variable for the whole program, so
 * many including files still add the table once. Text that gets translated before main cannot
 * count on that having happened yet. A constant and its table row are matched by their text, so
 * they have to be edited together.
 */
#pragma once
// Text keys of quorvane-cli (the Chinese forms; `tr` gives the chosen
// language), and its own table of them; the engine's come from core's table.

#include <span>
#include <string_view>

#include "core/i18n/i18n.h"

namespace qv {

// Only the span is offered, so rows can change without touching the files that include this
// header.
std::span<const TextRow> cli_text_table();

// Whatever names a key of the command line brings its table along, added before main runs.
inline const bool cli_texts_added = add_text_table(cli_text_table());

}  // namespace qv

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
inline constexpr std::string_view interrupted = "已被信号中断：进行中的一步已完成或已撤回，其余的没有开始";
inline constexpr std::string_view our_staging = "这是本程序未完成的副本，不是用户的文件夹: {}";
inline constexpr std::string_view recovery_skipped = "{}。本次未做启动恢复，列表可能不是最新的";

// --help
// The engine's text for a folder in use, and the same in this program's words.
inline constexpr std::string_view in_use_window = "{} 正被其他程序使用: {}。请先关闭这些程序，或勾选“自动结束占用进程”后重试";
// Takes the folder and then the programs, just as in_use_window does, so either text fits the same
// arguments. Only the advice differs: --auto-kill here, a checkbox there.
inline constexpr std::string_view in_use = "{} 正被其他程序使用: {}。请先关闭这些程序，或加上 --auto-kill 后重试";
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
// Repeats the numbers of ExitStatus by hand, so a status added or changed there has to be changed
// here too. It is the footer of the program's help and of each command's.
inline constexpr std::string_view exit_codes =
    "退出码:\n"
    "  0  完成\n"
    "  1  部分失败: 有文件夹失败，其余已完成\n"
    "  2  用法错误\n"
    "  3  未做任何改动即被拒绝\n"
    "  4  无法运行: 根目录、扫描或输出失败\n"
    "  5  被信号中断 (INT、TERM、HUP): 进行中的一步已完成或已撤回";
inline constexpr std::string_view opt_json_run = "以 JSON 输出每个文件夹的结果（进度不显示）";
inline constexpr std::string_view opt_yes = "也迁移扫描标有警告的文件夹";
inline constexpr std::string_view opt_dry_run = "只做迁移前的全部检查并说明将做什么，不做任何改动";
inline constexpr std::string_view opt_quiet = "不显示进度和提示，只显示结果和错误";
inline constexpr std::string_view opt_min_size = "列出占用磁盘空间至少这么大的文件夹（如 500M、2G，二进制单位），代替根目录十分之一的默认值";
inline constexpr std::string_view opt_all = "列出所有第一级文件夹";
inline constexpr std::string_view opt_verify = "迁移后逐个文件校验副本（较慢）";
inline constexpr std::string_view opt_auto_kill = "自动结束占用进程 (慎用)";
// Spells out the command names that cli_app.cpp keeps in command_names; a new command changes
// both.
inline constexpr std::string_view unknown_command = "未知命令: {}（可用的命令: scan, move, list, back, repair）";
inline constexpr std::string_view bad_size = "无效的大小: {}（例如 4096、500K、48M、2G）";

}  // namespace qv::cli_text
