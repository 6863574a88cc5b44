// Free space and the file system type of the volume that holds a path.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <sstream>
#include <string>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

// The mount of device `dev` in /proc/self/mountinfo: "id parent major:minor
// root mount-point options [optional...] - type source super-options".
void find_mount(dev_t dev, VolumeInfo& info) {
    std::ifstream in("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mount_point, word;
        fields >> id >> parent >> device >> root >> mount_point;
        if (device != wanted) continue;
        while (fields >> word && word != "-") {
        }
        fields >> info.file_system;
        info.mount_point = mount_point;
        return;
    }
}

// File systems whose data lives on another machine.
bool is_network_type(std::string_view type) {
    for (std::string_view net : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph", "glusterfs", "davfs",
                                 "fuse.sshfs", "fuse.rclone", "fuse.glusterfs", "lustre"})
        if (type == net) return true;
    return false;
}

std::optional<std::string> first_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    return line;
}

// The block device's own flag, or its disk's for a partition; a USB disk
// that calls itself fixed is still one a user unplugs.
bool is_removable(dev_t dev) {
    const fs::path block = fs::path("/sys/dev/block") / (std::to_string(major(dev)) + ":" + std::to_string(minor(dev)));
    std::error_code ec;
    const fs::path device = fs::canonical(block, ec);
    if (ec) return false;
    for (const fs::path& at : {device, device.parent_path()})
        if (first_line(at / "removable") == "1") return true;
    return device.string().find("/usb") != std::string::npos;
}

}  // namespace

Result<VolumeInfo> PosixPlatform::volume_info(const fs::path& p) {
    struct ::statvfs vfs{};
    if (::statvfs(p.c_str(), &vfs) != 0) return fail(os_error(errno));
    struct ::stat st{};
    if (::stat(p.c_str(), &st) != 0) return fail(os_error(errno));
    VolumeInfo info;
    info.free_bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    info.total_bytes = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    find_mount(st.st_dev, info);
    info.read_only = (vfs.f_flag & ST_RDONLY) != 0;
    if (is_network_type(info.file_system)) info.kind = VolumeKind::network;
    else if (is_removable(st.st_dev)) info.kind = VolumeKind::removable;
    return info;
}

}  // namespace qv::posix
