#include "bench_progress.h"

#include <cstdio>

#include "core/relocate/recovery.h"
#include "platform/platform.h"

ProgressCounter::ProgressCounter() {
    auto [tx, rx] = qv::make_channel<qv::WorkerEvent>();
    tx_ = std::move(tx);
    counter_ = std::thread([this, rx = std::move(rx)]() mutable {
        while (auto e = rx.recv()) {
            if (auto* p = std::get_if<qv::MoveProgress>(&*e)) copied_ += p->bytes;
            if (auto* f = std::get_if<qv::ItemFreed>(&*e))
                freed_[f->index] = {qv::platform().monotonic_now(), f->backup_kept};
        }
    });
}

ProgressCounter::~ProgressCounter() { (void)finish(); }

std::uint64_t ProgressCounter::finish() {
    tx_.close();
    if (counter_.joinable()) counter_.join();
    return copied_;
}

std::vector<std::string> recover_before_work() {
    std::vector<std::string> texts;
    for (const auto& note : qv::recover_moves()) texts.push_back(qv::recovery_text(note));
    return texts;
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
