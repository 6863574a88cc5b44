/*
 * Checks how errors carry their causes and marks, and how paths become readable text. An error
 * starts at the bottom, each wrap returns a new outer error around it, and the tests read the
 * result back from the outside in. Path text is checked separately with raw bytes.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "core/folder.h"

namespace qv {

TEST(Error, WrapShowsOnlyTheOuterMessageAndKeepsTheCause) {
    Error inner = Error::os(32, ErrorClass::sharing_violation, "in use");
    Error outer = inner.wrap("复制文件失败: a").wrap("文件复制失败");
    EXPECT_EQ(outer.message(), "文件复制失败");
    EXPECT_FALSE(outer.is_os_error());
    ASSERT_NE(outer.cause(), nullptr);
    EXPECT_EQ(outer.cause()->message(), "复制文件失败: a");
    EXPECT_EQ(outer.innermost().message(), "in use (os error 32)");
    EXPECT_EQ(outer.innermost().os_code(), 32);
    EXPECT_EQ(outer.innermost().error_class(), ErrorClass::sharing_violation);
    EXPECT_EQ(outer.chain(), "文件复制失败: 复制文件失败: a: in use (os error 32)");
    // Wrapping left the inner error as it was, so it can still be used on its own.
    EXPECT_EQ(inner.chain(), "in use (os error 32)");
}

// A caller decides by the mark, so neither a wrap nor a look-alike text can mislead it.
TEST(Error, AMarkOutlivesWrapsAndNoTextMakesOne) {
    const Error differs = Error("复制校验失败，目标文件与原文件内容不一致: /t/a").marked(FailureKind::verify_failed);
    EXPECT_EQ(differs.message(), "复制校验失败，目标文件与原文件内容不一致: /t/a");
    EXPECT_TRUE(differs.is(FailureKind::verify_failed));
    EXPECT_TRUE(differs.wrap("恢复后仍失败").wrap("外层").is(FailureKind::verify_failed));

    EXPECT_FALSE(Error("复制校验失败，目标文件与原文件内容不一致: /t/a").is(FailureKind::verify_failed));
    EXPECT_FALSE(Error::os(5, ErrorClass::access_denied, "denied").wrap("复制校验失败").is(FailureKind::verify_failed));
}

TEST(PathText, InvalidBytesBecomeReplacementCharacters) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows paths are UTF-16, never raw bytes (tests/platform/win32 covers them)";
#endif
    // Each undecodable byte gets its own U+FFFD, written EF BF BD, so three bad bytes give three
    // marks. The literal "a\xFF" "b" is split because the b would otherwise be read as another hex
    // digit.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"中文", "中文"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate is not text
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong form
        {"\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
    };
    for (const auto& [raw, text] : cases) EXPECT_EQ(path_text(std::filesystem::path(raw)), text);
}

}  // namespace qv
