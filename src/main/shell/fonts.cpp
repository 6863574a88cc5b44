#include "main/shell/fonts.h"

#include <imgui_internal.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <span>

#include "base/utf8_text.h"
#include "main/state/captions.h"
#include "main/state/know_captions.h"
#include "main/state/status_texts.h"
#include "platform/platform.h"

namespace qv {

#ifdef _WIN32
namespace {

// The system's font folder: Windows may live on another drive than C:.
std::filesystem::path fonts_folder() {
    const auto root = platform().env("SystemRoot");
    return path_from_utf8(root && !root->empty() ? *root : std::string("C:\\Windows")) / "Fonts";
}

}  // namespace

// Microsoft YaHei, SimHei, SimSun and DengXian ship with Chinese Windows; some
// installations lack them all, and WenQuanYi Micro Hei is the free one.
std::vector<FontFile> chinese_font_candidates() {
    const auto fonts = fonts_folder();
    return {{fonts / "msyh.ttc", 0},
            {fonts / "simhei.ttf", 0},
            {fonts / "simsun.ttc", 0},
            {fonts / "Deng.ttf", 0},
            {fonts / "wqy-microhei.ttc", 0}};
}

// Segoe UI Emoji has "✅" as an outline glyph beside its colour layers.
FontFile symbol_font() { return {fonts_folder() / "seguiemj.ttf", 0}; }
#else
std::vector<FontFile> chinese_font_candidates() {
    return {
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},  // face 2: Simplified Chinese
        {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0},
    };
}

FontFile symbol_font() { return {"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf", 0}; }
#endif

namespace {

std::optional<std::string> read_whole(const std::filesystem::path& p, std::uint64_t size_hint) {
    auto file = platform().open_read(p);
    if (!file) return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size_hint));
    std::vector<std::byte> chunk(std::size_t{1} << 20);
    for (;;) {
        auto n = (*file)->read(chunk);
        if (!n) return std::nullopt;
        if (*n == 0) return bytes;
        bytes.append(reinterpret_cast<const char*>(chunk.data()), *n);
    }
}

}  // namespace

std::optional<std::string> read_first_font(const std::vector<FontFile>& candidates, int* face) {
    for (const auto& candidate : candidates) {
        auto meta = platform().read_metadata(candidate.path);
        if (!meta) continue;
        auto bytes = read_whole(candidate.path, meta->length);
        if (!bytes || bytes->empty()) return std::nullopt;
        *face = candidate.face;
        return bytes;
    }
    return std::nullopt;
}

bool FontBook::load() {
    auto chinese = read_first_font(chinese_font_candidates(), &face_);
    if (!chinese) return false;
    chinese_ = std::move(*chinese);
    int symbol_face = 0;
    if (auto symbols = read_first_font({symbol_font()}, &symbol_face)) symbols_ = std::move(*symbols);
    // Latin text, the replacement character of unreadable names, and every caption.
    static const ImWchar latin[] = {0x0020, 0x00FF, 0};
    static const ImWchar ascii[] = {0x0020, 0x007E, 0};
    wanted_.AddRanges(latin);
    wanted_.AddChar(0xFFFD);
    for (auto caption : caption::all) need(caption);
    for (auto caption : caption::know) need(caption);
    // Every glyph costs atlas build time; the control row shows few texts.
    ImFontGlyphRangesBuilder large;
    large.AddRanges(ascii);
    for (auto caption : caption::control_row) large.AddText(caption.data(), caption.data() + caption.size());
    large.BuildRanges(&large_ranges_);
    need(status_glyphs);
    dirty_ = true;
    return true;
}

void FontBook::need(std::string_view utf8) {
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, end);
        if (c == 0 || c > 0xFFFF) continue;  // the atlas holds the basic plane only
        if (!wanted_.GetBit(c)) {
            wanted_.SetBit(c);
            dirty_ = true;
        }
    }
}

ImFont* FontBook::add_chinese(ImFontAtlas& atlas, float size, const ImVector<ImWchar>& ranges) {
    ImFontConfig main;
    main.FontDataOwnedByAtlas = false;
    main.FontNo = face_;
    std::strncpy(main.Name, "my_font", sizeof(main.Name) - 1);
    return atlas.AddFontFromMemoryTTF(chinese_.data(), static_cast<int>(chinese_.size()), size, &main, ranges.Data);
}

void FontBook::build(ImFontAtlas& atlas) {
    if (!loaded()) return;
    ranges_.clear();
    wanted_.BuildRanges(&ranges_);
    atlas.Clear();
    // The first font is the default one.
    add_chinese(atlas, body_size, ranges_);
    if (!symbols_.empty()) {
        // Merged glyphs never replace the Chinese font's own; they fill its gaps ("✅").
        ImFontConfig merged;
        merged.FontDataOwnedByAtlas = false;
        merged.MergeMode = true;
        atlas.AddFontFromMemoryTTF(symbols_.data(), static_cast<int>(symbols_.size()), body_size, &merged,
                                   ranges_.Data);
    }
    large_ = add_chinese(atlas, large_size, large_ranges_);
    atlas.Build();
    dirty_ = false;
}

bool install_fonts(FontBook& book, ImFontAtlas& atlas) {
    if (!book.load()) return false;
    book.build(atlas);
    return true;
}

}  // namespace qv
