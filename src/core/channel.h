#pragma once
// Multi-producer, multi-consumer channel. Unbounded (the window's event
// channel) or bounded (the copy task queue). Values can be sent many at a
// time and received one at a time or as a share of what waits, so a
// hand-over of many costs one wake-up and the receivers still share them
// out. Closing follows the handles:
// once every Sender is gone, receivers drain what is left and then see the
// channel closed; once every Receiver is gone, sends fail.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

namespace detail {
template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable not_empty;
    std::condition_variable not_full;
    std::deque<T> queue;
    std::size_t capacity = 0;  // 0: unbounded
    std::size_t senders = 0;
    std::size_t receivers = 0;
};
}  // namespace detail

template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) { attach(); }
    Sender(const Sender& o) : state_(o.state_) { attach(); }
    Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
    Sender& operator=(Sender o) noexcept {
        std::swap(state_, o.state_);
        return *this;
    }
    ~Sender() { close(); }

    // Blocks while a bounded channel is full. False when no receiver is left
    // (or this handle was closed); the value is then dropped.
    bool send(T value) {
        if (!state_) return false;
        std::unique_lock lock(state_->mutex);
        state_->not_full.wait(lock, [&] { return room_or_nobody(); });
        if (state_->receivers == 0) return false;
        state_->queue.push_back(std::move(value));
        lock.unlock();
        state_->not_empty.notify_one();
        return true;
    }

    // Sends every value in one hand-over and wakes every waiting receiver.
    // Waits only while a bounded channel is full, so the queue may pass its
    // capacity by up to one hand-over. False as for `send`.
    bool send_all(std::vector<T> values) {
        if (!state_) return false;
        std::unique_lock lock(state_->mutex);
        state_->not_full.wait(lock, [&] { return room_or_nobody(); });
        if (state_->receivers == 0) return false;
        for (T& value : values) state_->queue.push_back(std::move(value));
        lock.unlock();
        state_->not_empty.notify_all();
        return true;
    }

    // Drops this handle.
    void close() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            --state_->senders;
        }
        state_->not_empty.notify_all();
        state_.reset();
    }

private:
    bool room_or_nobody() const {
        return state_->receivers == 0 || state_->capacity == 0 || state_->queue.size() < state_->capacity;
    }
    void attach() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) { attach(); }
    Receiver(const Receiver& o) : state_(o.state_) { attach(); }
    Receiver(Receiver&& o) noexcept : state_(std::move(o.state_)) {}
    Receiver& operator=(Receiver o) noexcept {
        std::swap(state_, o.state_);
        return *this;
    }
    ~Receiver() { close(); }

    // Waits for a value; nothing once the channel is empty and every sender is gone.
    std::optional<T> recv() {
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        state_->not_empty.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        return take(lock);
    }

    // Waits like `recv`, then takes this receiver's share of what is queued
    // (an even split among the receivers), at least one value and at most
    // `max`: one hand-over per share, and a few large tasks still spread out.
    // Empty once the channel is empty and every sender is gone.
    std::vector<T> recv_share(std::size_t max) {
        std::vector<T> out;
        if (!state_) return out;
        std::unique_lock lock(state_->mutex);
        state_->not_empty.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        const std::size_t share = state_->queue.size() / std::max<std::size_t>(state_->receivers, 1);
        const std::size_t n = std::min(std::max<std::size_t>(share, 1), std::min(max, state_->queue.size()));
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) out.push_back(take_front());
        const bool wake = crossed_half(n);
        lock.unlock();
        if (wake) state_->not_full.notify_all();
        return out;
    }

    // Never waits: nothing when the channel is empty right now.
    std::optional<T> try_recv() {
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        return take(lock);
    }

    void close() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            --state_->receivers;
        }
        state_->not_full.notify_all();
        state_.reset();
    }

private:
    std::optional<T> take(std::unique_lock<std::mutex>& lock) {
        if (state_->queue.empty()) return std::nullopt;
        std::optional<T> v(take_front());
        const bool wake = crossed_half(1);
        lock.unlock();
        if (wake) state_->not_full.notify_all();
        return v;
    }
    T take_front() {
        T v(std::move(state_->queue.front()));
        state_->queue.pop_front();
        return v;
    }
    // Senders wait only at capacity; waking them once the queue is half
    // drained, rather than at every value, spares a wake-up per value.
    // True when taking `taken` values just passed that mark.
    bool crossed_half(std::size_t taken) const {
        if (state_->capacity == 0) return false;
        const std::size_t half = state_->capacity / 2, left = state_->queue.size();
        return left <= half && left + taken > half;
    }
    void attach() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        ++state_->receivers;
    }
    std::shared_ptr<detail::ChannelState<T>> state_;
};

// capacity 0 makes an unbounded channel.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity = 0) {
    auto state = std::make_shared<detail::ChannelState<T>>();
    state->capacity = capacity;
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace qv
