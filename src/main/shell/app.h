#pragma once
// The application the window shell runs: fonts, state and the frame update.

#include <memory>

#include "main/state/app_state.h"
#include "main/shell/fonts.h"
#include "main/state/ui_context.h"
#include "main/shell/window.h"

namespace qv {

class QuorvaneApp final : public WindowApp {
public:
    explicit QuorvaneApp(const CreationContext& context);
    ~QuorvaneApp() override;
    QuorvaneApp(const QuorvaneApp&) = delete;
    QuorvaneApp& operator=(const QuorvaneApp&) = delete;
    FrameWish frame(int tab_steps) override;
    bool refresh_fonts() override;
    bool may_close() override;

    AppState& state() { return state_; }

private:
    FontBook fonts_;
    AppState state_;
    UiContext ui_;
};

// Installs the fonts and builds the state; given to the window shell.
std::unique_ptr<WindowApp> create_app(const CreationContext& context);

// Notes the texts of the state that can reach the screen, so their glyphs get baked.
void note_visible_texts(const AppState& state, FontBook& fonts);

}  // namespace qv
