// quorvane-bench.exe takes its paths from the UTF-16 command line: the narrow
// argv would read a Chinese path in the ANSI code page, as question marks.

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"
#include "support/temp_dir.h"
#include "wine.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(Win32Bench, TakesAChinesePathOnItsCommandLine) {
    const fs::path bench = test::built_program(L"quorvane-bench.exe");
    if (!fs::exists(bench)) GTEST_SKIP() << "quorvane-bench.exe is not built in this tree";
    test::TempDir dir;
    const fs::path source = dir / L"微信 数据";
    ASSERT_TRUE(::CreateDirectoryW(source.c_str(), nullptr));
    auto file = system_platform().create_write(source / L"聊天.db", 0644);
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->write(std::as_bytes(std::span("chat", 4))));
    file->reset();

    auto run = system_platform().run_captured(
        win32::narrow(bench.native()), {"copy", win32::narrow(source.native()), win32::narrow((dir / L"副本").native())});

    ASSERT_TRUE(run) << run.error().message();
    EXPECT_EQ(run->exit_code, 0) << run->err;
    EXPECT_TRUE(fs::exists(dir / L"副本" / L"聊天.db"));
}

}  // namespace
}  // namespace qv
