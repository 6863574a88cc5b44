/*
 * Turns a move's events into totals and times through a handler given to the pump, and prints a
 * command's result as one JSON line.
 */
#include "bench_progress.h"

#include <cstdio>

#include "platform/platform.h"

// `pump_` is declared last, so the fields its handler writes exist before it and outlive it.
ProgressCounter::ProgressCounter()
    : pump_([this](const qv::WorkerEvent& e) {
          if (const auto* p = std::get_if<qv::MoveProgress>(&e)) copied_ += p->bytes;
          if (const auto* f = std::get_if<qv::ItemFreed>(&e))
              freed_[f->index] = {qv::platform().monotonic_now(), qv::chinese_text(f->backup_kept)};
          if (const auto* p = std::get_if<qv::MovePhase>(&e); p && p->step == qv::MoveStep::freeing)
              freeing_began_.push_back(qv::platform().monotonic_now());
      }) {}

std::uint64_t ProgressCounter::finish() {
    // Must come before the read: until it returns, the pump's thread may still add to `copied_`.
    pump_.finish();
    return copied_;
}

int print_outcome(nlohmann::json out, const qv::Result<qv::MoveRoad>& road, const char* success) {
    out["outcome"] = road ? success : "failed";
    out["road"] = road ? std::string(qv::road_text(*road)) : std::string();
    if (!road) out["error"] = road.error().message();
    std::puts(out.dump().c_str());
    if (road) return 0;
    std::fprintf(stderr, "%s\n", road.error().message().c_str());
    return 1;
}
