/*
 * Pairs the command line's texts with their English forms and offers the table to the text lookup
 * as a span. Since the Chinese column is the key, a wording changed here has to be changed in the
 * same way wherever the text is named, full-width punctuation included, or the two no longer
 * match. The {} places carry no numbers, so both columns of a row need the same count of them with
 * the same meaning in the same order: in the first row, the folder and then the programs.
 */
#include "cli/cli_texts.h"

namespace qv {

namespace {

// quorvane-cli's own texts, a column per language (Chinese first: it is the key).
constexpr TextRow rows[] = {
    {"{} 正被其他程序使用: {}。请先关闭这些程序，或加上 --auto-kill 后重试",
     "{} is in use by other programs: {}. Close them first, or add --auto-kill and try again"},
    // The command line, quorvane-cli.
    {"用法错误: {}", "Usage error: {}"},
    {"找不到文件夹: {}（应是 {} 或 {} 下的第一级文件夹）",
     "No such folder: {} (a first-level folder of {} or {} is expected)"},
    {"{} 在两个根目录下都有，请给出完整路径: {} 或 {}", "{} is in both roots; give its full path: {} or {}"},
    {"不是两个根目录下的第一级文件夹: {}", "Not a first-level folder of the two roots: {}"},
    {"已是链接（可能已迁移），不能再迁移: {}", "Already a link (moved before?); not moved again: {}"},
    {"不是已迁移的文件夹: {}", "Not a relocated folder: {}"},
    {"已迁移: {} → {}", "Moved: {} → {}"},
    {"已迁回: {}", "Moved back: {}"},
    {"正在迁回: {}", "Moving back: {}"},
    {"没有已迁移的文件夹", "No relocated folders"},
    {"{}。本次未做启动恢复，列表可能不是最新的", "{}. The start-up recovery was not run this time: the list may be out of date"},
    {"没有大文件夹", "No large folders"},
    {"在命令行中扫描、迁移和迁回应用数据文件夹",
     "Scans, moves and moves back application-data folders from the command line"},
    {"列出两个根目录下的大文件夹", "Lists the large folders of both roots"},
    {"把文件夹迁移到目标根目录，并在原位置留下链接", "Moves folders to the target root and leaves a link at each old place"},
    {"列出已迁移的文件夹及其状态", "Lists the relocated folders and the state each is in"},
    {"把已迁移的文件夹迁回原位置", "Moves relocated folders back to their old places"},
    {"重新放置已迁移文件夹的链接（与窗口中的修复相同）", "Puts a relocated folder's link back (the window's Repair)"},
    {"以 JSON 输出", "Print JSON"},
    {"文件夹的名称或完整路径，按给出的顺序迁移", "Folder names or full paths, moved in the order given"},
    {"目标根目录（完整路径）", "The target root (a full path)"},
    {"复制线程数（1 为顺序复制）", "Copy threads (1: one after another)"},
    {"已迁移文件夹的名称或其原位置的完整路径", "A relocated folder's name, or the full path of its old place"},
    {"语言: en 或 zh（默认取自系统区域设置）", "Language: en or zh (default: the system locale)"},
    {"显示版本", "Print the version and exit"},
    {"显示帮助后退出", "Print this help and exit"},
    {"已被信号中断：进行中的一步已完成或已撤回，其余的没有开始",
     "Interrupted by a signal: the step under way was finished or undone, nothing after it was started"},
    {"这是本程序未完成的副本，不是用户的文件夹: {}", "An unfinished copy of this program, not a user's folder: {}"},
    {"以 JSON 输出每个文件夹的结果（进度不显示）", "Print each folder's outcome as JSON (no progress)"},
    {"也迁移扫描标有警告的文件夹", "Move folders the scan warns about too"},
    {"只做迁移前的全部检查并说明将做什么，不做任何改动",
     "Make every check a move makes before its first byte, say what it would do, and change nothing"},
    {"不显示进度和提示，只显示结果和错误", "No progress and no notes: only results and errors"},
    {"列出占用磁盘空间至少这么大的文件夹（如 500M、2G，二进制单位），代替根目录十分之一的默认值",
     "List the folders holding at least this much on disk (500M, 2G: binary units) instead of a tenth of the root"},
    {"列出所有第一级文件夹", "List every first-level folder"},
    {"未知命令: {}（可用的命令: scan, move, list, back, repair）",
     "unknown command: {} (the commands: scan, move, list, back, repair)"},
    {"无效的大小: {}（例如 4096、500K、48M、2G）", "Not a size: {} (4096, 500K, 48M, 2G for example)"},
    {"无法写出输出: {}", "Cannot write the output: {}"},
    {"正在释放旧副本的空间: {}（已释放 {}）", "Freeing the old copy of {} ({} freed)"},
    {"旧副本已删除: {}", "Old copy deleted: {}"},
    {"{} 的旧副本仍在（下次启动时删除）: {}", "The old copy of {} is left (the next start deletes it): {}"},
    {"{}: {}。确认要迁移时请加 --yes", "{}: {}. Add --yes to move it anyway"},
    {"将迁移: {} → {}（{}）", "Would move: {} → {} ({})"},
    {"占用空间", "On disk"},
    {"根目录不存在或不是文件夹: {}", "A root is missing or not a folder: {}"},
};

}  // namespace

// The span stays valid for the whole run, because `rows` has static storage. Being constexpr, the
// table is also complete before any code runs, which lets the initialiser in cli_texts.h call this
// function before main, whatever order the source files are initialised in. A table filled at run
// time could still be empty at that point. The span carries the length, so a new row needs no
// count changed anywhere.
std::span<const TextRow> cli_text_table() { return rows; }

}  // namespace qv
