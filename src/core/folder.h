#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

enum class RootKind : std::uint8_t { Local = 0, Roaming = 1 };

// Also the folder names under the target root.
constexpr std::string_view root_kind_text(RootKind k) {
    return k == RootKind::Local ? "Local" : "Roaming";
}

enum class Language : std::uint8_t { Chinese = 0, English = 1 };

// One large folder found by a scan.
struct FolderItem {
    std::filesystem::path path;
    std::string name;  // last component as UTF-8, U+FFFD where it cannot be represented
    std::uint64_t size = 0;
    RootKind kind = RootKind::Local;

    bool operator==(const FolderItem&) const = default;
};

// A path as display text: UTF-8, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& p);
// Bytes as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace qv
