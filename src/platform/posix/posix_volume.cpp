// Free space and the file system type of the volume that holds a path.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>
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
    return info;
}

}  // namespace qv::posix
