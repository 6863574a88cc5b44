#pragma once
// The window drawn headless over an application state with fake jobs: the
// tests click its widgets by their probe names.

#include <string>
#include <string_view>

#include "app_fixture.h"
#include "headless_ui.h"

namespace qv::test {

class ViewsTest : public AppTest {
protected:
    void frame() { ui_.frame(state, ui); }
    void click(std::string_view id) { ui_.click(id, state, ui); }
    const ProbedItem& at(std::string_view id) { return ui_.at(id); }

    // Largest first, as a scan delivers them (the table keeps that order).
    void fill_list(int rows) {
        for (int i = 0; i < rows; ++i)
            state.items.push_back(folder("folder" + std::to_string(i), 1000u * (rows - i),
                                         i % 2 ? RootKind::Roaming : RootKind::Local));
    }

    HeadlessUi ui_;
};

}  // namespace qv::test
