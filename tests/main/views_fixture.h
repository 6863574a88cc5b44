#pragma once
// The window drawn headless over an application state with fake jobs: the
// tests click its widgets by their probe names.

#include <string>
#include <string_view>

#include "app_fixture.h"
#include "headless_ui.h"
#include "main/state/commands.h"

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

    // A move of one folder runs and the user closes the window: the question shows.
    void ask_to_close_during_a_move() {
        state.items = {folder("a", 1)};
        tick({0});
        start_move(state, ui);
        EXPECT_FALSE(request_close(state));
        frame();
        frame();
    }

    HeadlessUi ui_;
};

}  // namespace qv::test
