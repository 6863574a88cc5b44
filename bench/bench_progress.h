#pragma once
// The receiving end of a move's events for the benchmark: counts the bytes
// the copy reports, on the console programs' event pump.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/event_pump.h"
#include "console/recovery_notes.h"
#include "core/relocate/roads/move_road.h"

class ProgressCounter {
public:
    ProgressCounter();
    const qv::EventSender& sender() const { return pump_.sender(); }
    // Closes the channel and waits for the last event: the total copied.
    std::uint64_t finish();

    // When each folder's old copy was over (by row), and why one stayed; read after finish.
    struct Freed {
        std::chrono::steady_clock::time_point at;
        std::string kept;
    };
    const std::map<std::size_t, Freed>& freed() const { return freed_; }
    // When each freeing of an old copy began inside a folder's move (its link
    // had just been placed), in order; read after finish.
    const std::vector<std::chrono::steady_clock::time_point>& freeing_began() const { return freeing_began_; }

private:
    // Written by the pump's thread until finish.
    std::uint64_t copied_ = 0;
    std::map<std::size_t, Freed> freed_;
    std::vector<std::chrono::steady_clock::time_point> freeing_began_;
    qv::EventPump pump_;
};

using qv::recover_before_work;

// Adds the outcome, the road and any error to `out`, prints it (the error
// also on standard error) and gives the exit status.
int print_outcome(nlohmann::json out, const qv::Result<qv::MoveRoad>& road, const char* success);
