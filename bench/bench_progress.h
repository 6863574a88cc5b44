#pragma once
// The receiving end of a move's events for the benchmark: counts the bytes
// the copy reports, on the console programs' event pump.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/event_pump.h"
#include "cli/recovery_notes.h"
#include "core/relocate/move_road.h"

class ProgressCounter {
public:
    ProgressCounter();
    const qv::EventSender& sender() const { return pump_.sender(); }
    // Closes the channel and waits for the last event: the total copied.
    std::uint64_t finish();

private:
    std::uint64_t copied_ = 0;  // written by the pump's thread until finish
    qv::EventPump pump_;
};

using qv::recover_before_work;

// Adds the outcome, the road and any error to `out`, prints it (the error
// also on standard error) and gives the exit status.
int print_outcome(nlohmann::json out, const qv::Result<qv::MoveRoad>& road, const char* success);
