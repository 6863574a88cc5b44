/*
 * Reads two folder trees back and stops at the first file whose content hash differs, or at the
 * first thing that cannot be opened, listed or read. A stack holds pairs of open folders, starting
 * with the two roots; each pair taken off has its files hashed on both sides and its subfolders
 * opened as new pairs. The original's listing alone drives the walk. A single read buffer serves
 * the whole run, so the work is strictly sequential. Failures gain the path concerned where they
 * occur and the verification mark at the very end.
 */
#include "core/copy/verify_tree.h"

#include <fmt/format.h>

// Header-only: the Windows build needs no library of its own.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder.h"
#include "core/with_cause.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// 1 MiB, the most one read can deliver: a file of 2.5 MiB takes at least three reads with data and
// a last one that returns 0.
constexpr std::size_t hash_chunk = std::size_t{1} << 20;

// How every message of verify_tree begins.
constexpr std::string_view verify_failed_text = "复制校验失败";

// The same folder on both sides, open.
struct FolderPair {
    // Owned by the pair: a folder stays open while its pair waits on the stack or is being
    // compared.
    std::shared_ptr<Folder> original;
    std::shared_ptr<Folder> copy;
};

// Hashes from the file's current position to its end. `buffer` must not be empty, or a read of 0
// bytes would pass for the end of the file; its old content does not matter. An empty file yields
// the hash of no input, so two empty files match.
Result<XXH64_hash_t> hash_file(File& file, std::vector<std::byte>& buffer) {
    XXH3_state_t state;
    XXH3_INITSTATE(&state);
    if (XXH3_64bits_reset(&state) != XXH_OK) return fail("XXH3 reset failed");
    for (;;) {
        auto n = file.read(buffer);
        if (!n) return fail(n.error());
        // Short reads are fine: just the `*n` bytes delivered are hashed, and the digest does not
        // depend on where the chunks were cut.
        if (*n == 0) break;
        (void)XXH3_64bits_update(&state, buffer.data(), *n);
    }
    return XXH3_64bits_digest(&state);
}

Result<XXH64_hash_t> hash_in(Folder& folder, const fs::path& name, std::vector<std::byte>& buffer) {
    auto file = folder.open_read(name);
    if (!file) return fail(file.error());
    return hash_file(**file, buffer);
}

// "复制校验失败，{what} {path}"
std::string failed_at(std::string_view what, const fs::path& p) {
    return fmt::format("{}，{} {}", verify_failed_text, what, path_text(p));
}

// The copy is hashed first, so one that is missing or unreadable fails without the original being
// read. Sizes are not compared beforehand; a truncated file shows up through its hash.
Status same_file(const FolderPair& at, const fs::path& name, std::vector<std::byte>& buffer) {
    const fs::path shown = at.copy->path() / name;
    auto copied = hash_in(*at.copy, name, buffer);
    if (!copied) return fail(with_cause(copied.error(), failed_at("无法读取目标文件", shown)));
    auto original = hash_in(*at.original, name, buffer);
    if (!original)
        return fail(with_cause(original.error(), failed_at("无法读取原文件", at.original->path() / name)));
    if (*copied != *original) return fail(failed_at("目标文件与原文件内容不一致:", shown));
    return {};
}

// A subfolder the copy lacks fails here, even when the original's is empty and has no file to
// compare.
Result<FolderPair> open_pair(const FolderPair& at, const fs::path& name) {
    auto original = at.original->open_folder(name);
    if (!original) return fail(with_cause(original.error(), failed_at("无法打开", at.original->path() / name)));
    auto copy = at.copy->open_folder(name);
    if (!copy) return fail(with_cause(copy.error(), failed_at("无法打开目标目录", at.copy->path() / name)));
    return FolderPair{std::move(*original), std::move(*copy)};
}

// Compares the files of one folder; its subfolders are added to `pending`.
Status verify_level(const FolderPair& at, std::vector<FolderPair>& pending, std::vector<std::byte>& buffer) {
    auto listing = at.original->list_types();
    if (!listing) return fail(with_cause(listing.error(), failed_at("无法列出", at.original->path())));
    for (const auto& entry : *listing) {
        // An entry of unknown type might be a file, so it fails the check rather than being passed
        // over.
        if (!entry.type) return fail(with_cause(entry.type.error(), failed_at("无法读取", at.original->path() / entry.name)));
        if (*entry.type == EntryType::file) {
            if (auto same = same_file(at, entry.name, buffer); !same) return same;
        } else if (*entry.type == EntryType::directory) {
            auto pair = open_pair(at, entry.name);
            if (!pair) return fail(pair.error());
            pending.push_back(std::move(*pair));
        }
    }
    return {};
}

// Full paths are resolved here alone; everything below is opened by name in its parent.
Result<FolderPair> open_roots(const fs::path& original, const fs::path& copy) {
    auto o = platform().open_folder(original);
    if (!o) return fail(with_cause(o.error(), failed_at("无法打开", original)));
    auto c = platform().open_folder(copy);
    if (!c) return fail(with_cause(c.error(), failed_at("无法打开", copy)));
    return FolderPair{std::move(*o), std::move(*c)};
}

Status compare_trees(const fs::path& original, const fs::path& copy) {
    auto roots = open_roots(original, copy);
    if (!roots) return fail(roots.error());
    // One folder at a time from a stack: depth costs no thread stack.
    std::vector<FolderPair> pending{std::move(*roots)};
    std::vector<std::byte> buffer(hash_chunk);
    while (!pending.empty()) {
        // Moved out and popped before the call: verify_level pushes onto `pending`, which may
        // reallocate it and would leave a reference to its last element dangling. With subfolders
        // a and b pushed in that order, b is compared first.
        const FolderPair at = std::move(pending.back());
        pending.pop_back();
        if (auto level = verify_level(at, pending, buffer); !level) return level;
    }
    return {};
}

}  // namespace

// The mark covers each failure of the comparison, including a folder that could not be opened, not
// just differing content.
Status verify_tree(const fs::path& original, const fs::path& copy) {
    // The caller tells this failure apart by its mark, never by its text.
    if (auto same = compare_trees(original, copy); !same) return fail(same.error().marked(FailureKind::verify_failed));
    return {};
}

}  // namespace qv
