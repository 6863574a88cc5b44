/*
 * Translates texts by taking the Chinese wording itself as the lookup key and returning the
 * wording in the wanted language, or the key when no row has it. One process-wide state, built on
 * first use, holds the index of rows, the list of tables and the current language. Further tables
 * join the engine's own through add_text_table and must be in place before threads look texts up.
 * tr follows the current language under the lock, while text_in is told the language and takes no
 * lock. Both return copies, which a later change of language leaves as they are.
 */
#include "core/i18n/i18n.h"

#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

namespace {

// Holds views and pointers, not texts: a map key points into a row's Chinese text and its value at
// the row itself. Every registered array must therefore keep its address and live as long as
// lookups go on; rows built in a local vector would leave dangling keys behind. The engine's own
// rows meet this as a constexpr array at namespace scope.
struct I18nState {
    // Only declared here, because the body needs kEntries and add_rows, which come further down.
    I18nState();
    // Guards the language and every change to the two containers; text_in reads the index without
    // it. A std::mutex cannot be locked twice by one thread, so code that holds it must not call
    // tr, current_language or another function here that locks.
    std::mutex mutex;
    // From the Chinese text to its row, over every table.
    std::unordered_map<std::string_view, const TextRow*> table;
    // The tables in the order they were added, the engine's first. The index cannot stand in for
    // this list: it has no order, and it drops a row whose key was already taken, while the row
    // still shows up here.
    std::vector<std::span<const TextRow>> tables;
    // Until set_language is called, tr gives the Chinese column. That column is also the key, so
    // in Chinese a known text and an unknown one both come back exactly as they were asked for.
    Language language = Language::Chinese;
};

// The engine's texts, a column per language (Chinese first: it is the key);
// the front ends add their own tables. The moving template ends with a space
// in both columns.
constexpr TextRow kEntries[] = {
    {"自动结束占用进程 (慎用)", "Auto-kill locking processes (Use with caution)"},
    {"正在全盘扫描，请耐心等待...", "Full scanning, please wait..."},
    {"正在扫描: {} ({}/{})", "Scanning: {} ({}/{})"},
    {"扫描出错: {}", "Scan error: {}"},
    {"正在迁移... {:.1}% - {}/s - 剩余约 {} ", "Moving... {:.1}% - {}/s - ETA {} "},
    {"速度: {}/s", "Speed: {}/s"},
    {"剩余时间: {}s", "Time left: {}s"},
    {"剩余时间: {}", "Time left: {}"},
    // Failures the engine wraps around the system's cause.
    {"{}: {}", "{}: {}"},
    {"{}: {}: {}", "{}: {}: {}"},
    {"{}; {}", "{}; {}"},
    {"{}{}", "{}{}"},
    {"无法锁定迁移记录", "Cannot lock the move records"},
    {"无法读取迁移记录", "Cannot read the move records"},
    {"迁回文件夹失败", "Moving the folder back failed"},
    {"目标路径位于源目录之内或就是源目录本身，已拒绝迁移: {}",
     "The target lies inside the folder or is the folder itself; not moved: {}"},
    {"（旧位置新出现的内容已移到 {}）", " (what appeared at the old place was moved to {})"},
    {"已结束占用进程: {}", "Ended the programs holding it: {}"},
    // Interrupted moves finished or undone at start, and moving folders back.
    {"已完成中断的迁移: {}", "Finished an interrupted move: {}"},
    {"已撤回中断的迁移: {}", "Rolled back an interrupted move: {}"},
    {"已完成中断的迁回: {}", "Finished an interrupted move back: {}"},
    {"已撤回中断的迁回: {}", "Rolled back an interrupted move back: {}"},
    {"迁移记录与磁盘不符，未做处理: {}", "A move record does not match the disk and was left alone: {}"},
    {"迁移记录无法读取，未做处理: {}", "A move record cannot be read and was left alone: {}"},
    {"处理中断的迁移失败: {}: {}", "Could not recover an interrupted move: {}: {}"},
    // Whose a folder under the target root is, and one process at a time.
    {"另一个 Quorvane 进程正在迁移、迁回或恢复文件夹，请等它结束后再试",
     "Another Quorvane process is moving, moving back or recovering folders; try again once it has finished"},
    {"此文件夹存放着本程序自己的缓存、日志和迁移记录，不能迁移: {}",
     "This folder holds Quorvane's own cache, log and move records and cannot be moved: {}"},
    {"目标文件夹 {} 存放着另一个已迁移文件夹 {} 的数据，已拒绝写入。请为此文件夹另选目标根目录，或先将那个文件夹迁回",
     "The target folder {} holds the data of another relocated folder, {}, and was not written to. Choose another "
     "target root for this folder, or move that folder back first"},
    {"目标文件夹 {} 存放着此文件夹迁移后的数据，但旧位置 {} 已不是本程序留下的链接，而是一个文件夹，已拒绝覆盖。"
     "请决定保留哪一份：要保留旧位置的文件夹，请先把目标文件夹移走再迁移；要保留目标中的数据，"
     "请用“修复”把旧位置的文件夹移到一旁并重新放回链接",
     "The target folder {} holds this folder's relocated data, but the old place {} is no longer the link Quorvane "
     "left: a folder stands there; nothing was overwritten. Choose which to keep: to keep the folder at the old "
     "place, move the target folder away, then move again; to keep the data at the target, use Repair, which sets "
     "the folder at the old place aside and puts the link back"},
    {"目标文件夹 {} 是此文件夹未完成的迁回留下的，迁回的文件夹已在旧位置 {}，已拒绝覆盖。"
     "请确认旧位置有需要的内容后删除目标文件夹，再迁移",
     "The target folder {} was left by an unfinished move back of this folder, which stands at the old place {} "
     "again; nothing was overwritten. Check that the old place holds what you need, delete the target folder, then "
     "move again"},
    {"此文件夹上次未完成的迁移在 {} 留有一份副本。请迁移到同一目标根目录以继续，或先删除该副本后再迁移到别处",
     "An unfinished earlier move of this folder left a copy in {}. Move it to the same target root to carry on, or "
     "delete that copy before moving it elsewhere"},
    {"目标文件夹 {} 是此文件夹迁回后未能删除的旧副本（迁回的文件夹在 {}），已拒绝覆盖。"
     "本程序每次启动时会再试着删除它：请关闭使用它的程序并重新启动本程序，或自行删除它，然后再迁移",
     "The target folder {} is the old copy a move back of this folder could not delete (the folder moved back is at "
     "{}); nothing was overwritten. Each start of Quorvane tries to delete it again: close the programs using it and "
     "start Quorvane again, or delete it yourself, then move again"},
    {"目标文件夹 {} 已存在，但不是本程序为此文件夹创建的，已拒绝写入。请将它移走或改名，或另选目标根目录后重试",
     "The target folder {} already exists but was not made by Quorvane for this folder, and was not written to. Move "
     "or rename it, or choose another target root, then try again"},
    {"{} 位于已迁移文件夹 {} 的数据 {} 之内，迁回那个文件夹时会被一并带走，已拒绝。请另选目标根目录",
     "{} lies inside the data of the relocated folder {} ({}) and would leave with it when it is moved back; refused. "
     "Choose another target root"},
    {"{} 之内存放着已迁移文件夹 {} 的数据 {}，移动它会使那个文件夹的链接失效，已拒绝。请先将那个文件夹迁回",
     "{} holds the data of the relocated folder {} ({}); moving it would break that folder's link, so it was refused. "
     "Move that folder back first"},
    {"{} 已迁回，但目标位置的副本未能删除，每次启动时会再试: {}",
     "{} was moved back, but its copy at the target could not be deleted; each start tries again: {}"},
    {"旧副本仍无法删除，下次启动时再试: {}: {}", "An old copy still cannot be deleted (tried again at the next start): {}: {}"},
    // The health of relocated folders, and Repair.
    {"正常", "Healthy"},
    {"目标文件夹不在: {}（所在磁盘 {} 可能未连接）", "Target folder missing: {} (is the drive {} connected?)"},
    {"旧位置的链接不见了，数据仍在目标文件夹: {}", "The link at the old place is gone; the data is still in the target: {}"},
    {"旧位置的链接被一个新文件夹取代: {}（修复会把它移到一旁并重新链接）",
     "The link at the old place was replaced by a new folder: {} (Repair sets it aside and links again)"},
    {"旧位置被其他内容占用: {}", "Something else stands at the old place: {}"},
    {"{} 只迁移了部分子文件夹（数据在 {}），只能再次迁移到同一目标根目录来完成，已拒绝迁移到其他位置",
     "Only some subfolders of {} were moved (their data is in {}); it can only be moved again to that same target "
     "root to finish the move, so another target root is refused"},
    {"部分迁移: {}（只有部分子文件夹已迁移；请关闭使用它的程序，再迁移一次）",
     "Partly moved: {} (only some subfolders were moved; close the program that uses it, then move it again)"},
    {"无需修复，链接完好: {}", "Nothing to repair: the link stands and leads to its target: {}"},
    {"已修复: {} 重新链接到 {}", "Repaired: {} links to {} again"},
    {"已修复: {} 重新链接到 {}；占据其位置的文件夹已移到 {}",
     "Repaired: {} links to {} again; the folder that had taken its place was set aside as {}"},
    {"修复失败: {}: {}", "Repair failed: {}: {}"},
    {"迁移记录中没有这个文件夹，已拒绝修复: {}", "The move records do not list this folder; not repaired: {}"},
    {"链接没有指向目标: {}", "The link does not lead to the target: {}"},
    {"修复失败，原位置的文件夹在 {}", "Repair failed; the folder from the old place is in {}"},
    {"无法把新文件夹移到一旁: {}: {}。可能被占用，相关进程: {}", "Could not set the new folder aside: {}: {}. It may be in use by: {}"},
    {"无法把新文件夹移到一旁: {}", "Could not set the new folder aside: {}"},
    // Folders that break behind a link, and what a target drive cannot hold.
    {"Microsoft Store 应用的数据在此，它们不跟随目录联接，迁移后这些应用会无法启动或丢失数据，不能迁移: {}",
     "Microsoft Store apps keep their data here and do not follow a junction: moved, they fail to start or lose "
     "their data. Cannot be moved: {}"},
    {"这是临时文件夹：其中的文件应当清理，而不是迁移；迁移后新的临时文件也会写到目标盘",
     "This is the temporary folder: its files should be cleaned up, not moved; once moved, new temporary files go "
     "to the target drive too"},
    {"此文件夹含有程序文件（.exe/.dll）：程序的更新程序可能会删除链接并在原处重新安装，迁移前请确认该程序能接受",
     "This folder holds programs (.exe/.dll): their updaters may remove the link and install again in the old "
     "place; make sure the program copes with it before moving"},
    {"Flatpak 不接受符号链接：迁移后它的应用可能无法安装、更新或启动",
     "Flatpak refuses symbolic links: once moved, its apps may fail to install, update or start"},
    {"这是回收站：其中的文件应当清空，而不是迁移；迁移后删除文件将跨盘复制",
     "This is the trash: it should be emptied, not moved; once moved, every deleted file is copied across drives"},
    {"无法写入此处：目标是只读的或是系统文件夹（{}）。请另选一个可写的磁盘上的目标根目录",
     "Cannot write here: the target is read-only or a system folder ({}). Choose a target root on a writable disk"},
    {"目标位于网络共享上（{}）：目录联接不能指向网络位置，已拒绝。请选择本机的一个磁盘",
     "The target is on a network share ({}): a junction cannot point there, so it is refused. Choose a disk of "
     "this computer"},
    {"目标位于网络文件系统上（{}）：网络断开时，程序将找不到迁移过去的数据。建议选择本机的磁盘",
     "The target is on a network file system ({}): while the network is down, programs cannot find the moved "
     "data. A disk of this computer is safer"},
    {"目标是可移动磁盘：拔出后，程序将找不到迁移过去的数据。建议选择固定磁盘",
     "The target is a removable drive: while it is unplugged, programs cannot find the moved data. A fixed disk "
     "is safer"},
    {"{} 不保存链接、权限和精确的时间：文件夹中的链接会丢失，时间会被取整。建议选择 NTFS 或 ext4 等文件系统",
     "{} keeps no links, modes or exact times: links inside the folders are lost and times are rounded. NTFS or "
     "ext4 keep them"},
    {"目标文件系统不区分大小写，而文件夹中有两个只差大小写的名字: {} 和 {}，已拒绝迁移。请改名其中一个，或选择 ext4 等区分大小写的目标",
     "The target's file system does not tell letter case apart, and the folder holds two names that differ only in "
     "case: {} and {}; the move is refused. Rename one of them, or choose a case-sensitive target such as ext4"},
    {"FAT32 无法存放 4 GiB 或更大的文件: {}，已拒绝迁移。请选择 NTFS、exFAT 或 ext4 等文件系统的目标",
     "FAT32 cannot hold a file of 4 GiB or more: {}; the move is refused. Choose a target on NTFS, exFAT or ext4"},
    {"{} 正被其他程序使用: {}。请先关闭这些程序，或勾选“自动结束占用进程”后重试",
     "{} is in use by other programs: {}. Close them first, or tick \"Auto-kill locking processes\" and try again"},
    // What the folder rows and the target panel tell before a move.
    {"不可迁移", "Cannot move"},
    {"注意", "Caution"},
    {"正在使用此文件夹的程序: {}", "Programs using this folder: {}"},
    {"本机其他账户也能打开目标根目录：他们能看到迁移过去的文件夹的名称，但打不开这些文件夹（迁移时设为只有你、SYSTEM 和管理员能访问）",
     "Other accounts on this computer can open the target root: they can see the names of the folders moved there, "
     "but cannot open them (each is made accessible only to you, SYSTEM and the administrators)"},
    {"本机其他账户也能打开目标根目录，迁移过去的数据可能被他们读取",
     "Other accounts on this computer can open the target root: data moved there may be readable by them"},
    {"目标与所选文件夹在同一文件系统上，迁移不会释放空间",
     "The target is on the same file system as a ticked folder: moving frees nothing"},
    {"目标空间不足: 需要 {}。请释放空间，或另选目标根目录",
     "Not enough space on the target: needs {}. Free some space, or choose another target root"},
    {"目标根目录必须是完整路径", "The target root must be a full path"},
    // Copy verification and what a copy leaves out.
    {"迁移后逐个文件校验副本（较慢）", "Verify each copied file before the old folder goes (slower)"},
    {"（跳过 {} 个套接字/设备）", " ({} sockets/devices skipped)"},
    {"（旧副本未能删除，下次启动时再试: {}）", " (the old copy could not be deleted; tried again at the next start: {})"},
    {"名称", "Name"},
    {"大小", "Size"},
    {"根目录", "Root"},
    {"路径", "Path"},
    {"正在迁移: {}", "Moving: {}"},
    {"迁移已停止，旧副本将在下次启动时删除", "The move was stopped; the old copy is deleted at the next start"},
    // Folders in use: who holds them.
    {"未找到占用的进程", "no process using it was found"},
    {"文件夹正在被使用: {}。相关进程: {}。请关闭这些程序后重试",
     "The folder is in use: {}. In use by: {}. Close them, then try again"},
    {"文件正在被使用: {}。相关进程: {}", "The file is in use: {}. In use by: {}"},
    {"整理目标目录失败: {}。可能被占用，相关进程: {}。已复制的内容保留在 {}，再次迁移时继续使用",
     "Could not give the copy its final name: {}. It may be in use by: {}. The copy stays in {} and the next "
     "move continues from it"},
    // The steps of a folder after its copy.
    {"正在核对副本...", "Verifying the copy..."},
    {"正在放置链接...", "Placing the link..."},
    {"正在释放空间...", "Freeing space..."},
    // What the engine reports, as the window shows it.
    {"{} 失败: {}", "{} failed: {}"},
    {"源路径不存在: {}", "The folder does not exist: {}"},
    {"目标路径已存在且不是目录: {}", "Something that is not a folder stands at the target: {}"},
    {"源路径是一个链接，已拒绝迁移: {}", "The folder is a link; not moved: {}"},
    {"源目录位于目标路径之内，已拒绝迁移: {}", "The folder lies inside the target; not moved: {}"},
    {"源目录中含有挂载点（另一个文件系统），已拒绝迁移: {}",
     "The folder holds a mount point (another file system); not moved: {}"},
    {"无法检查源目录中的挂载点", "Cannot check the folder for mount points"},
    {"目标磁盘空间不足: 需要 {}，可用 {}（{}）。请释放空间，或另选目标根目录",
     "Not enough space on the target: needs {}, {} free ({}). Free some space, or choose another target root"},
    {"{}。请释放目标磁盘的空间，或另选目标根目录", "{}. Free space on the target drive, or choose another target root"},
    {"{}。请关闭使用它的程序后重试", "{}. Close the program using it, then try again"},
    {"目标根目录不是文件夹：{}\n建议：选择一个新的目标根目录（例如 {}），或删除/更名该路径后重试",
     "The target root is not a folder: {}\nAdvice: choose another target root (for example {}), or delete or rename "
     "that path and try again"},
    {"无法创建目标根目录：{}\n系统错误：{}\n建议：确认目标磁盘存在且可写；尝试手动创建该目录；检查安全软件的拦截；"
     "建议使用 {} 作为目标根目录",
     "Cannot create the target root: {}\nSystem error: {}\nAdvice: check that the target drive exists and is "
     "writable; try creating the folder by hand; check whether security software blocks it; {} is a suggested "
     "target root"},
    {"目标根目录不是文件夹：{}\n建议：\n- 请选择一个新的目标根目录（例如 {}）\n- 或者删除/更名该路径后再重试",
     "The target root is not a folder: {}\nAdvice:\n- choose another target root (for example {})\n- or delete or "
     "rename that path and try again"},
    {"无法创建目标根目录：{}\n系统错误：{}\n建议：\n- 确认目标磁盘存在且可写\n- 尝试手动创建该目录看是否报权限\n"
     "- 检查是否被安全软件拦截\n- 避免把目标根目录放在受保护目录下（建议 {}）",
     "Cannot create the target root: {}\nSystem error: {}\nAdvice:\n- check that the target drive exists and is "
     "writable\n- try creating the folder by hand to see whether it is refused\n- check whether security software "
     "blocks it\n- keep the target root out of protected folders (suggested: {})"},
    {"文件复制失败", "Copying the files failed"},
    {"增量复制失败", "Copying the changes failed"},
    {"复制文件失败: {}", "Copying a file failed: {}"},
    {"复制失败: {}（目标位置已有{}: {}）", "Copy failed: {} (the target already holds a {}: {})"},
    {"文件", "file"},
    {"文件夹", "folder"},
    {"特殊文件", "special file"},
    {"复制校验失败", "Verifying the copy failed"},
    {"目标文件与原文件内容不一致:", "The copy differs from the original:"},
    {"{}，{} {}", "{}: {} {}"},
    {"目标与原项的{}不一致:", "The copy's {} differs from the original's:"},
    {"目标与原项的链接目标不一致:", "The copy's link leads elsewhere than the original's:"},
    {"类型", "type"},
    {"权限", "mode"},
    {"所有者", "owner"},
    {"修改时间", "modification time"},
    {"扩展属性", "extended attributes"},
    {"硬链接", "hard links"},
    {"链接", "link"},
    {"无法读取目标项", "Cannot read the copied entry"},
    {"无法读取目标目录", "Cannot read the copied folder"},
    {"无法读取原文件", "Cannot read the original file"},
    {"无法读取目标文件", "Cannot read the copied file"},
    {"无法列出", "Cannot list"},
    {"无法打开", "Cannot open"},
    {"无法读取", "Cannot read"},
    {"整理目标目录失败", "Renaming the copy into place failed"},
    {"无法创建临时目标目录", "Cannot create the staging folder"},
    {"无法打开目标目录", "Cannot open the target folder"},
    {"临时目录已存在但不是本程序创建的，已保留，请移走后重试: {}",
     "A staging folder this program did not make is in the way and was kept; move it away and try again: {}"},
    {"同步迁移期间的改动失败", "Carrying over the changes made during the move failed"},
    {"写入目标磁盘失败", "Writing to the target disk failed"},
    {"创建链接失败", "Creating the link failed"},
    {"创建链接失败: {}。已尝试恢复文件。", "Creating the link failed: {}. The files were put back."},
    {"创建链接失败: {}。已尝试恢复文件。{}", "Creating the link failed: {}. The files were put back. {}"},
    {"数据仍在 {}，旧位置出现的内容无法移开: {}",
     "The data is still at {}; what appeared at the old place cannot be moved aside: {}"},
    {"旧位置新出现的内容已移到 {}", "What appeared at the old place was moved to {}"},
    {"备份源目录失败: {}。可能被占用，相关进程 PID: {}",
     "Could not set the folder aside: {}. It may be in use by process IDs: {}"},
    {"恢复源目录失败，数据在 {}", "Putting the folder back failed; the data is at {}"},
    {"根目录创建软链接失败（{}），但已对 {}/{} 个子目录创建软链接（见日志）",
     "Linking the folder failed ({}), but {}/{} subfolders were linked (see the log)"},
    {"迁移后的目录中含有挂载点（另一个文件系统），已拒绝迁回: {}",
     "The moved folder holds a mount point (another file system); not moved back: {}"},
    {"无法检查迁移后目录中的挂载点", "Cannot check the moved folder for mount points"},
    {"另一个文件系统挂载于此，未删除", "Another file system is mounted here; not deleted"},
    {"此文件夹已迁移到 {}，但那里现在找不到它（所在磁盘可能未连接），已拒绝迁移到别处。请连接该磁盘后使用“修复”，或将它迁回",
     "This folder was moved to {}, which cannot be found now (is its drive connected?); not moved elsewhere. Connect "
     "that drive and use Repair, or move the folder back"},
    {"此文件夹已迁移到 {}，而旧位置 {} 现在是另一个文件夹，已拒绝迁移到别处。请使用“修复”放回链接，或将它迁回",
     "This folder was moved to {}, and another folder now stands at the old place {}; not moved elsewhere. Use "
     "Repair to put the link back, or move the folder back"},
    {"此文件夹上次中断的迁移把原来的数据留在备份 {} 中，而旧位置 {} 现在另有内容，已拒绝。请关闭使用它的程序，"
     "把旧位置的内容移走（取走其中需要的部分），然后重新启动本程序完成恢复",
     "An interrupted move of this folder left its original data in the backup {}, and something else now stands at "
     "the old place {}; refused. Close the program that uses it, move what stands at the old place away (take what "
     "you need from it), then start this program again to finish the recovery"},
    {"迁移记录与磁盘不符，未做处理: {}；原来的数据在备份 {} 中",
     "A move record does not match the disk and was left alone: {}; the original data is in the backup {}"},
    {"占据旧位置的文件夹已移到 {}，请从中取走需要的内容",
     "The folder that stood at the old place was moved to {}; take what you need from it"},
    {"旧位置不是本程序留下的链接，已拒绝迁回: {}", "The old place is not a link this program left; not moved back: {}"},
    {"迁移已取消", "The move was cancelled"},
    {"无法写入迁移记录", "Cannot write the move record"},
    {"无效的源路径", "Invalid folder path"},
    {"任务队列已关闭", "The task queue was closed"},
    {"mklink 失败: {}", "mklink failed: {}"},
    {"路径中有以点或空格结尾的名称，Windows 会去掉它们而指向另一个文件夹: {}",
     "a name in the path ends in a dot or a space, which Windows drops, so the link would lead to another folder: {}"},
    {"路径含有无法写成文本的字符: {}", "the path holds a character that cannot be written as text: {}"},
    {"路径含有 cmd 会改写的字符: {}", "the path holds a character cmd would change: {}"},
    {"旧位置上没有链接", "no link stands at the old place"},
    {"链接没有通向目标", "the link does not lead to the target"},
    {"旧位置上的链接不是目录联接", "the link at the old place is not a directory junction"},
    {"无法启动 Restart Manager 会话: {}", "Cannot start a Restart Manager session: {}"},
    {"无法注册资源: {}", "Cannot register the file with the Restart Manager: {}"},
    {"获取进程列表失败: {}", "Cannot get the list of processes: {}"},
    {"不会结束本程序自己（进程 {}）", "This program itself is never ended (process {})"},
    {"不会结束系统服务或关键进程（进程 {}）", "A system service or critical process is never ended (process {})"},
    {"进程 {} 已不是占用文件的那个进程", "Process {} is no longer the one that held the file"},
    {"进程 {} 不是被发现占用或使用该文件夹的进程，不会结束",
     "Process {} was not found holding or using the folder; it is not ended"},
    {"进程 {} 在 {} 秒内没有退出", "Process {} did not end within {} seconds"},
    {"同一文件夹给出了两次: {}", "The same folder was given twice: {}"},
    {"退出码:\n"
     "  0  完成\n"
     "  1  部分失败: 有文件夹失败，其余已完成\n"
     "  2  用法错误\n"
     "  3  未做任何改动即被拒绝\n"
     "  4  无法运行: 根目录、扫描或输出失败\n"
     "  5  被信号中断 (INT、TERM、HUP): 进行中的一步已完成或已撤回",
     "Exit status:\n"
     "  0  done\n"
     "  1  partly failed: a folder failed, the others were done\n"
     "  2  usage error\n"
     "  3  refused before anything changed\n"
     "  4  could not run: a root, the scan or the output failed\n"
     "  5  interrupted by a signal (INT, TERM, HUP): the step under way was finished or undone"},
    // Recorded places: a target, a kept copy, a backup.
    {"现在位于 {} 的磁盘不是 {} 迁移时所用的磁盘：请连接那块磁盘后再试",
     "The drive now at {} is not the one {} was moved to: connect that drive and start again"},
    {"{} 迁移到的 {} 不在（所在磁盘 {} 可能未连接）：请连接那块磁盘后再试",
     "{} was moved to {}, which is not there (is the drive {} connected?): connect that drive and start again"},
    {"未做处理: {}：{}", "Left alone: {}: {}"},
    {"；原来的数据在备份 {} 中", "; the original data is in the backup {}"},
    {"原来的数据在备份 {} 中", "the original data is in the backup {}"},
    {"已撤回中断的迁移: {}（{}）", "Rolled back an interrupted move: {} ({})"},
    {"已撤回中断的迁回: {}（{}）", "Rolled back an interrupted move back: {} ({})"},
    {"无法创建链接: {}", "the link cannot be made: {}"},
    {"迁移未完成，旧位置没有链接: {}（下次启动时会完成或撤回；数据在迁移记录所指的备份中）",
     "The move did not finish and the old place has no link: {} (the next start finishes or undoes it; the data is in "
     "the backup the move record names)"},
    {"迁移未完成: {}，原来的数据在备份 {} 中；请关闭使用它的程序后重新启动本程序",
     "The move did not finish: {}, the original data is in the backup {}; close the programs that use it and start "
     "this program again"},
    {"{} 是（或包含）应用数据根目录 {}，不能整个迁移，已拒绝",
     "{} is (or holds) the application-data root {}: it cannot be moved whole, refused"},
};

// Takes no lock and gets the state as a parameter, because it serves two callers: the constructor,
// where the state is not yet reachable through state(), and add_text_table, which already holds
// the mutex. Locking in here would deadlock the second, and calling state() in here would re-enter
// the initialization the first is part of.
void add_rows(I18nState& s, std::span<const TextRow> rows) {
    // The loop variable must be a reference: the address of a copy would dangle after each turn.
    // emplace leaves an existing key alone, so the first row added for a Chinese text wins. If a
    // later table brought its own row for "名称" with the English "Title", tr would still answer
    // "Name" from the engine's row. The Chinese text must not be null, since the key is a view
    // measured from it.
    for (const auto& row : rows) s.table.emplace(row.text[0], &row);
    // Stores the span alone, so the rows stay where the caller keeps them. The whole table is
    // listed, including rows the index passed over as duplicates.
    s.tables.push_back(rows);
}

// Runs inside the initialization of the static in state(), when no other thread can have a
// reference to the object yet, so the mutex is not needed. As the engine's rows go in before any
// others, no table added later can replace one of their translations.
I18nState::I18nState() { add_rows(*this, kEntries); }

// The enum's value is the column number: for the row of "大小", Chinese (0) gives "大小" and English
// (1) gives "Size". The index is not checked, so a new Language value needs a further text in
// every row first, and reordering the enum would swap the languages. The pointer returned is into
// the row and stays good as long as the row does.
const char* column(const TextRow& row, Language language) { return row.text[static_cast<std::size_t>(language)]; }

// Built once, even when threads race.
I18nState& state() {
    // A static inside the function is built at the first call, so an initializer in another source
    // file may add its table before this file's own initializers have had their turn. As a
    // namespace-scope object it could be used before it was constructed. kEntries raises no such
    // question: being constexpr, it is filled in before any code runs.
    static I18nState s;
    return s;
}

}  // namespace

// Looks the key up in the index and picks the column of the current language. With English set,
// "速度: {}/s" gives "Speed: {}/s": placeholders come back unfilled, and putting values in is left
// to the caller. The result is a string of its own, so it depends neither on the lock nor on the
// memory behind the key.
std::string tr(std::string_view key) {
    I18nState& s = state();
    // Held over both the lookup and the reading of the language, so a set_language on another
    // thread falls either before this text or after it.
    std::lock_guard lock(s.mutex);
    // The match is byte for byte. "剩余时间: {}s" and "剩余时间: {}" are separate rows, and a key that
    // differs by one space or by a full-width colon finds nothing. Editing a Chinese text in a
    // table therefore means editing each place that asks for it, or those places fall back to
    // Chinese in the English window.
    if (auto it = s.table.find(key); it != s.table.end()) return column(*it->second, s.language);
    // An unknown key is no error: the caller gets its own text back, still usable as a message or
    // a template. A missing row thus shows only as untranslated text when the language is English.
    return std::string(key);
}

// Does what tr does for a language the caller names, and neither reads nor changes the current
// one. It suits a text that must stay in one language whatever the user picks, or several texts
// that must agree with each other even if the language is switched between the calls.
std::string text_in(std::string_view key, Language language) {
    // The const reference keeps this function to reading. Any number of threads may search an
    // unordered_map at once as long as none of them changes it, and calling a non-const member
    // here would break that.
    const I18nState& s = state();
    // Tables are added before main runs and rows never change: no lock for them.
    if (auto it = s.table.find(key); it != s.table.end()) return column(*it->second, language);
    // The same fallback as in tr, so the two differ only in where the language comes from.
    return std::string(key);
}

// Takes effect for tr calls that come after it. Strings handed out earlier keep their language, so
// whoever stores translated text has to ask for it again. Nothing is saved here: each run starts
// in Chinese until this is called.
void set_language(Language language) {
    I18nState& s = state();
    std::lock_guard lock(s.mutex);
    s.language = language;
}

// A snapshot: another thread may change the language as soon as this returns. To build several
// texts in one language, call this once and pass the answer to text_in, rather than calling tr for
// each of them.
Language current_language() {
    I18nState& s = state();
    std::lock_guard lock(s.mutex);
    // The value is copied out before the guard releases the mutex, so the read cannot overlap the
    // write in set_language.
    return s.language;
}

// Gives the engine's rows alone, without the tables added later; text_tables has those too. It
// needs no lock and does not even build the state, because the array is constant, and the span
// stays valid for the whole run.
std::span<const TextRow> text_table() { return kEntries; }

// The rows are referred to, not copied, so the caller passes an array with static storage. Call it
// before other threads translate: adding a key can make the map rehash, and a text_in running at
// that moment searches without the lock. Adding the same table twice leaves the lookups as they
// were but lists it twice in text_tables.
bool add_text_table(std::span<const TextRow> rows) {
    I18nState& s = state();
    // Keeps two additions, or an addition and a tr, from touching the containers at the same time.
    std::lock_guard lock(s.mutex);
    add_rows(s, rows);
    // The result is the same on each call and reports nothing, not even skipped duplicates. Having
    // a value lets the call stand as the initializer of a namespace-scope variable, which is how a
    // table can be added before main.
    return true;
}

// Lists every table for a caller that wants to go through the rows themselves, such as one
// checking that both columns are filled. Rows with a repeated key appear as often as they were
// added, though lookups use only the first.
std::vector<std::span<const TextRow>> text_tables() {
    I18nState& s = state();
    std::lock_guard lock(s.mutex);
    // Returns a copy of the list, made while the lock is still held: a reference would be open to
    // a push_back that moves the elements. Only the spans are copied, so the cost is small and the
    // rows seen through them are the registered ones.
    return s.tables;
}

}  // namespace qv
