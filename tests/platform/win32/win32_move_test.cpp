// A whole move on Windows' file system: the copy must reach every name NTFS
// allows (a trailing dot or space, a device name) and keep the read-only
// attribute, the junction must lead to it, and a failed junction must end
// with every file back at the old place. Names `cmd` would rewrite
// are refused before anything is written.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "core/events.h"
#include "core/log/log.h"
#include "base/pause.h"
#include "core/relocate/move.h"
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"
#include "support/dir_link.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"
#include "wine.h"
#include "support/move_wrappers.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The `\\?\` form built by hand: the system's path clean-up would strip a
// trailing dot or space and turn `nul` into the device.
std::wstring raw(const fs::path& folder, std::wstring_view name) {
    return L"\\\\?\\" + folder.native() + L"\\" + std::wstring(name);
}

void put(const fs::path& folder, std::wstring_view name, std::string_view text, DWORD attributes = 0) {
    win32::Handle h(::CreateFileW(raw(folder, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(h) << win32::last_error().message();
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    h = win32::Handle();
    if (attributes) {
        ASSERT_TRUE(::SetFileAttributesW(raw(folder, name).c_str(), attributes));
    }
}

struct Seen {
    std::string bytes;
    bool read_only = false;
    bool operator==(const Seen&) const = default;
};

// Every file of one folder level, by its exact name: contents and read-only attribute.
std::map<std::wstring, Seen> files_of(const fs::path& folder) {
    std::map<std::wstring, Seen> seen;
    auto open = system_platform().open_folder(folder);
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW(raw(folder, L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return seen;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // Through the folder's handle: Wine reads `con.txt` by a full path as the console.
        Seen s{"<unreadable>", (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0};
        auto file = open ? (*open)->open_read(found.cFileName) : Result<std::unique_ptr<File>>(fail(open.error()));
        std::byte buffer[256];
        if (auto got = file ? (*file)->read(buffer) : Result<std::size_t>(fail(file.error())))
            s.bytes.assign(reinterpret_cast<const char*>(buffer), *got);
        seen[found.cFileName] = s;
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return seen;
}

// The moves keep their journal in a data folder of the test's own: the
// prefix's is kept from run to run, and Wine hands out the same process
// identifiers, so a record of an earlier run would name these very paths.
class Win32Move : public ::testing::Test {
protected:
    Win32Move() { own_data_.set_local_app_data(data_.path()); }
    ~Win32Move() override { close_log_for_tests(); }  // the log lives in that folder

    TempDir data_;
    test::FaultPlatform own_data_;
    test::ScopedPlatform scoped_{own_data_};
};

Status move(const fs::path& source, const fs::path& kind_root) {
    [[maybe_unused]] auto [tx, rx] = make_channel<WorkerEvent>();
    return move_and_link(source, kind_root, tx, make_pause_flag(), 1, AutoKill::no);
}

// Six names of one folder, some of which the system's path clean-up would change.
std::map<std::wstring, Seen> make_odd_names(const fs::path& source) {
    [&] {
        ASSERT_TRUE(::CreateDirectoryW(source.c_str(), nullptr));
        put(source, L"plain.txt", "plain");
        put(source, L"read-only.txt", "kept", FILE_ATTRIBUTE_READONLY);
        for (const wchar_t* name : {L"bar.", L"baz ", L"nul", L"con.txt"}) put(source, name, "odd");
    }();
    return files_of(source);
}

TEST_F(Win32Move, AJunctionMoveReachesEveryNameThroughTheLink) {
    QV_NEEDS_JUNCTIONS();
    TempDir disk;
    TempDir other = TempDir::on_shm();  // another volume: the copying road
    const fs::path source = disk / L"微信";
    const auto before = make_odd_names(source);
    ASSERT_EQ(before.size(), 6u);

    auto moved = move(source, other / "Local");

    ASSERT_TRUE(moved) << moved.error().message();
    auto names = win32::read_reparse(source);
    ASSERT_TRUE(names) << names.error().message();
    EXPECT_TRUE(names->junction);
    EXPECT_EQ(fs::path(names->print), other / "Local" / L"微信");
    EXPECT_EQ(files_of(other / "Local" / L"微信"), before);
    EXPECT_EQ(files_of(source), before);
}

TEST_F(Win32Move, AFailedJunctionEndsWithEveryNameBackInPlace) {
    // Debian's Wine fails `mklink /J` by itself; where it works, the seam fails it.
    if (test::can_make_junctions()) own_data_.fail_always(test::Op::create_symlink, ErrorClass::access_denied);
    TempDir disk;
    TempDir other = TempDir::on_shm();  // another volume: the copying road
    const fs::path source = disk / L"微信";
    const auto before = make_odd_names(source);
    ASSERT_EQ(before.size(), 6u);
    auto moved = move(source, other / "Local");

    ASSERT_FALSE(moved);
    EXPECT_NE(moved.error().message().find("mklink 失败"), std::string::npos) << moved.error().message();
    const DWORD attributes = ::GetFileAttributesW(source.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(files_of(source), before);
    // The copy stays for the next attempt, read-only where the original is.
    EXPECT_EQ(files_of(other / "Local" / L"微信"), before);
}

// A `cmd.exe` beside the program (unpacked into Downloads with whatever lay
// there) is never the one that makes the link. It is this test program in
// its planted role: it leaves a mark and exits 0.
TEST_F(Win32Move, ACmdBesideTheProgramNeverRunsAndItsSuccessIsNotTrusted) {
    const fs::path planted = test::built_program(L"cmd.exe");
    ASSERT_TRUE(::CopyFileW(test::this_program().c_str(), planted.c_str(), TRUE))
        << win32::last_error().message();
    TempDir disk;
    TempDir other = TempDir::on_shm();
    const fs::path mark = disk / "planted-ran";
    struct Undo {
        fs::path planted;
        ~Undo() {
            ::DeleteFileW(planted.c_str());
            for (const wchar_t* name : {L"QV_CHILD_ROLE", L"QV_PLANTED_MARK", L"GTEST_FILTER"})
                ::SetEnvironmentVariableW(name, nullptr);
        }
    } undo{planted};
    ::SetEnvironmentVariableW(L"QV_CHILD_ROLE", L"planted");
    ::SetEnvironmentVariableW(L"QV_PLANTED_MARK", mark.c_str());
    ::SetEnvironmentVariableW(L"GTEST_FILTER", L"Child.Role");
    const fs::path source = disk / L"微信";
    ASSERT_TRUE(::CreateDirectoryW(source.c_str(), nullptr));
    put(source, L"data.bin", std::string(1000, 'x'));

    auto moved = move(source, other / "Local");

    EXPECT_FALSE(fs::exists(mark)) << "the planted cmd.exe ran";
    EXPECT_EQ(files_of(source).size(), 1u);
    if (test::can_make_junctions()) {
        // The system's own `cmd` made the link.
        ASSERT_TRUE(moved) << moved.error().message();
        EXPECT_TRUE(test::is_link(source));
    } else {
        ASSERT_FALSE(moved);
        EXPECT_NE(moved.error().message().find("mklink 失败"), std::string::npos) << moved.error().message();
    }
}

TEST_F(Win32Move, NamesCmdWouldRewriteAreRefusedBeforeAnythingIsWritten) {
    TempDir disk;
    TempDir other = TempDir::on_shm();
    const wchar_t lone_surrogate[] = {L'a', 0xD800, L'b', 0};
    const struct {
        std::wstring folder;
        fs::path kind_root;
        const char* refusal;
    } cases[] = {
        {L"100%Juice", other / "Local", "cmd 会改写"},
        {L"A&B", other / "Local", "cmd 会改写"},
        {L"plain", other / "My,Data" / "Local", "cmd 会改写"},
        {lone_surrogate, other / "Local", "无法写成文本"},
        {L"trailing dot.", other / "Local", "以点或空格结尾"},
        {L"trailing space ", other / "Local", "以点或空格结尾"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(win32::narrow(c.folder));
        const fs::path source = disk / c.folder;
        const bool made = ::CreateDirectoryW(raw(disk.path(), c.folder).c_str(), nullptr);
        // Wine keeps names as UTF-8 on Linux: half a surrogate pair cannot be one there.
        if (!made && test::under_wine() && std::string_view(c.refusal) == "无法写成文本") continue;
        ASSERT_TRUE(made);
        put(source, L"data.bin", std::string(1000, 'x'));

        auto moved = move(source, c.kind_root);

        ASSERT_FALSE(moved);
        EXPECT_NE(moved.error().message().find(c.refusal), std::string::npos) << moved.error().message();
        EXPECT_FALSE(fs::exists(c.kind_root));
        EXPECT_EQ(files_of(source).size(), 1u);
    }
}

}  // namespace
}  // namespace qv
