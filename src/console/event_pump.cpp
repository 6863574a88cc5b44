/*
 * Runs the handler on one thread until the channel is closed and drained.
 */
#include "console/event_pump.h"

#include <utility>

namespace qv {

EventPump::EventPump(std::function<void(const WorkerEvent&)> handle) {
    auto [tx, rx] = make_channel<WorkerEvent>();
    tx_ = std::move(tx);
    thread_ = std::thread([handle = std::move(handle), rx = std::move(rx)]() mutable {
        while (auto e = rx.recv()) handle(*e);
    });
}

EventPump::~EventPump() { finish(); }

void EventPump::finish() {
    // A second call does nothing, so the destructor may follow an explicit finish.
    tx_.close();
    if (thread_.joinable()) thread_.join();
}

}  // namespace qv
