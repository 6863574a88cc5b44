#pragma once
// Extended attributes and POSIX ACLs for the fixtures of Linux-only cases.

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::test {

inline void set_attribute(const std::filesystem::path& p, const std::string& name, const std::string& value) {
    ASSERT_EQ(::lsetxattr(p.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << name << " on " << p;
}

// A POSIX ACL as the kernel keeps it (`system.posix_acl_access` or
// `_default`): the owner rw, the user 1000 `user`, the group `group`, the
// mask `mask`, others `other` (permission bits: 4 read, 2 write, 1 search).
inline std::string acl_for_user_1000(std::uint16_t user, std::uint16_t group, std::uint16_t mask,
                                     std::uint16_t other) {
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const std::uint32_t none = 0xFFFFFFFF;
    const Entry entries[] = {{0x01, 6, none}, {0x02, user, 1000}, {0x04, group, none}, {0x10, mask, none},
                             {0x20, other, none}};
    std::string bytes(4, '\0');
    bytes[0] = 2;  // version
    for (const Entry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
    return bytes;
}

}  // namespace qv::test
