/*
 * Checks how read_scan_roots picks the Local and Roaming roots from environment variables, and how
 * debug_quoted escapes text. Each case installs a FaultPlatform through ScopedPlatform and sets
 * variables on it before calling the reader, which takes its values from there. Success is
 * compared root by root, failure by the exact message.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/scanner/roots.h"
#include "base/utf8_text.h"
#include "support/fault_platform.h"

namespace qv::test {
namespace {

using Env = std::vector<std::pair<const char*, std::optional<std::string>>>;

// Each root has its own chain: LOCALAPPDATA, XDG_DATA_HOME, then .local/share under HOME; and
// APPDATA, XDG_CONFIG_HOME, then .config under HOME. If either chain runs out, the whole read
// fails, even when the other root was found.
TEST(ScanRootsTest, WindowsVariablesFirstThenXdgThenHome) {
    struct Case {
        const char* what;
        // Variables that a case leaves out are ones its outcome does not depend on.
        Env env;
        std::string local;    // or the error text when roaming is empty
        std::string roaming;
    };
    const auto none = std::nullopt;
    // Invalid UTF-8 is not passed over like an empty or relative value: a stray byte in
    // XDG_DATA_HOME ends the read with an error that quotes it.
    const std::vector<Case> cases = {
        {"Windows names",
         {{"LOCALAPPDATA", "/w/local"}, {"APPDATA", "/w/roam"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}},
         "/w/local", "/w/roam"},
        {"XDG stand-ins",
         {{"LOCALAPPDATA", none}, {"APPDATA", none}, {"XDG_DATA_HOME", "/xd"}, {"XDG_CONFIG_HOME", "/xc"},
          {"HOME", "/h"}},
         "/xd", "/xc"},
        {"HOME defaults, empty or relative XDG counts as unset",
         {{"LOCALAPPDATA", none}, {"APPDATA", none}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", "rel/conf"},
          {"HOME", "/h"}},
         "/h/.local/share", "/h/.config"},
        {"relative or empty Windows names count as unset too",
         {{"LOCALAPPDATA", "rel/local"}, {"APPDATA", ""}, {"XDG_DATA_HOME", "/xd"}, {"XDG_CONFIG_HOME", "/xc"}},
         "/xd", "/xc"},
        {"-starting relative name is no root",
         {{"LOCALAPPDATA", "-n"}, {"XDG_DATA_HOME", none}, {"HOME", none}, {"APPDATA", "/r"}},
         "environment variable not found", ""},
        {"Roaming cannot be named",
         {{"LOCALAPPDATA", "/w/local"}, {"APPDATA", none}, {"XDG_CONFIG_HOME", none}, {"HOME", none}},
         "environment variable not found", ""},
        {"invalid bytes in a stand-in are reported too",
         {{"LOCALAPPDATA", none}, {"XDG_DATA_HOME", "/d\xE9"}, {"APPDATA", "/r"}},
         "environment variable was not valid unicode: \"/d\\xE9\"", ""},
        {"valid UTF-8 is taken byte for byte",
         {{"LOCALAPPDATA", "/\xE4\xB8\xAD\x7F"}, {"APPDATA", "/r\\x"}},
         "/\xE4\xB8\xAD\x7F", "/r\\x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh platform per case keeps variables from leaking into the next one. Declared
        // before ScopedPlatform, it is also destroyed after it.
        FaultPlatform fault;
        ScopedPlatform installed(fault);
        for (const auto& [name, value] : c.env) fault.set_env(name, value);
        const auto roots = read_scan_roots();
        if (c.roaming.empty()) {
            ASSERT_FALSE(roots.has_value());
            EXPECT_EQ(roots.error().message(), c.local);
        } else {
            ASSERT_TRUE(roots.has_value()) << roots.error().message();
            // Compared as paths: Windows joins the HOME defaults with its own separator.
            EXPECT_EQ(path_from_utf8(roots->local), path_from_utf8(c.local));
            EXPECT_EQ(path_from_utf8(roots->roaming), path_from_utf8(c.roaming));
        }
    }
}

// Windows sets its roots with a drive: there they are roots, elsewhere relative names.
TEST(ScanRootsTest, DriveFormRootsCountWhereTheSystemWritesPathsSo) {
    FaultPlatform fault;
    ScopedPlatform installed(fault);
    const std::string drive_form = "C:\\Users\\u\\AppData\\Local";
    fault.set_env("LOCALAPPDATA", drive_form);
    // Where the drive form is only a relative name, the chain moves on to this value instead of
    // failing.
    fault.set_env("XDG_DATA_HOME", "/xd");
    fault.set_env("APPDATA", "/r");
    const auto roots = read_scan_roots();
    ASSERT_TRUE(roots.has_value()) << roots.error().message();
#ifdef _WIN32
    EXPECT_EQ(roots->local, drive_form);
#else
    EXPECT_EQ(roots->local, "/xd");
#endif
}

TEST(ScanRootsTest, DebugQuotedForm) {
    // The explicit length 7 keeps the embedded NUL and the four characters after it; converting
    // the bare literal would stop at the NUL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/\xE4\xB8\xAD", "\"/\xE4\xB8\xAD\""},
        {std::string("\n\\\0\t\r\"'", 7), "\"\\n\\\\\\0\\t\\r\\\"'\""},
        {"\x7F\x1B\xC2\x85", "\"\\u{7f}\\u{1b}\\u{85}\""},
        {"a\xE2\x82", "\"a\\xE2\\x82\""},           // cut-off sequence
        {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},   // a surrogate is not UTF-8
        {"\xC0\xAF", "\"\\xC0\\xAF\""},              // overlong
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(debug_quoted(in), out);
}

}  // namespace
}  // namespace qv::test
