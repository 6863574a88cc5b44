// Trees a user's disk really holds, and a few a hostile program could make:
// each is scanned (sizes right) and moved (nothing lost; what cannot be
// moved fails with a message and stays in place).

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>

#include "core/relocate/move_fixture.h"
#include "core/scanner/scan.h"
#include "move_sandbox.h"
#include "tree_snapshot.h"

namespace qv::test {

namespace {

// Below `root`, `levels` folders named `name`, each inside the last; goes
// down by relative paths, so the whole may be longer than PATH_MAX.
void make_deep_chain(const fs::path& root, int levels, const std::string& name) {
    const auto back = fs::current_path();
    fs::current_path(root);
    for (int i = 0; i < levels; ++i) {
        fs::create_directory(name);
        fs::current_path(name);
    }
    write_file("./bottom.txt", "at the bottom");
    fs::current_path(back);
}

// A bind mount of a folder of its own onto `at`, for the life of the object.
struct InnerMount {
    explicit InnerMount(const fs::path& at) : at_(at) {
        write_file(other / "mounted.txt", "not ours to move");
        ok = ::mount(other.path().c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~InnerMount() {
        if (ok) ::umount2(at_.c_str(), MNT_DETACH);
    }
    TempDir other = TempDir::on_shm();
    fs::path at_;
    bool ok = false;
};

struct HostileTree {
    const char* what;
    std::string top;  // the moved folder's own name
    std::function<void(const fs::path&)> build;
};

std::vector<HostileTree> hostile_trees() {
    const std::string long_name(255, 'n');
    const std::string long_chinese = [] {
        std::string s;
        while (s.size() + 3 <= 255) s += "长";
        return s;
    }();
    return {
        {"spaces and Chinese", "My App 数据", [](const fs::path& r) { write_file(r / "子 目录" / "文 件.txt", "x"); }},
        {"line feed and backslash", "line\nfeed\\app",
         [](const fs::path& r) { write_file(r / "a\nb" / "c\\d.txt", "y"); }},
        {"leading dash", "-rf", [](const fs::path& r) { write_file(r / "-n" / "--help", "z"); }},
        {"invalid UTF-8", "bad\xff\xfe", [](const fs::path& r) { write_file(r / "x\xc3(" / "\x80.bin", "w"); }},
        {"255-byte names", long_name,
         [long_name, long_chinese](const fs::path& r) { write_file(r / long_name / long_chinese, std::string(1000, 'q')); }},
        {"deeper than PATH_MAX", "deep", [](const fs::path& r) { fs::create_directories(r);
                                                                make_deep_chain(r, 24, std::string(200, 'd')); }},
        {"many empty folders", "hollow",
         [](const fs::path& r) {
             for (int i = 0; i < 1500; ++i) fs::create_directories(r / fmt::format("e{:02}", i % 40) / fmt::format("{}", i));
         }},
        {"sparse file", "sparse",
         [](const fs::path& r) {
             write_file(r / "holes.img", "head");
             fs::resize_file(r / "holes.img", 48u << 20);
         }},
        {"hard links", "linked",
         [](const fs::path& r) {
             write_file(r / "one.txt", "shared body");
             fs::create_hard_link(r / "one.txt", r / "two.txt");
         }},
        {"read-only files and folders", "locked",
         [](const fs::path& r) {
             write_file(r / "ro" / "file.txt", "read only");
             fs::permissions(r / "ro" / "file.txt", fs::perms::owner_read);
             fs::permissions(r / "ro", fs::perms::owner_read | fs::perms::owner_exec);
         }},
        {"pipe", "piped",
         [](const fs::path& r) {
             write_file(r / "data.txt", "beside a pipe");
             ASSERT_EQ(::mkfifo((r / "fifo").c_str(), 0600), 0);
         }},
        {"links inside", "links",
         [](const fs::path& r) {
             write_file(r / "real.txt", "real");
             fs::create_symlink("real.txt", r / "rel-link");
             fs::create_symlink("/etc", r / "abs-link");
         }},
    };
}

class HostileTrees : public MoveFixture {
protected:
    // Opens every folder again so a test can delete what it made read-only.
    static void make_writable(const fs::path& root) {
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }

    // Scans and moves `top` (built by `build`) and says what went wrong.
    std::vector<std::string> try_tree(MoveRoad road, const HostileTree& tree) {
        MoveSandbox box(fake, road, tree.top, tree.build);
        const auto before = snapshot(box.source());
        std::vector<std::string> problems;
        if (!before.complete) problems.push_back("the test could not read the tree it made");
        if (const auto scanned = folder_size(box.source()); scanned != before.file_bytes)
            problems.push_back(fmt::format("scan size {} != {}", scanned, before.file_bytes));

        auto moved = box.move(4);
        ++tried;
        const auto places = box.places();
        if (moved) {
            if (data_entries(snapshot(places.target)) != data_entries(before))
                problems.push_back("the target differs from the original");
            if (!fs::is_symlink(fs::symlink_status(places.source))) problems.push_back("no link at the old place");
        } else {
            if (moved.error().message().empty()) problems.push_back("failed without a message");
            if (data_entries(snapshot(places.source)) != data_entries(before))
                problems.push_back("failed and the data is not whole in place: " + moved.error().message());
        }
        // Read-only folders made by the test must go with it.
        make_writable(box.source().parent_path());
        make_writable(box.kind_root());
        for (const auto& a : places.away) make_writable(a);
        return problems;
    }

    int tried = 0;
};

TEST_F(HostileTrees, EachTreeIsSizedRightAndMovedWholeOrLeftInPlaceOnEveryRoad) {
    for (MoveRoad road : {MoveRoad::rename, MoveRoad::staged_copy, MoveRoad::incremental}) {
        for (const auto& tree : hostile_trees()) {
            for (const auto& p : try_tree(road, tree))
                ADD_FAILURE() << fmt::format("{} on road {}: {}", tree.what, road_text(road), p);
        }
    }
    std::printf("trees tried: %d\n", tried);
}

TEST_F(HostileTrees, AMountPointInsideIsNeitherCopiedNorDeletedThrough) {
    MoveSandbox box(fake, MoveRoad::staged_copy, "App", [](const fs::path& r) {
        write_file(r / "own.txt", "ours");
        fs::create_directories(r / "mnt");
    });
    InnerMount mount(box.source() / "mnt");
    if (!mount.ok) GTEST_SKIP() << "mounting needs privileges";
    auto moved = box.move(4);
    EXPECT_EQ(read_file(mount.other / "mounted.txt"), "not ours to move");
    EXPECT_FALSE(fs::exists(box.places().target / "mnt" / "mounted.txt"));
    if (!moved) {
        EXPECT_EQ(read_file(box.source() / "own.txt"), "ours");
    }
}

// Mode bits and contents of everything reached from `root`, through links
// as a program would reach it, by relative path.
std::map<std::string, std::string> reached_from(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink)) {
        const auto status = e.status();
        out[e.path().lexically_relative(root).string()] =
            fmt::format("{:o} {}", static_cast<unsigned>(status.permissions()),
                        fs::is_directory(status) ? std::string("folder") : read_file(e.path()));
    }
    return out;
}

// A tree of read-only files and folders.
void build_sealed_tree(const fs::path& r) {
    using enum fs::perms;
    write_file(r / "plain.txt", "plain");
    write_file(r / "ro.txt", "read-only file");
    write_file(r / "ro_dir" / "inner.txt", "inside a read-only folder");
    write_file(r / "ro_dir" / "ro_sub" / "deep.txt", "two read-only folders down");
    fs::permissions(r / "ro.txt", owner_read | group_read);
    fs::permissions(r / "ro_dir" / "inner.txt", owner_read);
    fs::permissions(r / "ro_dir" / "ro_sub" / "deep.txt", owner_read | group_read | others_read);
    fs::permissions(r / "ro_dir" / "ro_sub", owner_read | owner_exec);
    fs::permissions(r / "ro_dir", owner_read | owner_exec | group_read | group_exec);
}

// Read-only trees, and read-only folders around them. Meant to run as an
// unprivileged user too (read_only_as_user_test.sh): root ignores the modes,
// a user does not. Moved with the modes kept, or refused with the data in
// place; either way nothing of the move is left behind.
TEST_F(HostileTrees, ReadOnlyTreesMoveWithTheirModesOrStayInPlace) {
    constexpr auto read_only = fs::perms::owner_read | fs::perms::owner_exec;
    using enum MoveRoad;
    struct Case {
        const char* sealed;  // what else is read-only
        std::function<fs::path(const MoveSandbox&)> folder;
        std::set<MoveRoad> refused;  // for a user; root ignores the modes
    };
    const Case cases[] = {
        {"nothing more", nullptr, {}},
        {"the moved folder", [](const MoveSandbox& b) { return b.source(); }, {}},
        // Neither a backup nor the link can be made beside it.
        {"the folder holding it", [](const MoveSandbox& b) { return b.source().parent_path(); },
         {rename, staged_copy, incremental}},
        // No staging folder; the incremental road finds its folder there already.
        {"the target root",
         [](const MoveSandbox& b) {
             fs::create_directories(b.kind_root());
             return b.kind_root();
         },
         {rename, staged_copy}},
    };
    const bool as_root = ::geteuid() == 0;
    for (const auto& c : cases) {
        for (MoveRoad road : {MoveRoad::rename, MoveRoad::staged_copy, MoveRoad::incremental}) {
            const std::string name = fmt::format("road {}, read-only {}", road_text(road), c.sealed);
            SCOPED_TRACE(name);
            MoveSandbox box(fake, road, "Sealed", build_sealed_tree);
            const auto before = snapshot(box.source());
            const auto reached = reached_from(box.source());
            if (c.folder) fs::permissions(c.folder(box), read_only);
            EXPECT_EQ(folder_size(box.source()), before.file_bytes);

            auto moved = box.move(4);
            const auto places = box.places();
            EXPECT_EQ(moved.has_value(), as_root || !c.refused.contains(road));
            if (moved) {
                std::error_code ec;
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(places.source)) &&
                            fs::equivalent(places.source, places.target, ec));
                EXPECT_EQ(reached_from(places.target), reached) << "contents or modes not kept";
            } else {
                // In place, or (the fallback that links subfolders one by one)
                // reached through links from the old place.
                EXPECT_FALSE(moved.error().message().empty());
                EXPECT_EQ(reached_from(places.source), reached) << moved.error().message();
            }
            EXPECT_FALSE(fs::exists(fs::symlink_status(places.staging))) << "staging left behind";
            for (const auto& a : places.away) ADD_FAILURE() << "left behind: " << a;
            std::printf("%s\n", fmt::format("{}: {}", name, moved ? fmt::format("moved by {}", road_text(*moved))
                                                                 : "refused: " + moved.error().message())
                                    .c_str());
            make_writable(box.source().parent_path());
            make_writable(box.kind_root());
            for (const auto& a : places.away) make_writable(a);
        }
    }
}

// A file changed, or swapped for a link, as the copy opens or reads it.
TEST_F(HostileTrees, FilesChangedOrSwappedForLinksDuringTheCopyAreNeverFollowedNorLost) {
    struct Race {
        Op when;
        bool swap;
    };
    TempDir outside;
    write_file(outside / "secret.txt", "not part of the folder");
    write_pattern_file(outside / "rewritten.bin", 310'000, 4);
    const std::string rewritten = read_file(outside / "rewritten.bin");
    for (const Race race : {Race{Op::open_read, true}, Race{Op::file_read, true}, Race{Op::file_read, false}}) {
        SCOPED_TRACE(fmt::format("op {} swap {}", static_cast<int>(race.when), race.swap));
        MoveSandbox box(fake, MoveRoad::staged_copy, "Busy", [](const fs::path& r) {
            write_pattern_file(r / "busy.bin", 300'000, 3);
            write_file(r / "calm.txt", "calm");
        });
        const auto busy = box.source() / "busy.bin";
        const std::string original = read_file(busy);
        bool done = false;
        fake.fail_when(race.when, [&](const fs::path& p) -> std::optional<Error> {
            if (done || p.filename() != "busy.bin") return std::nullopt;
            done = true;
            if (race.swap) {
                fs::rename(busy, outside / "busy.bin");
                fs::create_symlink(outside / "secret.txt", busy);
            } else {
                write_pattern_file(busy, 310'000, 4);
            }
            return std::nullopt;
        });
        auto moved = box.move(1);
        fake.clear_faults();
        ASSERT_TRUE(done);
        const auto target = box.places().target;
        const std::string copied = fs::is_regular_file(fs::symlink_status(target / "busy.bin"))
                                       ? read_file(target / "busy.bin") : std::string();
        EXPECT_NE(copied, "not part of the folder") << "the link was followed";
        if (moved) {
            if (!race.swap) {
                EXPECT_TRUE(copied == rewritten) << "the copy kept data the user had replaced";
            }
            EXPECT_EQ(read_file(target / "calm.txt"), "calm");
        } else {
            EXPECT_EQ(read_file(box.source() / "calm.txt"), "calm");
            if (!race.swap) {
                EXPECT_TRUE(read_file(busy) == rewritten);
            }
        }
        if (race.swap) {
            EXPECT_EQ(read_file(outside / "busy.bin"), original);
        }
    }
}

}  // namespace

}  // namespace qv::test
