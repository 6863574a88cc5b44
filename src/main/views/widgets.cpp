/*
 * Adds text helpers and small widgets on top of Dear ImGui for the views to share. Most text takes
 * one path: the coloured, wrapped and hover variants set up their style or width and end in
 * text(), which runs drawable() and draws the result. link() paints its own text over an invisible
 * button, and text_field() edits the caller's string in place. The hover helpers ask about the
 * last item drawn, so they must directly follow the item they explain.
 */
#include "main/views/widgets.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "main/views/item_probe.h"
#include "main/views/line_breaks.h"

// The toolkit's std::string overload (built into the library; its header is not installed).
namespace ImGui {
// The parameters must match the library's definition for the program to link. No defaults are
// given here, so callers pass all five.
IMGUI_API bool InputText(const char* label, std::string* str, ImGuiInputTextFlags flags,
                         ImGuiInputTextCallback callback, void* user_data);
}  // namespace ImGui

namespace qv {

std::string labelled(std::string_view caption, std::string_view id) {
    std::string label(caption);
    label += "###";
    label += id;
    return label;
}

// Copies the string character by character and replaces only code points above U+FFFF. The
// replacement is plain ASCII, so running the result through again changes nothing; wrapped_text
// relies on this, as its text passes here twice.
std::string drawable(std::string_view s) {
    std::string out;
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        // The toolkit decodes what it cannot hold as U+FFFD: the code point is read here.
        const auto lead = static_cast<unsigned char>(*p);
        // Four bytes were consumed, so p[1] to p[3] lie inside the string. F0 9F 98 80 gives
        // 0x1F000 + 0x600 + 0 = 0x1F600.
        if (n == 4 && lead >= 0xF0) {
            const unsigned int wide = ((lead & 0x07u) << 18) | ((static_cast<unsigned char>(p[1]) & 0x3Fu) << 12) |
                                      ((static_cast<unsigned char>(p[2]) & 0x3Fu) << 6) |
                                      (static_cast<unsigned char>(p[3]) & 0x3Fu);
            if (wide > 0xFFFF) {
                out += fmt::format("[U+{:X}]", wide);
                p += n;
                continue;
            }
        }
        // At least one byte is taken in each round, so the loop ends even if the decoder reports a
        // length of 0.
        out.append(p, static_cast<std::size_t>(std::max(n, 1)));
        p += std::max(n, 1);
    }
    return out;
}

void text(std::string_view raw) {
    const std::string s = drawable(raw);
    note_drawn_text(s);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
}

void wrapped_text(std::string_view s, float width) {
    // The width is needed before drawing, as the breaks are put into the string itself. Lines are
    // measured on the drawable form, which can be wider than the raw one.
    if (width <= 0.0f) width = ImGui::GetContentRegionAvail().x;
    text(break_lines(drawable(s), width, [](std::string_view line) {
        return ImGui::CalcTextSize(line.data(), line.data() + line.size()).x;
    }));
}

// The width must be measured before the item is drawn, because drawing moves the cursor and with
// it the space left.
void tip_if_cut(std::string_view s, float width, std::string_view tip_id) {
    if (!ImGui::IsItemHovered()) return;
    const std::string shown = drawable(s);
    if (ImGui::CalcTextSize(shown.data(), shown.data() + shown.size()).x <= width) return;
    ImGui::BeginTooltip();
    text(s);
    note_item(tip_id, s);
    ImGui::EndTooltip();
}

void weak_text(std::string_view s) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    text(s);
    ImGui::PopStyleColor();
}

bool link(std::string_view id, std::string_view raw) {
    const std::string s = drawable(raw);
    // A frameless button with the text drawn by hand: it lines up with the
    // row's framed widgets, takes keyboard activation like any button, and
    // shows a folder name holding "##" in full.
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    ImVec2 size = ImGui::CalcTextSize(begin, end, false);
    // A width of 0 would tell Button to choose its own size, so an empty text still gets one
    // pixel.
    size.x = std::max(size.x, 1.0f);
    size.y += style.FramePadding.y * 2;

    const ImVec4 clear(0, 0, 0, 0);
    ImGui::PushStyleColor(ImGuiCol_Button, clear);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, clear);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, clear);
    // Every link's button has the label "##link"; the pushed id is what tells them apart.
    ImGui::PushID(id.data(), id.data() + id.size());
    const bool clicked = ImGui::Button("##link", size);
    ImGui::PopID();
    ImGui::PopStyleColor(3);

    // Read after the three colours are popped, otherwise the text would be drawn in the
    // transparent colour pushed above.
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_ButtonHovered);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddText(ImVec2(min.x, min.y + style.FramePadding.y), colour, begin, end);
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (hovered || ImGui::IsItemFocused()) {
        // The bottom padding is taken off, so the underline sits under the text and not at the
        // edge of the button.
        const float y = max.y - style.FramePadding.y;
        draw->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), colour);
    }
    note_item(id, s);
    return clicked;
}

bool text_field(std::string_view id, std::string& value) {
    const std::string label = "##" + std::string(id);
    const bool changed = ImGui::InputText(label.c_str(), &value, ImGuiInputTextFlags_None, nullptr, nullptr);
    note_item(id, value);
    return changed;
}

void warning_line(std::string_view s, bool severe) {
    const ImVec4 colour = severe ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f) : ImVec4(1.0f, 0.8f, 0.3f, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    text(s);
    ImGui::PopStyleColor();
}

// Uses the same two colours as warning_line, so a change to one belongs in the other.
void warning_text(std::string_view s, bool severe) {
    const ImVec4 colour = severe ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f) : ImVec4(1.0f, 0.8f, 0.3f, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    wrapped_text(s);
    ImGui::PopStyleColor();
}

void hover_text(std::string_view s) {
    if (!ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    // A tooltip sizes itself to its content, so the wrap width is fixed in font sizes: 35 * 16 =
    // 560 at a font size of 16.
    wrapped_text(s, ImGui::GetFontSize() * 35);
    ImGui::EndTooltip();
}

}  // namespace qv
