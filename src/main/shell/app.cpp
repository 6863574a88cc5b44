#include "main/shell/app.h"

#include <imgui.h>

#include "core/i18n/i18n.h"
#include "core/relocate/health/folder_health.h"
#include "main/state/commands.h"
#include "main/views/frame_update.h"
#include "main/views/item_probe.h"

namespace qv {

QuorvaneApp::QuorvaneApp(const CreationContext& context) : state_(make_app_state()) {
    const bool chinese_font = install_fonts(fonts_, *ImGui::GetIO().Fonts);
    if (chinese_font) ui_.large_font = fonts_.large();
    // Without one, every Chinese caption would be drawn as question marks.
    if (!chinese_font) state_.language = Language::English;
    state_.chinese_font = chinese_font;
    ui_.redraw = context.redraw;
    // What is drawn is baked: a mark or a name's character the captions lack.
    set_drawn_text_watch([this](std::string_view text) { fonts_.need(text); });
    set_language(state_.language);
    if (!chinese_font) show_status(state_, say("未找到中文字体，界面改用英文显示"));
    // Moves an earlier run left unfinished are settled before anything else,
    // on a worker: deleting an old copy of many files takes seconds.
    start_recovery(state_, ui_);
}

QuorvaneApp::~QuorvaneApp() { set_drawn_text_watch(nullptr); }

FrameWish QuorvaneApp::frame(int tab_steps) {
    ui_.tab_steps = tab_steps;
    update_frame(state_, ui_);
    note_visible_texts(state_, fonts_);
    return ui_.wish;
}

bool QuorvaneApp::may_close() { return request_close(state_); }

bool QuorvaneApp::refresh_fonts() {
    if (!fonts_.stale()) return false;
    fonts_.build(*ImGui::GetIO().Fonts);
    ui_.large_font = fonts_.large();
    return true;
}

std::unique_ptr<WindowApp> create_app(const CreationContext& context) {
    return std::make_unique<QuorvaneApp>(context);
}

void note_visible_texts(const AppState& s, FontBook& fonts) {
    fonts.need(s.status);
    fonts.need(s.scan_current);
    fonts.need(s.target_input);
    for (const auto& [path, row] : s.rows) {
        fonts.need(path_text(row.destination));
        fonts.need(render(row.cause, s.language));
    }
    for (const auto& folder : s.relocated) {
        fonts.need(path_text(folder.link));
        fonts.need(path_text(folder.target));
        fonts.need(health_text(folder.health, folder.link, folder.target, folder.backup));
    }
    for (const auto& item : s.items) {
        fonts.need(item.name);
        fonts.need(path_text(item.path));
    }
    for (const auto& [path, verdict] : s.know.verdicts) fonts.need(render(verdict.reason, s.language));
    for (const auto& [path, users] : s.know.users)
        for (const auto& user : users) fonts.need(user.name);
    for (const auto& note : s.target.drive) fonts.need(render(note.text, s.language));
}

}  // namespace qv
