#include "support/temp_dir.h"

#include "platform/platform.h"
#include "support/dir_link.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace qv::test {

namespace {
// The process id keeps parallel test processes apart, the atomic counter threads within one. When
// the folder already exists, create_directories returns false without an error, and the loop tries
// the next number.
fs::path unique_child(const fs::path& base) {
    static std::atomic<unsigned> counter{0};
    for (;;) {
        fs::path p = base / ("qv-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        if (fs::create_directories(p, ec)) return p;
        if (ec) throw std::runtime_error("cannot create " + p.string() + ": " + ec.message());
    }
}

std::vector<fs::path> sorted_children(const fs::path& dir) {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

// The build tree (the tests' working folder) is the ordinary file system.
TempDir::TempDir() : TempDir(fs::current_path() / "tmp") {}
TempDir::TempDir(const fs::path& base) : path_(unique_child(base)) {}
#ifdef _WIN32
// Under Wine, scripts/wine-run.sh maps D: to a folder on /dev/shm.
TempDir TempDir::on_shm() { return TempDir(fs::path("D:\\")); }
#else
TempDir TempDir::on_shm() { return TempDir(fs::path("/dev/shm")); }
#endif

#ifdef _WIN32
namespace {

// The links below `p` first: removing a junction takes what this Wine keeps
// beside it (`.REPARSE_POINT`), which a removal in listing order would meet first.
void remove_links_below(const fs::path& p) {
    auto entries = system_platform().list_folder(p);
    if (!entries) return;
    for (const auto& e : *entries) {
        if (!e.meta || e.name == fs::path(".REPARSE_POINT")) continue;
        if (e.meta->is_link()) (void)system_platform().remove_link(p / e.name);
        else if (e.meta->is_directory()) remove_links_below(p / e.name);
    }
}

}  // namespace
#endif

TempDir::~TempDir() {
    if (path_.empty()) return;
#ifdef _WIN32
    // The platform's removal keeps each name as listed: by full path, Windows
    // turns `con.txt` into the console (and Wine never returns) and strips a
    // trailing dot or space. Read-only files go with the tree.
    remove_links_below(path_);
    (void)system_platform().delete_tree(path_);
#else
    std::error_code ec;
    // Tests may leave read-only folders behind; open them up first.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
#endif
}

void write_file(const fs::path& p, std::string_view content) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

void write_pattern_file(const fs::path& p, std::uint64_t size, unsigned seed) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> words(1 << 14);
    const char* buf = reinterpret_cast<const char*>(words.data());
    while (size > 0) {
        // With a 65536-byte buffer, a size of 100000 is written as 65536 and then 34464 bytes.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, words.size() * 4));
        for (auto& w : words) w = static_cast<std::uint32_t>(rng());
        f.write(buf, static_cast<std::streamsize>(n));
        size -= n;
    }
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}


void remove_tree(const fs::path& p) {
#ifdef _WIN32
    auto meta = system_platform().read_link_metadata(p);
    if (!meta) return;
    if (meta->is_directory()) remove_links_below(p);
    if (auto removed = system_platform().delete_tree(p); !removed)
        throw fs::filesystem_error("cannot remove: " + removed.error().message(), p, std::error_code());
#else
    fs::remove_all(p);
#endif
}

bool same_tree(const fs::path& a, const fs::path& b) {
    if (is_link(a) || is_link(b)) return is_link(a) && is_link(b) && read_link(a) == read_link(b);
    auto sa = fs::symlink_status(a), sb = fs::symlink_status(b);
    if (sa.type() != sb.type()) return false;
    if (fs::is_regular_file(sa)) return read_file(a) == read_file(b);
    if (!fs::is_directory(sa)) return true;
    auto ca = sorted_children(a), cb = sorted_children(b);
    if (ca != cb) return false;
    for (const auto& n : ca)
        if (!same_tree(a / n, b / n)) return false;
    return true;
}

}  // namespace qv::test
