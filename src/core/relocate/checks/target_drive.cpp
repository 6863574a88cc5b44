/*
 * Judges a target drive by its file system, kind and path, as notes that either refuse a move or
 * only warn. The note builders work on facts handed to them, so the target report and the move's
 * first check reach the same verdicts. `refuse_unfit_drive` joins them for one source folder: it
 * finds the drive, stops at the first refusal, logs the warnings, and then runs the checks that
 * must look inside the source.
 */
#include "core/relocate/checks/target_drive.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/i18n/i18n.h"
#include "core/folder.h"
#include "core/log/log.h"
#include "core/relocate/checks/letter_case.h"
#include "core/scanner/scan.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: `std::tolower` is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Kernel and memory file systems that hold no user data: nothing made
// there survives, or nothing can be made at all.
bool is_system_file_system(std::string_view type) {
    for (std::string_view t : {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "debugfs", "tracefs",
                               "securityfs", "pstore", "bpf", "configfs", "efivarfs", "fusectl", "mqueue", "hugetlbfs",
                               "autofs", "binfmt_misc", "rpc_pipefs", "nsfs", "selinuxfs"})
        if (type == t) return true;
    return false;
}

constexpr const char* cannot_write_text = "无法写入此处：目标是只读的或是系统文件夹（{}）。请另选一个可写的磁盘上的目标根目录";
constexpr const char* network_refused_text =
    "目标位于网络共享上（{}）：目录联接不能指向网络位置，已拒绝。请选择本机的一个磁盘";
constexpr const char* network_warned_text =
    "目标位于网络文件系统上（{}）：网络断开时，程序将找不到迁移过去的数据。建议选择本机的磁盘";
constexpr const char* removable_text =
    "目标是可移动磁盘：拔出后，程序将找不到迁移过去的数据。建议选择固定磁盘";
constexpr const char* fat_text =
    "{} 不保存链接、权限和精确的时间：文件夹中的链接会丢失，时间会被取整。建议选择 NTFS 或 ext4 等文件系统";
constexpr const char* large_file_text =
    "FAT32 无法存放 4 GiB 或更大的文件: {}，已拒绝迁移。请选择 NTFS、exFAT 或 ext4 等文件系统的目标";

}  // namespace

bool cannot_write(const VolumeInfo& v) { return v.read_only || is_system_file_system(v.file_system); }

bool is_fat32(const VolumeInfo& v) {
    // Windows names it FAT32; Linux mounts every FAT as vfat (or msdos):
    // all of them stop at the same file size.
    const std::string t = lower(v.file_system);
    return t == "fat32" || t == "fat" || t == "vfat" || t == "msdos";
}

// exFAT is added here and not in `is_fat32`, because it loses links too but has no 4 GiB file
// limit.
bool keeps_no_links(const VolumeInfo& v) { return is_fat32(v) || lower(v.file_system) == "exfat"; }

std::optional<DriveNote> network_path_note(const std::filesystem::path& target_root, System system) {
    if (system != System::windows) return std::nullopt;
    const std::string text = path_text(target_root);
    const auto separator = [&](std::size_t i) { return i < text.size() && (text[i] == '\\' || text[i] == '/'); };
    // Two leading separators of either slant mark a network or device path; anything else, such as
    // `D:\AppData`, is left to the other checks.
    if (!separator(0) || !separator(1)) return std::nullopt;
    // `\\?\D:\...` and `\\.\` name local places; `\\?\UNC\...` is a share.
    const bool local = text.size() > 3 && (text[2] == '?' || text[2] == '.') && separator(3) &&
                       lower(text.substr(4, 4)) != "unc\\" && lower(text.substr(4, 4)) != "unc/";
    // For `\\?\D:\x` the four characters from index 4 are `D:\x`, so it is local. For
    // `\\?\UNC\srv` they are `UNC\`, and for `\\server\share` the third character is `s`, so both
    // are refused as shares.
    if (local) return std::nullopt;
    return DriveNote{true, say(network_refused_text, {text})};
}

std::vector<DriveNote> drive_notes(const VolumeInfo& v, System system) {
    // A volume without a mount point is named by its file system type, so the text's brackets are
    // filled either way.
    const std::string where = v.mount_point.empty() ? v.file_system : v.mount_point;
    std::vector<DriveNote> notes;
    // The order of these steps keeps refusals first: the two that can refuse come before the
    // removable and FAT warnings. A network drive refuses only on Windows, where the links cannot
    // point to it.
    if (cannot_write(v)) notes.push_back({true, say(cannot_write_text, {where})});
    if (v.kind == VolumeKind::network)
        notes.push_back(system == System::windows ? DriveNote{true, say(network_refused_text, {where})}
                                                  : DriveNote{false, say(network_warned_text, {where})});
    if (v.kind == VolumeKind::removable) notes.push_back({false, say(removable_text)});
    if (keeps_no_links(v)) notes.push_back({false, say(fat_text, {v.file_system})});
    return notes;
}

std::optional<DriveNote> large_file_note(const VolumeInfo& v, const fs::path& largest_file, std::uint64_t largest_size) {
    // The limit itself is already too large: a file of 4294967295 bytes passes, one of 4294967296
    // is refused.
    if (!is_fat32(v) || largest_size < fat32_file_limit) return std::nullopt;
    return DriveNote{true, say(large_file_text, {path_text(largest_file)})};
}

std::optional<fs::path> nearest_existing_folder(fs::path p) {
    while (true) {
        if (auto meta = platform().read_metadata(p); meta && meta->is_directory()) return p;
        // Ends the climb at a root such as `/`, or at the empty path a relative name runs down to;
        // without it the loop would not stop. A plain file on the way is passed over like a
        // missing folder.
        if (!p.has_relative_path()) return std::nullopt;
        p = p.parent_path();
    }
}

Status refuse_unfit_drive(const fs::path& source, const fs::path& kind_root, System system) {
    const auto existing = nearest_existing_folder(kind_root);
    if (!existing) return {};
    auto volume = platform().volume_info(*existing);
    // Unknown: the move itself finds out what the drive cannot do.
    if (!volume) return {};
    // Runs before the case check, so no probe file is tried on a drive that is refused anyway.
    for (const auto& note : drive_notes(*volume, system)) {
        if (note.refused) return fail(note.text);
        log_line("target drive: " + chinese_text(note.text));
    }
    // The probe goes into the folder that exists now, since `kind_root` may not have been made.
    if (auto cased = refuse_case_clash(source, *existing); !cased) return cased;
    // Other file systems are spared the walk over the whole source, which serves only to find its
    // largest file.
    if (!is_fat32(*volume)) return {};
    const auto totals = folder_totals(source);
    if (auto note = large_file_note(*volume, totals.largest_file, totals.largest_size)) return fail(note->text);
    return {};
}

}  // namespace qv
