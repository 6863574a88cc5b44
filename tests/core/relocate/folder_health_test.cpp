// The health of relocated folders on real folders: a link replaced by a
// folder, the target renamed away, the link deleted; and Repair, which sets
// the newcomer aside (never deletes or merges it) and links again.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/i18n/i18n.h"
#ifndef _WIN32
#include "core/locks/child_process.h"  // a POSIX child that holds a file open
#endif
#include "core/locks/locks.h"
#include "core/relocate/health/folder_health.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/health/relocated_list.h"
#include "move_fixture.h"
#include "support/dir_link.h"
#include "support/move_wrappers.h"

namespace qv::test {

namespace {

class Health : public MoveFixture {
protected:
    // Both variables point into the test's own disk, so code that asks the fake platform for them
    // stays inside the fixture. `other` is declared further down but is already built when this
    // body runs, so `kind_root()` may be used here.
    Health() {
        fake.set_env("LOCALAPPDATA", (disk / "Local").string());
        fake.set_env("APPDATA", (disk / "Roaming").string());
        fs::create_directories(disk / "Roaming");
        fs::create_directories(kind_root());
    }
    fs::path source() const { return disk / "Local" / "Foo"; }
    fs::path kind_root() const { return other / "Local"; }
    fs::path target() const { return kind_root() / "Foo"; }
    // `fixed_now` makes the suffix predictable. The name lies in the source's own parent, and
    // `_new_` tells a newcomer set aside from a `_bak_` backup.
    fs::path aside() const { return disk / "Local" / fmt::format("Foo.velmora_new_{}", fixed_now); }

    Status move_out(const fs::path& source) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        auto road = relocate_folder(source, kind_root(), tx, make_pause_flag(), 1, AutoKill::no);
        if (!road) return fail(road.error());
        return {};
    }
    // What a program's updater does: the link goes, a fresh folder stands in its place.
    void replace_link_by_folder() const {
        fs::remove(source());
        write_file(source() / "fresh.ini", "new settings");
        write_file(fresh / "fresh.ini", "new settings");
    }
    RelocatedFolder only_listed() const {
        const auto listed = list_relocated();
        EXPECT_EQ(listed.size(), 1u);
        return listed.empty() ? RelocatedFolder{} : listed[0];
    }

    TempDir other = TempDir::on_shm();
    TempDir fresh;  // what the fresh folder must hold
};

// One way to damage a finished move, with the state the listing must then report. `spoil` runs
// after `move_out`, so it finds a good link and a full target.
struct Spoil {
    std::string name;
    std::function<void()> spoil;
    FolderHealth health;
};

TEST_F(Health, EachRelocatedFolderIsListedWithTheStateItIsInNow) {
    const std::vector<Spoil> cases{
        {"untouched", [] {}, FolderHealth::healthy},
        {"link replaced by a folder", [this] { replace_link_by_folder(); }, FolderHealth::link_replaced},
        {"target renamed away", [this] { fs::rename(target(), kind_root() / "Foo.old"); },
         FolderHealth::target_missing},
        {"link deleted", [this] { fs::remove(source()); }, FolderHealth::link_missing},
        {"link leads elsewhere", [this] {
             fs::remove(source());
             make_dir_link(kind_root(), source());
         }, FolderHealth::link_elsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& p : {source(), target(), kind_root() / "Foo.old"}) remove_tree(p);
        make_source(source());
        ASSERT_TRUE(move_out(source()));
        c.spoil();

        const RelocatedFolder listed = only_listed();
        EXPECT_EQ(listed.link, source());
        EXPECT_EQ(listed.target, target());
        EXPECT_EQ(listed.health, c.health);
        EXPECT_EQ(listed.size, c.health == FolderHealth::target_missing ? 0u : file_bytes(reference / "Foo"));
        EXPECT_EQ(health_text(listed.health, listed.link, listed.target).empty(), c.health == FolderHealth::healthy);
        auto record = find_record(source());
        ASSERT_TRUE(record) << "the record stays whatever happened to the folder";
        EXPECT_EQ(record->step, JournalStep::done);
        remove_record(source());
    }
}

// The drive named in the text is the folder two levels above the target:
// `/mnt/usb/AppData/Local/App` gives `/mnt/usb/AppData`.
TEST_F(Health, TheTextsSayWhatIsWrongInEitherLanguage) {
    const fs::path link = "/home/u/.local/share/App";
    const fs::path target = "/mnt/usb/AppData/Local/App";
    EXPECT_EQ(health_text(FolderHealth::target_missing, link, target),
              "目标文件夹不在: /mnt/usb/AppData/Local/App（所在磁盘 /mnt/usb/AppData 可能未连接）");
    // The language is shared by the whole process, and other tests compare Chinese texts, so it is
    // set back at the end. The checks between are `EXPECT_`, which do not return early and skip
    // that reset.
    set_language(Language::English);
    EXPECT_EQ(health_text(FolderHealth::target_missing, link, target),
              "Target folder missing: /mnt/usb/AppData/Local/App (is the drive /mnt/usb/AppData connected?)");
    EXPECT_EQ(health_text(FolderHealth::link_replaced, link, target),
              "The link at the old place was replaced by a new folder: /home/u/.local/share/App (Repair sets it "
              "aside and links again)");
    set_language(Language::Chinese);
}

TEST_F(Health, RepairSetsTheNewFolderAsideAndLinksAgain) {
    make_source(source());
    ASSERT_TRUE(move_out(source()));
    replace_link_by_folder();

    auto repaired = repair_link(source());

    ASSERT_TRUE(repaired) << repaired.error().message();
    EXPECT_EQ(render(*repaired, Language::Chinese), fmt::format("已修复: {} 重新链接到 {}；占据其位置的文件夹已移到 {}", path_text(source()),
                                     path_text(target()), path_text(aside())));
    EXPECT_TRUE(links_to(source(), target()));
    EXPECT_TRUE(holds_reference(target())) << "the moved data is untouched";
    EXPECT_TRUE(same_tree(fresh.path(), aside())) << "the newcomer is kept whole, apart";
    EXPECT_EQ(only_listed().health, FolderHealth::healthy);
}

// Stopped between setting the newcomer aside and linking (here the link and
// the way back are both refused, as a kill leaves it), the set-aside folder
// is named at every start until the link stands, then no more.
TEST_F(Health, AFolderSetAsideIsToldAtEachStartUntilTheLinkStands) {
    make_source(source());
    ASSERT_TRUE(move_out(source()));
    replace_link_by_folder();
    fake.fail_path(Op::create_symlink, source(), windows_error(ErrorClass::access_denied));
    fake.fail_path(Op::rename_entry, aside(), windows_error(ErrorClass::access_denied));
    EXPECT_FALSE(repair_link(source()));
    fake.clear_faults();
    ASSERT_TRUE(same_tree(fresh.path(), aside()));

    for (int start = 0; start < 2; ++start) {
        const auto notes = recover_moves();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].outcome, RecoveryOutcome::set_aside);
        EXPECT_NE(recovery_text(notes[0]).find(path_text(aside())), std::string::npos) << recovery_text(notes[0]);
    }
    auto repaired = repair_link(source());
    ASSERT_TRUE(repaired) << repaired.error().message();
    EXPECT_TRUE(links_to(source(), target()));
    EXPECT_TRUE(recover_moves().empty());
    EXPECT_TRUE(same_tree(fresh.path(), aside())) << "never deleted";
    EXPECT_TRUE(holds_reference(target()));
}

// A deleted link is put back; a link that stands (a move finished since the
// listing) is left as it is, and the answer says so instead of nothing.
TEST_F(Health, RepairPutsADeletedLinkBackAndLeavesAStandingOneAlone) {
    make_source(source());
    ASSERT_TRUE(move_out(source()));
    fs::remove(source());

    auto repaired = repair_link(source());

    ASSERT_TRUE(repaired) << repaired.error().message();
    EXPECT_EQ(render(*repaired, Language::Chinese), fmt::format("已修复: {} 重新链接到 {}", path_text(source()), path_text(target())));
    EXPECT_TRUE(links_to(source(), target()));
    EXPECT_TRUE(holds_reference(target()));

    auto again = repair_link(source());

    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(render(*again, Language::Chinese), fmt::format("无需修复，链接完好: {}", path_text(source())));
    EXPECT_TRUE(links_to(source(), target()));
    EXPECT_TRUE(holds_reference(target()));
}

// Whatever Repair cannot finish leaves the disk as it found it.
TEST_F(Health, RepairRefusesOrUndoesWhatItCannotFinish) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases{
        {"target missing", [this] {
             replace_link_by_folder();
             fs::rename(target(), kind_root() / "Foo.old");
         }},
        {"the link cannot be made", [this] {
             replace_link_by_folder();
             fake.fail_path(Op::create_symlink, source(), windows_error(ErrorClass::access_denied));
         }},
        {"a folder no record names", [this] {
             replace_link_by_folder();
             remove_record(source());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& p : {source(), target(), kind_root() / "Foo.old", aside()}) remove_tree(p);
        make_source(source());
        ASSERT_TRUE(move_out(source()));
        c.arrange();

        auto repaired = repair_link(source());
        fake.clear_faults();

        EXPECT_FALSE(repaired);
        EXPECT_FALSE(is_link(source()));
        EXPECT_TRUE(same_tree(fresh.path(), source())) << "the folder at the old place stays as it was";
        EXPECT_FALSE(fs::exists(fs::symlink_status(aside())));
        const fs::path data = fs::exists(target()) ? target() : kind_root() / "Foo.old";
        EXPECT_TRUE(holds_reference(data));
        remove_record(source());
    }
}

#ifndef _WIN32
// A program holding a file of the new folder keeps it from being set aside
// (on Windows): the refusal names the program, and nothing moved.
TEST_F(Health, RepairNamesTheProgramHoldingTheNewFolder) {
    make_source(source());
    ASSERT_TRUE(move_out(source()));
    replace_link_by_folder();
    ChildProcess holder({source() / "fresh.ini"});
    ASSERT_TRUE(eventually([&] { return !platform().pids_using(source()).value_or(PidList{}).empty(); }));
    fake.fail_path(Op::rename_entry, source(), ErrorClass::sharing_violation);

    auto repaired = repair_link(source());
    fake.clear_faults();

    ASSERT_FALSE(repaired);
    EXPECT_NE(repaired.error().message().find(fmt::format("sleep (PID {})", holder.pid())), std::string::npos)
        << repaired.error().message();
    EXPECT_NE(repaired.error().message().find(path_text(source())), std::string::npos);
    EXPECT_TRUE(same_tree(fresh.path(), source()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(aside())));
    EXPECT_TRUE(holds_reference(target()));
}
#endif

// The child-link fallback linked some subfolders: the folder is listed as
// partly moved, not as an ordinary folder.
TEST_F(Health, AHalfMovedFolderIsListedAsPartlyMoved) {
    make_source(source());
    fake.fail_path(Op::create_symlink, source(), windows_error(ErrorClass::access_denied));
    ASSERT_FALSE(move_out(source()));
    fake.clear_faults();
    ASSERT_TRUE(links_to(source() / "sub", target() / "sub"));

    const RelocatedFolder listed = only_listed();
    EXPECT_EQ(listed.link, source());
    EXPECT_EQ(listed.target, target());
    EXPECT_EQ(listed.health, FolderHealth::partly_moved);
    EXPECT_EQ(health_text(listed.health, listed.link, listed.target),
              fmt::format("部分迁移: {}（只有部分子文件夹已迁移；请关闭使用它的程序，再迁移一次）", path_text(source())));
    EXPECT_FALSE(can_repair(listed.health));
    EXPECT_FALSE(repair_link(source())) << "a half-moved folder is not repaired";

    // Moved to another target root, it would carry its subfolder links along
    // and the data they lead to would be listed nowhere: only the same target
    // root finishes it.
    const fs::path before = disk / "target_before";
    fs::copy(target(), before, fs::copy_options::recursive);
    auto [tx, rx] = make_channel<WorkerEvent>();
    auto elsewhere = relocate_folder(source(), other / "elsewhere" / "Local", tx, make_pause_flag(), 1, AutoKill::no);
    ASSERT_FALSE(elsewhere);
    EXPECT_NE(elsewhere.error().message().find(path_text(target())), std::string::npos) << elsewhere.error().message();
    EXPECT_TRUE(links_to(source() / "sub", target() / "sub"));
    EXPECT_TRUE(same_tree(before, target()));
    EXPECT_FALSE(fs::exists(other / "elsewhere" / "Local" / "Foo"));
    ASSERT_TRUE(move_out(source()));
    EXPECT_TRUE(links_to(source(), target()));
    EXPECT_TRUE(holds_reference(target()));
}

}  // namespace

}  // namespace qv::test
