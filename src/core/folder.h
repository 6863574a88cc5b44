#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8_text.h"  // path_text: how every folder is shown

namespace qv {

enum class RootKind : std::uint8_t { Local = 0, Roaming = 1 };

// Also the folder names under the target root.
constexpr std::string_view root_kind_text(RootKind k) {
    return k == RootKind::Local ? "Local" : "Roaming";
}

enum class Language : std::uint8_t { Chinese = 0, English = 1 };
// The text table has a column per language, in this order.
inline constexpr std::size_t language_count = 2;

// What a scan learnt of a folder's files beyond their size.
struct FolderFacts {
    std::uint64_t allocated = 0;  // what the files hold on disk: what a move frees
    std::filesystem::path largest_file{};  // full path; empty when unknown or no file
    std::uint64_t largest_size = 0;
    bool holds_programs = false;  // .exe or .dll files inside
    bool operator==(const FolderFacts&) const = default;
};

// The folder's size as the scan before this one found it.
struct EarlierSize {
    std::uint64_t size = 0;
    std::uint64_t scanned_time = 0;  // seconds since 1970
    bool operator==(const EarlierSize&) const = default;
};

// One large folder found by a scan.
struct FolderItem {
    std::filesystem::path path;
    std::string name;  // last component as UTF-8, U+FFFD where it cannot be represented
    std::uint64_t size = 0;
    RootKind kind = RootKind::Local;
    FolderFacts facts{};
    std::optional<EarlierSize> earlier{};  // nothing when no earlier scan measured it

    bool operator==(const FolderItem&) const = default;
};

}  // namespace qv
