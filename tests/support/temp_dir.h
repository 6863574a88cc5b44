#pragma once
// A private folder for one test, removed afterwards. `on_shm()` puts it on
// /dev/shm (tmpfs), a second file system beside the build tree's, so that
// renames between the two really cross devices.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::test {

class TempDir {
public:
    TempDir();
    static TempDir on_shm();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

private:
    explicit TempDir(const std::filesystem::path& base);
    std::filesystem::path path_;
};

// Writes `content` to `p`, creating parent folders.
void write_file(const std::filesystem::path& p, std::string_view content);
// Writes `size` bytes of a repeatable pattern seeded by `seed`.
void write_pattern_file(const std::filesystem::path& p, std::uint64_t size, unsigned seed = 1);
std::string read_file(const std::filesystem::path& p);
// Removes `p` and all below it, a link as the link only; a missing `p` is no
// error. On Windows by the platform's removal, which takes a junction with
// what this Wine keeps beside it.
void remove_tree(const std::filesystem::path& p);
// True when both trees hold the same folders, files (bytes) and links (targets).
bool same_tree(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace qv::test
