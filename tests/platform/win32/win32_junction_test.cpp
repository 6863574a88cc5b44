// Junctions inside a copied folder stay junctions: a symbolic link in their
// place needs a privilege most users lack (error 1314), which would fail the move.
// The link a move leaves is read back, and only a junction to the copy counts.

#include <gtest/gtest.h>

#include <cstring>

#include "core/copy/copy.h"
#include "core/events.h"
#include "base/pause.h"
#include "core/relocate/links/create_junction.h"
#include "platform/win32/win32_platform.h"
#include "support/dir_link.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"
#include "wine.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::wstring text_at(const std::vector<std::byte>& data, std::size_t offset, std::size_t bytes) {
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), data.data() + offset, bytes);
    return text;
}

WORD word_at(const std::vector<std::byte>& data, std::size_t offset) {
    WORD w = 0;
    std::memcpy(&w, data.data() + offset, sizeof w);
    return w;
}

// The layout FSCTL_SET_REPARSE_POINT takes for a mount point: tag, data
// length, then offsets and lengths of the two names, each ending in a null.
TEST(Win32Junction, MountPointDataHoldsBothNames) {
    const std::wstring substitute = L"\\??\\D:\\AppData\\微信";
    const std::wstring print = L"D:\\AppData\\微信";
    const auto data = win32::mount_point_data(substitute, print);

    DWORD tag = 0;
    std::memcpy(&tag, data.data(), sizeof tag);
    EXPECT_EQ(tag, IO_REPARSE_TAG_MOUNT_POINT);
    constexpr std::size_t names = 16;  // the header before the path buffer
    EXPECT_EQ(word_at(data, 4), data.size() - 8);
    const WORD sub_offset = word_at(data, 8), sub_length = word_at(data, 10);
    const WORD print_offset = word_at(data, 12), print_length = word_at(data, 14);
    EXPECT_EQ(text_at(data, names + sub_offset, sub_length), substitute);
    EXPECT_EQ(text_at(data, names + print_offset, print_length), print);
    EXPECT_EQ(word_at(data, names + sub_offset + sub_length), 0);
    EXPECT_EQ(word_at(data, names + print_offset + print_length), 0);
    EXPECT_EQ(data.size(), names + print_offset + print_length + sizeof(wchar_t));
}

TEST(Win32Junction, ACopiedJunctionIsAJunctionToTheSameTarget) {
    QV_NEEDS_JUNCTIONS();
    test::FaultPlatform as_windows;  // lists the folder without this Wine's bookkeeping
    test::ScopedPlatform scoped(as_windows);
    TempDir dir;
    const fs::path target = dir / "target";
    ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((dir / "tree").c_str(), nullptr));
    const std::wstring full = target.native();
    ASSERT_TRUE(win32::make_junction(dir / "tree" / "link", L"\\??\\" + full, full));

    [[maybe_unused]] auto [tx, rx] = make_channel<WorkerEvent>();
    auto copied = copy_dir_all(dir / "tree", dir / "copy", tx, make_pause_flag(), 1);
    ASSERT_TRUE(copied) << copied.error().message();

    auto names = win32::read_reparse(dir / "copy" / "link");
    ASSERT_TRUE(names) << names.error().message();
    EXPECT_TRUE(names->junction);
    EXPECT_EQ(names->print, full);
}

// Shows `link` as a link of the given kind that leads to `target` itself:
// what Windows would show after a `mklink` of either kind.
class LinkSeenAs final : public test::FaultPlatform {
public:
    LinkSeenAs(fs::path link, fs::path target, bool junction)
        : link_(std::move(link)), target_(std::move(target)), junction_(junction) {}
    Result<Metadata> read_link_metadata(const fs::path& p) override {
        if (p != link_) return FaultPlatform::read_link_metadata(p);
        auto seen = FaultPlatform::read_link_metadata(target_);
        if (seen) {
            seen->type = EntryType::link;
            seen->junction = junction_;
        }
        return seen;
    }
    Result<Metadata> read_metadata(const fs::path& p) override {
        return FaultPlatform::read_metadata(p == link_ ? target_ : p);
    }

private:
    fs::path link_, target_;
    bool junction_;
};

TEST(Win32Junction, TheLinkReadBackMustBeAJunctionNotASymbolicLink) {
    TempDir dir;
    const fs::path target = dir / "target";
    ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
    const fs::path link = dir / "old";
    {
        LinkSeenAs junction(link, target, true);
        test::ScopedPlatform scoped(junction);
        auto checked = check_link_leads_to(link, target);
        EXPECT_TRUE(checked) << checked.error().message();
    }
    LinkSeenAs symbolic(link, target, false);
    test::ScopedPlatform scoped(symbolic);
    auto checked = check_link_leads_to(link, target);
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().message().find("不是目录联接"), std::string::npos) << checked.error().message();
}

}  // namespace
}  // namespace qv
