#pragma once
// Links in test trees, made and read the way the system at hand has them: a
// directory junction on Windows, a symbolic link elsewhere. Failures throw
// std::filesystem::filesystem_error, as the std::filesystem calls they stand for.

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::test {

// A link at `link` to the folder `target` (a relative target is taken from
// the link's folder, as a symbolic link would).
void make_dir_link(const std::filesystem::path& target, const std::filesystem::path& link);
// A link at `link` to the file `target` (Windows: a symbolic link, which this
// build may make without privilege).
void make_file_link(const std::filesystem::path& target, const std::filesystem::path& link);
// The entry itself is a link of either kind.
bool is_link(const std::filesystem::path& p);
// A link's target as it was made (a junction's printed name).
std::filesystem::path read_link(const std::filesystem::path& p);
// A junction made here reads back with its target (Debian's Wine makes none).
// Probed once, with a few tries, and the answer printed. Where this run must
// make junctions (QV_NEEDS_JUNCTIONS=1, from scripts/wine-pick.sh), a failed
// probe fails the case that asks instead of letting it skip.
bool can_make_junctions();
// A junction renamed is the junction moved, its target left as it was (the
// Wine that makes junctions turns the target into one and hides its files).
bool can_rename_junctions();

}  // namespace qv::test

// Skips, saying why, a case that needs a junction to stand.
#define QV_NEEDS_JUNCTIONS()              \
    if (!::qv::test::can_make_junctions()) \
    GTEST_SKIP() << "no junction can be made here (`mklink /J` exits 0 having made nothing)"
