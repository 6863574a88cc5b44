// A folder whose program writes a database the whole time moves, as real
// programs write theirs: a `sqlite3` process per row, so the database's
// -wal, -shm and -journal files come and go during the copy and the swap.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "core/relocate/move_fixture.h"
#include "move_sandbox.h"

namespace qv::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// A shell loop that inserts row 1, 2, 3... into both databases, one
// `sqlite3` each, and notes each committed row outside the folder.
class Writer {
public:
    Writer(const fs::path& folder, const fs::path& notes) : notes_(notes) {
        const char* loop = R"(i=0
while [ ! -e "$2/stop" ]; do
  i=$((i+1))
  for db in wal rollback; do
    sqlite3 -batch "$1/$db.db" "INSERT INTO t VALUES($i, hex(randomblob(64)));" 2>/dev/null && echo $i >>"$2/$db"
  done
done)";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sh", "sh", "-c", loop, "sh", folder.c_str(), notes.c_str(), nullptr);
            ::_exit(127);
        }
    }
    ~Writer() { stop(); }

    void stop() {
        if (pid_ <= 0) return;
        write_file(notes_ / "stop", "");
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    // The rows committed to `db` ("wal" or "rollback") so far.
    std::set<std::string> committed(const std::string& db) const {
        std::set<std::string> rows;
        std::ifstream in(notes_ / db);
        for (std::string row; std::getline(in, row);) rows.insert(row);
        return rows;
    }
    void wait_for_rows(std::size_t n) const {
        for (int i = 0; i < 500 && committed("wal").size() < n; ++i) std::this_thread::sleep_for(10ms);
    }

private:
    fs::path notes_;
    pid_t pid_ = -1;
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

using BusyDatabase = MoveFixture;

TEST_F(BusyDatabase, AFolderWhoseDatabaseIsWrittenRowByRowMovesWhole) {
    ASSERT_TRUE(fs::exists(sqlite)) << "scripts/install-deps.sh installs sqlite3";
    struct Run {
        MoveRoad road;
        std::size_t workers;
    };
    const Run runs[] = {{MoveRoad::staged_copy, 1}, {MoveRoad::staged_copy, 4}, {MoveRoad::incremental, 4},
                        {MoveRoad::staged_copy, 4}, {MoveRoad::incremental, 1}, {MoveRoad::staged_copy, 1},
                        {MoveRoad::staged_copy, 4}, {MoveRoad::incremental, 4}};
    for (const Run& r : runs) {
        SCOPED_TRACE(fmt::format("road {}, {} workers", road_text(r.road), r.workers));
        MoveSandbox box(fake, r.road, "App", build_databases);
        TempDir notes;
        Writer writer(box.source(), notes.path());
        writer.wait_for_rows(5);
        // What the program had committed when its folder was renamed away.
        std::set<std::string> before_swap[2];
        fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
            if (from != box.source()) return std::nullopt;
            before_swap[0] = writer.committed("wal");
            before_swap[1] = writer.committed("rollback");
            return std::nullopt;
        });
        auto moved = box.move(r.workers);
        fake.clear_faults();
        writer.wait_for_rows(writer.committed("wal").size() + 3);
        writer.stop();
        if (!moved) {
            // Refused before anything changed, or not at all.
            ASSERT_TRUE(moved.error().is(FailureKind::refused)) << moved.error().chain();
            EXPECT_FALSE(fs::is_symlink(box.source()));
            continue;
        }
        EXPECT_EQ(*moved, r.road);
        const fs::path target = box.places().target;
        ASSERT_TRUE(fs::is_symlink(box.source()));
        EXPECT_FALSE(before_swap[0].empty()) << "the program wrote until the swap";
        int n = 0;
        for (const char* db : {"wal.db", "rollback.db"}) {
            SCOPED_TRACE(db);
            EXPECT_EQ(query(target / db, "PRAGMA integrity_check;"), "ok");
            const std::set<std::string> held = rows_in(target / db);
            for (const std::string& row : before_swap[n]) EXPECT_TRUE(held.contains(row)) << "row " << row << " lost";
            ++n;
        }
    }
}

}  // namespace

}  // namespace qv::test
