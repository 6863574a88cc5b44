// The program's own files against what others (or an old run) put where
// they belong: the single-instance lock, the log, the private temporary
// folder. Each case plants one thing, starts the real operation, and checks
// that nothing hung, nothing outside was written or changed, and whether
// the file was used.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "support/fault_platform.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

enum class Planted { nothing, own_file, symlink_to_precious, dangling_symlink, hard_link_to_precious, fifo, folder };

const char* name_of(Planted p) {
    switch (p) {
        case Planted::nothing: return "nothing";
        case Planted::own_file: return "a file of an earlier run";
        case Planted::symlink_to_precious: return "a symbolic link to someone's file";
        case Planted::dangling_symlink: return "a symbolic link to nothing yet";
        case Planted::hard_link_to_precious: return "a hard link to someone's file";
        case Planted::fifo: return "a pipe";
        case Planted::folder: return "a folder";
    }
    return "?";
}

std::uint32_t mode_of(const fs::path& p) {
    struct ::stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One case's folder: a precious file that must come out untouched, and the
// path where the program's file belongs.
class Scene {
public:
    explicit Scene(const fs::path& own_file) : own_(own_file) {
        test::write_file(precious(), "precious");
        fs::permissions(precious(), fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(own_.parent_path());
    }

    fs::path precious() const { return dir_ / "precious"; }
    fs::path dangling_target() const { return dir_ / "not-yet"; }
    const fs::path& own() const { return own_; }

    void plant(Planted what) {
        switch (what) {
            case Planted::nothing: break;
            case Planted::own_file:
                test::write_file(own_, "earlier\n");
                fs::permissions(own_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
                break;
            case Planted::symlink_to_precious: fs::create_symlink(precious(), own_); break;
            case Planted::dangling_symlink: fs::create_symlink(dangling_target(), own_); break;
            case Planted::hard_link_to_precious: fs::create_hard_link(precious(), own_); break;
            case Planted::fifo: ASSERT_EQ(::mkfifo(own_.c_str(), 0666), 0); break;
            case Planted::folder: fs::create_directory(own_); break;
        }
    }

    void expect_outside_untouched() const {
        EXPECT_EQ(test::read_file(precious()), "precious");
        EXPECT_EQ(mode_of(precious()), 0600u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dangling_target())));
    }

private:
    TempDir dir_;
    fs::path own_;
};

// What may stand where one of the program's files belongs, and whether the
// program may use it: only a plain file with no other name.
struct Planting {
    Planted at_path;
    bool usable;
};
constexpr Planting plantings[] = {
    {Planted::nothing, true},
    {Planted::own_file, true},
    {Planted::symlink_to_precious, false},
    {Planted::dangling_symlink, false},
    {Planted::hard_link_to_precious, false},
    {Planted::fifo, false},
    {Planted::folder, false},
};

// --- the single-instance lock

TEST(OwnFiles, LockTakesOnlyAPlainFileOfItsOwn) {
    for (const auto& c : plantings) {
        SCOPED_TRACE(name_of(c.at_path));
        TempDir d;
        Scene scene(d / "Quorvane_SingleInstance_Mutex_test.lock");
        scene.plant(c.at_path);

        auto claim = posix::claim_lock_file(scene.own());
        if (c.usable) {
            ASSERT_TRUE(claim) << claim.error().message();
            EXPECT_NE(*claim, nullptr);
            // A new lock is open to every user; an old one keeps its mode.
            EXPECT_EQ(mode_of(scene.own()), c.at_path == Planted::nothing ? 0666u : 0640u);
        } else {
            ASSERT_FALSE(claim);
            // Said why, naming the place: this is not a second copy.
            EXPECT_NE(claim.error().message().find(scene.own().string()), std::string::npos)
                << claim.error().message();
        }
        scene.expect_outside_untouched();
    }
}

TEST(OwnFiles, LockHeldByAnotherCopyIsNoError) {
    TempDir d;
    const fs::path lock = d / "held.lock";
    auto first = posix::claim_lock_file(lock);
    ASSERT_TRUE(first && *first);
    auto second = posix::claim_lock_file(lock);
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(*second, nullptr);
    first->reset();
    auto again = posix::claim_lock_file(lock);
    ASSERT_TRUE(again && *again);
}

// --- the log

class OwnLog : public ::testing::Test {
protected:
    void SetUp() override { close_log_for_tests(); }
    void TearDown() override { close_log_for_tests(); }
    test::FaultPlatform fake;
    test::ScopedPlatform scope{fake};
};

TEST_F(OwnLog, LogIsWrittenOnlyIntoAPlainFileOfItsOwn) {
    for (const auto& c : plantings) {
        SCOPED_TRACE(name_of(c.at_path));
        TempDir d;
        fake.set_local_app_data(d.path());
        const fs::path log = d / "kestrun" / "Velmora" / "cache" / "logs" / "velmora.log";
        Scene scene(log);
        scene.plant(c.at_path);
        // A reader on the pipe, so that opening it for writing would succeed.
        std::optional<posix::Fd> reader;
        if (c.at_path == Planted::fifo) reader.emplace(::open(log.c_str(), O_RDONLY | O_NONBLOCK));

        close_log_for_tests();
        log_line("a line naming the user's folders");

        if (c.usable) {
            EXPECT_TRUE(test::read_file(log).ends_with("] a line naming the user's folders\n"));
            EXPECT_EQ(mode_of(log), 0600u);  // an earlier run's 0640 log too
        } else if (reader) {
            char byte = 0;
            EXPECT_LE(::read(reader->get(), &byte, 1), 0);  // nothing went into the pipe
        }
        scene.expect_outside_untouched();
    }
}

// Run as root, a log file another user put in place is not written either:
// they could read every line.
TEST_F(OwnLog, LogFileOfAnotherUserIsNotWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    TempDir d;
    fake.set_local_app_data(d.path());
    const fs::path log = d / "kestrun" / "Velmora" / "cache" / "logs" / "velmora.log";
    test::write_file(log, "");
    fs::permissions(log, fs::perms::all);
    ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
    log_line("a line naming the user's folders");
    EXPECT_EQ(test::read_file(log), "");
}

TEST_F(OwnLog, FoldersAndFileMadeForTheLogArePrivate) {
    TempDir d;
    fake.set_local_app_data(d / "share");  // missing, like a first start's ~/.local/share
    log_line("first");
    fs::path level = d / "share";
    for (const char* name : {"kestrun", "Velmora", "cache", "logs", ""}) {
        SCOPED_TRACE(level.string());
        EXPECT_EQ(mode_of(level), 0700u);
        if (*name) level /= name;
    }
    EXPECT_EQ(mode_of(level / "velmora.log"), 0600u);
}

// --- the private temporary folder

TEST(OwnFiles, TemporaryFolderIsUsedOnlyWhenEveryLevelIsPrivate) {
    const std::string mine = "quorvane-" + std::to_string(::geteuid());
    struct Case {
        const char* what;
        std::vector<std::string> loose;  // own folders made 0777 first
        std::string level;               // where something is planted
        Planted planted;
        bool used;
    };
    const Case cases[] = {
        {"nothing yet", {}, mine, Planted::nothing, true},
        {"own folders left loose", {mine, mine + "/Velmora", mine + "/Velmora/backups"}, mine, Planted::nothing, true},
        {"Velmora a link to someone's folder", {mine}, mine + "/Velmora", Planted::symlink_to_precious, false},
        {"backups a link", {mine, mine + "/Velmora"}, mine + "/Velmora/backups", Planted::symlink_to_precious, false},
        {"backups a link to nothing", {mine, mine + "/Velmora"}, mine + "/Velmora/backups", Planted::dangling_symlink,
         false},
        {"the user's folder a link", {}, mine, Planted::symlink_to_precious, false},
        {"Velmora a file", {mine}, mine + "/Velmora", Planted::hard_link_to_precious, false},
        {"backups a pipe", {mine, mine + "/Velmora"}, mine + "/Velmora/backups", Planted::fifo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        test::ScopedEnv tmpdir("TMPDIR", d.path());
        for (const auto& folder : c.loose) {
            fs::create_directory(d / folder);
            fs::permissions(d / folder, fs::perms::all);
        }
        Scene scene(d / c.level);
        scene.plant(c.planted);

        auto temp = system_platform().temp_folder();
        if (c.used) {
            ASSERT_TRUE(temp) << temp.error().message();
            EXPECT_EQ(*temp, d / mine);
            for (const char* level : {"", "Velmora", "Velmora/backups"})
                EXPECT_EQ(mode_of(d / mine / level), 0700u) << level;
        } else {
            EXPECT_FALSE(temp);
        }
        scene.expect_outside_untouched();
    }
}

// Run as root, a folder of another user in the chain is refused as well.
TEST(OwnFiles, TemporaryFolderLevelOfAnotherUserIsNotUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    TempDir d;
    test::ScopedEnv tmpdir("TMPDIR", d.path());
    const fs::path velmora = d / ("quorvane-" + std::to_string(::geteuid())) / "Velmora";
    fs::create_directories(velmora);
    ASSERT_EQ(::chown(velmora.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(system_platform().temp_folder());
    EXPECT_FALSE(fs::exists(velmora / "backups"));
}

}  // namespace
}  // namespace qv
