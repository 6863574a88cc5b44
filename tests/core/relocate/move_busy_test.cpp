// A folder is busy for a move while another process maps one of its files,
// even with no descriptor left open: it could write through the mapping into
// a folder that is then deleted.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace qv::test {

namespace {

namespace fs = std::filesystem;

// A child process that maps `file` shared and closes the descriptor, then waits to be killed.
class MappingChild {
public:
    explicit MappingChild(const fs::path& file) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            int fd = ::open(file.c_str(), O_RDWR);
            void* at = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (fd >= 0) ::close(fd);
            char ok = at == MAP_FAILED ? 'n' : 'y';
            (void)!::write(ready[1], &ok, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char ok = 'n';
        mapped_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~MappingChild() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    MappingChild(const MappingChild&) = delete;
    MappingChild& operator=(const MappingChild&) = delete;

    bool mapped() const { return mapped_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool mapped_ = false;
};

}  // namespace

TEST(MoveBusyFolder, AMappedFileWithoutADescriptorKeepsItsFolderFromBeingRenamed) {
    TempDir dir;
    write_file(dir / "App" / "data" / "db.bin", std::string(4096, 'x'));
    MappingChild child(dir / "App" / "data" / "db.bin");
    ASSERT_TRUE(child.mapped());

    auto renamed = system_platform().rename_entry(dir / "App", dir / "Moved");
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().error_class(), ErrorClass::sharing_violation);
    EXPECT_TRUE(fs::exists(dir / "App" / "data" / "db.bin"));

    auto holders = system_platform().pids_holding(dir / "App" / "data" / "db.bin");
    ASSERT_TRUE(holders);
    EXPECT_NE(std::find(holders->begin(), holders->end(), static_cast<std::uint32_t>(child.pid())), holders->end());
}

}  // namespace qv::test
