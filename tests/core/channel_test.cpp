/*
 * Drives a channel through its sender and receiver handles, first on one thread and then across
 * several. Copying a handle adds an end, and closing or destroying one gives that end up. When the
 * last sender goes, receivers still get what is queued and then an empty result; when the last
 * receiver goes, sends fail. Threaded tests therefore give up their own sender before waiting for
 * a receive loop to end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "core/channel.h"

namespace qv {

TEST(Channel, ReceiversDrainThenSeeClosedOnceEverySenderIsGone) {
    auto [tx, rx] = make_channel<int>(4);
    Sender<int> second = tx;
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(second.send(2));
    tx.close();
    // One sender is still open here, so the first close must neither drop queued values nor end
    // the stream.
    EXPECT_EQ(rx.recv(), 1);
    second.close();
    EXPECT_EQ(rx.recv(), 2);
    EXPECT_EQ(rx.recv(), std::nullopt);
    EXPECT_EQ(rx.try_recv(), std::nullopt);
}

TEST(Channel, SendFailsOnceEveryReceiverIsGone) {
    auto [tx, rx] = make_channel<int>(1);
    Receiver<int> other = rx;
    rx.close();
    // The copy still counts as a receiver, so this send succeeds and fills the single slot. The
    // send after the last close must fail at once, not wait for room.
    EXPECT_TRUE(tx.send(1));
    other.close();
    EXPECT_FALSE(tx.send(2));
}

TEST(Channel, SendBlocksWhileFullAndWakesWhenTheLastReceiverLeaves) {
    auto [tx, rx] = make_channel<int>(1);
    ASSERT_TRUE(tx.send(1));
    std::atomic<int> result{-1};
    std::thread sender([&, tx = std::move(tx)]() mutable { result = tx.send(2) ? 1 : 0; });
    // This may run before or after the sender starts to wait. The slot stays full either way, so
    // the send can only end by failing.
    rx.close();
    sender.join();
    EXPECT_EQ(result, 0);
}

TEST(Channel, UnboundedTryRecvNeverWaits) {
    auto [tx, rx] = make_channel<int>();
    EXPECT_EQ(rx.try_recv(), std::nullopt);
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(tx.send(i));
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(rx.try_recv(), i);
    EXPECT_EQ(rx.try_recv(), std::nullopt);
}

TEST(Channel, ManySendersManyReceiversDeliverEveryValueOnce) {
    constexpr int kSenders = 4, kReceivers = 3, kPerSender = 5000;
    auto [tx, rx] = make_channel<int>(8);
    std::vector<std::thread> threads;
    std::vector<long long> sums(kReceivers, 0);
    std::vector<int> counts(kReceivers, 0);
    for (int r = 0; r < kReceivers; ++r)
        threads.emplace_back([&, r, rx = rx]() mutable {
            while (auto v = rx.recv()) {
                sums[r] += *v;
                ++counts[r];
            }
        });
    rx.close();
    for (int s = 0; s < kSenders; ++s)
        threads.emplace_back([s, tx = tx]() mutable {
            for (int i = 0; i < kPerSender; ++i) ASSERT_TRUE(tx.send(s * kPerSender + i));
        });
    // Must come before the joins: while this sender is open the receivers keep waiting for more.
    tx.close();
    for (auto& t : threads) t.join();
    const long long n = kSenders * kPerSender;
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), n);
    // The senders cover 0 to 19999 without overlap, so the sum is 20000 * 19999 / 2 = 199990000.
    // It catches a duplicate that makes up for a lost value in the count.
    EXPECT_EQ(std::accumulate(sums.begin(), sums.end(), 0LL), n * (n - 1) / 2);
}

TEST(Channel, OneHandOverOfManyIsSharedByTheWaitingReceivers) {
    auto [tx, rx] = make_channel<int>(8);
    std::vector<int> got(2, -1);
    std::vector<std::thread> receivers;
    for (int r = 0; r < 2; ++r) receivers.emplace_back([&, r, rx = rx]() mutable { got[r] = rx.recv().value_or(-2); });
    // Both wait (or take one each if they come late): each is woken by the one hand-over.
    ASSERT_TRUE(tx.send_all({1, 2}));
    for (auto& t : receivers) t.join();
    EXPECT_EQ(got[0] + got[1], 3);
    EXPECT_NE(got[0], got[1]);
}

TEST(Channel, HandOverWaitsWhileFullAndGoesOnOnceHalfDrained) {
    auto [tx, rx] = make_channel<int>(4);
    ASSERT_TRUE(tx.send_all({1, 2, 3, 4}));
    // The only sender moves into the thread and goes with it, which ends the receive loop below.
    std::thread sender([tx = std::move(tx)]() mutable { ASSERT_TRUE(tx.send_all({5, 6, 7, 8, 9})); });
    std::vector<int> got;
    while (auto v = rx.recv()) got.push_back(*v);
    sender.join();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(Channel, EachReceiverTakesItsShareAtLeastOneAtMostTheLimit) {
    using Values = std::vector<int>;
    auto [tx, rx] = make_channel<int>(64);
    Receiver<int> other = rx;
    ASSERT_TRUE(tx.send_all({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(rx.recv_share(16), (Values{1, 2, 3}));  // half of six, for two receivers
    EXPECT_EQ(other.recv_share(16), (Values{4}));     // half of three, rounded down
    ASSERT_TRUE(tx.send_all({7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(rx.recv_share(2), (Values{5, 6}));  // the limit
    tx.close();
    Values rest;
    while (true) {
        // Two receivers are still open, so the eight values left come in shares of 4, 2, 1 and 1.
        // The last one would round down to zero but for the minimum of one.
        Values share = other.recv_share(16);
        if (share.empty()) break;
        rest.insert(rest.end(), share.begin(), share.end());
    }
    EXPECT_EQ(rest, (Values{7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_TRUE(rx.recv_share(16).empty()) << "drained and closed";
}

}  // namespace qv
