#pragma once
// Caption keys of the window (the Chinese forms; `tr` gives the current
// language). Kept in one place so the font atlas can bake their glyphs.

#include <array>
#include <string_view>

namespace qv::caption {

inline constexpr std::string_view scan = "扫描大文件夹";
inline constexpr std::string_view scan_init = "正在初始化扫描...";
inline constexpr std::string_view move = "执行迁移";
inline constexpr std::string_view select_first = "请先勾选需要迁移的文件夹";
inline constexpr std::string_view target_root = "目标根目录:";
inline constexpr std::string_view browse = "选择...";
// Says that processes using the files are ended automatically, and warns to use it with care.
inline constexpr std::string_view auto_kill = "自动结束占用进程 (慎用)";
inline constexpr std::string_view open_log = "打开日志";
// Repeats the wording of `scan` and `move` for steps 1 and 3, so a change to either belongs here
// too.
inline constexpr std::string_view steps = "使用步骤：1 扫描大文件夹 → 2 勾选目录 → 3 执行迁移";
inline constexpr std::string_view parallel_copy = "并发传输";
// The tooltip of `hint_mark`: recommended for SSDs, while mechanical disks may become slow or
// stall.
inline constexpr std::string_view parallel_hint = "建议 SSD 硬盘使用，机械硬盘可能变慢或卡顿。";
inline constexpr std::string_view ready = "准备就绪";
// Shown at the end of a move only when its error count is zero; otherwise the status gives the
// count and the log's path.
inline constexpr std::string_view all_done = "所有迁移任务完成";
// Takes the engine's message after localize has put it in the window's language.
inline constexpr std::string_view error = "错误: {}";
inline constexpr std::string_view scan_error = "扫描出错: {}";
inline constexpr std::string_view pause = "暂停";
inline constexpr std::string_view resume = "继续";

// Texts shown as they are in both languages.
inline constexpr std::string_view chinese_name = "中文";
inline constexpr std::string_view english_name = "English";
// A full-width question mark, drawn directly without tr.
inline constexpr std::string_view hint_mark = "？";
inline constexpr std::string_view moved_mark = "✅";

// Every fixed text the window can show, for the glyph atlas; the status
// templates add theirs (status_texts.h).
inline constexpr std::array all = {
    scan, scan_init, move, select_first, target_root, browse, auto_kill, open_log, steps,
    parallel_copy, parallel_hint, ready, all_done, error, scan_error, pause, resume,
    chinese_name, english_name, hint_mark, moved_mark,
};

// What the control row shows, at its own text size.
inline constexpr std::array control_row = {scan, move, pause, resume, open_log, chinese_name, english_name};

}  // namespace qv::caption
