#pragma once
// Notes where the window's widgets were laid out in the current frame, so a
// test can point the mouse at one and read its caption and enabled state.
// Off (nothing recorded) unless a probe is installed.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace qv {

struct ProbedItem {
    std::string id;       // stable name, the same in both languages
    std::string caption;  // what the widget shows
    ImVec2 min, max;
    bool disabled = false;
    ImGuiID widget = 0;  // the toolkit's id; 0 for plain text

    ImVec2 centre() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

class ItemProbe {
public:
    void clear() { items_.clear(); }
    void add(ProbedItem item) { items_.push_back(std::move(item)); }
    // The first item of that id drawn in the last frame, or nullptr.
    const ProbedItem* find(std::string_view id) const;
    const std::vector<ProbedItem>& items() const { return items_; }

private:
    std::vector<ProbedItem> items_;
};

// Installs `probe` (nullptr: none); returns the previous one.
ItemProbe* set_item_probe(ItemProbe* probe);
// Records the widget just submitted, if a probe is installed.
void note_item(std::string_view id, std::string_view caption);

// Told every text the views draw (the font atlas bakes its characters);
// nothing when none is set.
void set_drawn_text_watch(std::function<void(std::string_view)> watch);
void note_drawn_text(std::string_view text);

}  // namespace qv
