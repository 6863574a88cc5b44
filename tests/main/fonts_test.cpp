#include <imgui.h>

#include <cstring>
#include <string>

#include "app_fixture.h"
#include "core/relocate/journal/journal.h"
#include "main/state/apply_event.h"
#include "main/shell/app.h"
#include "main/shell/fonts.h"

namespace qv::test {
namespace {

class FontsTest : public AppTest {};

// A missing file is passed over. The third file exists too, so a search that went on after its
// first hit would return "third font" and face 0.
TEST_F(FontsTest, FirstExistingCandidateIsReadWhole) {
    write_file(home_ / "second.ttc", "second font");
    write_file(home_ / "third.ttc", "third font");
    const std::vector<FontFile> candidates = {
        {home_ / "missing.ttc", 2}, {home_ / "second.ttc", 1}, {home_ / "third.ttc", 0}};
    int face = -1;
    EXPECT_EQ(read_first_font(candidates, &face), "second font");
    EXPECT_EQ(face, 1);
}

// Only a missing file moves the search on: one that exists but cannot be read ends it, although
// the second could be read.
TEST_F(FontsTest, UnreadableFirstChoiceMeansNoFont) {
    write_file(home_ / "first.ttc", "first font");
    write_file(home_ / "second.ttc", "second font");
    platform_.fail_path(Op::open_read, home_ / "first.ttc", ErrorClass::access_denied);
    int face = -1;
    EXPECT_EQ(read_first_font({{home_ / "first.ttc", 0}, {home_ / "second.ttc", 0}}, &face), std::nullopt);
    EXPECT_EQ(read_first_font({{home_ / "none.ttc", 0}}, &face), std::nullopt);
}

// The fonts of the machine (installed with the project's dependencies).
TEST_F(FontsTest, ChineseFontWithMarksAndGrowingAtlas) {
    FontBook book;
    ImFontAtlas atlas;
    ASSERT_TRUE(install_fonts(book, atlas)) << "no Chinese-capable font installed";
    EXPECT_STREQ(atlas.ConfigData[0].Name, "my_font");
    ImFont* body = atlas.Fonts[0];
    // The lookup without fallback returns null for a missing glyph, where the plain one would hide
    // the gap.
    for (ImWchar c : {ImWchar(u'扫'), ImWchar(u'？'), ImWchar(0x2705), ImWchar(u'A'), ImWchar(0xFFFD)})
        EXPECT_NE(body->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    EXPECT_EQ(book.large()->FontSize, FontBook::large_size);
    EXPECT_FALSE(book.stale());
    EXPECT_EQ(body->FindGlyphNoFallback(u'鑫'), nullptr) << "only what the window shows is baked";

    // A scanned folder brings a new character: the atlas grows.
    state.items = {folder("鑫鑫", 10)};
    // Only marks the book stale; the glyph arrives with build().
    note_visible_texts(state, book);
    EXPECT_TRUE(book.stale());
    book.build(atlas);
    EXPECT_FALSE(book.stale());
    // Fetched from the atlas again, since a rebuild can replace the font that body points to.
    EXPECT_NE(atlas.Fonts[0]->FindGlyphNoFallback(u'鑫'), nullptr);

    note_visible_texts(state, book);
    EXPECT_FALSE(book.stale()) << "known characters need no rebuild";
}

// The atlas is built from what the frame drew: the mark shown for speed and
// time left before the first estimate is not in any caption.
TEST_F(FontsTest, WhatAFrameDrawsIsBakedForTheNextOne) {
    ImGuiContext* context = ImGui::CreateContext();
    {
        QuorvaneApp app(CreationContext{});
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 800);
        io.IniFilename = nullptr;
        ASSERT_EQ(io.Fonts->Fonts[0]->FindGlyphNoFallback(0x2013), nullptr) << "no caption holds it";
        app.state().busy_kind = BusyKind::Move;
        app.state().total_bytes = 1000;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ImGui::NewFrame();
        (void)app.frame(0);
        ImGui::Render();
        ASSERT_TRUE(app.refresh_fonts()) << "the frame drew a character the atlas lacks";
        EXPECT_NE(io.Fonts->Fonts[0]->FindGlyphNoFallback(0x2013), nullptr);
    }
    ImGui::DestroyContext(context);
}

// No font file with the captions' glyphs is found: the window is in English
// and its status line says why, even beside what the start recovered.
TEST_F(FontsTest, WithoutAChineseFontTheWindowIsInEnglishAndSaysWhy) {
    for (const FontFile& f : chinese_font_candidates()) platform_.fail_path(Op::read_metadata, f.path, ErrorClass::other);
    const std::filesystem::path source = home_ / "Local" / "Foo";
    write_file(source / "a.txt", "a");
    ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::copying, .source = source,
                             .target = home_ / "T" / "Foo", .staging = home_ / "T" / "Foo.partial", .backup = {},
                             .stamp = 0, .renamed = false}));
    ImGuiContext* context = ImGui::CreateContext();
    {
        QuorvaneApp app(CreationContext{});
        EXPECT_EQ(app.state().language, Language::English);
        // The recovery of the record above answers from its worker.
        auto done = app.state().events_rx.recv();
        while (done && !std::holds_alternative<Recovered>(*done)) done = app.state().events_rx.recv();
        ASSERT_TRUE(done);
        apply_event(app.state(), std::move(*done));
        const std::string why = "No Chinese font was found: the window is shown in English";
        EXPECT_TRUE(app.state().status.starts_with(why + "; ")) << app.state().status;
        EXPECT_GT(app.state().status.size(), why.size() + 2);
    }
    ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace qv::test
