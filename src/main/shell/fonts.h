#pragma once
// The window's fonts: a system font with Chinese glyphs ("my_font") with a
// symbol font merged behind it. Only the characters the window has shown
// are baked, and the atlas grows between frames when new ones appear: all
// CJK glyphs would cost most of a second at every start.

#include <imgui.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct FontFile {
    std::filesystem::path path;
    int face = 0;  // index in a font collection
};

// The Chinese-capable fonts, in order of preference.
std::vector<FontFile> chinese_font_candidates();
// Has "✅" as an outline glyph.
FontFile symbol_font();

// The first candidate that exists, read whole; nothing when none exists or
// the one that exists cannot be read (the next is then not tried).
std::optional<std::string> read_first_font(const std::vector<FontFile>& candidates, int* face);

class FontBook {
public:
    static constexpr float body_size = 16.0f;
    static constexpr float large_size = 18.0f;

    // Reads the font files; false when there is no Chinese-capable font,
    // in which case the toolkit's own font stays.
    bool load();
    bool loaded() const { return !chinese_.empty(); }

    // Notes the characters of `utf8` as needed on screen.
    void need(std::string_view utf8);
    // A needed character is not in the atlas yet.
    bool stale() const { return loaded() && dirty_; }
    // Rebuilds `atlas` with every needed character. Not during a frame.
    void build(ImFontAtlas& atlas);

    ImFont* large() const { return large_; }

private:
    ImFont* add_chinese(ImFontAtlas& atlas, float size, const ImVector<ImWchar>& ranges);

    std::string chinese_;
    int face_ = 0;
    std::string symbols_;
    ImFontGlyphRangesBuilder wanted_;
    ImVector<ImWchar> ranges_;        // must outlive every atlas build
    ImVector<ImWchar> large_ranges_;  // the control row's captions only
    bool dirty_ = true;
    ImFont* large_ = nullptr;
};

// Loads the fonts and bakes what the captions need; false when the
// toolkit's font stays.
bool install_fonts(FontBook& book, ImFontAtlas& atlas);

}  // namespace qv
