// bare-walker [--threads N] ROOT...: the byte sum of the regular files below
// all ROOTs together, with nothing else kept. A yardstick for the scan: N threads share
// one stack of folders, each listed with getdents64 on a folder opened
// relative to its parent's, and each regular file measured with fstatat.
// Links are neither followed nor counted. Prints the sum.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// An open folder, closed once the last listing below it has opened its own.
struct OpenFolder {
    int fd;
    explicit OpenFolder(int f) : fd(f) {}
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder() { ::close(fd); }
};

// A folder still to be listed, as a name to open relative to `parent`. Sharing the parent keeps
// its descriptor open while one of its children waits on the stack or is being listed.
struct Pending {
    std::shared_ptr<OpenFolder> parent;
    std::string name;
};

class Walk {
public:
    explicit Walk(std::vector<Pending> starts) : stack_(std::move(starts)) {}

    void run_worker() {
        while (auto next = take()) {
            // The listing pushes its subfolders before finish_one lowers busy_; the other way
            // round, waiting workers could leave too early.
            list(*next);
            finish_one();
        }
    }

    std::uint64_t total() const { return total_.load(); }

private:
    std::optional<Pending> take() {
        std::unique_lock lock(mutex_);
        // An empty stack is not the end while a worker is busy, since its listing may still push.
        // With one root and two workers, the first takes the root (stack empty, busy_ 1) and the
        // second sleeps here until subfolders arrive or busy_ falls to 0.
        ready_.wait(lock, [&] { return !stack_.empty() || busy_ == 0; });
        if (stack_.empty()) return std::nullopt;
        Pending p = std::move(stack_.back());
        stack_.pop_back();
        // Raised under the same lock as the pop, so no worker can see an empty stack and busy_ at
        // 0 while this folder is unlisted.
        ++busy_;
        return p;
    }

    void finish_one() {
        std::lock_guard lock(mutex_);
        // The last busy worker wakes the sleepers so that they see the end and return.
        if (--busy_ == 0 && stack_.empty()) ready_.notify_all();
    }

    void push(std::vector<Pending>& found) {
        if (found.empty()) return;
        std::lock_guard lock(mutex_);
        for (auto& p : found) stack_.push_back(std::move(p));
        ready_.notify_all();
    }

    void list(const Pending& at) {
        const int fd = ::openat(at.parent->fd, at.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A folder that cannot be opened adds nothing, and the walk goes on.
        if (fd < 0) return;
        auto folder = std::make_shared<OpenFolder>(fd);
        std::vector<Pending> found;
        std::uint64_t bytes = 0;
        alignas(8) char buf[32768];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
            // 0 marks the end of the folder and a negative value an error; both keep the bytes
            // counted so far.
            if (n <= 0) break;
            for (long off = 0; off < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buf + off);
                off += d->d_reclen;
                const std::string_view name = d->d_name;
                if (name == "." || name == "..") continue;
                unsigned char type = d->d_type;
                struct ::stat st{};
                // Some file systems give no type, so DT_UNKNOWN is settled by fstatat, which may
                // turn the entry into a folder. A file with two hard links below the roots counts
                // twice, once for each name.
                if (type == DT_REG || type == DT_UNKNOWN) {
                    if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                    if (S_ISREG(st.st_mode)) bytes += static_cast<std::uint64_t>(st.st_size);
                    if (S_ISDIR(st.st_mode)) type = DT_DIR;
                }
                if (type == DT_DIR) found.push_back({folder, std::string(name)});
            }
        }
        total_ += bytes;
        push(found);
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Pending> stack_;
    int busy_ = 0;
    std::atomic<std::uint64_t> total_{0};
};

std::uint64_t walk(std::span<char*> roots, int threads) {
    const int cwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (cwd < 0) return 0;
    const auto here = std::make_shared<OpenFolder>(cwd);
    std::vector<Pending> starts;
    for (const char* root : roots) starts.push_back({here, root});
    Walk w(std::move(starts));
    std::vector<std::jthread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back([&] { w.run_worker(); });
    // Clearing joins every thread, so the total is read only after the last listing has added to
    // it.
    pool.clear();
    return w.total();
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 8;
    int first = 1;
    if (argc > 2 && std::string_view(argv[1]) == "--threads") {
        const std::string_view n = argv[2];
        auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), threads);
        // Bad counts become 0, the mark for the usage text: "8x" parses as 8 but `end` stops at
        // the x, and "-2" fails the range test.
        if (ec != std::errc() || end != n.data() + n.size() || threads < 1) threads = 0;
        first = 3;
    }
    if (threads == 0 || first >= argc) {
        std::fputs("usage: bare-walker [--threads N] ROOT...\n", stderr);
        return 2;
    }
    const auto sum = walk(std::span<char*>(argv + first, static_cast<std::size_t>(argc - first)), threads);
    std::printf("%llu\n", static_cast<unsigned long long>(sum));
    return 0;
}
