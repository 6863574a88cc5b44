// The parallel copy: walker, bounded queue, workers, first error.

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/folder.h"
#include "core/copy/copy.h"
#include "core/copy/copy_parallel.h"
#include "copy_fixture.h"
#include "support/param_names.h"

namespace qv::test {
namespace {

// `count` one-byte files spread over `folders` folders.
void make_many_files(const fs::path& root, int folders, int count) {
    for (int i = 0; i < count; ++i)
        write_file(root / fmt::format("d{:02}", i % folders) / fmt::format("f{:04}", i), "x");
}

class ParallelCopyTest : public CopyTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ParallelCopyTest, CopiesTheSampleTreeLikeTheSequentialCopy) {
    QV_NEEDS_SAMPLE_TREE();
    TempDir target = TempDir::on_shm();
    make_sample_tree(disk / "src");
    ASSERT_TRUE(copy_dir_all(disk / "src", target / "dst", events, pause, GetParam()));
    EXPECT_TRUE(same_tree(disk / "src", target / "dst"));
    expect_same_modes_and_times(disk / "src", target / "dst");
    EXPECT_EQ(mode_of(target / "dst" / "sealed"), 0555u);
    EXPECT_EQ(sum(progress()), 5u + 18u + (2 * mib + mib / 2) + 5u + 1u + 1u);
}

TEST_P(ParallelCopyTest, IncrementalCopyOntoACompleteCopyWritesNothing) {
    make_many_files(disk / "src", 7, 300);
    ASSERT_TRUE(copy_tree_plain(disk / "src", disk / "dst", pause));
    const int creates = fake.calls(test::Op::create_write);
    ASSERT_TRUE(copy_dir_all(disk / "src", disk / "dst", events, pause, GetParam()));
    EXPECT_EQ(fake.calls(test::Op::create_write), creates);
    EXPECT_EQ(progress(), std::vector<std::uint64_t>(300, 1));
}

TEST_P(ParallelCopyTest, FoldersOnlyTreeNeedsNoTask) {
    for (const char* p : {"a/b/c", "a/d", "e"}) fs::create_directories(disk / "src" / p);
    ASSERT_TRUE(copy_dir_all(disk / "src", disk / "dst", events, pause, GetParam()));
    EXPECT_TRUE(same_tree(disk / "src", disk / "dst"));
    EXPECT_EQ(fake.calls(test::Op::create_write), 0);
    EXPECT_TRUE(progress().empty());
}

INSTANTIATE_TEST_SUITE_P(Workers, ParallelCopyTest, ::testing::Values(2, 4), workers_name);

TEST_F(CopyTest, BelowTwoWorkersIsTheSequentialCopyWithItsEventOrder) {
    QV_NEEDS_SAMPLE_TREE();
    make_sample_tree(disk / "src");
    write_pattern_file(disk / "src" / "sub" / "more.bin", mib + 7, 9);
    ASSERT_TRUE(copy_tree_with_progress(disk / "src", disk / "sequential", events, pause));
    const auto expected = progress();
    for (std::size_t workers : {0, 1}) {
        ASSERT_TRUE(copy_dir_all(disk / "src", disk / fmt::format("w{}", workers), events, pause, workers));
        EXPECT_EQ(progress(), expected) << workers;
    }
}

TEST_F(CopyTest, FileFailingForGoodEndsTheCopyWithItsError) {
    make_many_files(disk / "src", 4, 600);
    std::mutex m;
    fs::path failing;
    std::atomic<int> failed_attempts{0};
    fake.fail_when(test::Op::open_read, [&](const fs::path& p) -> std::optional<Error> {
        std::lock_guard lock(m);
        if (failing.empty()) failing = p;  // the first file a worker opens
        if (p != failing) return std::nullopt;
        ++failed_attempts;
        return windows_error(ErrorClass::sharing_violation);
    });
    // The other workers wait with a file in hand until that file has failed for good.
    fake.fail_when(test::Op::create_write, [&](const fs::path&) -> std::optional<Error> {
        while (failed_attempts < 3) std::this_thread::yield();
        return std::nullopt;
    });

    auto copied = copy_dir_all(disk / "src", disk / "dst", events, pause, 4);
    ASSERT_FALSE(copied);
    // When every worker has ended before the walker's next send, the walker
    // reports the closed queue instead; both end the copy.
    if (copied.error().message() != "任务队列已关闭") {
        EXPECT_EQ(copied.error().message(), fmt::format("复制文件失败: {}", path_text(failing)));
        EXPECT_EQ(copied.error().innermost().os_code(), 32);
    }
    EXPECT_EQ(failed_attempts, 3);
    EXPECT_EQ(sleeps_of(std::chrono::milliseconds(300)), 2);
    EXPECT_LT(fake.calls(test::Op::create_write), 300);  // the rest was never started
}

TEST_F(CopyTest, OfTwoWorkersFailingTheFirstErrorIsKept) {
    make_many_files(disk / "src", 2, 200);
    // Both failing files are in flight together; the second fails well after the first.
    std::mutex m;
    std::condition_variable cv;
    std::vector<fs::path> failed;
    bool first_done = false;
    fake.fail_when(test::Op::create_write, [&](const fs::path& p) -> std::optional<Error> {
        const std::string name = p.filename().string();
        if (name != "f0010" && name != "f0011") return std::nullopt;
        std::unique_lock lock(m);
        failed.push_back(p);
        cv.notify_all();
        if (failed.size() == 1) {
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return failed.size() == 2; });
            first_done = true;
            cv.notify_all();
            return Error(fmt::format("first {}", name));
        }
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return first_done; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the first stores its error meanwhile
        return Error(fmt::format("second {}", name));
    });

    auto copied = copy_dir_all(disk / "src", disk / "dst", events, pause, 3);
    ASSERT_FALSE(copied);
    ASSERT_EQ(failed.size(), 2u);
    const fs::path first_source = disk / "src" / fs::relative(failed[0], disk / "dst");
    EXPECT_EQ(copied.error().message(), fmt::format("复制文件失败: {}", path_text(first_source)));
    EXPECT_TRUE(copied.error().innermost().message().starts_with("first "));
}

TEST_F(CopyTest, FailedWalkStopsAndJoinsTheWorkersBeforeReturning) {
    make_many_files(disk / "src", 20, 1000);
    std::atomic<bool> walk_failed{false}, returned{false}, touched_after_return{false};
    int listings = 0;
    fake.fail_when(test::Op::list_folder, [&](const fs::path&) -> std::optional<Error> {
        if (++listings < 10) return std::nullopt;  // walker thread only
        walk_failed = true;
        return windows_error(ErrorClass::access_denied);
    });
    fake.fail_when(test::Op::create_write, [&](const fs::path&) -> std::optional<Error> {
        // Hold the workers until the walk has failed with hundreds of tasks queued.
        while (!walk_failed) std::this_thread::yield();
        if (returned) touched_after_return = true;
        return std::nullopt;
    });

    auto copied = copy_dir_all(disk / "src", disk / "dst", events, pause, 2);
    returned = true;
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message(), windows_error(ErrorClass::access_denied).message());
    EXPECT_FALSE(touched_after_return);
    // Not the 400 queued: the workers stop at their next task. Workers freed
    // by the failed listing copy on until the walker raises the stop flag:
    // one or two files each, more when the walker loses its processor then.
    EXPECT_LT(fake.calls(test::Op::create_write), 200);
}

TEST_F(CopyTest, WorkerThatSeesTheStopFlagStartsNoFile) {
    write_file(disk / "src" / "f.txt", "f");
    auto [tasks, receiver] = make_channel<CopyTask>(4);
    for (int i = 0; i < 3; ++i) {
        auto listed = system_platform().read_link_metadata(disk / "src" / "f.txt");
        ASSERT_TRUE(tasks.send(make_copy_task(disk / "src" / "f.txt", disk / fmt::format("out{}", i), *listed, true)));
    }
    std::atomic<bool> stop_flag{true};
    FirstError first_error;
    copy_worker(std::move(receiver), events, pause, stop_flag, first_error);
    EXPECT_EQ(fake.calls(test::Op::open_read), 0);
    EXPECT_FALSE(first_error.take());
    EXPECT_FALSE(tasks.send_all({}));  // the worker let go of the queue
}

TEST_F(CopyTest, WalkWithNoWorkerLeftReportsTheClosedQueue) {
    write_file(disk / "src" / "f.txt", "f");
    fs::create_directories(disk / "dst");
    auto [tasks, receiver] = make_channel<CopyTask>(4);
    receiver.close();
    std::atomic<bool> stop_flag{false};
    WalkNotes notes;
    auto top = enter_folder(*top_parents(disk / "dst"), disk / "src", disk / "dst", notes);
    ASSERT_TRUE(top);
    TreeWalk walk{tasks, pause, stop_flag, top->here, {}, {}};
    auto walked = enqueue_tree(*top, walk);
    ASSERT_FALSE(walked);
    EXPECT_EQ(walked.error().message(), "任务队列已关闭");
}

TEST_F(CopyTest, WalkCreatesFoldersAndLinksAndQueuesFiles) {
    QV_NEEDS(can_make_symlinks, "symbolic links");
    write_file(disk / "src" / "a" / "f.txt", "f");
    for (int i = 0; i < 3; ++i) write_file(disk / "src" / "many" / fmt::format("m{}", i), "m");
    fs::create_directories(disk / "src" / "b");
    fs::create_symlink("a/f.txt", disk / "src" / "l");
    auto [tasks, receiver] = make_channel<CopyTask>(4);
    std::atomic<bool> stop_flag{false};
    WalkNotes notes;
    auto top = enter_folder(*top_parents(disk / "dst"), disk / "src", disk / "dst", notes);
    ASSERT_TRUE(top);
    TreeWalk walk{tasks, pause, stop_flag, top->here, {}, {}};
    walk.files_to_lend_folders = 3;
    ASSERT_TRUE(enqueue_tree(*top, walk));
    EXPECT_TRUE(fs::is_directory(disk / "dst" / "b"));
    EXPECT_EQ(fs::read_symlink(disk / "dst" / "l"), "a/f.txt");
    EXPECT_TRUE(fs::is_directory(disk / "dst" / "a"));  // before its file is queued
    std::map<fs::path, CopyTask> queued;
    while (auto task = receiver.try_recv()) queued.emplace(source_path(*task), std::move(*task));
    ASSERT_EQ(queued.size(), 4u);
    // A folder of few files: its task names the file below the top folders.
    const CopyTask& lone = queued.at(disk / "src" / "a" / "f.txt");
    EXPECT_EQ(destination_path(lone), disk / "dst" / "a" / "f.txt");
    EXPECT_TRUE(lone.facts_from_handle);  // a fresh destination: read on the open file
    EXPECT_EQ(lone.name, fs::path("a") / "f.txt");
    // A folder of many: its tasks hold the folder's own open pair and the bare name.
    const CopyTask& lent = queued.at(disk / "src" / "many" / "m1");
    EXPECT_EQ(destination_path(lent), disk / "dst" / "many" / "m1");
    EXPECT_EQ(lent.name, fs::path("m1"));
    EXPECT_EQ(lent.folders.source->path(), disk / "src" / "many");
}

TEST_F(CopyTest, PausedParallelCopyWaitsAndResumes) {
    make_many_files(disk / "src", 3, 30);
    pause.set(true);
    std::atomic<int> pauses{0};
    // A sleeper that resumes the copy after a few recorded pauses.
    class Resuming : public FaultPlatform {
    public:
        Resuming(PauseFlag f, std::atomic<int>& n) : flag_(std::move(f)), n_(n) {}
        void sleep(std::chrono::milliseconds d) override {
            FaultPlatform::sleep(d);
            if (++n_ == 5) flag_.set(false);
        }

    private:
        PauseFlag flag_;
        std::atomic<int>& n_;
    } resuming(pause, pauses);
    resuming.set_local_app_data(home.path());
    ScopedPlatform inner(resuming);
    ASSERT_TRUE(copy_dir_all(disk / "src", disk / "dst", events, pause, 2));
    EXPECT_GE(pauses.load(), 5);
    EXPECT_EQ(resuming.calls(test::Op::create_write), 30);
    EXPECT_TRUE(same_tree(disk / "src", disk / "dst"));
}

}  // namespace
}  // namespace qv::test
