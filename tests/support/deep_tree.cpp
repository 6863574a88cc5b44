#include "support/deep_tree.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>

#include "platform/platform.h"

namespace qv::test {

namespace {

std::string level_name(int i) { return fmt::format("{:03}{}", i, std::string(97, 'n')); }

}  // namespace

void make_deep_tree(const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    std::shared_ptr<Folder> at = std::move(*system_platform().open_folder(root));
    for (int i = 0; i < deep_tree_levels; ++i) {
        ASSERT_TRUE(at->make_folder(level_name(i), 0755));
        at = std::move(*at->open_folder(level_name(i)));
        auto f = at->create_new("f", 0644);
        ASSERT_TRUE(f);
        const std::string content = level_name(i);
        ASSERT_TRUE((*f)->write(std::as_bytes(std::span(content))));
    }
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
        if (got) all.append(reinterpret_cast<const char*>(buf.data()), *got);
    }
    return all;
}

}  // namespace qv::test
