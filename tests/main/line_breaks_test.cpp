// Where wrapped texts break: between words and Chinese characters, a path
// only at its separators and only when it cannot fit a line of its own.

#include <gtest/gtest.h>

#include <string>

#include "main/views/line_breaks.h"

namespace qv::test {
namespace {

// One unit per ASCII character, two per Chinese one: as wide as they are drawn.
float cells(std::string_view s) {
    float n = 0;
    for (unsigned char c : s)
        if (c < 0x80) n += 1;
        else if ((c & 0xC0) != 0x80) n += 2;
    return n;
}

TEST(LineBreaks, BreaksBetweenWordsNeverInsideAPathThatFitsALine) {
    struct Case {
        const char* what;
        std::string text;
        float width;
        std::string expected;
    };
    const Case cases[] = {
        {"fits", "Moved: /a/b", 20, "Moved: /a/b"},
        {"at the blank before the path", "Target missing: /mnt/data/AppData/Local/App", 32,
         "Target missing:\n/mnt/data/AppData/Local/App"},
        {"a suffix keeps its words", "Gone: /mnt/x (drive not connected?)", 22, "Gone: /mnt/x (drive\nnot connected?)"},
        {"Chinese breaks between characters, the path stays whole", "目标文件夹不在: /mnt/d/App", 16,
         "目标文件夹不在:\n/mnt/d/App"},
        {"a closing mark stays on its line, an opening one with the next", "数据在 /m/App（磁盘）", 12,
         "数据在\n/m/App（磁\n盘）"},
        {"a path wider than a line breaks after separators", "/mnt/data/AppData/Local", 12,
         "/mnt/data/\nAppData/\nLocal"},
        {"a word without separators breaks where it must", "abcdefghij", 4, "abcd\nefgh\nij"},
        {"given breaks stay", "one\ntwo three", 5, "one\ntwo\nthree"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(break_lines(c.text, c.width, cells), c.expected);
    }
}

}  // namespace
}  // namespace qv::test
