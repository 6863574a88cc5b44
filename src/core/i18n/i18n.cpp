#include "core/i18n/i18n.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace qv {

namespace {

struct I18nState {
    I18nState();
    std::mutex mutex;
    std::unordered_map<std::string, std::string> table;
    Language language = Language::Chinese;
};

// Chinese key and English text; entry 19 ends with a space on both sides.
constexpr std::pair<const char*, const char*> kEntries[] = {
    {"Quorvane", "Quorvane"},
    {"扫描大文件夹", "Scan Large Folders"},
    {"正在初始化扫描...", "Initializing scan..."},
    {"执行迁移", "Move Folders"},
    {"请先勾选需要迁移的文件夹", "Please select folders to move first"},
    {"目标根目录:", "Target Root:"},
    {"选择...", "Browse..."},
    {"自动结束占用进程 (慎用)", "Auto-kill locking processes (Use with caution)"},
    {"打开日志", "Open Log"},
    {"使用步骤：1 扫描大文件夹 → 2 勾选目录 → 3 执行迁移", "Steps: 1 Scan → 2 Select → 3 Move"},
    {"并发传输", "Parallel copy"},
    {"建议 SSD 硬盘使用，机械硬盘可能变慢或卡顿。", "Recommended for SSD. HDD may become slower or stutter."},
    {"正在全盘扫描，请耐心等待...", "Full scanning, please wait..."},
    {"准备就绪", "Ready"},
    {"正在扫描: {} ({}/{})", "Scanning: {} ({}/{})"},
    {"扫描完成，共找到 {} 个大文件夹", "Scan complete, found {} large folders"},
    {"扫描出错: {}", "Scan error: {}"},
    {"准备迁移... 总大小: {}", "Preparing to move... Total size: {}"},
    {"正在迁移... {:.1}% - {}/s - 剩余约 {} ", "Moving... {:.1}% - {}/s - ETA {} "},
    {"所有迁移任务完成", "All tasks completed"},
    {"错误: {}", "Error: {}"},
    {"速度: {}/s", "Speed: {}/s"},
    {"剩余时间: {}s", "Time left: {}s"},
    {"剩余时间: {}", "Time left: {}"},
    {"暂停", "Pause"},
    {"继续", "Resume"},
    {"已暂停", "Paused"},
    // Interrupted moves finished or undone at start, and moving folders back.
    {"已完成中断的迁移: {}", "Finished an interrupted move: {}"},
    {"已撤回中断的迁移: {}", "Rolled back an interrupted move: {}"},
    {"已完成中断的迁回: {}", "Finished an interrupted move back: {}"},
    {"已撤回中断的迁回: {}", "Rolled back an interrupted move back: {}"},
    {"迁移记录与磁盘不符，未做处理: {}", "A move record does not match the disk and was left alone: {}"},
    {"迁移记录无法读取，未做处理: {}", "A move record cannot be read and was left alone: {}"},
    {"处理中断的迁移失败: {}: {}", "Could not recover an interrupted move: {}: {}"},
    {"已迁移的文件夹", "Relocated folders"},
    {"目标", "Target"},
    {"迁回", "Move back"},
    {"正在统计已迁移的文件夹...", "Measuring relocated folders..."},
    // The window's own texts beyond the table above.
    {"文件系统: {}", "File system: {}"},
    {"可用: {}", "Free: {}"},
    {"将从系统盘释放 {}", "Will free {} on the system drive"},
    {"目标不存在，迁移时将创建", "The target does not exist; the move will create it"},
    {"目标与所选文件夹在同一文件系统上，迁移不会释放空间",
     "The target is on the same file system as a ticked folder: moving frees nothing"},
    {"目标空间不足: 需要 {}", "Not enough space on the target: needs {}"},
    {"目标根目录必须是完整路径", "The target root must be a full path"},
    {"无法读取目标所在的文件系统", "The target's file system cannot be read"},
    // Browse without a working folder chooser.
    {"未找到文件夹选择程序 (zenity 或 kdialog)，请直接输入目标路径",
     "No folder chooser found (zenity or kdialog): type the target path"},
    {"文件夹选择窗口出错: {}", "The folder chooser failed: {}"},
    // Copy verification and what a copy leaves out.
    {"迁移后逐个文件校验副本（较慢）", "Verify each copied file before the old folder goes (slower)"},
    {"（跳过 {} 个套接字/设备）", " ({} sockets/devices skipped)"},
    {"（旧副本未能删除，下次启动时再试: {}）", " (the old copy could not be deleted; tried again at the next start: {})"},
    {"名称", "Name"},
    {"大小", "Size"},
    {"根目录", "Root"},
    {"路径", "Path"},
    {"状态", "Status"},
    {"全选", "Select all"},
    {"全不选", "Select none"},
    {"{} 个文件夹，共 {}", "{} folders, {}"},
    {"等待中", "Waiting"},
    {"迁移中", "Moving"},
    {"已迁移到: {}", "Moved to: {}"},
    {"失败: {}", "Failed: {}"},
    {"正在迁移: {}", "Moving: {}"},
    {"迁移正在进行", "A move is in progress"},
    {"停止迁移并关闭窗口吗？已完成的文件夹保持迁移后的状态。",
     "Stop the move and close the window? Folders already moved stay moved."},
    {"停止并关闭", "Stop and close"},
    {"继续迁移", "Keep moving"},
    {"正在停止迁移...", "Stopping the move..."},
    // No font with Chinese glyphs on this system.
    {"未找到中文字体，界面改用英文显示", "No Chinese font was found: the window is shown in English"},
};

I18nState::I18nState() {
    for (const auto& [zh, en] : kEntries) table.emplace(zh, en);
}

// Built once, even when threads race.
I18nState& state() {
    static I18nState s;
    return s;
}

}  // namespace

std::string tr(std::string_view key) {
    I18nState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.language == Language::English && !s.table.empty()) {
        if (auto it = s.table.find(std::string(key)); it != s.table.end()) return it->second;
    }
    return std::string(key);
}

void set_language(Language language) {
    I18nState& s = state();
    std::lock_guard lock(s.mutex);
    s.language = language;
}

Language current_language() {
    I18nState& s = state();
    std::lock_guard lock(s.mutex);
    return s.language;
}

std::string fill(std::string_view templ, std::string_view arg) {
    std::string out(templ);
    if (auto pos = out.find("{}"); pos != std::string::npos) out.replace(pos, 2, arg);
    return out;
}

}  // namespace qv
