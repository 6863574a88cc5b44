#include "main/state/window_texts.h"

namespace qv {

namespace {

// The window's own texts, a column per language (Chinese first: it is the key).
constexpr TextRow rows[] = {
    {"Quorvane", "Quorvane"},
    {"扫描大文件夹", "Scan Large Folders"},
    {"正在初始化扫描...", "Initializing scan..."},
    {"执行迁移", "Move Folders"},
    {"请先勾选需要迁移的文件夹", "Please select folders to move first"},
    {"目标根目录:", "Target Root:"},
    {"选择...", "Browse..."},
    {"打开日志", "Open Log"},
    {"使用步骤：1 扫描大文件夹 → 2 勾选目录 → 3 执行迁移", "Steps: 1 Scan → 2 Select → 3 Move"},
    {"并发传输", "Parallel copy"},
    {"建议 SSD 硬盘使用，机械硬盘可能变慢或卡顿。", "Recommended for SSD. HDD may become slower or stutter."},
    {"准备就绪", "Ready"},
    {"扫描完成，共找到 {} 个大文件夹", "Scan complete, found {} large folders"},
    {"准备迁移... 总大小: {}", "Preparing to move... Total size: {}"},
    {"所有迁移任务完成", "All tasks completed"},
    {"错误: {}", "Error: {}"},
    {"暂停", "Pause"},
    {"继续", "Resume"},
    {"已暂停", "Paused"},
    // The progress panel.
    {"正在分析: {}", "Analyzing: {}"},
    {"速度: {}", "Speed: {}"},
    {"剩余: {}", "ETA: {}"},
    {"显示所有文件夹", "Show every folder"},
    {"默认只列出占其根目录十分之一以上的文件夹", "Without it, only folders that take more than a tenth of their root are listed"},
    {"已从系统盘释放 {}", "{} freed on the system drive"},
    {"已删除上次迁移留下的旧副本: {}", "Deleted the old copy an earlier move left: {}"},
    {"；", "; "},
    {"已迁移的文件夹", "Relocated folders"},
    {"目标", "Target"},
    {"迁回", "Move back"},
    {"正在统计已迁移的文件夹...", "Measuring relocated folders..."},
    {"修复", "Repair"},
    {"被 {} 使用", "in use by {}"},
    {"迁移前请关闭这些程序；或勾选“自动结束占用进程”，迁移开始时将结束它们（未保存的内容会丢失）。",
     "Close them before moving; or tick \"Auto-kill locking processes\" to end them when the move starts "
     "(unsaved work is lost)."},
    {"迁移前请注意", "Before moving"},
    {"仍然勾选", "Tick anyway"},
    {"不勾选", "Leave unticked"},
    {"增长", "Growth"},
    {"{} 自 {}前", "{} since {} ago"},
    {"无法写入此处", "cannot write here"},
    {"1 天", "1 day"},
    {"{} 天", "{} days"},
    {"1 小时", "1 hour"},
    {"{} 小时", "{} hours"},
    {"1 分钟", "1 minute"},
    {"{} 分钟", "{} minutes"},
    // The window's own texts beyond the table above.
    {"文件系统: {}", "File system: {}"},
    {"可用: {}", "Free: {}"},
    {"将从系统盘释放 {}", "Will free {} on the system drive"},
    {"目标不存在，迁移时将创建", "The target does not exist; the move will create it"},
    {"无法读取目标所在的文件系统", "The target's file system cannot be read"},
    // Browse without a working folder chooser.
    {"未找到文件夹选择程序 (zenity 或 kdialog)，请直接输入目标路径",
     "No folder chooser found (zenity or kdialog): type the target path"},
    {"文件夹选择窗口出错: {}", "The folder chooser failed: {}"},
    {"状态", "Status"},
    {"全选", "Select all"},
    {"全不选", "Select none"},
    {"{} 个文件夹，共 {}", "{} folders, {}"},
    {"1 个文件夹，共 {}", "1 folder, {}"},
    {"等待中", "Waiting"},
    {"迁移中", "Moving"},
    {"已迁移到: {}", "Moved to: {}"},
    {"失败: {}", "Failed: {}"},
    {"迁移正在进行", "A move is in progress"},
    {"停止迁移并关闭窗口吗？已完成的文件夹保持迁移后的状态。",
     "Stop the move and close the window? Folders already moved stay moved."},
    {"停止并关闭", "Stop and close"},
    {"继续迁移", "Keep moving"},
    {"正在停止迁移...", "Stopping the move..."},
    {"只剩旧副本的删除。现在关闭窗口吗？未删完的旧副本将在下次启动时删除。",
     "Only the old copies are still being deleted. Close the window now? What is left of them is deleted at the "
     "next start."},
    {"已释放 {}/{}", "Freed {}/{}"},
    {"旧副本的删除不会暂停", "Freeing the old copies does not pause"},
    {"已删除旧副本的 {}/{} 项", "{} of {} entries of the old copy deleted"},
    {"放置链接期间旧位置是空的，此步骤无法暂停", "The old place is empty until the link is placed: this step cannot pause"},
    {"将在链接放置后暂停...", "Pausing once the link is placed..."},
    {"已迁移", "Moved"},
    {"失败", "Failed"},
    {"已迁移（旧副本未删除）", "Moved (old copy kept)"},
    // Opening folders and the log, and without a file manager.
    {"正在打开日志所在的文件夹，日志在: {}", "Opening the log's folder; the log is at: {}"},
    {"正在打开: {}", "Opening: {}"},
    {"没有可用的文件管理器，日志在: {}", "No file manager to open it; the log is at: {}"},
    {"没有可用的文件管理器，无法打开: {}", "No file manager to open: {}"},
    // Status texts the window fills in itself, for a change of language.
    {"迁移完成，但有 {} 个错误。日志: {}", "Finished with {} error(s). Log: {}"},
    {"无法启动后台线程: {}", "Could not start a background thread: {}"},
    // No font with Chinese glyphs on this system.
    {"未找到中文字体，界面改用英文显示", "No Chinese font was found: the window is shown in English"},
    {"未找到中文字体，无法显示中文", "No Chinese font was found, so Chinese cannot be shown"},
    {"正在完成上次未完成的迁移...", "Finishing what the last run left unfinished..."},
    {"正在删除上次留下的旧副本: {}（已删除 {} 项）", "Deleting an old copy the last run left: {} ({} entries deleted)"},
};

}  // namespace

std::span<const TextRow> window_text_table() { return rows; }

}  // namespace qv
