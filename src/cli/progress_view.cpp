#include "cli/progress_view.h"

#include <fmt/format.h>

#include <algorithm>

#include "cli/cli_texts.h"
#include "cli/output.h"
#include "core/format.h"
#include "core/i18n/i18n.h"
#include "platform/platform.h"

namespace qv {

namespace {

using namespace std::chrono_literals;

// Often enough to look alive, seldom enough not to flood a slow terminal.
constexpr auto redraw_every = 200ms;
constexpr std::size_t bar_cells = 24;

void put_line(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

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

ProgressView::ProgressView(ProgressStyle style, std::size_t columns, std::vector<ViewItem> items,
                           std::uint64_t total)
    : style_(style), columns_(columns), items_(std::move(items)), total_(total),
      started_(platform().monotonic_now()) {}

void ProgressView::on_event(const WorkerEvent& e) {
    if (const auto* p = std::get_if<MoveProgress>(&e)) {
        add_bytes(p->bytes);
    } else if (const auto* phase = std::get_if<MovePhase>(&e)) {
        if (auto step = step_caption(phase->step); !step.empty() && current_ < items_.size())
            caption_ = items_[current_].name + " " + tr(step);
        draw(true);
    } else if (std::holds_alternative<MoveStarted>(e)) {
        if (!items_.empty()) start_item(0, fill(tr("正在迁移: {}"), items_.front().name));
    } else if (const auto* moved = std::get_if<ItemMoved>(&e)) {
        const ViewItem& item = items_.at(moved->index);
        std::string line = fill(fill(tr(cli_text::moved), item.name), item.target);
        if (moved->skipped_specials) line += fill(tr("（跳过 {} 个套接字/设备）"), std::to_string(moved->skipped_specials));
        if (!moved->backup_kept.empty()) line += fill(tr("（旧副本未能删除，下次启动时再试: {}）"), moved->backup_kept);
        current_ = moved->index;
        item_done(line);
        next_item();
    } else if (const auto* error = std::get_if<MoveError>(&e)) {
        if (error->refused) ++refusals_;
        item_failed(localize(error->message, current_language()));
        if (error->index) next_item();
    } else if (std::holds_alternative<MoveFinished>(e)) {
        clear_bar();
    }
}

void ProgressView::next_item() {
    if (++current_ < items_.size()) start_item(current_, fill(tr("正在迁移: {}"), items_[current_].name));
}

void ProgressView::start_item(std::size_t index, std::string_view caption) {
    current_ = index;
    caption_ = caption;
    if (style_ == ProgressStyle::lines) put_line(stdout, caption_);
    draw(true);
}

void ProgressView::add_bytes(std::uint64_t bytes) {
    copied_ += bytes;
    if (style_ == ProgressStyle::lines) {
        if (total_ == 0) return;
        const auto tenths = static_cast<unsigned>(std::min<std::uint64_t>(copied_ * 10 / total_, 10));
        if (tenths > tenths_told_) {
            tenths_told_ = tenths;
            put_line(stdout, figures());
        }
        return;
    }
    draw(false);
}

void ProgressView::item_done(std::string_view line) {
    ++done_;
    clear_bar();
    put_line(stdout, line);
}

void ProgressView::item_failed(std::string_view line) {
    ++failures_;
    clear_bar();
    put_line(stderr, line);
}

std::string ProgressView::figures() const {
    const double seconds = std::chrono::duration<double>(platform().monotonic_now() - started_).count();
    const double percent = total_ ? std::min(100.0, 100.0 * static_cast<double>(copied_) / static_cast<double>(total_))
                                  : 0.0;
    const double speed = seconds > 0 ? static_cast<double>(copied_) / seconds : 0.0;
    std::string out = fmt::format("{:5.1f}%  {} / {}  {}", percent, format_size(copied_), format_size(total_),
                                  fill(tr("速度: {}/s"), format_size(static_cast<std::uint64_t>(speed))));
    if (speed > 0 && copied_ < total_) {
        const auto left = static_cast<std::uint64_t>(static_cast<double>(total_ - copied_) / speed);
        out += "  " + fill(tr("剩余时间: {}"), format_duration(left));
    }
    return out;
}

void ProgressView::draw(bool force) {
    if (style_ != ProgressStyle::bar) return;
    const auto now = platform().monotonic_now();
    if (!force && now - drawn_ < redraw_every) return;
    drawn_ = now;
    const std::size_t filled = total_ ? static_cast<std::size_t>(std::min<std::uint64_t>(copied_ * bar_cells / total_, bar_cells)) : 0;
    const std::string line =
        caption_ + " [" + std::string(filled, '#') + std::string(bar_cells - filled, '.') + "] " + figures();
    std::fputs(("\r\x1b[K" + fit_columns(line, columns_ > 1 ? columns_ - 1 : 1)).c_str(), stdout);
    std::fflush(stdout);
    bar_shown_ = true;
}

void ProgressView::clear_bar() {
    if (!bar_shown_) return;
    std::fputs("\r\x1b[K", stdout);
    std::fflush(stdout);
    bar_shown_ = false;
}

}  // namespace qv
