/*
 * Turns the events of a run into plain lines or one redrawn bar. on_event sends bytes to add_bytes
 * and a folder's end to item_done or item_failed, then next_item announces the following folder; a
 * caller doing the work itself uses those public methods directly. copied_ against total_ drives
 * the figures, and current_ and caption_ say what the bar is about. While a bar is up, clear_bar
 * has to run before any other line is printed, or that line would land behind the bar.
 */
#include "cli/progress_view.h"

#include <fmt/format.h>

#include <algorithm>

#include "cli/cli_texts.h"
#include "cli/output.h"
#include "core/format.h"
#include "core/i18n/i18n.h"
#include "base/message.h"
#include "platform/platform.h"
#include "core/locks/locks.h"

namespace qv {

namespace {

using namespace std::chrono_literals;

// Often enough to look alive, seldom enough not to flood a slow terminal.
constexpr auto redraw_every = 200ms;
constexpr std::size_t bar_cells = 24;

// Empty for copying, so on_event keeps the caption start_item set.
std::string_view step_caption(MoveStep step) {
    switch (step) {
        case MoveStep::copying: return {};
        case MoveStep::last_pass: return "正在核对副本...";
        case MoveStep::linking: return "正在放置链接...";
        case MoveStep::freeing: return "正在释放空间...";
    }
    return {};
}

}  // namespace

// The width and the reset string are fixed here for the life of the view, and the clock behind
// speed and time left starts here.
ProgressView::ProgressView(ProgressStyle style, std::size_t columns, std::vector<ViewItem> items,
                           std::uint64_t total)
    : style_(style), columns_(columns), items_(std::move(items)), total_(total),
      started_(platform().monotonic_now()), reset_(line_reset(columns)) {}

void ProgressView::on_event(const WorkerEvent& e) {
    if (const auto* p = std::get_if<MoveProgress>(&e)) {
        add_bytes(p->bytes);
    } else if (const auto* phase = std::get_if<MovePhase>(&e)) {
        // After the last folder current_ equals items_.size(), so the bound is checked before the
        // name is read.
        if (auto step = step_caption(phase->step); !step.empty() && current_ < items_.size())
            caption_ = items_[current_].name + " " + tr(step);
        draw(true);
    } else if (std::holds_alternative<MoveStarted>(e)) {
        if (!items_.empty()) start_item(0, shown(say("正在迁移: {}", {items_.front().name})));
    } else if (const auto* moved = std::get_if<ItemMoved>(&e)) {
        const ViewItem& item = items_.at(moved->index);
        std::string line = shown(say(cli_text::moved, {item.name, item.target}));
        if (moved->skipped_specials)
            line += shown(say("（跳过 {} 个套接字/设备）", {std::to_string(moved->skipped_specials)}));
        if (!moved->backup_kept.empty()) line += shown(say("（旧副本未能删除，下次启动时再试: {}）", {moved->backup_kept}));
        // Taken from the event, so next_item goes on from the folder that really moved: after
        // index 2 it starts index 3.
        current_ = moved->index;
        item_done(line);
        next_item();
    } else if (const auto* error = std::get_if<MoveError>(&e)) {
        if (error->refused) ++refusals_;
        item_failed(cli_wording(shown(error->text.empty() ? Message(error->message) : error->text)));
        // An error without an index belongs to no one folder: it counts as a failure, but the view
        // stays on the current folder.
        if (error->index) next_item();
    } else if (const auto* p = std::get_if<FreeingProgress>(&e)) {
        freeing(*p);
    } else if (const auto* f = std::get_if<ItemFreed>(&e)) {
        freed(*f);
    } else if (const auto* ended = std::get_if<ProgramEnded>(&e)) {
        // --auto-kill ended it: each one named as it goes.
        clear_bar();
        put(stdout, shown(say("已结束占用进程: {}", {process_list_text({ended->process})})));
    } else if (std::holds_alternative<MoveFinished>(e)) {
        clear_bar();
    }
}

// Behind the run the next folder's copy owns the line; once none is left,
// the freeing of the last old copy takes it.
void ProgressView::freeing(const FreeingProgress& p) {
    if (p.index >= items_.size()) return;
    // An event of zero bytes starts the count anew.
    if (p.bytes == 0) {
        freed_ = 0;
        return;
    }
    freed_ += p.bytes;
    // Ended folders are done_ plus failures_: of three, two done and one failed make 3, and the
    // freeing may take the bar. With one still to go the bytes are counted but not drawn.
    if (style_ != ProgressStyle::bar || done_ + failures_ < items_.size()) return;
    caption_ = shown(say("正在释放旧副本的空间: {}（已释放 {}）", {items_[p.index].name, format_size_iec(freed_)}));
    draw(false);
}

void ProgressView::freed(const ItemFreed& f) {
    if (f.index >= items_.size()) return;
    const std::string& name = items_[f.index].name;
    // An empty backup_kept means the old copy is gone, worth a line only in the lines style.
    // Otherwise the kept copy is counted and told on standard error, which put lets through even
    // when quiet.
    if (f.backup_kept.empty()) {
        if (style_ == ProgressStyle::lines) put(stdout, shown(say("旧副本已删除: {}", {name})));
        return;
    }
    ++old_copies_kept_;
    clear_bar();
    put(stderr, shown(say("{} 的旧副本仍在（下次启动时删除）: {}", {name, f.backup_kept})));
}

void ProgressView::put(std::FILE* to, std::string_view line) {
    if (style_ == ProgressStyle::none && to == stdout) return;
    if (to == stdout) print_line(line);
    else print_error(line);
}

void ProgressView::next_item() {
    if (++current_ < items_.size()) start_item(current_, shown(say("正在迁移: {}", {items_[current_].name})));
}

void ProgressView::start_item(std::size_t index, std::string_view caption) {
    current_ = index;
    caption_ = caption;
    if (style_ == ProgressStyle::lines) put(stdout, caption_);
    draw(true);
}

void ProgressView::add_bytes(std::uint64_t bytes) {
    copied_ += bytes;
    if (style_ == ProgressStyle::lines) {
        // Without a total there are no tenths to tell, and the division below would be by zero.
        if (total_ == 0) return;
        // 350 of 1000 bytes gives 3. Coming from 1, that prints one line, not two, as only the
        // highest tenth reached is told; the cap holds it at 10 if more is copied than was
        // measured.
        const auto tenths = static_cast<unsigned>(std::min<std::uint64_t>(copied_ * 10 / total_, 10));
        if (tenths > tenths_told_) {
            tenths_told_ = tenths;
            put(stdout, figures());
        }
        return;
    }
    draw(false);
}

void ProgressView::item_done(std::string_view line) {
    ++done_;
    clear_bar();
    put(stdout, line);
}

void ProgressView::item_failed(std::string_view line) {
    ++failures_;
    // Standard error may be the same terminal, so the bar goes first here as well.
    clear_bar();
    put(stderr, line);
}

std::vector<std::string> ProgressView::figure_parts() const {
    const double seconds = std::chrono::duration<double>(platform().monotonic_now() - started_).count();
    const double percent = total_ ? std::min(100.0, 100.0 * static_cast<double>(copied_) / static_cast<double>(total_))
                                  : 0.0;
    // The average since the view was built, not the speed of the moment.
    const double speed = seconds > 0 ? static_cast<double>(copied_) / seconds : 0.0;
    std::vector<std::string> parts{fmt::format("{:5.1f}%", percent),
                                   fmt::format("{} / {}", format_size_iec(copied_), format_size_iec(total_)),
                                   tr("速度: {}/s", {format_size_iec(static_cast<std::uint64_t>(speed))})};
    // Time left needs a speed to divide by and bytes still to come; the second test also keeps
    // total_ - copied_ from wrapping. So there are three or four parts, and the first two are
    // always the percentage and the bytes.
    if (speed > 0 && copied_ < total_) {
        parts.push_back(tr("剩余时间: {}", {format_duration(seconds_left(total_ - copied_, speed))}));
    }
    return parts;
}

std::string ProgressView::figures() const {
    std::string out;
    for (const auto& part : figure_parts()) out += (out.empty() ? "" : "  ") + part;
    return out;
}

// On a narrow terminal the caption gives way first, then speed and time
// left, then cells of the bar; the percentage and the bytes stay.
std::string ProgressView::bar_line() const {
    // One column stays free, so a full line does not wrap and line_reset can still reach its
    // start.
    const std::size_t width = columns_ > 1 ? columns_ - 1 : 1;
    auto parts = figure_parts();
    // "[", "] ", the percentage, two spaces and the bytes.
    const std::size_t figures = text_columns(parts[0]) + text_columns(parts[1]) + 5;
    // On 80 columns, with 6 for the percentage and 20 for the bytes, figures is 31 and 79 - 31 =
    // 48 is cut to 24 cells; on 40 columns 39 - 31 leaves 8.
    const std::size_t cells = std::clamp<std::size_t>(width > figures ? width - figures : 0, 1, bar_cells);
    const std::size_t filled =
        total_ ? static_cast<std::size_t>(std::min<std::uint64_t>(copied_ * cells / total_, cells)) : 0;
    std::string bar = "[";  // appended: g++ 12 -O3 warns falsely (-Wrestrict) on "[" + string
    bar.append(filled, '#').append(cells - filled, '.').append("] ");
    constexpr std::size_t least_caption = 12;
    std::string tail;
    for (;;) {
        tail = bar;
        for (std::size_t i = 0; i < parts.size(); ++i) tail += (i ? "  " : "") + parts[i];
        // Parts go from the back, time left before speed, until more than 12 columns are left
        // beside the tail.
        if (parts.size() <= 2 || text_columns(tail) + least_caption < width) break;
        parts.pop_back();
    }
    const std::size_t tail_width = text_columns(tail);
    // No column would be left for a caption after its space, so the tail stands alone, cut if need
    // be. Past this line the subtraction below cannot wrap.
    if (tail_width + 1 >= width) return fit_columns(tail, width);
    return fit_columns(caption_, width - tail_width - 1) + " " + tail;
}

void ProgressView::draw(bool force) {
    if (style_ != ProgressStyle::bar) return;
    const auto now = platform().monotonic_now();
    // Byte counts come often and are held to one redraw per interval; a new caption is forced
    // through at once.
    if (!force && now - drawn_ < redraw_every) return;
    drawn_ = now;
    (void)print_raw(stdout, reset_ + bar_line());
    bar_shown_ = true;
}

void ProgressView::clear_bar() {
    // Only draw sets the flag, and only in the bar style, so output that is not a terminal never
    // gets the reset string.
    if (!bar_shown_) return;
    (void)print_raw(stdout, reset_);
    bar_shown_ = false;
}

}  // namespace qv
