/*
 * Exercises the creation of target root folders through two entry points: prepare_target_roots,
 * which takes a root and a list of kinds, and ensure_target_root, which takes one folder. Both hit
 * the same obstacle in the failure tests, and their messages are compared in full, because each
 * level words the same problem differently. The expected texts are templates filled by one helper,
 * and creation errors are injected through the fixture's fake platform.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/relocate/checks/target_roots.h"
#include "move_fixture.h"

namespace qv::test {

namespace {

// The last hole is the platform's own default target root.
const std::string run_not_folder =
    "目标根目录不是文件夹：{}\n建议：选择一个新的目标根目录（例如 {}），或删除/更名该路径后重试";
const std::string item_not_folder =
    "目标根目录不是文件夹：{}\n建议：\n- 请选择一个新的目标根目录（例如 {}）\n- 或者删除/更名该路径后再重试";
const std::string run_cannot_create =
    "无法创建目标根目录：{}\n系统错误：{}\n建议：确认目标磁盘存在且可写；尝试手动创建该目录；检查安全软件的拦截；"
    "建议使用 {} 作为目标根目录";
const std::string item_cannot_create =
    "无法创建目标根目录：{}\n系统错误：{}\n建议：\n- 确认目标磁盘存在且可写\n- 尝试手动创建该目录看是否报权限\n"
    "- 检查是否被安全软件拦截\n- 避免把目标根目录放在受保护目录下（建议 {}）";

const std::string suggested = path_text(default_target_root());

// The template is chosen at run time, so fmt::runtime is needed to bypass the compile-time format
// check. Too few arguments therefore throw only when the test runs: the not-folder texts take two,
// the cannot-create texts three.
std::string filled(const std::string& templ, auto... args) {
    return fmt::format(fmt::runtime(templ), args...);
}

}  // namespace

class TargetRoots : public MoveFixture {};

TEST_F(TargetRoots, CreatesOnlyTheKindsPresentWithAllMissingParents) {
    const auto root = disk / "new" / "AppData";
    // Roaming is given twice to show that a repeated kind does no harm.
    const std::vector<RootKind> roaming_only{RootKind::Roaming, RootKind::Roaming};
    ASSERT_TRUE(prepare_target_roots(root, roaming_only));
    EXPECT_TRUE(fs::is_directory(root / "Roaming"));
    EXPECT_FALSE(fs::exists(root / "Local"));

    // With no kinds there is nothing to create, so the call succeeds and even the root itself
    // stays absent.
    ASSERT_TRUE(prepare_target_roots(disk / "none", {}));
    EXPECT_FALSE(fs::exists(disk / "none"));
}

TEST_F(TargetRoots, ALinkToAFolderIsAccepted) {
    fs::create_directories(disk / "real");
    fs::create_directories(disk / "root");
    make_dir_link(disk / "real", disk / "root" / "Local");
    EXPECT_TRUE(ensure_target_root(disk / "root" / "Local"));
}

TEST_F(TargetRoots, AFileInPlaceOfAKindRootStopsWithTheTextOfItsLevel) {
    const auto root = disk / "AppData";
    write_file(root / "Local", "a file");
    // Roaming comes first in this list, yet Local is still the one reported, so the order of the
    // list does not decide the order of the checks.
    const std::vector<RootKind> both{RootKind::Roaming, RootKind::Local};

    auto run_level = prepare_target_roots(root, both);
    ASSERT_FALSE(run_level);
    EXPECT_EQ(run_level.error().message(), filled(run_not_folder, path_text(root / "Local"), suggested));
    EXPECT_FALSE(fs::exists(root / "Roaming"));  // Local is checked first and ends it

    auto item_level = ensure_target_root(root / "Local");
    ASSERT_FALSE(item_level);
    EXPECT_EQ(item_level.error().message(), filled(item_not_folder, path_text(root / "Local"), suggested));
}

// The system's text carries its code already: it is shown once, and the
// suggestion is a root this system can have.
TEST_F(TargetRoots, CreationFailuresShowTheSystemsErrorOnce) {
    const auto root = disk / "AppData";
    const auto local = root / "Local";
    const Error denied = windows_error(ErrorClass::access_denied);
    struct Case {
        Error error;
        std::string text;
    };
    const std::vector<Case> cases{
        {denied, denied.message()},
        {Error("no code here"), "no code here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Drops the fault of the previous round, so that each round runs with its own error alone.
        fake.clear_faults();
        fake.fail_path(Op::make_folder_tree, local, c.error);
        const std::vector<RootKind> kinds{RootKind::Local};

        auto run_level = prepare_target_roots(root, kinds);
        ASSERT_FALSE(run_level);
        EXPECT_EQ(run_level.error().message(), filled(run_cannot_create, path_text(local), c.text, suggested));

        EXPECT_EQ(run_level.error().message().find("(os error 5) (os error"), std::string::npos);

        // The fault set for this round must still hold here, after the run-level call has already
        // met it.
        auto item_level = ensure_target_root(local);
        ASSERT_FALSE(item_level);
        EXPECT_EQ(item_level.error().message(), filled(item_cannot_create, path_text(local), c.text, suggested));
    }
}

}  // namespace qv::test
