// Entries reached by name below an open folder, open files' own metadata,
// data ranges and length, the volume, flushing, mounts and the private log file.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"
#include "wine.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

Platform& sys() { return system_platform(); }

std::span<const std::byte> bytes(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

// A temp folder opened as a Folder, with one file "a.txt" (3 bytes) and one subfolder "sub".
struct OpenFolder : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Folder> folder;
    void SetUp() override {
        auto f = sys().create_write(dir / "a.txt", 0644);
        ASSERT_TRUE(f) << f.error().message();
        ASSERT_TRUE((*f)->write(bytes("abc")));
        ASSERT_TRUE(sys().make_folder(dir / "sub", 0755));
        auto opened = sys().open_folder(dir.path());
        ASSERT_TRUE(opened) << opened.error().message();
        folder = std::move(*opened);
    }
};

TEST_F(OpenFolder, TypesAndMetadataByName) {
    auto types = folder->list_types();
    ASSERT_TRUE(types) << types.error().message();
    ASSERT_EQ(types->size(), 2u);
    for (const auto& t : *types) {
        ASSERT_TRUE(t.type);
        EXPECT_EQ(*t.type, t.name == fs::path("sub") ? EntryType::directory : EntryType::file) << t.name;
    }
    auto file = folder->read_metadata("a.txt");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->is_file());
    EXPECT_EQ(file->length, 3u);
    auto self = folder->metadata();
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->is_directory());
    EXPECT_EQ(folder->read_metadata("none").error().os_code(), ERROR_FILE_NOT_FOUND);
}

TEST_F(OpenFolder, CreateNewAndMakeFolderRefuseExistingEntries) {
    EXPECT_EQ(folder->create_new("a.txt", 0644).error().os_code(), ERROR_FILE_EXISTS);
    EXPECT_EQ(folder->make_folder("sub", 0755).error().os_code(), ERROR_ALREADY_EXISTS);
    auto made = folder->create_new(fs::path("sub") / "new.txt", 0644);
    ASSERT_TRUE(made) << made.error().message();
    ASSERT_TRUE((*made)->write(bytes("xy")));
    made->reset();
    EXPECT_EQ(sys().read_metadata(dir / "sub" / "new.txt")->length, 2u);
    ASSERT_TRUE(folder->make_folder("sub2", 0700));
    EXPECT_TRUE(sys().read_metadata(dir / "sub2")->is_directory());
    ASSERT_TRUE(folder->create_write("a.txt", 0644));  // an existing file is truncated
    EXPECT_EQ(sys().read_metadata(dir / "a.txt")->length, 0u);
    ASSERT_TRUE(folder->create_write(fs::path("sub") / "new.txt", 0644));
    EXPECT_EQ(sys().read_metadata(dir / "sub" / "new.txt")->length, 0u);
}

// Each removal takes only its own kind: a folder never goes as an entry, a file never as a folder.
TEST_F(OpenFolder, RemovalsTakeOnlyTheirOwnKind) {
    EXPECT_FALSE(folder->remove_entry("sub"));
    EXPECT_FALSE(folder->remove_folder("a.txt"));
    EXPECT_TRUE(sys().read_metadata(dir / "sub"));
    EXPECT_TRUE(sys().read_metadata(dir / "a.txt"));
    ASSERT_TRUE(sys().set_permissions(dir / "a.txt", 0444));
    EXPECT_TRUE(folder->remove_entry("a.txt"));  // read-only files go too
    EXPECT_TRUE(folder->remove_folder("sub"));
    EXPECT_TRUE(sys().list_folder(dir.path())->empty());
}

// A folder named with separators at its end (as users may set
// LOCALAPPDATA too) is listed like the folder itself.
TEST_F(OpenFolder, ListingTakesSeparatorsAtTheEnd) {
    for (const std::wstring end : {L"\\", L"/", L"//", L"\\\\"}) {
        auto listed = sys().list_folder(fs::path(dir.path().native() + end));
        ASSERT_TRUE(listed) << listed.error().message();
        EXPECT_EQ(listed->size(), 2u);
    }
}

TEST_F(OpenFolder, PipesAreRefusedWithAnError) {
    auto made = folder->make_pipe("fifo", 0644);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().os_code(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(sys().read_link_metadata(dir / "fifo"));
}

TEST_F(OpenFolder, OpenFolderToClearOpensTheSubfolder) {
    auto sub = folder->open_folder_to_clear("sub");
    ASSERT_TRUE(sub) << sub.error().message();
    EXPECT_EQ((*sub)->path(), dir / "sub");
    EXPECT_FALSE(folder->open_folder_to_clear("a.txt"));
}

TEST_F(OpenFolder, FileSeekLengthAndDataRanges) {
    auto f = folder->create_write("b.bin", 0644);
    ASSERT_TRUE(f);
    File& file = **f;
    ASSERT_TRUE(file.write(bytes("hello")));
    ASSERT_TRUE(file.set_length(10));  // extends; the position stays at 5
    ASSERT_TRUE(file.write(bytes("!")));
    ASSERT_TRUE(file.seek(9));
    ASSERT_TRUE(file.write(bytes("z")));
    auto meta = file.metadata();
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->is_file());
    EXPECT_EQ(meta->length, 10u);

    // Not sparse: data from where asked to the end, nothing past it.
    auto range = file.next_data(3);
    ASSERT_TRUE(range) << range.error().message();
    ASSERT_TRUE(range->has_value());
    EXPECT_EQ((*range)->start, 3u);
    EXPECT_EQ((*range)->end, 10u);
    EXPECT_FALSE(file.next_data(10)->has_value());

    ASSERT_TRUE(file.set_length(2));
    EXPECT_EQ(file.metadata()->length, 2u);
    f->reset();
    auto in = sys().open_read(dir / "b.bin");
    ASSERT_TRUE(in);
    std::byte buf[16];
    auto n = (*in)->read(buf);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf), *n), "he");
}

void put(const fs::path& p, std::string_view text) {
    auto f = sys().create_write(p, 0644);
    ASSERT_TRUE(f) << f.error().message();
    ASSERT_TRUE((*f)->write(bytes(text)));
}

std::string text_of(Result<std::unique_ptr<File>> f) {
    if (!f) return "error: " + f.error().message();
    std::string out;
    std::byte buf[64];
    while (auto n = (*f)->read(buf)) {
        if (*n == 0) break;
        out.append(reinterpret_cast<const char*>(buf), *n);
    }
    return out;
}

// The opened folder "box" is moved away and another folder takes its name:
// every entry is still listed and reached through the open handle, in the
// folder that was opened, never in the one now found at its old path.
TEST(Win32FolderByHandle, EntriesAreReachedInTheOpenedFolderNotAtItsPath) {
    TempDir dir;
    ASSERT_TRUE(sys().make_folder(dir / "box", 0755));
    ASSERT_TRUE(sys().make_folder(dir / "box" / "sub", 0755));
    put(dir / "box" / "a.txt", "opened");
    auto box = sys().open_folder(dir / "box");
    ASSERT_TRUE(box) << box.error().message();
    ASSERT_TRUE(sys().rename_entry(dir / "box", dir / "moved"));
    ASSERT_TRUE(sys().make_folder(dir / "box", 0755));
    ASSERT_TRUE(sys().make_folder(dir / "box" / "sub", 0755));
    put(dir / "box" / "a.txt", "in its place");

    Folder& f = **box;
    EXPECT_EQ(text_of(f.open_read("a.txt")), "opened");
    EXPECT_EQ(f.read_metadata("a.txt")->length, 6u);
    ASSERT_TRUE(f.create_new("new.txt", 0644));
    ASSERT_TRUE(f.make_folder("made", 0755));
    auto sub = f.open_folder("sub");
    ASSERT_TRUE(sub) << sub.error().message();
    ASSERT_TRUE((*sub)->create_new("deep.txt", 0644));
    EXPECT_TRUE(sys().read_metadata(dir / "moved" / "new.txt"));
    EXPECT_TRUE(sys().read_metadata(dir / "moved" / "made"));
    EXPECT_TRUE(sys().read_metadata(dir / "moved" / "sub" / "deep.txt"));
    EXPECT_EQ(sys().list_folder(dir / "box")->size(), 2u);  // the folder in its place is untouched
    // Listed through the handle, again and again from its first entry: the
    // opened folder's four entries, "made" among them.
    for (int round = 0; round < 3; ++round) {
        auto listed = f.list();
        ASSERT_TRUE(listed) << listed.error().message();
        EXPECT_EQ(listed->size(), 4u);
        auto types = f.list_types();
        ASSERT_TRUE(types) << types.error().message();
        ASSERT_EQ(types->size(), 4u);
        EXPECT_TRUE(std::ranges::any_of(*types, [](const DirType& t) { return t.name == fs::path("made"); }));
    }

    QV_SKIP_UNDER_WINE("a removal through a handle goes by the path its folder had when opened");
    EXPECT_TRUE(f.remove_entry("a.txt"));
    EXPECT_TRUE(f.remove_folder("made"));
    EXPECT_FALSE(sys().read_metadata(dir / "moved" / "a.txt"));
    EXPECT_FALSE(sys().read_metadata(dir / "moved" / "made"));
    EXPECT_EQ(text_of(sys().open_read(dir / "box" / "a.txt")), "in its place");
}

// Names are plain parts below the folder: none climbs out or starts elsewhere.
TEST_F(OpenFolder, NamesThatLeaveTheFolderAreRefused) {
    for (const fs::path name : {fs::path(".."), fs::path("..") / "outside.txt", fs::path("sub") / ".." / ".." / "x",
                                fs::path("."), fs::path(""), fs::path("C:\\x"), fs::path("C:x")}) {
        auto opened = folder->open_read(name);
        ASSERT_FALSE(opened) << name;
        EXPECT_EQ(opened.error().os_code(), ERROR_INVALID_NAME) << name;
    }
    put(dir / "sub" / "in.txt", "in");
    EXPECT_EQ(text_of(folder->open_read(fs::path("sub") / "in.txt")), "in");
}

TEST(Win32Volume, InfoFlushAndMounts) {
    TempDir dir;
    auto info = sys().volume_info(dir.path());
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_GT(info->total_bytes, 0u);
    EXPECT_LE(info->free_bytes, info->total_bytes);
    EXPECT_FALSE(info->mount_point.empty());

    auto f = sys().create_write(dir / "w.txt", 0644);
    ASSERT_TRUE(f);
    ASSERT_TRUE((*f)->write(bytes("data")));
    f->reset();
    ASSERT_TRUE(sys().make_folder(dir / "sub", 0755));
    EXPECT_TRUE(sys().flush_file_system(dir.path()));
    EXPECT_TRUE(sys().flush_file_system(dir / "w.txt"));
    EXPECT_FALSE(sys().flush_file_system(dir / "none"));

    // A plain temp folder holds no volume; the missing one is an error, not "none".
    auto mounts = sys().mounts_within(dir.path());
    ASSERT_TRUE(mounts) << mounts.error().message();
    EXPECT_TRUE(mounts->empty());
    EXPECT_FALSE(sys().mounts_within(dir / "none"));
}

TEST(Win32OwnFiles, AppendPrivateAppendsAndRefusesAFolder) {
    TempDir dir;
    const fs::path log = dir / "log.txt";
    for (std::string_view line : {"one\n", "two\n"}) {
        auto f = sys().open_append_private(log);
        ASSERT_TRUE(f) << f.error().message();
        ASSERT_TRUE((*f)->write(bytes(line)));
    }
    EXPECT_EQ(sys().read_metadata(log)->length, 8u);
    ASSERT_TRUE(sys().make_folder(dir / "folder", 0755));
    EXPECT_FALSE(sys().open_append_private(dir / "folder"));
    // A second name would let whoever made it read what is written.
    ASSERT_TRUE(::CreateHardLinkW(win32::long_path(dir / "other.txt").c_str(), win32::long_path(log).c_str(), nullptr));
    EXPECT_FALSE(sys().open_append_private(log));
}

}  // namespace
}  // namespace qv
