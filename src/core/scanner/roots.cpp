#include "core/scanner/roots.h"

#include <filesystem>
#include <optional>

#include "core/fs_checks.h"
#include "base/utf8_text.h"
#include "platform/platform.h"

namespace qv {

namespace {

struct RootSource {
    const char* variable;      // the Windows name, used when set
    const char* xdg_variable;  // otherwise this one
    const char* home_first;    // otherwise $HOME/<home_first>/<home_second>
    const char* home_second;
};

constexpr RootSource local_source{"LOCALAPPDATA", "XDG_DATA_HOME", ".local", "share"};
constexpr RootSource roaming_source{"APPDATA", "XDG_CONFIG_HOME", ".config", nullptr};

// Empty or relative counts as unset, as XDG asks; a relative root would
// name a different folder for every working folder. Windows writes its
// roots with a drive (C:\Users\…), which is absolute there.
std::optional<std::string> set_value(const char* name) {
    auto value = platform().env(name);
    if (value && !value->starts_with('/') && !path_from_utf8(*value).is_absolute()) return std::nullopt;
    return value;
}

std::optional<std::string> root_value(const RootSource& source) {
    if (auto v = set_value(source.variable)) return v;
    if (auto v = set_value(source.xdg_variable)) return v;
    const auto home = set_value("HOME");
    if (!home) return std::nullopt;
    auto root = std::filesystem::path(*home) / source.home_first;
    if (source.home_second) root /= source.home_second;
    return root.string();
}

Result<std::string> read_root(const RootSource& source) {
    auto value = root_value(source);
    if (!value) return fail("environment variable not found");
    if (!is_valid_utf8(*value)) {
        return fail("environment variable was not valid unicode: " + debug_quoted(*value));
    }
    return *value;
}

}  // namespace

Result<ScanRoots> read_scan_roots() {
    auto local = read_root(local_source);
    QV_TRY(local);
    auto roaming = read_root(roaming_source);
    QV_TRY(roaming);
    ScanRoots roots{std::move(*local), std::move(*roaming)};
    // "R" and "R/" or "L/../R" name one folder: its folders count once.
    roots.same_folder = same_entry(path_from_utf8(roots.local), path_from_utf8(roots.roaming));
    return roots;
}

}  // namespace qv
