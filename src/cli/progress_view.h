#pragma once
// What a run of moves shows while it runs: on a terminal one line that
// redraws itself (bar, bytes, speed, time left); elsewhere plain lines, one
// per folder started or ended and one per tenth of the bytes; with --quiet
// only the failures. The freeing of the last old copy is shown too: it can
// take seconds after the last "Moved:".

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/events.h"

namespace qv {

enum class ProgressStyle { bar, lines, none };

// One folder of the run: its name and where its data goes (or comes from).
struct ViewItem {
    std::string name;
    std::string target;
};

class ProgressView {
public:
    // `items[i]` is the folder of row i of ItemMoved and MoveError.
    ProgressView(ProgressStyle style, std::size_t columns, std::vector<ViewItem> items, std::uint64_t total);

    // A move's events, in the order run_move sends them.
    void on_event(const WorkerEvent& e);
    // For callers that drive a folder themselves (a move back).
    void start_item(std::size_t index, std::string_view caption);
    void add_bytes(std::uint64_t bytes);
    void item_done(std::string_view line);
    void item_failed(std::string_view line);

    std::size_t failures() const { return failures_; }
    // Old copies that stayed for the next start (an interrupt, a failure).
    std::size_t old_copies_kept() const { return old_copies_kept_; }
    std::size_t done() const { return done_; }
    // Failures the engine refused before writing anything.
    std::size_t refusals() const { return refusals_; }

private:
    void draw(bool force);
    void clear_bar();
    std::string figures() const;
    std::vector<std::string> figure_parts() const;
    std::string bar_line() const;
    void next_item();
    void freeing(const FreeingProgress& p);
    void freed(const ItemFreed& f);
    void put(std::FILE* to, std::string_view line);

    ProgressStyle style_;
    std::size_t columns_;
    std::vector<ViewItem> items_;
    std::uint64_t total_;
    std::uint64_t copied_ = 0;
    std::size_t current_ = 0;
    std::string caption_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point drawn_{};
    unsigned tenths_told_ = 0;
    bool bar_shown_ = false;
    std::size_t failures_ = 0;
    std::size_t done_ = 0;
    std::size_t refusals_ = 0;
    std::size_t old_copies_kept_ = 0;
    std::uint64_t freed_ = 0;
    std::string reset_;
};

}  // namespace qv
