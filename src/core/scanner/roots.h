#pragma once
// The two application-data roots a scan looks at.

#include <string>

#include "base/error.h"

namespace qv {

struct ScanRoots {
    std::string local;    // LOCALAPPDATA, or its XDG stand-in
    std::string roaming;  // APPDATA, or its XDG stand-in
    bool same_folder = false;  // both lead to one folder (device and inode): scanned once, as Local
};

// Fails with "environment variable not found" or "environment variable was
// not valid unicode: ..." when a root cannot be named.
[[nodiscard]] Result<ScanRoots> read_scan_roots();

}  // namespace qv
