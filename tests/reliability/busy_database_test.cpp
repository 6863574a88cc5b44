// A folder whose program writes a database the whole time moves, as real
// programs write theirs: a `sqlite3` process per row, so the database's
// -wal, -shm and -journal files come and go during the copy and the swap.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "core/relocate/move_fixture.h"
#include "move_sandbox.h"

namespace qv::test {

namespace {

namespace fs = std::filesystem;
constexpr const char* sqlite = "/usr/bin/sqlite3";

// One output of `sqlite3 db sql`, its lines joined by spaces.
std::string query(const fs::path& db, const std::string& sql) {
    const std::string command = fmt::format("{} -batch '{}' '{}' 2>&1", sqlite, db.string(), sql);
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) return "popen failed";
    std::string all;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        if (!all.empty()) all += ' ';
        all += std::string(line, std::strcspn(line, "\n"));
    }
    ::pclose(out);
    return all;
}

// The two databases a program keeps: one in WAL mode, one with a rollback journal.
void build_databases(const fs::path& r) {
    for (int i = 0; i < 400; ++i) write_file(r / fmt::format("cache{:03}", i), std::string(300, 'c'));
    EXPECT_EQ(query(r / "wal.db", "PRAGMA journal_mode=WAL; CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);"), "wal");
    EXPECT_EQ(query(r / "rollback.db", "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);"), "");
}

// The rows committed to each database: "wal", then "rollback".
using Rows = std::array<std::set<std::string>, 2>;
constexpr std::array<const char*, 2> databases{"wal.db", "rollback.db"};

// A shell loop that inserts row 1, 2, 3... into both databases, one
// `sqlite3` each, notes each committed row outside the folder and, after
// each round, writes a byte to a pipe the test waits on.
class Writer {
public:
    Writer(const fs::path& folder, const fs::path& notes) : notes_(notes) {
        const char* loop = R"(i=0
while [ ! -e "$2/stop" ]; do
  i=$((i+1))
  for db in wal rollback; do
    sqlite3 -batch "$1/$db.db" "INSERT INTO t VALUES($i, hex(randomblob(64)));" 2>/dev/null && echo $i >>"$2/$db"
  done
  printf . >&3
done)";
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // fd 3 kept open through the exec (dup2 onto itself would keep it close-on-exec).
            if (ends[1] == 3) ::fcntl(3, F_SETFD, 0);
            else ::dup2(ends[1], 3);
            ::execl("/bin/sh", "sh", "-c", loop, "sh", folder.c_str(), notes.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(ends[1]);
        rounds_ = ends[0];
    }
    ~Writer() { stop(); }

    void stop() {
        if (pid_ <= 0) return;
        write_file(notes_ / "stop", "");
        // A writer blocked on a full pipe ends at its next byte.
        ::close(rounds_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    Rows committed() const { return {committed("wal"), committed("rollback")}; }
    // Returns once `n` rows are in the WAL database, round by round; or
    // when the writer has ended, or after n + 1000 rounds (a writer whose
    // rows fail: the checks after it say so).
    void wait_for_rows(std::size_t n) const {
        char round = 0;
        for (std::size_t rounds = 0; committed("wal").size() < n && rounds < n + 1000; ++rounds)
            if (::read(rounds_, &round, 1) != 1) return;
    }

private:
    std::set<std::string> committed(const std::string& db) const {
        std::set<std::string> rows;
        std::ifstream in(notes_ / db);
        for (std::string row; std::getline(in, row);) rows.insert(row);
        return rows;
    }

    fs::path notes_;
    pid_t pid_ = -1;
    int rounds_ = -1;
};

std::set<std::string> rows_in(const fs::path& db) {
    std::set<std::string> rows;
    const std::string all = query(db, "SELECT id FROM t;");
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find(' ', at), all.size());
        rows.insert(all.substr(at, end - at));
        at = end + 1;
    }
    return rows;
}

// Both databases in `folder` are sound and hold every row of `rows`.
void expect_rows(const fs::path& folder, const Rows& rows) {
    for (std::size_t n = 0; n < databases.size(); ++n) {
        SCOPED_TRACE(databases[n]);
        EXPECT_EQ(query(folder / databases[n], "PRAGMA integrity_check;"), "ok");
        const std::set<std::string> held = rows_in(folder / databases[n]);
        for (const std::string& row : rows[n]) EXPECT_TRUE(held.contains(row)) << "row " << row << " lost";
    }
}

// When the program holds a file at the backup rename: as it comes, or at
// every attempt, the first look before the copy having found nobody.
enum class AtSwap : bool { as_it_comes, held };

using BusyDatabase = MoveFixture;

TEST_F(BusyDatabase, AFolderWhoseDatabaseIsWrittenRowByRowMovesWhole) {
    ASSERT_TRUE(fs::exists(sqlite)) << "scripts/install-deps.sh installs sqlite3";
    struct Run {
        MoveRoad road;
        std::size_t workers;
        AtSwap at_swap;
    };
    constexpr auto comes = AtSwap::as_it_comes;
    const Run runs[] = {{MoveRoad::staged_copy, 1, comes}, {MoveRoad::staged_copy, 4, comes},
                        {MoveRoad::incremental, 4, comes}, {MoveRoad::staged_copy, 4, comes},
                        {MoveRoad::incremental, 1, comes}, {MoveRoad::staged_copy, 1, comes},
                        {MoveRoad::staged_copy, 4, comes}, {MoveRoad::incremental, 4, comes},
                        {MoveRoad::staged_copy, 4, AtSwap::held}, {MoveRoad::incremental, 1, AtSwap::held}};
    const Error busy = Error::os(EBUSY, ErrorClass::sharing_violation, "Device or resource busy");
    for (const Run& r : runs) {
        const bool held = r.at_swap == AtSwap::held;
        SCOPED_TRACE(fmt::format("road {}, {} workers{}", road_text(r.road), r.workers, held ? ", held" : ""));
        MoveSandbox box(fake, r.road, "App", build_databases);
        TempDir notes;
        Writer writer(box.source(), notes.path());
        writer.wait_for_rows(5);
        // Between two rows when the move first looks: nobody uses the folder.
        if (held) fake.set_pids_using([](const fs::path&) { return Result<std::vector<std::uint32_t>>{}; });
        // What the program had committed when its folder was renamed away.
        Rows before_swap;
        fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
            if (from != box.source()) return std::nullopt;
            before_swap = writer.committed();
            if (held) return busy;
            return std::nullopt;
        });
        auto moved = box.move(r.workers);
        fake.clear_faults();
        fake.set_pids_using({});
        writer.wait_for_rows(writer.committed()[0].size() + 3);
        writer.stop();
        if (!moved) {
            // Refused by the first look, or failed at the backup rename (the
            // copy waits at the target for the next attempt): the folder
            // stays the program's own, with every row it ever committed.
            const Error& e = moved.error();
            if (held || !e.is(FailureKind::refused)) {
                EXPECT_FALSE(e.is(FailureKind::refused)) << e.chain();
                EXPECT_TRUE(e.message().starts_with("备份源目录失败")) << e.chain();
                EXPECT_EQ(e.innermost().error_class(), ErrorClass::sharing_violation) << e.chain();
            }
            ASSERT_FALSE(fs::is_symlink(box.source()));
            expect_rows(box.source(), writer.committed());
            continue;
        }
        EXPECT_FALSE(held) << "moved although its folder was held at the swap";
        EXPECT_EQ(*moved, r.road);
        ASSERT_TRUE(fs::is_symlink(box.source()));
        EXPECT_FALSE(before_swap[0].empty()) << "the program wrote until the swap";
        // Before the swap, and through the link after it: no row stayed
        // behind in the old folder.
        expect_rows(box.places().target, writer.committed());
    }
}

}  // namespace

}  // namespace qv::test
