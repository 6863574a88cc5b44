// Recovery at start: the journal step a kill interrupted, times what is on
// the disk, gives the outcome; a record that disagrees with the disk is left alone.

#include <gtest/gtest.h>

#include <iostream>

#include <functional>
#include <regex>

#include "core/i18n/i18n.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/roads/staging_folder.h"
#include "move_fixture.h"
#include "support/dir_link.h"

namespace qv::test {

namespace {

// What stands at each path of the record before recovery runs.
enum class Src { folder, absent, link, other_link };
enum class Tgt { data, absent };
enum class Bak { none, data, link, emptied };  // emptied: named, but gone
enum class Stg { none, ours, marker };  // marker: the marker alone, its folder renamed away

// What recovery must leave.
enum class After { data_at_source, link_at_source, untouched };

struct Row {
    std::string name;
    JournalDirection direction;
    JournalStep step;
    bool renamed;
    Src src;
    Tgt tgt;
    Bak bak;
    Stg stg;
    RecoveryOutcome outcome;
    After after;
    // out: the record named the target folder (as just before the staging folder's rename).
    bool named = false;
    // The record names another folder than the one at the target's path: another drive there now.
    bool foreign = false;
};

class Recovery : public MoveFixture {
protected:
    fs::path source() const { return disk / "Local" / "Foo"; }
    fs::path kind_root() const { return far / "Local"; }
    fs::path target() const { return kind_root() / "Foo"; }
    fs::path backup() const { return backups() / "Foo.velmora_bak_1"; }
    // Staging sits beside the place the data is heading for: under the kind root on the way out,
    // in the source's parent on the way back. It is built from `source()` in both directions.
    StagingFolder staging(JournalDirection d) const {
        return StagingFolder(d == JournalDirection::out ? kind_root() : source().parent_path(), source());
    }

    JournalRecord record_of(const Row& r) const {
        return JournalRecord{.direction = r.direction, .step = r.step, .source = source(), .target = target(),
                             .staging = staging(r.direction).path(),
                             .backup = r.bak == Bak::none && r.step == JournalStep::swapping ? fs::path() : backup(),
                             .stamp = 0, .renamed = r.renamed,
                             .target_id = r.foreign ? drive_swapped(folder_identity(target()))
                                          : r.named  ? folder_identity(target())
                                                     : std::nullopt};
    }
    // What the record would say of the folder made on the drive that was here before.
    static std::optional<EntryIdentity> drive_swapped(std::optional<EntryIdentity> id) {
        if (id) id->born += 1;
        return id;
    }

    void lay_out(const Row& r) const {
        fs::create_directories(source().parent_path());
        fs::create_directories(kind_root());
        fs::create_directories(backups());
        if (r.src == Src::folder) make_source(source());
        if (r.src == Src::link) make_dir_link(target(), source());
        if (r.src == Src::other_link) make_dir_link(far.path(), source());
        if (r.tgt == Tgt::data) make_source(target());
        if (r.bak == Bak::data) make_source(backup());
        if (r.bak == Bak::link) make_dir_link(target(), backup());
        if (r.stg == Stg::ours) {
            ASSERT_TRUE(staging(r.direction).create());
            make_data_tree(staging(r.direction).path());
        }
        if (r.stg == Stg::marker) {
            ASSERT_TRUE(staging(r.direction).mark());
        }
    }

    void check_after(const Row& r) const {
        switch (r.after) {
            case After::data_at_source:
                EXPECT_FALSE(is_link(source()));
                EXPECT_TRUE(holds_reference(source()));
                break;
            case After::link_at_source:
                EXPECT_TRUE(links_to(source(), target()));
                EXPECT_TRUE(holds_reference(target()));
                break;
            case After::untouched: return;
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(backup()))) << "backup left";
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging(r.direction).path()))) << "staging left";
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging(r.direction).marker()))) << "marker left";
    }

    std::size_t aside_count() const {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(source().parent_path()))
            n += e.path().filename().string().find(".velmora_new_") != std::string::npos;
        return n;
    }
    static void forget_kept_copies() {
        auto folder = journal_folder();
        if (!folder) return;
        for (const auto& e : fs::directory_iterator(*folder))
            if (e.path().filename().string().starts_with("kept_")) fs::remove(e.path());
    }

    TempDir far;  // the target root's side
};

using O = RecoveryOutcome;
using D = JournalDirection;
using J = JournalStep;

const std::vector<Row> rows{
    // out: the folder leaves, a link is left
    {"rename not yet made", D::out, J::renaming, false, Src::folder, Tgt::absent, Bak::none, Stg::none,
     O::rolled_back, After::data_at_source},
    {"renamed, no link yet", D::out, J::renaming, false, Src::absent, Tgt::data, Bak::none, Stg::none, O::finished,
     After::link_at_source},
    {"killed while copying into staging", D::out, J::copying, false, Src::folder, Tgt::absent, Bak::none, Stg::ours,
     O::rolled_back, After::data_at_source},
    {"staging renamed to the target, marker not yet gone", D::out, J::copying, false, Src::folder, Tgt::data,
     Bak::none, Stg::marker, O::rolled_back, After::data_at_source, true},
    // The user removed the staging folder; its marker stayed; someone else's folder is at the target.
    {"a marker left, another folder at the target", D::out, J::copying, false, Src::folder, Tgt::data, Bak::none,
     Stg::marker, O::rolled_back, After::data_at_source},
    {"backup not yet made", D::out, J::backing_up, false, Src::folder, Tgt::data, Bak::none, Stg::none,
     O::rolled_back, After::data_at_source},
    {"backed up, copy not known complete", D::out, J::backing_up, false, Src::absent, Tgt::data, Bak::data,
     Stg::none, O::rolled_back, After::data_at_source},
    {"backed up, copy complete, no link", D::out, J::swapping, false, Src::absent, Tgt::data, Bak::data, Stg::none,
     O::finished, After::link_at_source},
    {"link made, backup not deleted", D::out, J::swapping, false, Src::link, Tgt::data, Bak::data, Stg::none,
     O::finished, After::link_at_source},
    {"old link removed, new one not made", D::out, J::swapping, false, Src::absent, Tgt::data, Bak::none, Stg::none,
     O::finished, After::link_at_source},
    // out: a boot emptied the backups' folder; the target is all that is left
    {"copy complete, no link, backup emptied", D::out, J::swapping, false, Src::absent, Tgt::data, Bak::emptied,
     Stg::none, O::finished, After::link_at_source},
    {"backed up, no link, backup emptied", D::out, J::backing_up, false, Src::absent, Tgt::data, Bak::emptied,
     Stg::none, O::finished, After::link_at_source},
    // out: the disk disagrees
    // out: the target's drive is not connected, or another drive stands in its place
    {"target gone while swapping: the backup comes home", D::out, J::swapping, false, Src::absent, Tgt::absent,
     Bak::data, Stg::none, O::rolled_back, After::data_at_source},
    {"backed up, copy complete, another drive at the target", D::out, J::swapping, false, Src::absent, Tgt::data,
     Bak::data, Stg::none, O::rolled_back, After::data_at_source, false, true},
    {"renamed, no link yet, another drive at the target", D::out, J::renaming, false, Src::absent, Tgt::data,
     Bak::none, Stg::none, O::mismatch, After::untouched, false, true},
    {"link made, backup not deleted, another drive at the target", D::out, J::swapping, false, Src::link, Tgt::data,
     Bak::data, Stg::none, O::mismatch, After::untouched, false, true},
    {"back: in place, another drive at the target", D::back, J::dropping, false, Src::folder, Tgt::data, Bak::link,
     Stg::none, O::finished, After::data_at_source, false, true},
    {"both folders stand before the rename", D::out, J::renaming, false, Src::folder, Tgt::data, Bak::none,
     Stg::none, O::mismatch, After::untouched},
    {"source gone while copying", D::out, J::copying, false, Src::absent, Tgt::data, Bak::none, Stg::ours,
     O::mismatch, After::untouched},
    // Something took the old place after the backup rename (the program made its folder again, a
    // link elsewhere): the original is in the backup only. It comes home; the newcomer goes aside.
    {"a link elsewhere at the old place", D::out, J::swapping, false, Src::other_link, Tgt::data, Bak::data,
     Stg::none, O::rolled_back, After::data_at_source},
    {"a new folder at the old place after the backup", D::out, J::backing_up, false, Src::folder, Tgt::data,
     Bak::data, Stg::none, O::rolled_back, After::data_at_source},
    {"a new folder at the old place while the link went in", D::out, J::swapping, false, Src::folder, Tgt::data,
     Bak::data, Stg::none, O::rolled_back, After::data_at_source},
    // back: the folder returns, the link goes
    {"back: target renamed into staging", D::back, J::copying, true, Src::link, Tgt::absent, Bak::none, Stg::ours,
     O::rolled_back, After::link_at_source},
    {"back: killed while copying", D::back, J::copying, false, Src::link, Tgt::data, Bak::none, Stg::ours,
     O::rolled_back, After::link_at_source},
    {"back: link backed up", D::back, J::backing_up, false, Src::absent, Tgt::data, Bak::link, Stg::ours,
     O::rolled_back, After::link_at_source},
    {"back: staging not yet in place", D::back, J::swapping, false, Src::absent, Tgt::data, Bak::link, Stg::ours,
     O::finished, After::data_at_source},
    {"back: in place, target copy not deleted", D::back, J::dropping, false, Src::folder, Tgt::data, Bak::link,
     Stg::none, O::finished, After::data_at_source},
    {"back: a link elsewhere at the old place", D::back, J::copying, false, Src::other_link, Tgt::data, Bak::none,
     Stg::ours, O::mismatch, After::untouched},
    {"back: nothing to put in place", D::back, J::swapping, false, Src::absent, Tgt::data, Bak::none, Stg::none,
     O::mismatch, After::untouched},
};

// Where no junction can be made (Debian's Wine): a record whose link was never made
// ends as a failed junction there, kept for the next start, the data whole
// where it was and nothing at the old place; or, where the backup still holds
// the data, rolled back with the data home.
void expect_failed_junction(const Row& r, const std::vector<RecoveryNote>& notes, const fs::path& source,
                            const fs::path& target, bool source_whole, bool target_whole) {
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_FALSE(is_link(source));
    if (notes[0].outcome == RecoveryOutcome::rolled_back) {
        EXPECT_TRUE(source_whole) << chinese_text(notes[0].detail);
        return;
    }
    EXPECT_EQ(notes[0].outcome, RecoveryOutcome::failed) << chinese_text(notes[0].detail);
    EXPECT_FALSE(fs::exists(fs::symlink_status(source)));
    EXPECT_TRUE(target_whole) << path_text(target);
    auto kept = find_record(source);
    ASSERT_TRUE(kept) << "the record stays for the next start";
    EXPECT_EQ(kept->step, r.step);
    EXPECT_EQ(recover_moves().size(), 1u);
}

TEST_F(Recovery, EachInterruptedStepIsFinishedOrRolledBackAsTheDiskAllows) {
    std::vector<std::string> left_out;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A link in the layout cannot be made without junctions; one set
        // aside must move as itself.
        if ((!can_make_junctions() && (r.src == Src::link || r.src == Src::other_link || r.bak == Bak::link)) ||
            (!can_rename_junctions() && r.src == Src::other_link && r.direction == D::out)) {
            left_out.push_back(r.name);
            continue;
        }
        for (const auto& p : {source(), far / "Local", backups(), source().parent_path()}) remove_tree(p);
        forget_kept_copies();
        lay_out(r);
        const JournalRecord record = record_of(r);
        ASSERT_TRUE(save_record(record));

        const auto notes = recover_moves();
        if (!can_make_junctions() && r.after == After::link_at_source) {
            expect_failed_junction(r, notes, source(), target(), holds_reference(source()), holds_reference(target()));
            remove_record(source());
            continue;
        }
        // The other drive's folder stays; the real copy is listed until its drive is back.
        const bool copy_listed = r.foreign && r.direction == D::back;
        ASSERT_EQ(notes.size(), copy_listed ? 2u : 1u);
        EXPECT_EQ(notes[0].outcome, r.outcome) << chinese_text(notes[0].detail);
        EXPECT_EQ(notes[0].folder, source());
        if (copy_listed) {
            EXPECT_EQ(notes[1].outcome, O::kept_copy);
            EXPECT_NE(recovery_text(notes[1]).find("不是 Foo 迁移时所用的磁盘"), std::string::npos)
                << recovery_text(notes[1]);
        }
        if (r.outcome == O::mismatch && r.bak == Bak::data) {
            EXPECT_NE(recovery_text(notes[0]).find(path_text(backup())), std::string::npos)
                << "the user is told where the original data is: " << recovery_text(notes[0]);
        }
        check_after(r);
        if (r.foreign) {
            EXPECT_TRUE(holds_reference(target())) << "the other drive's folder is left as it was";
        }
        if (r.src != Src::absent && r.bak == Bak::data && r.outcome == O::rolled_back) {
            EXPECT_EQ(aside_count(), 1u) << "what took the old place is set aside, not deleted";
        }

        const auto kept = find_record(source());
        if (r.outcome == O::mismatch) {
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->step, record.step) << "a record that disagrees is left as it was";
        } else if (r.after == After::link_at_source) {
            ASSERT_TRUE(kept) << "a relocated folder stays listed";
            EXPECT_EQ(kept->step, J::done);
            EXPECT_EQ(kept->direction, D::out);
        } else if (r.direction == D::out && r.tgt == Tgt::data && (r.stg != Stg::marker || r.named)) {
            // The old folder is back; the complete copy stays this folder's own, for the next move to resume.
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->step, J::copied);
            EXPECT_TRUE(holds_reference(target()));
        } else {
            // A marker alone proves nothing: the folder at the target is left as it is, not recorded as ours.
            EXPECT_FALSE(kept);
            if (r.direction == D::out && r.tgt == Tgt::data) {
                EXPECT_TRUE(holds_reference(target()));
            }
        }
        // A second start finds nothing left to do but what it could not do before.
        const auto again = recover_moves();
        EXPECT_EQ(again.size(), r.outcome == O::mismatch || copy_listed ? 1u : 0u);
        if (copy_listed) {
            ASSERT_EQ(again.size(), 1u);
            EXPECT_EQ(again[0].outcome, O::kept_copy);
            EXPECT_TRUE(holds_reference(target()));
            forget_kept_copies();
        }
        remove_record(source());
    }
    if (!left_out.empty())
        std::cout << "Wine: no link can be laid out or set aside here, rows left out: " << left_out.size() << "\n";
}

// A record write killed before its rename leaves its temporary file: the
// next start deletes it, and only files of that name.
TEST_F(Recovery, AWriteKilledBeforeItsRenameLeavesNothingInTheJournal) {
    auto folder = journal_folder();
    ASSERT_TRUE(folder);
    write_file(*folder / "move_00000000000000aa.json.tmp", "{\"version\":1,");
    write_file(*folder / "kept_00000000001798695968_000.json.tmp", "{\"folder\":");
    write_file(*folder / "notes.tmp", "not ours");
    write_file(far / "elsewhere.json.tmp", "not ours either");
    make_file_link(far / "elsewhere.json.tmp", *folder / "move_00000000000000bb.json.tmp");

    EXPECT_TRUE(recover_moves().empty());

    EXPECT_FALSE(fs::exists(*folder / "move_00000000000000aa.json.tmp"));
    EXPECT_FALSE(fs::exists(*folder / "kept_00000000001798695968_000.json.tmp"));
    EXPECT_TRUE(fs::exists(*folder / "notes.tmp"));
    EXPECT_TRUE(is_link(*folder / "move_00000000000000bb.json.tmp"));
    EXPECT_EQ(read_file(far / "elsewhere.json.tmp"), "not ours either");
}

TEST_F(Recovery, TheStatusTextNamesTheFolderInEitherLanguage) {
    const RecoveryNote note{.outcome = O::finished, .move_back = false, .folder = "/a/Foo", .detail = ""};
    EXPECT_EQ(recovery_text(note), "已完成中断的迁移: /a/Foo");
    set_language(Language::English);
    EXPECT_EQ(recovery_text(note), "Finished an interrupted move: /a/Foo");
    // On failure the detail follows the folder after another colon; the finished texts above, with
    // an empty detail, end at the folder.
    EXPECT_EQ(recovery_text({O::failed, true, "/a/Foo", "boom"}), "Could not recover an interrupted move: /a/Foo: boom");
    set_language(Language::Chinese);
}

// A record that cannot be read is reported and never acted on, nor is a
// link in a record's place followed.
TEST_F(Recovery, AnUnreadableRecordIsReportedAndKept) {
    make_source(source());
    ASSERT_TRUE(save_record({.direction = D::out, .step = J::renaming, .source = source(), .target = target(),
                             .staging = {}, .backup = {}, .stamp = 0, .renamed = false}));
    const fs::path folder = *journal_folder();
    const fs::path file = fs::directory_iterator(folder)->path();
    const std::string good = read_file(file);

    struct Bad {
        std::string name;
        std::function<void()> spoil;
    };
    const std::vector<Bad> bad{
        {"cut short", [&] { write_file(file, good.substr(0, good.size() / 2)); }},
        {"unknown step", [&] { write_file(file, std::regex_replace(good, std::regex("renaming"), "flying")); }},
        {"a link to a good copy", [&] {
             write_file(far / "copy.json", good);
             fs::remove(file);
             make_file_link(far / "copy.json", file);
         }},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        b.spoil();
        const auto notes = recover_moves();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].outcome, O::unreadable);
        EXPECT_TRUE(holds_reference(source())) << "nothing was acted on";
        EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
        fs::remove(file);
    }
}

}  // namespace

}  // namespace qv::test
