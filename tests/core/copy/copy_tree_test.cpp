// The sequential, incremental tree copy.

#include <fmt/format.h>

#include "core/folder.h"
#include "core/copy/copy.h"
#include "copy_fixture.h"
#include "support/dir_link.h"
#include "support/param_names.h"

namespace qv::test {
namespace {

// Destination on the same file system (kernel copy) or on tmpfs (read/write).
class CopyTreeTest : public CopyTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter is read while the fixture is being built, so the destination exists before a
    // test body runs. Both runs then share the same bodies and differ only in the file system they
    // copy onto.
    CopyTreeTest() : target(GetParam() ? TempDir::on_shm() : TempDir()) {}
    TempDir target;
};

// Runs one full copy into an empty destination, then checks the result from several sides, since
// same_tree is followed by separate checks of modes, times, empty folders, reported bytes and the
// log.
TEST_P(CopyTreeTest, CopiesContentsModesTimesLinksAndEmptyFolders) {
    QV_NEEDS_SAMPLE_TREE();
    make_sample_tree(disk / "src");
    ASSERT_TRUE(copy_tree_with_progress(disk / "src", target / "dst", events, pause));

    EXPECT_TRUE(same_tree(disk / "src", target / "dst"));  // links with their target text
    expect_same_modes_and_times(disk / "src", target / "dst");
    // Spot checks against fixed values back up the tree comparison: it compares source with copy,
    // so a source that was built wrong would still match its copy.
    EXPECT_EQ(time_of(target / "dst" / "a.txt"), sample_time);
    EXPECT_EQ(mode_of(target / "dst" / "sealed"), 0555u);
    EXPECT_EQ(mode_of(target / "dst" / "private"), 0700u);
    EXPECT_TRUE(fs::is_empty(target / "dst" / "hollow"));
    // The reported chunks add up to the sizes of the sample files. The empty file adds 0 and is
    // left out of the sum, and the links add nothing.
    EXPECT_EQ(sum(progress()), 5u + 18u + (2 * mib + mib / 2) + 5u + 1u + 1u);
    EXPECT_TRUE(logged(fmt::format("copy symlink entry={} target=a.txt", path_text(disk / "src" / "link_rel"))));
}

// A junction in the tree is made again as a junction to the same target
// (a symbolic link would need a privilege most users lack), over a stale
// link an earlier copy left too; a symbolic link stays one.
TEST_P(CopyTreeTest, AJunctionIsCopiedAsAJunctionToTheSameTarget) {
    // Two passes over one source with a junction "j" and a symbolic link "s". The call counts show
    // which kind of link each pass made, which reading the link's target alone would not tell.
    QV_NEEDS_JUNCTIONS();
    const fs::path elsewhere = disk / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(disk / "src");
    make_dir_link(elsewhere, disk / "src" / "j");
    make_file_link("j", disk / "src" / "s");
#ifndef _WIN32
    fake.mark_junction(disk / "src" / "j");  // Linux has none: a symbolic link stands in
#endif

    ASSERT_TRUE(copy_tree_with_progress(disk / "src", target / "dst", events, pause));
    EXPECT_EQ(fake.calls(Op::create_junction), 1);
    EXPECT_EQ(fake.calls(Op::create_symlink), 1);
    EXPECT_EQ(read_link(target / "dst" / "j"), elsewhere);
    EXPECT_EQ(read_link(target / "dst" / "s"), "j");

    // The junction's copy gives way to a link with another target, so the second pass has work to
    // do on "j" only. The junction count rises from 1 to 2, while "s" already matches and the
    // symbolic link count stays at 1.
    remove_tree(target / "dst" / "j");
    make_file_link("stale", target / "dst" / "j");
    ASSERT_TRUE(copy_tree_with_progress(disk / "src", target / "dst", events, pause));
    EXPECT_EQ(fake.calls(Op::create_junction), 2);
    EXPECT_EQ(fake.calls(Op::create_symlink), 1);
    EXPECT_EQ(read_link(target / "dst" / "j"), elsewhere);
}

TEST_P(CopyTreeTest, ReportsEveryChunkOfAFile) {
    // The 10 bytes past two full chunks make a short last chunk, so the expected reports are 1
    // MiB, 1 MiB and 10 bytes, in file order.
    write_pattern_file(disk / "src" / "big.bin", 2 * mib + 10);
    ASSERT_TRUE(copy_tree_with_progress(disk / "src", target / "dst", events, pause));
    EXPECT_EQ(progress(), (std::vector<std::uint64_t>{mib, mib, 10}));
}

TEST_P(CopyTreeTest, IdenticalEarlierCopyWritesNothingAndReportsEachFileOnce) {
    QV_NEEDS_SAMPLE_TREE();
    make_sample_tree(disk / "src");
    // The first copy is handed no event sink, so the progress read further down belongs to the
    // second pass alone.
    ASSERT_TRUE(copy_tree_plain(disk / "src", target / "dst", pause));
    // Taken after the first copy has opened its files for writing. An equal count after the second
    // pass means that pass opened none.
    const int creates = fake.calls(test::Op::create_write);

    ASSERT_TRUE(copy_tree_with_progress(disk / "src", target / "dst", events, pause));
    EXPECT_EQ(fake.calls(test::Op::create_write), creates);
    auto sizes = progress();
    // The order in which a folder lists its entries is not fixed, so the sizes are sorted before
    // they are compared. The 2.5 MiB file shows up as one number here, where a real copy would
    // report it in chunks of 1 MiB.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{0, 1, 1, 5, 5, 18, 2 * mib + mib / 2}));
    EXPECT_TRUE(same_tree(disk / "src", target / "dst"));
}

INSTANTIATE_TEST_SUITE_P(Destinations, CopyTreeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tmpfs" : "same_fs"; });

// An earlier copy of "same size" whose time differs by `offset`.
struct UnchangedCase {
    const char* name;
    // Set on the older file in dst, while the source file gets sample_time in every case.
    FileTime destination_time;
    // True when the source's contents must replace the older ones. The expectation belongs to one
    // rule: another fraction of the same second counts as unchanged in UnchangedRuleTest but as
    // new data in CatchUpRuleTest.
    bool copied;
};

class UnchangedRuleTest : public CopyTest, public ::testing::WithParamInterface<UnchangedCase> {};

// Both texts are four bytes long, so the size can never decide and only the time does. Different
// letters reveal which side won.
TEST_P(UnchangedRuleTest, ComparesSizeAndWholeSecond) {
    write_file(disk / "src" / "f.txt", "new!");
    set_time(disk / "src" / "f.txt", sample_time);
    write_file(disk / "dst" / "f.txt", "old!");
    set_time(disk / "dst" / "f.txt", GetParam().destination_time);

    ASSERT_TRUE(copy_tree_with_progress(disk / "src", disk / "dst", events, pause));
    EXPECT_EQ(read_file(disk / "dst" / "f.txt"), GetParam().copied ? "new!" : "old!");
    // A file left alone is reported with its full size, just like a copied one, so the total comes
    // to 4 bytes in both outcomes.
    EXPECT_EQ(progress(), std::vector<std::uint64_t>{4});
    if (GetParam().copied) {
        // Checked only after a copy, because a file that counts as unchanged may differ from the
        // source in the fraction of the second.
        EXPECT_EQ(time_of(disk / "dst" / "f.txt"), kept_time(disk / "src" / "f.txt", sample_time));
    }
}

// The cases sit around the edge of a second. "earlier_second" ends in 999'999'999, so it is only 1
// ns plus the fraction of sample_time away from the source and is still copied: the second numbers
// are compared, not the distance between the times.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnchangedRuleTest,
    ::testing::Values(UnchangedCase{"same_instant", sample_time, false},
                      UnchangedCase{"same_second_other_fraction", {sample_time.seconds, 999'000'000}, false},
                      UnchangedCase{"next_second", {sample_time.seconds + 1, sample_time.nanoseconds}, true},
                      UnchangedCase{"earlier_second", {sample_time.seconds - 1, 999'999'999}, true}),
    NameField{});

// The catch-up after a move's copy: a same-size write later in the same
// second is new data, and only the same instant counts as unchanged.
class CatchUpRuleTest : public CopyTest, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(CatchUpRuleTest, ComparesSizeAndTheInstant) {
    // Several cases differ only below the second. On a volume that drops nanoseconds they would
    // collapse into one time and test nothing.
    QV_NEEDS(keeps_nanoseconds, "nanosecond times");
    write_file(disk / "src" / "f.txt", "new!");
    set_time(disk / "src" / "f.txt", sample_time);
    write_file(disk / "dst" / "f.txt", "old!");
    set_time(disk / "dst" / "f.txt", GetParam().destination_time);

    ASSERT_TRUE(copy_tree_catching_up(disk / "src", disk / "dst", false));
    EXPECT_EQ(read_file(disk / "dst" / "f.txt"), GetParam().copied ? "new!" : "old!");
    // An unchanged file keeps the time it had: in the case with 123'456'700 that value stays and
    // is not rewritten to sample_time. A copied file takes the full time of the source.
    EXPECT_EQ(time_of(disk / "dst" / "f.txt"), GetParam().copied ? sample_time : GetParam().destination_time);
}

// The tolerance ends at one tenth of a microsecond. A fraction of 123'456'700 counts as the same
// instant, while 123'456'000, only 700 ns further back, is copied, and so is a later time within
// the same second.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatchUpRuleTest,
    ::testing::Values(UnchangedCase{"same_instant", sample_time, false},
                      // A Windows volume keeps tenths of a microsecond.
                      UnchangedCase{"same_tenth_of_a_microsecond", {sample_time.seconds, 123'456'700}, false},
                      UnchangedCase{"same_second_earlier", {sample_time.seconds, 123'456'000}, true},
                      UnchangedCase{"same_second_later", {sample_time.seconds, 999'000'000}, true},
                      UnchangedCase{"next_second", {sample_time.seconds + 1, sample_time.nanoseconds}, true}),
    NameField{});

// The times are equal, so only the size can trigger this copy. The old text has 27 bytes and the
// new one 5; without truncation, 22 old bytes would be left behind the new text.
TEST_F(CopyTest, FileOfOtherSizeIsCopiedAndTruncated) {
    write_file(disk / "src" / "f.txt", "short");
    set_time(disk / "src" / "f.txt", sample_time);
    write_file(disk / "dst" / "f.txt", "a much longer older content");
    set_time(disk / "dst" / "f.txt", sample_time);
    ASSERT_TRUE(copy_tree_plain(disk / "src", disk / "dst", pause));
    EXPECT_EQ(read_file(disk / "dst" / "f.txt"), "short");
}

// The source file keeps the time of its writing while the old copy is set to sample_time, so the
// file counts as changed and the copy must get past the read-only file in its way.
TEST_F(CopyTest, ReadOnlyEarlierCopyOfAChangedFileIsReplaced) {
    write_file(disk / "src" / "f.txt", "new!");
    set_mode(disk / "src" / "f.txt", 0444);
    write_file(disk / "dst" / "f.txt", "old!");
    set_mode(disk / "dst" / "f.txt", 0444);
    set_time(disk / "dst" / "f.txt", sample_time);
    // What the system does for anyone but root: a read-only file cannot be opened for writing.
    fake.fail_when(test::Op::create_write, [](const fs::path& p) -> std::optional<Error> {
        // 0200 is the owner's write bit. Only an existing file without it is refused, so the write
        // goes through once the old file has been removed or made writable.
        if (fs::exists(p) && (mode_of(p) & 0200) == 0) return windows_error(ErrorClass::access_denied);
        return std::nullopt;
    });
    ASSERT_TRUE(copy_tree_plain(disk / "src", disk / "dst", pause));
    EXPECT_EQ(read_file(disk / "dst" / "f.txt"), "new!");
    // The new file must end up read-only again, as the source is, whatever was done to get it
    // written.
    EXPECT_EQ(mode_of(disk / "dst" / "f.txt"), 0444u);
}

// Changing the mode leaves size and modification time alone, so the second pass sees an unchanged
// file. It must still carry over 0600, and the single create_write call, made by the first pass,
// shows that the contents were not written again.
TEST_F(CopyTest, UnchangedFileTakesOverANewMode) {
    QV_NEEDS(keeps_posix_modes, "mode bits beyond read-only");
    write_file(disk / "src" / "f.txt", "same");
    set_time(disk / "src" / "f.txt", sample_time);
    ASSERT_TRUE(copy_tree_plain(disk / "src", disk / "dst", pause));
    set_mode(disk / "src" / "f.txt", 0600);
    ASSERT_TRUE(copy_tree_plain(disk / "src", disk / "dst", pause));
    EXPECT_EQ(mode_of(disk / "dst" / "f.txt"), 0600u);
    EXPECT_EQ(fake.calls(test::Op::create_write), 1);
}

TEST_F(CopyTest, FolderWhereAFileShouldBeFailsAfterThreeAttempts) {
    write_file(disk / "src" / "f.txt", "data");
    // Creates a folder named f.txt with a file in it, exactly where the copy wants to put its own
    // file.
    write_file(disk / "dst" / "f.txt" / "kept.txt", "kept");
    auto copied = copy_tree_with_progress(disk / "src", disk / "dst", events, pause);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message(), fmt::format("复制文件失败: {}", path_text(disk / "src" / "f.txt")));
    // A folder cannot be opened as a file: refused like access denied, so retried.
    EXPECT_EQ(copied.error().innermost().error_class(), ErrorClass::access_denied);
    // The wait lies between attempts, so three attempts give two pauses of 300 ms.
    EXPECT_EQ(sleeps_of(std::chrono::milliseconds(300)), 2);
    // The copy fails rather than clear the folder away to make room, so what the user had in it
    // survives.
    EXPECT_EQ(read_file(disk / "dst" / "f.txt" / "kept.txt"), "kept");
}

// One link leads to a folder and one to a file of 4096 bytes. Following either would show up as
// reported bytes or as real entries in dst.
TEST_F(CopyTest, LinksAreRecreatedNeverFollowed) {
    QV_NEEDS(can_make_symlinks, "symbolic links");
    write_file(disk / "outside" / "big.bin", std::string(4096, 'x'));
    fs::create_directories(disk / "src");
    fs::create_symlink(disk / "outside", disk / "src" / "to_folder");
    fs::create_symlink(disk / "outside" / "big.bin", disk / "src" / "to_file");

    ASSERT_TRUE(copy_tree_with_progress(disk / "src", disk / "dst", events, pause));
    EXPECT_EQ(fs::read_symlink(disk / "dst" / "to_folder"), disk / "outside");
    EXPECT_EQ(fs::read_symlink(disk / "dst" / "to_file"), disk / "outside" / "big.bin");
    EXPECT_TRUE(progress().empty());  // nothing behind a link is copied
    // Counts the direct entries of dst: the two links and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(disk / "dst"), fs::directory_iterator()), 2);
    EXPECT_EQ(read_file(disk / "outside" / "big.bin"), std::string(4096, 'x'));
}

// None of "same", "new" and "old" exists, so these links dangle. The copy therefore has to compare
// the text stored in the links, not what they lead to.
TEST_F(CopyTest, IncrementalCopyKeepsEqualLinksAndReplacesOthers) {
    QV_NEEDS(can_make_symlinks, "symbolic links");
    write_file(disk / "target.txt", "never written");
    fs::create_directories(disk / "src");
    fs::create_symlink("same", disk / "src" / "kept");
    fs::create_symlink("new", disk / "src" / "changed");
    write_file(disk / "src" / "file.txt", "contents");
    fs::create_directories(disk / "dst");
    fs::create_symlink("same", disk / "dst" / "kept");
    fs::create_symlink("old", disk / "dst" / "changed");
    // A link where the source has a file is replaced, never written through.
    fs::create_symlink(disk / "target.txt", disk / "dst" / "file.txt");

    ASSERT_TRUE(copy_tree_plain(disk / "src", disk / "dst", pause));
    EXPECT_EQ(fs::read_symlink(disk / "dst" / "kept"), "same");
    EXPECT_EQ(fs::read_symlink(disk / "dst" / "changed"), "new");
    EXPECT_FALSE(fs::is_symlink(disk / "dst" / "file.txt"));
    EXPECT_EQ(read_file(disk / "dst" / "file.txt"), "contents");
    EXPECT_EQ(read_file(disk / "target.txt"), "never written");
}

// If the link at dst/sub were taken for the folder, f.txt would be written through it into
// "elsewhere". Both checks are needed: the tree must match, and the folder behind the old link
// must stay empty.
TEST_F(CopyTest, LinkWhereTheSourceHasAFolderIsReplacedByAFolder) {
    QV_NEEDS(can_make_symlinks, "symbolic links");
    write_file(disk / "src" / "sub" / "f.txt", "f");
    fs::create_directories(disk / "elsewhere");
    fs::create_directories(disk / "dst");
    fs::create_symlink(disk / "elsewhere", disk / "dst" / "sub");
    ASSERT_TRUE(copy_tree_plain(disk / "src", disk / "dst", pause));
    EXPECT_TRUE(same_tree(disk / "src", disk / "dst"));
    EXPECT_TRUE(fs::is_empty(disk / "elsewhere"));
}

TEST_F(CopyTest, PipesAreMadeAnewNeverOpened) {
    QV_NEEDS(can_make_special_files, "named pipes in folders");
    write_file(disk / "src" / "f.txt", "f");
    make_pipe(disk / "src" / "pipe", 0644);
    // A pipe opened for reading would wait for a writer forever.
    ASSERT_TRUE(copy_tree_plain(disk / "src", disk / "dst", pause));
    // symlink_status looks at the entry itself and does not open it, so the check cannot block on
    // the pipe either.
    EXPECT_EQ(fs::symlink_status(disk / "dst" / "pipe").type(), fs::file_type::fifo);
    EXPECT_EQ(read_file(disk / "dst" / "f.txt"), "f");
}

// A file named LOCK in a folder named leveldb that fails with a sharing violation is left out, and
// the copy still succeeds. AttemptTest holds the counterparts, where another folder or another
// file name makes the same kind of failure fatal.
TEST_F(CopyTest, HeldLevelDbLockIsSkippedAfterOneAttempt) {
    fs::path lock = disk / "src" / "Default" / "leveldb" / "LOCK";
    write_file(lock, "");
    write_file(disk / "src" / "Default" / "leveldb" / "000003.log", "records");
    fake.fail_path(test::Op::open_read, lock, ErrorClass::sharing_violation);

    ASSERT_TRUE(copy_tree_with_progress(disk / "src", disk / "dst", events, pause));
    EXPECT_TRUE(logged(fmt::format("skip locked file (safe): {} raw_os_error=Some(32)", path_text(lock))));
    // No pause means no second attempt: the skip is decided at the first failure.
    EXPECT_EQ(sleeps_of(std::chrono::milliseconds(300)), 0);
    EXPECT_FALSE(fs::exists(disk / "dst" / "Default" / "leveldb" / "LOCK"));
    EXPECT_EQ(read_file(disk / "dst" / "Default" / "leveldb" / "000003.log"), "records");
    auto sizes = progress();
    std::sort(sizes.begin(), sizes.end());
    // "records" has 7 bytes and the lock file is empty, so the skipped file still appears as a
    // report of 0.
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{0, 7}));  // the lock's size is counted
}

// What an attempt fails with, how often, and how the copy ends.
struct AttemptCase {
    const char* name;
    // Written with forward slashes; the test converts it to the platform's separator so that the
    // path in the error message matches.
    const char* file;  // below src
    test::Op op;
    ErrorClass error;
    // The first calls of the operation fail, up to this number, and later ones go through.
    int failing_calls;  // 0: every call
    // Counts the successful call as well, so the pauses between attempts are always one fewer.
    int expected_calls;
    bool succeeds;
};

class AttemptTest : public CopyTest, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(AttemptTest, RetriesOnlyTheLockedFileCodes) {
    const AttemptCase& c = GetParam();
    const fs::path source = disk / "src" / fs::path(c.file).make_preferred();
    write_file(source, "payload");
    // The log's lines are writes through the platform too (a target without
    // folder times is told there): this case keeps no log.
    close_log_for_tests();
    fake.set_local_app_data(fail(Error("no log in this case")));
    // Counted by the platform: a kernel copy the system refuses is no call.
    fake.fail_when(c.op, [&](const fs::path&) -> std::optional<Error> {
        // The count already includes the call being judged. With failing_calls 1, the first call
        // sees 1 <= 1 and fails, and the second sees 2 <= 1 and passes.
        if (c.failing_calls == 0 || fake.calls(c.op) <= c.failing_calls) return windows_error(c.error);
        return std::nullopt;
    });

    auto copied = copy_tree_with_progress(disk / "src", disk / "dst", events, pause);
    EXPECT_EQ(fake.calls(c.op), c.expected_calls);
    // Three calls mean two pauses, and a single call means none.
    EXPECT_EQ(sleeps_of(std::chrono::milliseconds(300)), c.expected_calls - 1);
    if (c.succeeds) {
        ASSERT_TRUE(copied);
        EXPECT_EQ(read_file(disk / "dst" / c.file), "payload");
        return;
    }
    ASSERT_FALSE(copied);
    // The outer message names the source file, while the innermost error is still the one the
    // platform returned on the last attempt.
    EXPECT_EQ(copied.error().message(), fmt::format("复制文件失败: {}", path_text(source)));
    EXPECT_EQ(copied.error().innermost().message(), windows_error(c.error).message());
}

// Two cases come close to the leveldb exception and must not fall under it: LOCK in another
// folder, and LOCK.old inside a leveldb folder. Lasting lock and access errors end after three
// attempts, errors that clear in time end in success, and another error gets one attempt.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttemptTest,
    ::testing::Values(
        AttemptCase{"lock_outside_leveldb", "Default/LOCK", test::Op::open_read, ErrorClass::sharing_violation, 0, 3,
                    false},
        AttemptCase{"leveldb_folder_but_other_name", "leveldb/LOCK.old", test::Op::open_read,
                    ErrorClass::lock_violation, 0, 3, false},
        AttemptCase{"access_denied_retried_twice", "f.txt", test::Op::create_write, ErrorClass::access_denied, 0, 3,
                    false},
        AttemptCase{"access_denied_once", "f.txt", test::Op::create_write, ErrorClass::access_denied, 1, 2, true},
        AttemptCase{"write_locked_twice", "f.txt", test::Op::file_write, ErrorClass::lock_violation, 2, 3, true},
        AttemptCase{"other_error_not_retried", "f.txt", test::Op::open_read, ErrorClass::other, 0, 1, false}),
    NameField{});

// Records pauses like FaultPlatform and lets the test act at each one.
class HookedPlatform : public FaultPlatform {
public:
    // May be left empty; sleep then only records the pause.
    std::function<void()> on_sleep;
    // The pause is recorded before the hook runs. The hook is called from within the copy's own
    // waiting, so a test can resume the copy there without a second thread.
    void sleep(std::chrono::milliseconds d) override {
        FaultPlatform::sleep(d);
        if (on_sleep) on_sleep();
    }
};

// The file has three chunks. The second write sets the pause but still completes, so two chunks
// are out before the copy waits. The third pause lifts it, and the last chunk follows.
TEST_F(CopyTest, PauseHoldsTheByteFlowWithinOneChunkAndResumeContinues) {
    HookedPlatform hooked;
    hooked.set_local_app_data(home.path());
    // Declared after hooked, so it is destroyed first and the platform outlives the time it is
    // installed.
    ScopedPlatform inner(hooked);
    write_pattern_file(disk / "src" / "big.bin", 3 * mib, 11);
    // Counted by the platform: a kernel copy the system refuses is no write.
    hooked.fail_when(test::Op::file_write, [&](const fs::path&) -> std::optional<Error> {
        if (hooked.calls(test::Op::file_write) == 2) pause.set(true);  // the user pauses during the second chunk
        return std::nullopt;
    });
    std::vector<std::uint64_t> while_paused;
    int pauses = 0;
    hooked.on_sleep = [&] {
        // progress() hands out what was reported since it was last asked. The first pause
        // therefore collects two chunks and the next two find nothing, which shows that no bytes
        // flowed while waiting.
        for (auto bytes : progress()) while_paused.push_back(bytes);
        if (++pauses == 3) pause.set(false);
    };

    ASSERT_TRUE(copy_tree_with_progress(disk / "src", disk / "dst", events, pause));
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(while_paused, (std::vector<std::uint64_t>{mib, mib}));
    // Only the third chunk is left here, since the hook already took the first two.
    EXPECT_EQ(progress(), std::vector<std::uint64_t>{mib});
    EXPECT_TRUE(same_tree(disk / "src", disk / "dst"));
}

TEST_F(CopyTest, FailsWhenTheSourceCannotBeListedOrTheDestinationMade) {
    auto missing = copy_tree_plain(disk / "absent", disk / "dst", pause);
    ASSERT_FALSE(missing);
    // A wrapped error does not count as a system error, so this also shows that the failure
    // reaches the caller without a message around it.
    EXPECT_TRUE(missing.error().is_os_error());

    write_file(disk / "src" / "f.txt", "f");
    // A plain file stands where the destination's parent folder should be, so dst cannot be
    // created below it.
    write_file(disk / "blocker", "a file");
    auto blocked = copy_tree_plain(disk / "src", disk / "blocker" / "dst", pause);
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().is_os_error());
}

TEST_F(CopyTest, UnlistableSourceFailsWithThatError) {
    write_file(disk / "src" / "f.txt", "f");
    // The folder exists and only listing it is refused, unlike the absent source in the test
    // before.
    fake.fail_path(test::Op::list_folder, disk / "src", ErrorClass::access_denied);
    auto copied = copy_tree_plain(disk / "src", disk / "dst", pause);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message(), windows_error(ErrorClass::access_denied).message());
}

}  // namespace
}  // namespace qv::test
