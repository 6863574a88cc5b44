// The Windows file-system layer on the real (or Wine's) file system.

#include <gtest/gtest.h>

#include <string>

#include "core/folder.h"
#include "base/utf8_text.h"
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"
#include "support/dir_link.h"
#include "support/temp_dir.h"
#include "wine.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

Platform& sys() { return system_platform(); }

// Returns the whole file as text. A failed open comes back as its message in angle brackets, so a
// comparison shows the reason; a read that fails midway ends the text at what was read so far.
std::string read_all(const fs::path& p) {
    auto f = sys().open_read(p);
    if (!f) return "<" + f.error().message() + ">";
    std::string out;
    std::byte buf[4096];
    for (;;) {
        auto n = (*f)->read(buf);
        if (!n || *n == 0) return out;
        out.append(reinterpret_cast<const char*>(buf), *n);
    }
}

// ASSERT leaves only this helper, so after a failure the calling test goes on. The file closes on
// return, which later opens for writing and removals depend on.
void put(const fs::path& p, std::string_view text) {
    auto f = sys().create_write(p, 0644);
    ASSERT_TRUE(f) << f.error().message();
    ASSERT_TRUE((*f)->write(std::as_bytes(std::span(text.data(), text.size()))));
}

TEST(Win32Listing, EntriesCarryTypeLengthAndTime) {
    TempDir dir;
    put(dir / L"数据.bin", "12345");
    ASSERT_TRUE(sys().make_folder(dir / "sub", 0755));
    // Windows keeps file times in 100 ns steps, so the nanoseconds are a multiple of 100:
    // 123'456'700 is 1'234'567 steps. A finer value would come back rounded.
    const FileTime when{1'600'000'000, 123'456'700};
    // Set after put has closed the file, as writing would change the modified time again.
    ASSERT_TRUE(sys().set_modified(dir / L"数据.bin", when));

    auto entries = sys().list_folder(dir.path());
    ASSERT_TRUE(entries) << entries.error().message();
    ASSERT_EQ(entries->size(), 2u);
    // Entries are told apart by name, since nothing here relies on the order of the listing.
    for (const auto& e : *entries) {
        ASSERT_TRUE(e.meta);
        if (e.name == fs::path(L"数据.bin")) {
            EXPECT_TRUE(e.meta->is_file());
            EXPECT_EQ(e.meta->length, 5u);
            EXPECT_EQ(e.meta->modified, when);  // 100 ns steps survive the round trip
        } else {
            EXPECT_EQ(e.name, fs::path("sub"));
            EXPECT_TRUE(e.meta->is_directory());
        }
    }
}

TEST(Win32Listing, MetadataByPathAndMissingEntries) {
    TempDir dir;
    put(dir / "a.txt", "abc");
    auto meta = sys().read_metadata(dir / "a.txt");
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->is_file());
    EXPECT_EQ(meta->length, 3u);
    EXPECT_NE(meta->inode, 0u);  // the file index: identity checks compare it

    auto missing = sys().read_link_metadata(dir / "none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().os_code(), ERROR_FILE_NOT_FOUND);
    // The system's own text, then the code.
    EXPECT_TRUE(missing.error().message().ends_with(" (os error 2)")) << missing.error().message();
    // Longer than the tail alone, so some system text does stand before the code.
    EXPECT_GT(missing.error().message().size(), std::string(" (os error 2)").size());
    EXPECT_FALSE(sys().list_folder(dir / "none"));
}

TEST(Win32LongPaths, DeeperThan260CharactersWork) {
    TempDir dir;
    // Each round adds a separator and 40 letters, 41 characters, until the path has 400 or more.
    // That is past the 260 (MAX_PATH) at which plain Windows paths stop, while each single name
    // stays well below the 255 a name may have.
    fs::path deep = dir.path();
    while (deep.native().size() < 400) deep /= std::wstring(40, L'd');
    ASSERT_TRUE(sys().make_folder_tree(deep));
    put(deep / "leaf.txt", "deep");
    EXPECT_EQ(read_all(deep / "leaf.txt"), "deep");
    auto entries = sys().list_folder(deep);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 1u);
    ASSERT_TRUE(sys().rename_entry(deep / "leaf.txt", deep / "moved.txt"));
    EXPECT_TRUE(sys().read_metadata(deep / "moved.txt"));
    // Deletes from the topmost "d" folder, so the walk down has to cope with the long paths as
    // well.
    ASSERT_TRUE(sys().delete_tree(dir / std::wstring(40, L'd')));
    EXPECT_FALSE(sys().read_link_metadata(dir / std::wstring(40, L'd')));
}

TEST(Win32Rename, NeverReplacesAndNeverCopiesAcrossVolumes) {
    TempDir dir;
    put(dir / "from", "x");
    put(dir / "to", "y");
    // With the target present the rename must fail and leave it as it was; replace_file below is
    // the call that overwrites.
    auto refused = sys().rename_entry(dir / "from", dir / "to");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().os_code(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(read_all(dir / "to"), "y");

    ASSERT_TRUE(sys().replace_file(dir / "from", dir / "to"));
    EXPECT_EQ(read_all(dir / "to"), "x");

    // D: is a folder on another Linux file system under Wine (scripts/wine-run.sh).
    TempDir other = TempDir::on_shm();
    ASSERT_TRUE(sys().make_folder(dir / "tree", 0755));
    put(dir / "tree" / "f", "data");
    // A folder cannot be renamed onto another volume. The caller must get an error it can
    // recognise, not a silent copy: the source stays whole and nothing appears at the target.
    auto across = sys().rename_entry(dir / "tree", other / "tree");
    ASSERT_FALSE(across) << "the rename crossed volumes";
    EXPECT_EQ(across.error().os_code(), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(across.error().error_class(), ErrorClass::not_same_device);
    EXPECT_EQ(read_all(dir / "tree" / "f"), "data");
    EXPECT_FALSE(sys().read_link_metadata(other / "tree"));
}

TEST(Win32Remove, ReadOnlyFilesGoWithTheirTree) {
    TempDir dir;
    ASSERT_TRUE(sys().make_folder_tree(dir / "t" / "a" / "b"));
    put(dir / "t" / "ro.txt", "r");
    put(dir / "t" / "a" / "b" / "ro2.txt", "r");
    ASSERT_TRUE(sys().set_permissions(dir / "t" / "ro.txt", 0444));
    // Windows refuses to delete a file marked read-only, so removal has to deal with the mark
    // itself. One such file lies at the top of the tree and one two folders down, to cover the
    // whole walk.
    ASSERT_TRUE(sys().set_permissions(dir / "t" / "a" / "b" / "ro2.txt", 0444));
    auto meta = sys().read_metadata(dir / "t" / "ro.txt");
    ASSERT_TRUE(meta);
    // 0200 is the owner's write bit; for a read-only file it must be clear.
    EXPECT_EQ(meta->permissions & 0200, 0u);

    put(dir / "single.txt", "s");
    ASSERT_TRUE(sys().set_permissions(dir / "single.txt", 0444));
    ASSERT_TRUE(sys().remove_file(dir / "single.txt"));
    ASSERT_TRUE(sys().delete_tree(dir / "t"));
    EXPECT_FALSE(sys().read_link_metadata(dir / "t"));
}

TEST(Win32Files, SharingAndAppend) {
    TempDir dir;
    // Stays open through the next two opens, which are judged against its sharing mode.
    auto held = sys().create_write(dir / "busy", 0644);
    ASSERT_TRUE(held);
    // The writer shares reading only: a second writer meets error 32.
    auto second = sys().create_write(dir / "busy", 0644);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().error_class(), ErrorClass::sharing_violation);
    // Works while the writer is open because both sides agree: the writer shares reading, and the
    // reader in turn must share writing.
    EXPECT_TRUE(sys().open_read(dir / "busy"));

    // The file is closed and opened anew for each line. An open that truncated, or wrote from the
    // start, would leave only "two\n".
    for (std::string_view line : {"one\n", "two\n"}) {
        auto log = sys().open_append(dir / "log");
        ASSERT_TRUE(log);
        ASSERT_TRUE((*log)->write(std::as_bytes(std::span(line.data(), line.size()))));
    }
    EXPECT_EQ(read_all(dir / "log"), "one\ntwo\n");
}

TEST(Win32Folder, EntriesOpenByNameWithoutFollowing) {
    TempDir dir;
    put(dir / "f.txt", "content");
    ASSERT_TRUE(sys().make_folder(dir / "sub", 0755));
    auto folder = sys().open_folder(dir.path());
    ASSERT_TRUE(folder) << folder.error().message();
    auto file = (*folder)->open_read("f.txt");
    ASSERT_TRUE(file);
    auto as_file = (*folder)->open_read("sub");
    ASSERT_FALSE(as_file);
    // A folder opened as a file reports access denied, not "not found", so callers can't take this
    // error for a missing entry.
    EXPECT_EQ(as_file.error().error_class(), ErrorClass::access_denied);
    auto sub = (*folder)->open_folder("sub");
    ASSERT_TRUE(sub);
    // The returned file is dropped at the end of this statement and so closed; only its entry
    // stays for the listing below.
    EXPECT_TRUE((*sub)->create_write("new.txt", 0644));
    EXPECT_FALSE((*folder)->open_folder("f.txt"));
    auto listed = (*sub)->list();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 1u);
}

TEST(Win32Links, AJunctionMadeByMklinkReadsBackAndIsRemovedAlone) {
    QV_NEEDS_JUNCTIONS();
    TempDir dir;
    ASSERT_TRUE(sys().make_folder(dir / "target", 0755));
    // mklink is built into cmd and is no program of its own, so it has to run through cmd /C.
    auto made = sys().run_captured("cmd", {"/C", "mklink", "/J", (dir / "link").string(), (dir / "target").string()});
    ASSERT_TRUE(made);
    ASSERT_EQ(made->exit_code, 0) << made->err;
    auto meta = sys().read_link_metadata(dir / "link");
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->is_link());
    auto target = sys().read_link(dir / "link");
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, dir / "target");
    put(dir / "target" / "kept", "k");
    // Following the junction would empty "target", so the file put there just before shows whether
    // only the link went.
    ASSERT_TRUE(sys().delete_tree(dir / "link"));  // the link only
    EXPECT_EQ(read_all(dir / "target" / "kept"), "k");
}

TEST(Win32Places, TempAndLocalAppDataAreFolders) {
    for (auto place : {sys().temp_folder(), sys().local_app_data()}) {
        ASSERT_TRUE(place) << place.error().message();
        EXPECT_TRUE(place->is_absolute());
        auto meta = sys().read_metadata(*place);
        ASSERT_TRUE(meta) << place->string();
        EXPECT_TRUE(meta->is_directory());
    }
    auto temp = sys().temp_folder();
    // GetTempPathW ends its result with a backslash; the folder handed out here must not have one.
    EXPECT_NE(temp->native().back(), L'\\');
    const FileTime now = sys().system_now();
    EXPECT_GT(now.seconds, 1'700'000'000);
}

TEST(Win32Text, ErrorTextsAndWidePathText) {
    // Two different codes, ERROR_DISK_FULL and ERROR_HANDLE_DISK_FULL, share the class no_space.
    // ERROR_INVALID_PARAMETER stands for codes without a class of their own, which become other.
    const struct {
        DWORD code;
        ErrorClass cls;
    } cases[] = {
        {ERROR_ACCESS_DENIED, ErrorClass::access_denied},
        {ERROR_NOT_SAME_DEVICE, ErrorClass::not_same_device},
        {ERROR_SHARING_VIOLATION, ErrorClass::sharing_violation},
        {ERROR_LOCK_VIOLATION, ErrorClass::lock_violation},
        {ERROR_DISK_FULL, ErrorClass::no_space}, {ERROR_HANDLE_DISK_FULL, ErrorClass::no_space},
        {ERROR_FILE_NOT_FOUND, ErrorClass::not_found}, {ERROR_INVALID_PARAMETER, ErrorClass::other},
    };
    for (const auto& c : cases) {
        const Error e = win32::os_error(c.code);
        EXPECT_EQ(e.error_class(), c.cls) << c.code;
        EXPECT_EQ(e.os_code(), static_cast<int>(c.code));
        // ERROR_ACCESS_DENIED is 5, for example, so its message must end in " (os error 5)".
        const std::string tail = " (os error " + std::to_string(c.code) + ")";
        EXPECT_TRUE(e.message().ends_with(tail)) << e.message();
        // System message texts usually end in a line break, which has to be gone before the code
        // is added: a message stays on one line.
        EXPECT_EQ(e.message().find('\n'), std::string::npos) << e.message();
    }
    // Windows paths are UTF-16: an unpaired surrogate shows as U+FFFD.
    EXPECT_EQ(path_text(fs::path(L"数据")), "数据");
    // EF BF BD is U+FFFD in UTF-8. The literal is split before "b" because b is a hex digit and
    // would be read as part of the last escape.
    EXPECT_EQ(path_text(fs::path(std::wstring{L'a', wchar_t(0xD800), L'b'})), "a\xEF\xBF\xBD"
                                                                               "b");
    // path_text replaces what it can't convert, for showing only; path_utf8 gives no value
    // instead, so a changed name is never taken for the real one.
    EXPECT_FALSE(path_utf8(fs::path(std::wstring{L'a', wchar_t(0xD800)})));
    EXPECT_EQ(path_utf8(fs::path(L"数据")), "数据");
}

}  // namespace
}  // namespace qv
