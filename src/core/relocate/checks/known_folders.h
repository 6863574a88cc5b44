#pragma once
// Folders that are known to break, or to be the wrong thing to move, once
// they stand behind a link: a small table kept beside the code, with the
// reason as a row of the text table.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/error.h"
#include "core/folder.h"

namespace qv {

enum class FolderRisk : std::uint8_t { none, warned, refused };

// Which system's folder layout a name is looked up in.
// `xdg`: Linux and other systems with the XDG folder layout.
enum class System : std::uint8_t { xdg, windows };
#ifdef _WIN32
inline constexpr System this_system = System::windows;
#else
inline constexpr System this_system = System::xdg;
#endif

struct FolderVerdict {
    FolderRisk risk = FolderRisk::none;
    Message reason;  // empty for none
};

// What is known about moving the first-level folder `folder` of a root of
// `kind`. `holds_programs`: the scan saw .exe or .dll files inside.
FolderVerdict folder_verdict(const std::filesystem::path& folder, RootKind kind, bool holds_programs = false,
                             System system = this_system);

// The program's own folder (its cache, log and move records), anything in it,
// or anything holding it: refused.
[[nodiscard]] Status refuse_own_folder(const std::filesystem::path& source);
// The refused rows of the table, the program's own folder among them.
[[nodiscard]] Status refuse_known_folder(const std::filesystem::path& source, RootKind kind,
                                         System system = this_system);

// One row of the table as the README lists it.
struct KnownFolder {
    const char* name;
    RootKind kind;
    System system;
    FolderRisk risk;
    const char* reason;  // text-table key
};
std::span<const KnownFolder> known_folders();

}  // namespace qv
