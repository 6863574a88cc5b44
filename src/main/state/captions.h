#pragma once
// Caption keys of the window (the Chinese forms; `tr` gives the current
// language). Kept in one place so the font atlas can bake their glyphs.

#include <array>
#include <string_view>

#include "core/relocate/checks/check_texts.h"
#include "main/state/window_texts.h"

namespace qv::caption {

inline constexpr std::string_view scan = "扫描大文件夹";
inline constexpr std::string_view scan_init = "正在初始化扫描...";
inline constexpr std::string_view move = "执行迁移";
inline constexpr std::string_view select_first = "请先勾选需要迁移的文件夹";
inline constexpr std::string_view target_root = "目标根目录:";
inline constexpr std::string_view browse = "选择...";
inline constexpr std::string_view auto_kill = "自动结束占用进程 (慎用)";
inline constexpr std::string_view open_log = "打开日志";
inline constexpr std::string_view steps = "使用步骤：1 扫描大文件夹 → 2 勾选目录 → 3 执行迁移";
inline constexpr std::string_view parallel_copy = "并发传输";
inline constexpr std::string_view parallel_hint = "建议 SSD 硬盘使用，机械硬盘可能变慢或卡顿。";
inline constexpr std::string_view ready = "准备就绪";
inline constexpr std::string_view all_done = "所有迁移任务完成";
inline constexpr std::string_view error = "错误: {}";
inline constexpr std::string_view scan_error = "扫描出错: {}";
inline constexpr std::string_view pause = "暂停";
inline constexpr std::string_view resume = "继续";

inline constexpr std::string_view paused = "已暂停";
// The steps of a folder after its copy.
inline constexpr std::string_view step_last_pass = "正在核对副本...";
inline constexpr std::string_view step_linking = "正在放置链接...";
inline constexpr std::string_view step_freeing = "正在释放空间...";
inline constexpr std::string_view step_freed = "已删除旧副本的 {}/{} 项";
inline constexpr std::string_view cannot_pause = "放置链接期间旧位置是空的，此步骤无法暂停";
inline constexpr std::string_view pause_pending = "将在链接放置后暂停...";
// A folder or the log handed to the file manager: the path stays in view,
// since a file manager may say yes and show nothing.
inline constexpr std::string_view opening_log = "正在打开日志所在的文件夹，日志在: {}";
inline constexpr std::string_view opening_folder = "正在打开: {}";
// No file manager took the folder or the log.
inline constexpr std::string_view no_file_manager_log = "没有可用的文件管理器，日志在: {}";
inline constexpr std::string_view no_file_manager = "没有可用的文件管理器，无法打开: {}";

// The target panel.
inline constexpr std::string_view target_fs = "文件系统: {}";
inline constexpr std::string_view target_free = "可用: {}";
inline constexpr std::string_view will_free = "将从系统盘释放 {}";
inline constexpr std::string_view target_missing = "目标不存在，迁移时将创建";
inline constexpr std::string_view target_same_fs = check_text::target_same_fs;
inline constexpr std::string_view target_too_small = check_text::target_too_small;
inline constexpr std::string_view target_relative = check_text::target_relative;
inline constexpr std::string_view target_unknown = "无法读取目标所在的文件系统";
inline constexpr std::string_view target_open_to_others = check_text::target_open_to_others;
// Browse without a working folder chooser.
inline constexpr std::string_view no_folder_chooser = "未找到文件夹选择程序 (zenity 或 kdialog)，请直接输入目标路径";
inline constexpr std::string_view folder_chooser_failed = "文件夹选择窗口出错: {}";
inline constexpr std::string_view verify_copy = "迁移后逐个文件校验副本（较慢）";

// The folder table.
inline constexpr std::string_view col_name = "名称";
inline constexpr std::string_view col_size = "大小";
inline constexpr std::string_view col_root = "根目录";
inline constexpr std::string_view col_path = "路径";
inline constexpr std::string_view col_status = "状态";
inline constexpr std::string_view select_all = "全选";
inline constexpr std::string_view select_none = "全不选";
inline constexpr std::string_view show_all = "显示所有文件夹";
inline constexpr std::string_view show_all_hint = "默认只列出占其根目录十分之一以上的文件夹";
inline constexpr std::string_view root_total = "{} 个文件夹，共 {}";
inline constexpr std::string_view root_total_one = "1 个文件夹，共 {}";
inline constexpr std::string_view row_waiting = "等待中";
inline constexpr std::string_view row_moving = "迁移中";
inline constexpr std::string_view row_moved = "已迁移到: {}";
inline constexpr std::string_view row_moved_short = "已迁移";
inline constexpr std::string_view row_moved_kept = "已迁移（旧副本未删除）";
inline constexpr std::string_view row_failed_short = "失败";
inline constexpr std::string_view row_failed = "失败: {}";
inline constexpr std::string_view row_skipped = "（跳过 {} 个套接字/设备）";
inline constexpr std::string_view row_backup_kept = "（旧副本未能删除，下次启动时再试: {}）";
inline constexpr std::string_view moving_folder = "正在迁移: {}";
// The old copies deleted behind the run.
inline constexpr std::string_view freed_so_far = "已释放 {}/{}";
inline constexpr std::string_view freeing_no_pause = "旧副本的删除不会暂停";
// What a finished run did beside the moves themselves.
inline constexpr std::string_view run_freed = "已从系统盘释放 {}";
inline constexpr std::string_view programs_ended = "已结束占用进程: {}";
inline constexpr std::string_view earlier_copy_deleted = "已删除上次迁移留下的旧副本: {}";
inline constexpr std::string_view note_separator = "；";

// The relocated folders and their move back.
inline constexpr std::string_view relocated_title = "已迁移的文件夹";
inline constexpr std::string_view col_target = "目标";
inline constexpr std::string_view move_back = "迁回";
inline constexpr std::string_view relocated_measuring = "正在统计已迁移的文件夹...";
inline constexpr std::string_view healthy = "正常";
inline constexpr std::string_view repair = "修复";

// Closing during a move.
inline constexpr std::string_view close_title = "迁移正在进行";
inline constexpr std::string_view close_question = "停止迁移并关闭窗口吗？已完成的文件夹保持迁移后的状态。";
inline constexpr std::string_view close_question_freeing =
    "只剩旧副本的删除。现在关闭窗口吗？未删完的旧副本将在下次启动时删除。";
inline constexpr std::string_view close_confirm = "停止并关闭";
inline constexpr std::string_view close_cancel = "继续迁移";
inline constexpr std::string_view stopping = "正在停止迁移...";
inline constexpr std::string_view recovering = "正在完成上次未完成的迁移...";
inline constexpr std::string_view recovering_copy = "正在删除上次留下的旧副本: {}（已删除 {} 项）";

// Texts shown as they are in both languages.
inline constexpr std::string_view chinese_name = "中文";
inline constexpr std::string_view english_name = "English";
inline constexpr std::string_view hint_mark = "？";
inline constexpr std::string_view moved_mark = "✅";

// Every fixed text the window can show, for the glyph atlas; the status
// templates add theirs (status_texts.h).
inline constexpr std::array all = {
    scan, scan_init, move, select_first, target_root, browse, auto_kill, open_log, steps,
    parallel_copy, parallel_hint, ready, all_done, error, scan_error, pause, resume,
    chinese_name, english_name, hint_mark, moved_mark, paused, step_last_pass, step_linking, step_freeing,
    step_freed, cannot_pause, pause_pending, opening_log, opening_folder, no_file_manager_log, no_file_manager,
    row_moved_short, row_moved_kept, row_failed_short,
    target_fs, target_free, will_free, target_missing, target_same_fs, target_too_small, target_relative,
    target_unknown, target_open_to_others, no_folder_chooser, folder_chooser_failed, verify_copy, col_name, col_size,
    col_root, col_path, col_status, select_all, select_none, show_all, show_all_hint, root_total, root_total_one,
    row_waiting, row_moving, row_moved, row_failed, row_skipped, row_backup_kept, moving_folder, close_title, close_question, close_confirm,
    close_cancel, stopping, recovering, recovering_copy, freed_so_far, freeing_no_pause, run_freed, programs_ended, earlier_copy_deleted, note_separator, close_question_freeing, relocated_title, col_target, move_back, relocated_measuring, healthy, repair,
};

// What the control row shows, at its own text size.
inline constexpr std::array control_row = {scan, move, pause, resume, open_log, chinese_name, english_name};

}  // namespace qv::caption
