// Who a folder under the target root belongs to: an existing target is
// resumed only as this folder's own earlier copy; other folders' data, this
// folder's live data and folders of unknown origin are never written; data
// of one relocated folder never ends up inside another's; the program's own
// folder never moves.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "core/folder.h"
#include "core/i18n/i18n.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/journal_lock.h"
#include "core/relocate/move_back/move_back.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/roads/staging_folder.h"
#include "core/relocate/checks/target_claims.h"
#include "core/relocate/checks/target_roots.h"
#include "move_fixture.h"
#include "core/relocate/roads/relocate_folder.h"

// Drives real moves from a temporary source disk to target roots and checks both halves of every
// refusal: the text names the right paths, and the files on both sides hash the same as before.
// The larger tests are tables of cases: a case lays out folders, links and journal records, the
// loop takes hashes, attempts a move or a move back, then compares. Layout must come before the
// hashes, since cases change both sides. The tests share the fixture's journal, injected faults,
// the current language and sometimes the working folder, so whatever a case changes there is put
// back before the next one.
extern char** environ;

namespace qv::test {

namespace {

// Another process holding the journal's lock as a second copy of the program
// would: a shell that opens the journal's folder, locks it with flock(1) and
// becomes `sleep` with the folder still open, until killed.
class LockHolder {
public:
    // Because of `exec`, the shell turns into `sleep` under the same pid with descriptor 9 still
    // open, so pid_ is the process that holds the lock. Without it, killing the shell would leave
    // a child `sleep` that inherited the descriptor and kept the lock.
    explicit LockHolder(const fs::path& file) {
        // The second "sh" becomes $0, so the folder arrives as $1 and is never parsed as script
        // text; spaces or quotes in a temporary path do no harm.
        std::vector<std::string> args{"sh", "-c", "exec 9<\"$1\" && flock 9 && exec sleep 60", "sh",
                                      file.string()};
        // posix_spawnp wants a null-terminated array of mutable pointers. They point into `args`,
        // which must therefore stay unchanged until the call returns.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // A failed spawn leaves pid_ with no dependable value, so it is set back to -1 to keep
        // release() from signalling some unrelated process.
        if (::posix_spawnp(&pid_, "sh", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    // A test that stops early at a failed ASSERT still ends the child here instead of leaving the
    // lock held for up to 60 seconds.
    ~LockHolder() { release(); }
    // A copy would make two destructors signal one pid, the second perhaps after the system had
    // given that number to another process.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    // True means the child was spawned, not that it has the lock yet; callers follow it with
    // eventually_busy().
    bool started() const { return pid_ > 0; }
    // Waiting after the kill matters: once waitpid returns, the process is gone and its descriptor
    // closed, so the lock is free when this returns.
    void release() {
        // Also makes a second call harmless, as when the destructor runs after an explicit
        // release. The test must catch -1, because kill(-1) signals every process the user may
        // signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Relative path -> FNV-1a of the file's bytes (folders "dir", links their text).
std::map<std::string, std::string> hashes(const fs::path& root) {
    std::map<std::string, std::string> out;
    // A missing root gives an empty map instead of an exception, so before and after can be
    // compared even where nothing lies at the target, as in the case whose data was renamed to
    // "unplugged".
    if (!fs::exists(fs::symlink_status(root))) return out;
    // The iterator does not descend into linked folders by default, so a link counts as one entry
    // and data behind it is not hashed as part of this tree.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        // Links are tested first because is_directory() follows them: a link to a folder would
        // otherwise be written down as "dir", and replacing a folder by a link would go unnoticed.
        if (it->is_symlink()) {
            out[rel] = "link " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[rel] = "dir";
        } else {
            // The hash starts afresh for each file, so an empty one gives cbf29ce484222325.
            // Multiplication wraps at 64 bits, as FNV-1a expects, and `unsigned char` keeps bytes
            // above 127 from being sign-extended into the high bits.
            std::uint64_t h = 14695981039346656037ull;
            for (unsigned char c : read_file(it->path())) h = (h ^ c) * 1099511628211ull;
            out[rel] = fmt::format("{:016x}", h);
        }
    }
    return out;
}

// The layout functions reach the fixture through a TargetOwner reference. A test class derived
// from it may not use protected members through such a reference, so whatever those functions call
// is public; helpers used directly in test bodies can stay protected.
class TargetOwner : public MoveFixture {
public:  // the cases' set-ups move folders too
    using MoveFixture::disk;
    using MoveFixture::fake;

    // Until the other process has the lock (it needs a moment to start).
    static bool eventually_busy(const fs::path& lock_file) {
        // 500 tries with 10 ms between them give the other process about five seconds before the
        // caller's ASSERT fails.
        for (int i = 0; i < 500; ++i) {
            auto probe = system_platform().lock_private_folder(lock_file);
            // A probe that succeeds but carries no lock means someone else has it. A probe that
            // failed outright is not taken for busy, and the loop tries again.
            if (probe && !*probe) return true;
            ::usleep(10'000);
        }
        return false;
    }
    // Channel and flags are locals that live until the move returns. Nothing reads the events or
    // sets pause or cancel, so the returned result is all a test has to judge by.
    Result<MoveOutcome> relocate(const fs::path& source, const fs::path& kind_root) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        const PauseFlag pause = make_pause_flag();
        const CancelFlag cancel = make_cancel_flag();
        return relocate_folder_reporting(source, kind_root, CopySettings{tx, pause, 1, AutoKill::no, cancel});
    }
    // Takes the folder's old place, where the link is, not the target. Tests pass it in different
    // spellings on purpose.
    Result<MoveOutcome> bring_back(const fs::path& link) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        const PauseFlag pause = make_pause_flag();
        const CancelFlag cancel = make_cancel_flag();
        return move_back(link, CopySettings{tx, pause, 1, AutoKill::no, cancel});
    }
    // Moved to a first root beside `kind_root`, then its link replaced by a
    // fresh folder (an updater); returns that root.
    fs::path moved_elsewhere_and_replaced(const fs::path& source, const fs::path& kind_root) {
        // With kind_root at other/case11/Local this is other/case11/first/Local: private to the
        // case, and its parent can be renamed as a whole to play an unplugged drive.
        const fs::path first = kind_root.parent_path() / "first" / "Local";
        fs::create_directories(first);
        EXPECT_TRUE(relocate(source, first));
        // Removes the link, not the data behind it. Had the move failed, source would still be a
        // folder with files in it and this call would throw instead of deleting them.
        fs::remove(source);
        write_file(source / "a.txt", "made again by an updater");
        return first;
    }
protected:
    // Renders in the language set at the time of the call. A success gives a fixed placeholder, so
    // a text comparison fails readably instead of reading an error that is not there.
    static std::string refusal_of(const Result<MoveOutcome>& moved) {
        return moved ? std::string("(moved)") : render(moved.error().text(), current_language());
    }

    TempDir other = TempDir::on_shm();  // the target's file system
};

// One row of the table below. lay_out runs when source and an empty kind_root already exist, and
// may change either.
struct TargetCase {
    std::string name;
    // Leaves something at `target` for the folder at `source`; returns the texts the refusal must name.
    std::function<std::vector<std::string>(TargetOwner&, const fs::path& source, const fs::path& kind_root)> lay_out;
    // True: the move must succeed and bring the target level with the source. False: it must be
    // refused with both sides unchanged. The returned texts are checked for refusals, so resumed
    // cases return none.
    bool resumed;
};

// The cases share one journal, so each gets its own numbered folders; otherwise a record left by
// one case could decide the next. Two cases are resumed and the rest refused, and several refused
// ones differ from a resumed one in a single detail.
TEST_F(TargetOwner, AnExistingTargetIsResumedOnlyAsThisFoldersOwnEarlierCopy) {
    const std::vector<TargetCase> cases{
        {"another folder of the same name moved there first",
         [](TargetOwner& t, const fs::path&, const fs::path& kind_root) -> std::vector<std::string> {
             // Same last name as the source, so both folders would land at kind_root / "Foo".
             const fs::path one = t.disk / "one" / "Foo";
             write_file(one / "prefs.js", "the first account's");
             EXPECT_TRUE(t.relocate(one, kind_root));
             return {path_text(kind_root / "Foo"), path_text(one)};
         },
         false},
        {"another folder's record names the target, whose data is not there now",
         [](TargetOwner& t, const fs::path&, const fs::path& kind_root) -> std::vector<std::string> {
             const fs::path one = t.disk / "two" / "Foo";
             write_file(one / "prefs.js", "the first account's");
             EXPECT_TRUE(t.relocate(one, kind_root));
             // Takes the data away but leaves the record, so no folder exists at the target and
             // the refusal has to come from the journal alone.
             fs::rename(kind_root / "Foo", kind_root.parent_path() / "unplugged");
             return {path_text(kind_root / "Foo"), path_text(one)};
         },
         false},
        {"this folder's moved data, its link replaced by a fresh folder",
         [](TargetOwner& t, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             EXPECT_TRUE(t.relocate(source, kind_root));
             // Deletes the link; the moved data stays at the target and is now the complete copy,
             // while the old place gets a single fresh file.
             fs::remove(source);
             write_file(source / "a.txt", "fresh settings of an updater");
             return {path_text(kind_root / "Foo"), path_text(source)};
         },
         false},
        {"a folder of unknown origin",
         [](TargetOwner&, const fs::path&, const fs::path& kind_root) -> std::vector<std::string> {
             // No record is saved, so nothing ties this folder to any source; the shared name
             // alone must not be enough.
             write_file(kind_root / "Foo" / "a.txt", "the user's own");
             return {path_text(kind_root / "Foo")};
         },
         false},
        {"a record of this folder that never got a copy there",
         [](TargetOwner&, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             // The record names the right source and target but has neither a staging folder nor a
             // target_id, so it shows that a move was intended, not that the folder found there is
             // its copy.
             EXPECT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::copying,
                                      .source = source, .target = kind_root / "Foo", .staging = {}, .backup = {},
                                      .stamp = 0, .renamed = false}));
             write_file(kind_root / "Foo" / "a.txt", "made by someone else meanwhile");
             return {path_text(kind_root / "Foo")};
         },
         false},
        {"this folder's own copy from an attempt whose link failed",
         [](TargetOwner&, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             fs::copy(source, kind_root / "Foo", fs::copy_options::recursive);
             // One stale file and, on the next line, one extra: the hash check in the loop passes
             // only if resuming replaces a.txt and also removes gone.txt.
             write_file(kind_root / "Foo" / "a.txt", "older and longer");
             write_file(kind_root / "Foo" / "gone.txt", "deleted from the old folder since");
             record_own_copy(source, kind_root);
             return {};
         },
         true},
        {"a folder the user put where this folder's own copy was",
         [](TargetOwner&, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             fs::copy(source, kind_root / "Foo", fs::copy_options::recursive);
             record_own_copy(source, kind_root);
             // Renaming keeps the recorded folder alive under another name, so the new Foo is sure
             // to be a different directory at the same path.
             fs::rename(kind_root / "Foo", kind_root / "Foo.kept_by_user");
             write_file(kind_root / "Foo" / "precious.txt", "the user's own");
             return {path_text(kind_root / "Foo")};
         },
         false},
        {"this folder's staging copy renamed into place before its marker went",
         [](TargetOwner&, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             fs::copy(source, kind_root / "Foo", fs::copy_options::recursive);
             const StagingFolder staging(kind_root, source);
             EXPECT_TRUE(staging.mark());
             // The record carries the identity of the folder now at the target, and the marker is
             // still in staging. The later marker case lacks this target_id and has to be refused.
             EXPECT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::copying,
                                      .source = source, .target = kind_root / "Foo", .staging = staging.path(),
                                      .backup = {}, .stamp = 0, .renamed = false,
                                      .target_id = folder_identity(kind_root / "Foo")}));
             return {};
         },
         true},
        {"a staging marker left, its folder removed, another folder at the target",
         [](TargetOwner&, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             // A marker and a matching record exist, but no target_id: they speak for a staging
             // copy, not for the folder that turned up at the target.
             const StagingFolder staging(kind_root, source);
             EXPECT_TRUE(staging.mark());
             EXPECT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::copying,
                                      .source = source, .target = kind_root / "Foo", .staging = staging.path(),
                                      .backup = {}, .stamp = 0, .renamed = false}));
             write_file(kind_root / "Foo" / "precious.doc", "the user's own");
             return {path_text(kind_root / "Foo")};
         },
         false},
        {"a folder the user made where this folder's own copy was, given its inode number again",
         [](TargetOwner& t, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             fs::copy(source, kind_root / "Foo", fs::copy_options::recursive);
             record_own_copy(source, kind_root);
             // Read before the folder is removed, since the recorded identity is what the new
             // folder will pretend to have.
             const auto id = find_record(source)->target_id;
             fs::remove_all(kind_root / "Foo");
             write_file(kind_root / "Foo" / "notes.txt", "the user's own");
             // A file system may or may not hand out the same inode number again, so the fake
             // platform reports the old one to make the case repeatable. Device and inode alone
             // must therefore not prove ownership.
             if (id) t.fake.report_inode(kind_root / "Foo", id->device, id->inode);
             return {path_text(kind_root / "Foo")};
         },
         false},
        {"this folder's interrupted move, its original in the backup, a new folder at the old place",
         [](TargetOwner& t, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             // The case folder's name keeps backups apart: kind_root at other/case10/Local gives
             // disk/backups/case10/Foo.velmora_bak_1.
             const fs::path backup = t.disk / "backups" / kind_root.parent_path().filename() / "Foo.velmora_bak_1";
             fs::create_directories(backup.parent_path());
             fs::copy(source, backup, fs::copy_options::recursive);
             fs::copy(source, kind_root / "Foo", fs::copy_options::recursive);
             // Written after both copies were made, so the backup holds the original content and
             // the old place holds something newer and different.
             write_file(source / "a.txt", "made again by the program");
             EXPECT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::backing_up,
                                      .source = source, .target = kind_root / "Foo", .staging = {},
                                      .backup = backup, .stamp = 0, .renamed = false}));
             return {path_text(backup)};
         },
         false},
        {"this folder's finished move to another root, that drive not connected",
         [](TargetOwner& t, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             const fs::path first = t.moved_elsewhere_and_replaced(source, kind_root);
             // Moves the whole first root away. The returned path is where the data used to be,
             // and the refusal must still name it from the record.
             fs::rename(first.parent_path(), kind_root.parent_path() / "unplugged");
             return {path_text(first / "Foo")};
         },
         false},
        {"this folder's finished move to another root, its link replaced by a folder",
         [](TargetOwner& t, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             return {path_text(t.moved_elsewhere_and_replaced(source, kind_root) / "Foo")};
         },
         false},
        {"a partly moved folder whose linked subfolder's data is gone from the earlier root",
         [](TargetOwner& t, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             const fs::path first = t.disk / "first" / kind_root.parent_path().filename() / "Local";
             fs::remove_all(source / "sub");
             // Nothing is ever created under `first`, so this link dangles. The folder looks
             // complete from its entries, yet the data of `sub` cannot be read.
             fs::create_directory_symlink(first / "Foo" / "sub", source / "sub");
             return {path_text(source)};
         },
         false},
        {"a partly moved folder, its own copy recorded in the earlier root",
         [](TargetOwner& t, const fs::path& source, const fs::path& kind_root) -> std::vector<std::string> {
             const fs::path first = t.disk / "first" / kind_root.parent_path().filename() / "Local";
             fs::create_directories(first / "Foo");
             // A plain rename works because this earlier root is on the source's disk. Afterwards
             // `sub` exists solely in the earlier root, reached through the link made next.
             fs::rename(source / "sub", first / "Foo" / "sub");
             fs::create_directory_symlink(first / "Foo" / "sub", source / "sub");
             record_own_copy(source, first);
             return {path_text(source), path_text(first / "Foo")};
         },
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = make_source(disk / fmt::format("case{}", n) / "Local" / "Foo");
        const fs::path kind_root = other / fmt::format("case{}", n++) / "Local";
        fs::create_directories(kind_root);
        // Must run before the hashes are taken: they have to describe what the case left behind,
        // not the untouched source.
        const auto names = c.lay_out(*this, source, kind_root);
        const auto target_before = hashes(kind_root / "Foo");
        const auto source_before = hashes(source);

        auto moved = relocate(source, kind_root);

        if (c.resumed) {
            ASSERT_TRUE(moved) << moved.error().message();
            EXPECT_EQ(moved->road, MoveRoad::incremental);
            EXPECT_TRUE(links_to(source, kind_root / "Foo"));
            // Compared with the hashes from before the move, because the source is now a link to
            // this very folder and would match itself.
            EXPECT_EQ(hashes(kind_root / "Foo"), source_before);
            continue;
        }
        EXPECT_FALSE(moved) << "an existing target that is not this folder's own copy was written";
        if (moved) continue;  // the other cases are still tried
        for (const auto& name : names) EXPECT_NE(refusal_of(moved).find(name), std::string::npos) << refusal_of(moved);
        EXPECT_EQ(hashes(kind_root / "Foo"), target_before);
        EXPECT_EQ(hashes(source), source_before);
        // symlink_status looks at the entry itself; plain status would follow a link and report
        // the folder behind it.
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(source)));
    }
}

// This folder's own data at the target and a folder at the old place: the
// refusal says what the journal knows (not who put the folder there) and
// what the user can do, in both languages.
TEST_F(TargetOwner, TheRefusalOverThisFoldersOwnDataSaysWhatIsKnown) {
    // `text` is a template filled with the target path first and the source path second, and the
    // whole refusal has to equal it, not merely contain it.
    struct Case {
        std::string name;
        std::function<void(const fs::path& source, const fs::path& target)> lay_out;
        std::string_view text;
    };
    // Every case starts from a finished move, so source is a link when lay_out begins.
    const std::vector<Case> cases{
        {"an updater put a fresh folder in the link's place",
         [](const fs::path& source, const fs::path&) {
             fs::remove(source);
             write_file(source / "a.txt", "fresh settings");
         },
         link_gone_text},
        {"the user copied the data home and deleted the link",
         [](const fs::path& source, const fs::path& target) {
             // The link has to go first: with it in place, source and target are the same folder
             // and there would be nowhere to copy to.
             fs::remove(source);
             fs::copy(target, source, fs::copy_options::recursive);
         },
         link_gone_text},
        {"a move back that did not finish",
         [](const fs::path& source, const fs::path& target) {
             fs::remove(source);
             fs::copy(target, source, fs::copy_options::recursive);
             // The files are laid out as in the case before; the record with direction `back` is
             // the one difference, and it alone changes the expected text.
             EXPECT_TRUE(save_record({.direction = JournalDirection::back, .step = JournalStep::dropping,
                                      .source = source, .target = target, .staging = {}, .backup = {}, .stamp = 0,
                                      .renamed = false}));
         },
         left_by_move_back_text},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = make_source(disk / fmt::format("said{}", n) / "Local" / "Foo");
        const fs::path kind_root = other / fmt::format("said{}", n++) / "Local";
        ASSERT_TRUE(relocate(source, kind_root));
        const fs::path target = kind_root / "Foo";
        c.lay_out(source, target);
        const auto target_before = hashes(target);
        const auto source_before = hashes(source);

        // The second language repeats the move, so this also shows that a refusal leaves the state
        // such that the next attempt is refused for the same reason.
        for (Language lang : {Language::Chinese, Language::English}) {
            set_language(lang);
            auto moved = relocate(source, kind_root);
            // The template is picked at run time, so fmt cannot check it while compiling;
            // fmt::runtime says so explicitly.
            EXPECT_EQ(refusal_of(moved), fmt::format(fmt::runtime(tr(c.text)), path_text(target), path_text(source)));
        }
        // The language is shared state, so it goes back to Chinese before the next case.
        set_language(Language::Chinese);
        EXPECT_EQ(hashes(target), target_before);
        EXPECT_EQ(hashes(source), source_before);
    }
}

// The first attempt copies, then cannot set the old folder aside (a file in
// use); the program deletes its journal meanwhile. The retry must not bring
// the stale journal back beside the newer database.
TEST_F(TargetOwner, ARetryDropsWhatTheProgramDeletedSinceTheFirstAttempt) {
    const fs::path source = disk / "Local" / "App";
    write_file(source / "app.db", "committed v1");
    write_file(source / "app.db-journal", "rollback of v1");
    write_file(source / ".lock", "pid 42");
    const fs::path kind_root = other / "Local";
    // The copy to the other root goes through and the later rename of the source fails, which
    // leaves a full copy at the target beside a source still in use.
    fake.fail_path(Op::rename_entry, source, ErrorClass::sharing_violation);

    auto first = relocate(source, kind_root);
    ASSERT_FALSE(first);
    ASSERT_TRUE(fs::exists(kind_root / "App" / "app.db-journal")) << "the first copy reached the target";

    fake.clear_faults();
    fs::remove(source / "app.db-journal");
    fs::remove(source / ".lock");
    write_file(source / "app.db", "committed v2, longer");
    // Taken after the program's changes and before the retry, which turns source into a link.
    const auto wanted = hashes(source);

    auto retry = relocate(source, kind_root);

    ASSERT_TRUE(retry) << retry.error().message();
    EXPECT_TRUE(links_to(source, kind_root / "App"));
    // Whole-tree equality covers new content and deletions at once; the check after it just names
    // the dangerous leftover when it fails.
    EXPECT_EQ(hashes(kind_root / "App"), wanted);
    EXPECT_FALSE(fs::exists(kind_root / "App" / "app.db-journal"));
}

// An unfinished move's own copy under one target root, at its target or in
// staging after its rename was refused: a move of the folder to another root
// is refused while that copy is there (a start in between included), since
// nothing would list it.
TEST_F(TargetOwner, AnEarlierOwnCopyElsewhereIsNotForgotten) {
    struct Case {
        std::string name;
        // Leaves the copy under `first`; returns where it lies.
        std::function<fs::path(TargetOwner&, const fs::path& source, const fs::path& first)> lay_out;
    };
    const std::vector<Case> cases{
        {"a copy at the target, its link failed",
         [](TargetOwner&, const fs::path& source, const fs::path& first) {
             fs::copy(source, first / "Foo", fs::copy_options::recursive);
             record_own_copy(source, first);
             return first / "Foo";
         }},
        {"a copy kept in staging, its rename refused",
         [](TargetOwner& t, const fs::path& source, const fs::path& first) {
             // Built from the same root and source as the move will use, so its path is known
             // beforehand and the fault can be set on it.
             const StagingFolder staging(first, source);
             // Refuses the rename out of staging, so the finished copy stays there. The fault is
             // cleared before the main attempt, which must fail because of the copy and not
             // because of the fault.
             t.fake.fail_path(Op::rename_entry, staging.path(), ErrorClass::sharing_violation);
             EXPECT_FALSE(t.relocate(source, first));
             t.fake.clear_faults();
             EXPECT_TRUE(staging.holds_ours());
             return staging.path();
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = make_source(disk / fmt::format("case{}", n) / "Local" / "Foo");
        const fs::path first = other / fmt::format("one{}", n) / "Local";
        const fs::path second = other / fmt::format("two{}", n++) / "Local";
        // Not created here: the refused move must leave no Foo in it, and the later successful one
        // makes the root itself.
        fs::create_directories(first);
        const fs::path left = c.lay_out(*this, source, first);
        const auto source_before = hashes(source);
        (void)recover_moves();

        auto moved = relocate(source, second);

        ASSERT_FALSE(moved);
        // The user can delete the leftover only if told where it is, so the message must contain
        // its path, in staging or at the target.
        EXPECT_NE(moved.error().message().find(path_text(left)), std::string::npos) << moved.error().message();
        EXPECT_EQ(hashes(source), source_before);
        EXPECT_FALSE(fs::exists(second / "Foo"));
        EXPECT_TRUE(holds_reference(left)) << "the earlier copy is still there";

        // Once the user has deleted that copy, the folder moves anywhere.
        fs::remove_all(left);
        ASSERT_TRUE(relocate(source, second));
        EXPECT_TRUE(links_to(source, second / "Foo"));
        EXPECT_EQ(hashes(second / "Foo"), source_before);
    }
}

// Relative spellings of one folder: the journal and the link name it in full,
// so a start from another folder finds the same one, and so does a move back.
TEST_F(TargetOwner, RelativePathsAreRecordedInFull) {
    struct Spelling {
        std::string source;
        std::string kind_root;
    };
    // All are read from disk/Local: "../X/../T2/Local" means disk/T2/Local, though this test makes
    // no X. The number in each T matches the row, which is how kind_root is built below.
    const std::vector<Spelling> spellings{
        {"Foo", "../T0/Local"},
        {"./Foo/", "../T1/./Local/"},
        {"../Local/Foo", "../X/../T2/Local"},
    };
    const fs::path cwd = fs::current_path();
    int n = 0;
    for (const auto& s : spellings) {
        SCOPED_TRACE(s.source);
        const fs::path source = make_source(disk / "Local" / "Foo");
        const fs::path kind_root = disk / fmt::format("T{}", n++) / "Local";
        fs::current_path(disk / "Local");
        auto moved = relocate(s.source, s.kind_root);
        // The working folder belongs to the whole process. It is restored before the ASSERT, which
        // would otherwise return from the test and leave later ones in a temporary folder.
        fs::current_path(cwd);
        ASSERT_TRUE(moved) << moved.error().message();

        const auto record = find_record(source);
        ASSERT_TRUE(record) << "recorded under the full path";
        EXPECT_EQ(record->source, source);
        EXPECT_EQ(record->target, kind_root / "Foo");
        EXPECT_TRUE(links_to(source, kind_root / "Foo"));
        EXPECT_TRUE(holds_reference(kind_root / "Foo"));

        fs::current_path(disk / "Local");
        auto back = bring_back("Foo");
        fs::current_path(cwd);
        ASSERT_TRUE(back) << back.error().message();
        EXPECT_TRUE(holds_reference(source));
        // Each round uses the same source path, so a record left here would also disturb the next
        // spelling.
        EXPECT_FALSE(find_record(source));
    }
}

// A folder and a target root reached through a linked parent folder are the
// same folder and root as by their own path: recorded once, under that path,
// and a move back by either spelling finds the record and clears it.
TEST_F(TargetOwner, AFolderReachedThroughALinkedParentIsThatFolder) {
    const fs::path real = disk / "real";
    const fs::path alias = disk / "alias";
    const fs::path root = other / "R";
    const fs::path root_alias = other / "RA";
    fs::create_directories(real / "Local");
    fs::create_directories(root / "Local");
    fs::create_directory_symlink(real, alias);
    fs::create_directory_symlink(root, root_alias);
    // `out` and `back` are the parents used for the move and for the move back. Each case uses a
    // different spelling for the two, so neither can succeed by comparing raw paths.
    struct Case {
        std::string name;
        fs::path out;
        fs::path kind_root;
        fs::path back;
    };
    const std::vector<Case> cases{
        {"moved through the linked parent, back by its own path", alias, root, real},
        {"moved by its own path to a root reached through a link, back through the link", real, root_alias, alias},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_source(real / "Local" / "Foo");
        const auto before = hashes(real / "Local" / "Foo");

        ASSERT_TRUE(relocate(c.out / "Local" / "Foo", c.kind_root / "Local"));

        // Looked up by the real path in both cases, including the one that moved the folder
        // through the alias.
        const auto record = find_record(real / "Local" / "Foo");
        ASSERT_TRUE(record) << "recorded under the folder's own path";
        EXPECT_EQ(record->target, root / "Local" / "Foo");
        EXPECT_TRUE(links_to(real / "Local" / "Foo", root / "Local" / "Foo"));
        EXPECT_EQ(hashes(root / "Local" / "Foo"), before);

        auto back = bring_back(c.back / "Local" / "Foo");
        ASSERT_TRUE(back) << back.error().message();
        EXPECT_EQ(hashes(real / "Local" / "Foo"), before);
        EXPECT_FALSE(fs::exists(root / "Local" / "Foo"));
        // Checks the whole journal rather than one key: a record stored under the alias would not
        // show up in a lookup by the real path.
        auto journal = load_journal();
        ASSERT_TRUE(journal);
        EXPECT_TRUE(journal->empty()) << "no record left under another spelling";
        fs::remove_all(real / "Local" / "Foo");
    }
}

// A folder's data never ends up inside another relocated folder's data,
// where moving that one back would carry it off and strand its link.
TEST_F(TargetOwner, DataOfOneRelocatedFolderNeverNestsInAnothers) {
    const fs::path a = make_source(disk / "Local" / "A");
    const fs::path a_target = other / "T" / "Local" / "A";
    ASSERT_TRUE(relocate(a, other / "T" / "Local"));
    const auto a_before = hashes(a_target);

    struct Case {
        std::string name;
        // Moves return an outcome and root preparation a plain status; reducing both to Status
        // lets one loop check them all.
        std::function<Status()> attempt;
        std::vector<std::string> named;
    };
    const fs::path b = make_source(disk / "Local" / "B");
    const std::vector<Case> cases{
        {"a kind root inside A's data",
         [&]() -> Status {
             // Would put B at T/Local/A/Local/B, inside the data that a move back of A carries
             // home.
             auto moved = relocate(b, a_target / "Local");
             return moved ? Status{} : fail(moved.error());
         },
         {path_text(a), path_text(a_target)}},
        {"a kind root reached through A's link",
         [&]() -> Status {
             // The same place as in the case before, but the path does not show it: A's old place
             // is now a link into A's data.
             auto moved = relocate(b, a / "Local");
             return moved ? Status{} : fail(moved.error());
         },
         {path_text(a)}},
        {"a target root inside A's data, before any kind root is made",
         [&]() -> Status {
             const RootKind kinds[] = {RootKind::Local};
             return prepare_target_roots(a_target / "nested", kinds);
         },
         {path_text(a)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto done = c.attempt();
        ASSERT_FALSE(done);
        for (const auto& name : c.named) EXPECT_NE(done.error().message().find(name), std::string::npos) << done.error().message();
        // Folders count as entries in the hashes, so even an empty root made before the refusal
        // would be noticed.
        EXPECT_EQ(hashes(a_target), a_before) << "nothing was made inside A's data";
        EXPECT_TRUE(holds_reference(b));
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(b)));
    }

    // B's data already inside a folder C (moved there before this check
    // existed): neither C nor its move back may carry it off.
    const fs::path c = make_source(disk / "Local" / "C");
    ASSERT_TRUE(relocate(c, other / "U" / "Local"));
    const fs::path c_target = other / "U" / "Local" / "C";
    const fs::path b_target = c_target / "Local" / "B";
    // The nested state is built by hand, copy, link and finished record, because the moves above
    // show that relocating B into such a place is refused.
    fs::create_directories(b_target.parent_path());
    fs::copy(b, b_target, fs::copy_options::recursive);
    fs::remove_all(b);
    fs::create_directory_symlink(b_target, b);
    ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::done, .source = b,
                             .target = b_target, .staging = {}, .backup = {}, .stamp = 0, .renamed = false}));
    auto back = bring_back(c);
    ASSERT_FALSE(back);
    // The refusal concerns C but must name B, whose link would point at nothing once C's data had
    // left the target.
    EXPECT_NE(back.error().message().find(path_text(b)), std::string::npos) << back.error().message();
    EXPECT_TRUE(links_to(c, c_target));
    // The empty last component adds a trailing slash, so the path resolves through B's link to the
    // folder behind it.
    EXPECT_TRUE(holds_reference(b / ""));
}

// Two real processes: while another holds the journal, a move, a move back
// and the recovery at start all wait briefly, then refuse and touch nothing;
// an interrupted-looking record of the other's move is not "recovered".
TEST_F(TargetOwner, OneProcessAtATimeActsOnTheJournal) {
    const fs::path lock_file = home / "kestrun" / "Velmora" / "cache" / "journal";
    // The lock is taken on this folder itself, so it has to exist before the shell tries to open
    // it.
    fs::create_directories(lock_file);
    const fs::path source = make_source(disk / "Local" / "Foo");
    const fs::path moved_out = make_source(disk / "Local" / "Bar");
    // Gives the move back a finished move to work on; it has to happen before the other process
    // takes the lock.
    ASSERT_TRUE(relocate(moved_out, other / "Local"));
    // The other process's move, between its backup rename and its link.
    const fs::path running = disk / "Local" / "Run";
    const fs::path running_backup = backups() / "Run.velmora_bak_1";
    // Backup and target both exist while `running` itself does not, which is how a crash at this
    // step would look too. The lock is the sign that the move is still going on.
    make_source(running_backup);
    make_source(other / "Local" / "Run");
    ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::backing_up,
                             .source = running, .target = other / "Local" / "Run", .staging = {},
                             .backup = running_backup, .stamp = 0, .renamed = false}));
    const auto source_before = hashes(source);

    // Started after all the set-up, since the relocation above needs the journal for itself.
    LockHolder other_process(lock_file);
    ASSERT_TRUE(other_process.started());
    ASSERT_TRUE(eventually_busy(lock_file));
    // The fake platform counts sleeps, so waiting can be proved by comparing counts instead of
    // measuring time.
    const auto waits_before = fake.sleeps().size();

    auto moved = relocate(source, other / "Local");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(), std::string(journal_busy_text));
    EXPECT_GT(fake.sleeps().size(), waits_before) << "waits a little before it refuses";
    auto back = bring_back(moved_out);
    ASSERT_FALSE(back);
    EXPECT_EQ(back.error().message(), std::string(journal_busy_text));
    const auto notes = recover_moves();
    // One note for the whole journal, although it holds more than one record: recovery stops at
    // the lock and does not go through them.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].outcome, RecoveryOutcome::busy);
    EXPECT_EQ(recovery_status(notes), std::string(journal_busy_text));

    EXPECT_EQ(hashes(source), source_before);
    EXPECT_FALSE(fs::exists(other / "Local" / "Foo"));
    EXPECT_TRUE(links_to(moved_out, other / "Local" / "Bar"));
    EXPECT_TRUE(holds_reference(running_backup)) << "the other's backup was not renamed away";
    EXPECT_EQ(find_record(running)->step, JournalStep::backing_up);

    // The other process ends: the next one goes ahead.
    other_process.release();
    EXPECT_TRUE(relocate(source, other / "Local"));
    // And this one's lock is real to others too.
    auto held = lock_journal();
    ASSERT_TRUE(held);
    // With -n the tool gives up at once with a non-zero code instead of waiting; if it did get the
    // lock, it would run `true` and exit with 0. `held` must stay in scope until then.
    auto probe = system_platform().run_captured("flock", {"-n", lock_file.string(), "true"});
    ASSERT_TRUE(probe);
    EXPECT_NE(probe->exit_code, 0);
}

// Whatever files are deleted from the cache and journal folders while one
// holder has the lock, a second one does not get it.
TEST_F(TargetOwner, DeletingFilesDoesNotReleaseTheJournalLock) {
    const fs::path cache = home / "kestrun" / "Velmora" / "cache";
    // Stays in scope to the end of the test; its destruction would release the lock and make the
    // second attempt prove nothing.
    auto first = lock_journal();
    ASSERT_TRUE(first) << first.error().message();
    for (const fs::path& folder : {cache, cache / "journal"})
        for (const auto& e : fs::directory_iterator(folder))
            if (!e.is_directory()) fs::remove(e.path());

    // A lock tied to a file could be had twice: once the file is deleted, a second holder would
    // create and lock a new one. This attempt must fail although the files are gone.
    auto second = lock_journal();

    ASSERT_FALSE(second) << "two holders of the journal at once";
    EXPECT_EQ(second.error().message(), std::string(journal_busy_text));
}

// The folder holding the cache, log and journal stays where it is, refused
// before anything moves, with the reason.
TEST_F(TargetOwner, TheProgramsOwnFolderIsNeverMoved) {
    const fs::path own = home / "kestrun";
    // Puts a record in the journal, so the comparison of its hashes has real content to protect.
    ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::done, .source = disk / "X",
                             .target = other / "X", .staging = {}, .backup = {}, .stamp = 0, .renamed = false}));
    write_file(own / "other.txt", "beside the cache");
    // The attempt itself adds to the log and makes the lock file: the data and the journal must stay.
    const fs::path journal = own / "Velmora" / "cache" / "journal";
    const auto journal_before = hashes(journal);

    // The first-level folder, and the folders inside it a bench run can name.
    fs::create_directories(own / "Velmora" / "backups");
    // Covers the folder above the program's data, the journal, the backups and the folder between
    // them: being a parent, a child or a neighbour of the journal must all lead to the same
    // refusal.
    for (const fs::path& folder : {own, journal, own / "Velmora" / "backups", own / "Velmora"}) {
        SCOPED_TRACE(folder);
        auto moved = relocate(folder, other / "Local");

        ASSERT_FALSE(moved);
        EXPECT_NE(moved.error().message().find("本程序自己的缓存、日志和迁移记录"), std::string::npos);
        EXPECT_NE(moved.error().message().find(path_text(folder)), std::string::npos);
        EXPECT_EQ(hashes(journal), journal_before);
        EXPECT_EQ(read_file(own / "other.txt"), "beside the cache");
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(folder)));
        // The target takes the folder's own last name, so a copy begun before the refusal would
        // show up here.
        EXPECT_FALSE(fs::exists(other / "Local" / folder.filename()));
    }
    // Repeats one refusal in English, since the loop checked the Chinese text; the language is put
    // back afterwards for later tests.
    set_language(Language::English);
    EXPECT_NE(refusal_of(relocate(own, other / "Local")).find("Quorvane's own cache"), std::string::npos) << refusal_of(relocate(own, other / "Local"));
    set_language(Language::Chinese);
}

}  // namespace

}  // namespace qv::test
