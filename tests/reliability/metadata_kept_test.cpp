// A move keeps what `cp -a` keeps: a tree rich in what real folders hold,
// moved on every road, matches a manifest of the source taken before; and a
// folder that changes under the copy (entries gone since the listing; a
// database writer in busy_database_test.cpp) still moves.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "core/relocate/move_fixture.h"
#include "move_sandbox.h"
#include "support/log_reader.h"
#include "support/posix_attributes.h"

namespace qv::test {

namespace {

namespace fs = std::filesystem;

// Every attribute of the entry itself, by name.
std::map<std::string, std::string> attributes_of(const fs::path& p) {
    std::map<std::string, std::string> out;
    char names[4096];
    const ssize_t n = ::llistxattr(p.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t v = ::lgetxattr(p.c_str(), names + at, value, sizeof value);
        out[names + at] = v < 0 ? "unreadable" : std::string(value, static_cast<std::size_t>(v));
    }
    return out;
}

struct Manifest {
    std::map<std::string, std::string> entries;  // type, mode, owner, time, size, hash, names, link text
    std::map<std::string, std::map<std::string, std::string>> attributes;
};

Manifest manifest_of(const fs::path& root) {
    Manifest m;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path p = it->path();
        struct ::stat st{};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        const std::string rel = p.lexically_relative(root).string();
        std::string what = fmt::format("type {:o} mode {:o} owner {}:{} modified {}.{:09}", st.st_mode & S_IFMT,
                                       st.st_mode & 07777, st.st_uid, st.st_gid, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode))
            what += fmt::format(" size {} hash {} names {}", st.st_size, std::hash<std::string>{}(read_file(p)),
                                st.st_nlink);
        if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(p).string();
        m.entries[rel] = what;
        m.attributes[rel] = attributes_of(p);
    }
    return m;
}

void set_times(const fs::path& p, std::int64_t seconds, long nanoseconds) {
    const struct ::timespec times[2] = {{seconds - 500, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// What real folders hold: shared and set-group folders, set-id programs,
// other owners (as root), a file with three names, attributes, ACLs, a pipe,
// a link, and a distinct time to the nanosecond on everything.
void build_rich_tree(const fs::path& r) {
    const bool root = ::geteuid() == 0;
    write_file(r / "plain.txt", "plain");
    fs::permissions(r / "plain.txt", static_cast<fs::perms>(0640));
    write_file(r / "tool", "#!/bin/sh\n");
    fs::permissions(r / "tool", static_cast<fs::perms>(04755));
    write_file(r / "shared" / "note.txt", "in a shared folder");
    fs::permissions(r / "shared", static_cast<fs::perms>(01777));
    write_file(r / "team" / "doc.txt", "the team's");
    fs::permissions(r / "team", static_cast<fs::perms>(02775));
    write_pattern_file(r / "big.bin", 300'000, 7);
    fs::create_hard_link(r / "big.bin", r / "team" / "big-again.bin");
    fs::create_hard_link(r / "big.bin", r / "third.bin");
    set_attribute(r / "plain.txt", "user.comment", "kept");
    set_attribute(r / "team", "user.origin", "folder attribute");
    write_file(r / "acl.txt", "with an ACL");
    set_attribute(r / "acl.txt", "system.posix_acl_access", acl_for_user_1000(6, 4, 6, 0));
    // Its files were there before the default ACL: they have none of their own.
    write_file(r / "inherit" / "older.txt", "no ACL");
    set_attribute(r / "inherit", "system.posix_acl_default", acl_for_user_1000(6, 4, 6, 0));
    ASSERT_EQ(::mkfifo((r / "pipe").c_str(), 0620), 0);
    fs::create_symlink("plain.txt", r / "link");
    if (root) {
        ASSERT_EQ(::lchown((r / "plain.txt").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::lchown((r / "team").c_str(), 1000, 100), 0);
        ASSERT_EQ(::lchown((r / "team" / "doc.txt").c_str(), 1000, 100), 0);
        ASSERT_EQ(::lchown((r / "pipe").c_str(), 1000, 1000), 0);
        ASSERT_EQ(::lchown((r / "link").c_str(), 1000, 1000), 0);
        ASSERT_EQ(::lchown((r / "tool").c_str(), 1000, 1000), 0);
        fs::permissions(r / "tool", static_cast<fs::perms>(04755));  // chown cleared it
    }
    // Deepest first: a time set on an entry moves its folder's.
    std::vector<fs::path> all;
    for (const auto& e : fs::recursive_directory_iterator(r)) all.push_back(e.path());
    std::sort(all.rbegin(), all.rend());
    long ns = 123'456'789;
    for (const fs::path& p : all) {
        set_times(p, 1'600'000'000 + (ns % 1000), ns);
        ++ns;
    }
    set_times(r, 1'500'000'000, 987'654'321);
}

// The attribute kinds the log says the target refused ("user.*", "system.posix_acl_access").
std::vector<std::string> refused_kinds(const std::vector<std::string>& log) {
    std::vector<std::string> kinds;
    constexpr std::string_view prefix = "extended attributes ";
    for (const auto& line : log)
        if (line.starts_with(prefix) && line.find(" refused by the target (") != std::string::npos)
            kinds.push_back(line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size()));
    return kinds;
}

void drop_kind(Manifest& m, const std::string& kind) {
    for (auto& [rel, attrs] : m.attributes)
        std::erase_if(attrs, [&](const auto& a) {
            return kind.ends_with('*') ? a.first.starts_with(kind.substr(0, kind.size() - 1)) : a.first == kind;
        });
}

// The earlier copy's files of the same size get the source's times: the
// copy leaves them as they are, and must still give them the owner, mode
// and attributes they lack.
void make_earlier_copy_current(const fs::path& source, const fs::path& target) {
    for (const auto& e : fs::directory_iterator(target)) {
        const fs::path original = source / e.path().filename();
        if (!e.is_regular_file() || fs::file_size(original) != e.file_size()) continue;
        fs::permissions(e.path(), static_cast<fs::perms>(0600));
        struct ::stat st{};
        ASSERT_EQ(::lstat(original.c_str(), &st), 0);
        const struct ::timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, e.path().c_str(), times, 0), 0);
    }
}

using MetadataKept = MoveFixture;

// With verify on, which compares the same kinds: it passes.
TEST_F(MetadataKept, ARichTreeMovedOnEveryRoadMatchesTheManifestOfItsSource) {
    struct Road {
        MoveRoad road;
        std::size_t workers;
    };
    for (const Road r : {Road{MoveRoad::rename, 4}, Road{MoveRoad::staged_copy, 1}, Road{MoveRoad::staged_copy, 4},
                         Road{MoveRoad::incremental, 4}}) {
        SCOPED_TRACE(fmt::format("road {}, {} workers", road_text(r.road), r.workers));
        MoveSandbox box(fake, r.road, "Rich", build_rich_tree);
        if (r.road == MoveRoad::incremental) make_earlier_copy_current(box.source(), box.places().target);
        Manifest before = manifest_of(box.source());
        auto moved = box.move(r.workers, VerifyCopy::yes);
        ASSERT_TRUE(moved) << moved.error().message();
        EXPECT_EQ(*moved, r.road);
        Manifest after = manifest_of(box.places().target);
        // What the target cannot hold is told in the log, and only that is missing.
        for (const auto& kind : refused_kinds(box.log())) {
            std::printf("the target refused %s\n", kind.c_str());
            drop_kind(before, kind);
            drop_kind(after, kind);
        }
        EXPECT_EQ(after.entries, before.entries);
        EXPECT_EQ(after.attributes, before.attributes);
    }
}

// A target that refuses an attribute kind: named in the log once, however
// many entries carry it, and the move goes on.
TEST_F(MetadataKept, AttributesTheTargetRefusesAreLoggedOncePerKind) {
    MoveSandbox box(fake, MoveRoad::staged_copy, "Tagged", [](const fs::path& r) {
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            write_file(r / name, name);
            set_attribute(r / name, "user.tag", name);
        }
    });
    fake.fail_when(Op::set_attribute, [](const fs::path&) -> std::optional<Error> {
        return Error::os(EOPNOTSUPP, ErrorClass::other, "Operation not supported (os error 95)");
    });
    auto moved = box.move(1);
    ASSERT_TRUE(moved) << moved.error().message();
    const auto log = box.log();
    EXPECT_EQ(refused_kinds(log), std::vector<std::string>{"user.*"});
    EXPECT_NE(std::find(log.begin(), log.end(),
                        fmt::format("3 extended attributes under {} refused by the target", box.source().string())),
              log.end());
}

// Entries a program deletes between the listing and their copy (a
// journal, a temporary folder) are passed over and counted; the rest moves.
TEST_F(MetadataKept, EntriesThatVanishAfterTheListingAreSkippedAndCounted) {
    for (MoveRoad road : {MoveRoad::staged_copy, MoveRoad::incremental}) {
        for (std::size_t workers : {1u, 4u}) {
            SCOPED_TRACE(fmt::format("road {}, {} workers", road_text(road), workers));
            MoveSandbox box(fake, road, "Busy", [](const fs::path& r) {
                write_file(r / "keep.txt", "kept");
                write_file(r / "sub" / "data.db", "rows");
                write_file(r / "sub" / "data.db-journal", "a transaction");
                write_file(r / "sub" / "cache-tmp" / "part", "temporary");
            });
            const fs::path sub = box.source() / "sub";
            const fs::path copied_sub =
                (road == MoveRoad::incremental ? box.places().target : box.places().staging) / "sub";
            // Once the copy has listed `sub` and reaches into it, its program deletes both.
            const auto remove_once_listed = [&](const fs::path& p) -> std::optional<Error> {
                if (p.parent_path() == sub && fs::exists(copied_sub)) {
                    std::error_code ec;
                    fs::remove(sub / "data.db-journal", ec);
                    fs::remove_all(sub / "cache-tmp", ec);
                }
                return std::nullopt;
            };
            fake.fail_when(Op::open_read, remove_once_listed);
            fake.fail_when(Op::open_folder, remove_once_listed);
            auto moved = box.move(workers);
            fake.clear_faults();
            ASSERT_TRUE(moved) << moved.error().message();
            const fs::path target = box.places().target;
            EXPECT_EQ(read_file(target / "keep.txt"), "kept");
            EXPECT_EQ(read_file(target / "sub" / "data.db"), "rows");
            EXPECT_FALSE(fs::exists(target / "sub" / "data.db-journal"));
            EXPECT_FALSE(fs::exists(target / "sub" / "cache-tmp"));
            const auto log = box.log();
            for (const char* gone : {"data.db-journal", "cache-tmp"})
                EXPECT_NE(std::find(log.begin(), log.end(), "vanished before its copy: " + (sub / gone).string()),
                          log.end())
                    << gone;
        }
    }
}

// Lookups in `folding` find an entry whatever the letter case of its name,
// as on exFAT or NTFS.
class CaseFoldingPlatform : public FaultPlatform {
public:
    void fold_below(fs::path folding) { folding_ = std::move(folding); }
    Result<Metadata> read_link_metadata(const fs::path& p) override {
        auto meta = FaultPlatform::read_link_metadata(p);
        if (meta || folding_.empty() || !p.native().starts_with(folding_.native())) return meta;
        std::string lower = p.filename().string();
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return FaultPlatform::read_link_metadata(p.parent_path() / lower);
    }

private:
    fs::path folding_;
};

TEST_F(MetadataKept, NamesThatDifferOnlyInCaseAreRefusedBeforeTheFirstByteOnATargetThatFoldsCase) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> build;
        bool refused;
    };
    const Case cases[] = {
        {"two folders", [](const fs::path& r) { write_file(r / "Cache" / "a", "1"); write_file(r / "cache" / "b", "2"); },
         true},
        {"a file and a folder deeper down",
         [](const fs::path& r) { write_file(r / "d" / "Log", "1"); write_file(r / "d" / "log" / "x", "2"); }, true},
        {"names of their own", [](const fs::path& r) { write_file(r / "Cache" / "a", "1"); write_file(r / "b", "2"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaseFoldingPlatform folding;
        ScopedPlatform installed(folding);
        MoveSandbox box(folding, MoveRoad::staged_copy, "App", c.build);
        folding.fold_below(box.kind_root().parent_path());
        auto moved = box.move(4);
        EXPECT_EQ(!moved, c.refused) << (moved ? "moved" : moved.error().message());
        if (!c.refused) continue;
        EXPECT_TRUE(moved.error().is(FailureKind::refused));
        EXPECT_NE(moved.error().message().find("只差大小写"), std::string::npos) << moved.error().message();
        EXPECT_FALSE(fs::exists(box.places().staging)) << "a byte was written";
        EXPECT_FALSE(fs::exists(box.places().target));
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(box.source())));
    }
}

}  // namespace

}  // namespace qv::test
