/*
 * Builds, probes and reads back a chain of nested folders, going down one open folder at a time by
 * a single short name. The three walks share level_name() and the level count, so a change to
 * either applies to building and reading alike. Support for such a tree is tested by really
 * building one in a temporary directory.
 */
#include "support/deep_tree.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace qv::test {

namespace {

// Three digits and 97 letters make 100 bytes, level 7 starting with "007". The same text is the
// file's content, so 60 levels hold the 6000 bytes of deep_tree_bytes.
std::string level_name(int i) { return fmt::format("{:03}{}", i, std::string(97, 'n')); }

// Every level made through the one above it; the first failure ends it.
Status build_deep_tree(const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    auto top = system_platform().open_folder(root);
    if (!top) return fail(top.error());
    std::shared_ptr<Folder> at = std::move(*top);
    for (int i = 0; i < deep_tree_levels; ++i) {
        if (auto made = at->make_folder(level_name(i), 0755); !made) return made;
        auto next = at->open_folder(level_name(i));
        if (!next) return fail(next.error());
        // The child is opened through its parent before `at` is replaced, so the parent stays held
        // for as long as it is needed.
        at = std::move(*next);
        auto f = at->create_new("f", 0644);
        if (!f) return fail(f.error());
        const std::string content = level_name(i);
        if (auto written = (*f)->write(std::as_bytes(std::span(content))); !written) return written;
    }
    return {};
}

// Every level reports the volume the top does. This Wine reads the volume
// serial of a folder past the length of a Linux path as another volume's.
bool one_volume_throughout(const std::filesystem::path& root) {
    auto top = system_platform().open_folder(root);
    if (!top) return false;
    auto first = (*top)->metadata();
    if (!first) return false;
    std::shared_ptr<Folder> at = std::move(*top);
    for (int i = 0; i < deep_tree_levels; ++i) {
        auto next = at->open_folder(level_name(i));
        if (!next) return false;
        at = std::move(*next);
        auto meta = at->metadata();
        if (!meta || meta->device != first->device) return false;
    }
    return true;
}

}  // namespace

void make_deep_tree(const std::filesystem::path& root) {
    auto made = build_deep_tree(root);
    // A fatal assertion returns only from this function; the calling test runs on unless it checks
    // for the failure itself.
    ASSERT_TRUE(made) << made.error().message();
}

bool can_hold_deep_trees() {
    // The static initialiser runs once per process, so later calls reuse the answer without
    // building another tree.
    static const bool yes = [] {
        TempDir dir;
        return build_deep_tree(dir / "deep").has_value() && one_volume_throughout(dir / "deep");
    }();
    return yes;
}

std::string read_deep_tree(const std::filesystem::path& root) {
    std::string all;
    auto top = system_platform().open_folder(root);
    if (!top) return all;
    std::shared_ptr<Folder> at = std::move(*top);
    for (int i = 0; i < deep_tree_levels; ++i) {
        auto next = at->open_folder(level_name(i));
        if (!next) break;
        at = std::move(*next);
        auto f = at->open_read("f");
        if (!f) break;
        std::array<std::byte, 200> buf{};
        auto got = (*f)->read(buf);
        // A failed read adds nothing but the descent continues, so the result can be short even
        // when every level exists. The 200-byte buffer leaves room beyond the 100 bytes written
        // per file.
        if (got) all.append(reinterpret_cast<const char*>(buf.data()), *got);
    }
    return all;
}

}  // namespace qv::test
