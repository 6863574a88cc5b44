// What is known before a move: folders that break behind a link, and
// drives that cannot hold what a folder holds. Drives this machine cannot
// give (a network share, FAT32, a removable disk) are answered through the
// platform; read-only and system folders are also real.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/i18n/i18n.h"
#include "core/relocate/checks/known_folders.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/checks/target_drive.h"
#include "move_fixture.h"
#include "core/relocate/roads/relocate_folder.h"

namespace qv::test {

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

VolumeInfo volume(std::string type, VolumeKind kind = VolumeKind::fixed, bool read_only = false) {
    return VolumeInfo{1ull << 40, 1ull << 41, std::move(type), "/mnt/t", kind, read_only};
}

}  // namespace

class BeforeMoving : public MoveFixture {
protected:
    Result<MoveOutcome> move(const fs::path& source, const fs::path& kind_root) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        const PauseFlag pause = make_pause_flag();
        const CancelFlag cancel;
        return relocate_folder_reporting(source, kind_root, CopySettings{tx, pause, 1, AutoKill::no, cancel});
    }
    void drive_is(const VolumeInfo& v) {
        fake.set_volume_info([v](const fs::path&) -> Result<VolumeInfo> { return v; });
    }
    TempDir other = TempDir::on_shm();
    fs::path kind_root = other / "T" / "Local";
};

TEST_F(BeforeMoving, KnownFoldersAreRefusedOrWarnedByNameRootAndSystem) {
    struct Case {
        const char* name;
        RootKind kind;
        System system;
        bool programs;
        FolderRisk risk;
    };
    const std::vector<Case> cases{
        {"Packages", RootKind::Local, System::windows, false, FolderRisk::refused},
        {"packages", RootKind::Local, System::windows, false, FolderRisk::refused},  // Windows ignores case
        {"Packages", RootKind::Roaming, System::windows, false, FolderRisk::none},
        {"Packages", RootKind::Local, System::xdg, false, FolderRisk::none},
        {"Temp", RootKind::Local, System::windows, false, FolderRisk::warned},
        {"Programs", RootKind::Local, System::windows, false, FolderRisk::warned},
        {"flatpak", RootKind::Local, System::xdg, false, FolderRisk::warned},
        {"Flatpak", RootKind::Local, System::xdg, false, FolderRisk::none},  // names match exactly on Linux
        {"Trash", RootKind::Local, System::xdg, false, FolderRisk::warned},
        {"SomeGame", RootKind::Local, System::windows, true, FolderRisk::warned},
        {"SomeGame", RootKind::Local, System::windows, false, FolderRisk::none},
        {"kestrun", RootKind::Local, System::xdg, false, FolderRisk::refused},
        {"kestrun", RootKind::Local, System::windows, false, FolderRisk::refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.system == System::windows ? " windows" : " xdg"));
        const fs::path folder = home / c.name;
        fs::create_directories(folder / "Velmora" / "cache");  // as a scan finds them, the own one too
        const FolderVerdict v = folder_verdict(folder, c.kind, c.programs, c.system);
        EXPECT_EQ(v.risk, c.risk);
        EXPECT_EQ(v.reason.empty(), c.risk == FolderRisk::none);
        // The engine refuses exactly the refused ones.
        EXPECT_EQ(refuse_known_folder(folder, c.kind, c.system).has_value(), c.risk != FolderRisk::refused);
        if (c.risk == FolderRisk::refused) {
            EXPECT_TRUE(contains(chinese_text(v.reason), path_text(folder))) << chinese_text(v.reason);
        }
    }
    for (const auto& row : known_folders())
        EXPECT_NE(render(say(row.reason), Language::English), row.reason) << "untranslated: " << row.reason;
}

// The program's own folder is refused before anything is written at the target.
TEST_F(BeforeMoving, TheProgramsOwnFolderIsRefusedBeforeAnythingIsWritten) {
    make_source(home / "kestrun" / "Velmora" / "data");
    auto moved = move(home / "kestrun", kind_root);
    ASSERT_FALSE(moved);
    EXPECT_TRUE(contains(moved.error().message(), "本程序自己的缓存")) << moved.error().message();
    EXPECT_FALSE(fs::exists(kind_root / "kestrun"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(home / "kestrun")));
}

TEST_F(BeforeMoving, DriveNotesByFileSystemAndKind) {
    struct Case {
        const char* name;
        VolumeInfo volume;
        System system;
        std::vector<bool> refused;  // the notes, refusals first
        const char* says;           // a part of the first note
    };
    const std::vector<Case> cases{
        {"ext4", volume("ext4"), System::xdg, {}, ""},
        {"NTFS", volume("NTFS"), System::windows, {}, ""},
        {"network share on Windows", volume("NTFS", VolumeKind::network), System::windows, {true}, "目录联接不能指向网络位置"},
        {"nfs on Linux", volume("nfs4", VolumeKind::network), System::xdg, {false}, "网络断开时"},
        {"removable", volume("ext4", VolumeKind::removable), System::xdg, {false}, "可移动磁盘"},
        {"FAT32 stick", volume("FAT32", VolumeKind::removable), System::windows, {false, false}, "可移动磁盘"},
        {"vfat", volume("vfat"), System::xdg, {false}, "vfat 不保存链接、权限和精确的时间"},
        {"exFAT", volume("exfat"), System::xdg, {false}, "exfat 不保存链接"},
        {"read-only", volume("ext4", VolumeKind::fixed, true), System::xdg, {true}, "无法写入此处"},
        {"/proc", volume("proc"), System::xdg, {true}, "无法写入此处"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notes = drive_notes(c.volume, c.system);
        std::vector<bool> refused;
        for (const auto& n : notes) refused.push_back(n.refused);
        EXPECT_EQ(refused, c.refused);
        if (!notes.empty()) {
            EXPECT_TRUE(contains(chinese_text(notes.front().text), c.says)) << chinese_text(notes.front().text);
        }
        for (const auto& n : notes)
            EXPECT_NE(render(n.text, Language::English), chinese_text(n.text)) << "untranslated";
    }
}

// The real system: /proc is a system folder, /dev/shm is not.
TEST_F(BeforeMoving, ProcIsASystemFolderNothingCanBeWrittenTo) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /proc";
#endif
    auto proc = system_platform().volume_info("/proc");
    ASSERT_TRUE(proc) << proc.error().message();
    EXPECT_TRUE(cannot_write(*proc)) << proc->file_system;
    auto shm = system_platform().volume_info(other.path());
    ASSERT_TRUE(shm);
    EXPECT_FALSE(cannot_write(*shm)) << shm->file_system;
    EXPECT_EQ(shm->kind, VolumeKind::fixed);
}

// A FAT32 target and a 5 GiB file (sparse: it takes no room here): refused
// naming the file, before anything reaches the target.
TEST_F(BeforeMoving, AFat32TargetRefusesAFolderHoldingAFileOf4GiBOrMore) {
    const fs::path source = make_source(disk / "Local" / "Foo");
    const fs::path big = source / "sub" / "disk.img";
    { std::ofstream(big).put('x'); }
    fs::resize_file(big, 5ull << 30);
    drive_is(volume("FAT32", VolumeKind::removable));

    auto moved = move(source, kind_root);
    ASSERT_FALSE(moved);
    EXPECT_TRUE(contains(moved.error().message(), path_text(big))) << moved.error().message();
    EXPECT_TRUE(contains(moved.error().message(), "FAT32")) << moved.error().message();
    EXPECT_FALSE(fs::exists(kind_root / "Foo"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(source)));

    // One byte less fits; exFAT holds any size.
    fs::resize_file(big, (4ull << 30) - 1);
    EXPECT_TRUE(refuse_unfit_drive(source, kind_root));
    fs::resize_file(big, 5ull << 30);
    drive_is(volume("exfat"));
    EXPECT_TRUE(refuse_unfit_drive(source, kind_root));
}

// A share typed as a path is refused as one on Windows, where the C++
// library takes `\\server\share` for a relative path.
TEST_F(BeforeMoving, ATargetTypedAsANetworkPathIsRefusedAsANetworkShare) {
    const struct {
        const char* root;
        System system;
        bool refused;
    } cases[] = {
        {R"(\\server\share\AppData)", System::windows, true},
        {"//server/share/AppData", System::windows, true},
        {R"(\\?\UNC\server\share\AppData)", System::windows, true},
        {R"(\\?\D:\AppData)", System::windows, false},
        {R"(D:\AppData)", System::windows, false},
        {"//server/share/AppData", System::xdg, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        const auto note = network_path_note(path_from_utf8(c.root), c.system);
        ASSERT_EQ(note.has_value(), c.refused);
        if (!note) continue;
        EXPECT_TRUE(note->refused);
        EXPECT_TRUE(contains(chinese_text(note->text), "网络共享")) << chinese_text(note->text);
        EXPECT_TRUE(contains(chinese_text(note->text), c.root)) << chinese_text(note->text);
    }
}

TEST_F(BeforeMoving, ANetworkShareIsRefusedOnWindowsAndOnlyLoggedOnLinux) {
    const fs::path source = make_source(disk / "Local" / "Foo");
    fs::create_directories(kind_root);
    drive_is(volume("NTFS", VolumeKind::network));
    auto refused = refuse_unfit_drive(source, kind_root, System::windows);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(contains(refused.error().message(), "网络共享")) << refused.error().message();

    drive_is(volume("nfs4", VolumeKind::network));
    auto moved = move(source, kind_root);
#ifdef _WIN32
    ASSERT_FALSE(moved);
    EXPECT_TRUE(contains(moved.error().message(), "网络共享")) << moved.error().message();
    EXPECT_TRUE(holds_reference(source));
#else
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_TRUE(logged_starting("target drive: 目标位于网络文件系统上"));
#endif
}

// A refusal leaves the target drive as it was: no empty kind root; and a
// root that lies inside the other is not a folder of that one.
TEST_F(BeforeMoving, ARefusedMoveWritesNothingOnTheTargetAndARootInsideTheOtherIsRefused) {
    const fs::path roaming = disk / "config";
    const fs::path local = make_source(roaming / "local");
    fake.set_env("APPDATA", roaming.string());
    fake.set_env("LOCALAPPDATA", local.string());
    auto moved = move(local, kind_root);
    ASSERT_FALSE(moved);
    EXPECT_TRUE(moved.error().is(FailureKind::refused));
    EXPECT_TRUE(contains(moved.error().message(), "应用数据根目录")) << moved.error().message();
    EXPECT_TRUE(holds_reference(local));

    // Refused as busy, after every other check passed.
    const fs::path busy = make_source(roaming / "Busy");
    fake.set_pids_using([&](const fs::path&) -> Result<std::vector<std::uint32_t>> {
        return std::vector<std::uint32_t>{4242};
    });
    auto [tx, rx] = make_channel<WorkerEvent>();
    const PauseFlag pause = make_pause_flag();
    const CancelFlag cancel;
    ASSERT_FALSE(relocate_folder_reporting(busy, kind_root, CopySettings{tx, pause, 1, AutoKill::no, cancel}));
    EXPECT_FALSE(fs::exists(kind_root)) << "no empty Local made on the target drive";
    EXPECT_FALSE(fs::exists(other / "T"));
}

}  // namespace qv::test
