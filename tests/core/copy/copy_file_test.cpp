// The single-file copy: chunks, progress, time and mode.

#include "core/copy/copy.h"
#include "copy_fixture.h"

namespace qv::test {
namespace {

// Runs the single-file copies against real temporary files and compares content, modification
// time, mode and progress events. The parameterised suite crosses five sizes around the 1 MiB
// chunk border with two targets, and two fixture tests cover overwriting and a failing write.
// Progress goes through the fixture's channel, and reading it empties the channel, so each check
// sees just the amounts sent since the last one.
struct ChunkCase {
    const char* name;
    std::uint64_t size;
    // Expected progress amounts in order, not running totals: 1048577 bytes give {1048576, 1}, and
    // an empty file gives no report at all.
    std::vector<std::uint64_t> reports;
};

// Each size on the same file system (kernel copy) and onto tmpfs (read/write).
class FileChunkTest : public CopyTest, public ::testing::WithParamInterface<std::tuple<ChunkCase, bool>> {};

TEST_P(FileChunkTest, OneReportPerChunkAndAnExactCopy) {
    const auto& [c, to_tmpfs] = GetParam();
    TempDir target = to_tmpfs ? TempDir::on_shm() : TempDir();
    fs::path source = disk / "f.bin";
    write_pattern_file(source, c.size, 5);
    set_mode(source, 0750);
    set_time(source, sample_time);

    ASSERT_TRUE(copy_file_with_progress(source, target / "f.bin", events, pause));
    EXPECT_EQ(progress(), c.reports);
    EXPECT_EQ(read_file(target / "f.bin"), read_file(source));
    // Compared with what the source really kept, so a file system with coarser times or modes does
    // not fail the test.
    EXPECT_EQ(time_of(target / "f.bin"), kept_time(source, sample_time));
    EXPECT_EQ(mode_of(target / "f.bin"), kept_mode(source, 0750));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileChunkTest,
                         ::testing::Combine(::testing::Values(ChunkCase{"empty", 0, {}}, ChunkCase{"one_byte", 1, {1}},
                                                              ChunkCase{"one_chunk", mib, {mib}},
                                                              ChunkCase{"a_chunk_and_a_byte", mib + 1, {mib, 1}},
                                                              ChunkCase{"three_chunks", 3 * mib, {mib, mib, mib}}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_to_tmpfs" : "_same_fs");
                         });

TEST_F(CopyTest, PlainFileCopyOverwritesAndCarriesTheTime) {
    write_file(disk / "src.txt", "new");
    set_time(disk / "src.txt", sample_time);
    // At 16 bytes against 3, a destination that was not truncated would show its old tail after
    // "new".
    write_file(disk / "dst.txt", "older and longer");
    set_mode(disk / "dst.txt", 0666);
    set_mode(disk / "src.txt", 0600);

    ASSERT_TRUE(copy_file_plain(disk / "src.txt", disk / "dst.txt", pause));
    EXPECT_EQ(read_file(disk / "dst.txt"), "new");
    EXPECT_EQ(time_of(disk / "dst.txt"), kept_time(disk / "src.txt", sample_time));
    // An existing, wider mode does not stay.
    EXPECT_EQ(mode_of(disk / "dst.txt"), kept_mode(disk / "src.txt", 0600));
}

TEST_F(CopyTest, FileCopyFailsWithTheFirstError) {
    write_pattern_file(disk / "src.bin", 3 * mib);
    // The second write fails, so of three chunks just the first may be reported.
    fake.fail_nth(test::Op::file_write, 2, ErrorClass::other);
    auto copied = copy_file_with_progress(disk / "src.bin", disk / "dst.bin", events, pause);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message(), windows_error(ErrorClass::other).message());
    EXPECT_EQ(progress(), std::vector<std::uint64_t>{mib});  // the chunk that reached the file
}

}  // namespace
}  // namespace qv::test
