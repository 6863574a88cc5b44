#pragma once
// The receiving end of a worker's events outside the window: each event is
// handed to `handle` on a thread of its own, in the order sent, while the
// caller runs the engine.

#include <functional>
#include <thread>

#include "core/events.h"

namespace qv {

class EventPump {
public:
    explicit EventPump(std::function<void(const WorkerEvent&)> handle);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    const EventSender& sender() const { return tx_; }
    // Closes the channel and returns once the last event was handled.
    void finish();

private:
    EventSender tx_;
    std::thread thread_;
};

}  // namespace qv
