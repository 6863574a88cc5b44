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
    EXPECT_TRUE(tx.send(1));
    other.close();
    EXPECT_FALSE(tx.send(2));
}

TEST(Channel, SendBlocksWhileFullAndWakesWhenTheLastReceiverLeaves) {
    auto [tx, rx] = make_channel<int>(1);
    ASSERT_TRUE(tx.send(1));
    std::atomic<int> result{-1};
    std::thread sender([&, tx = std::move(tx)]() mutable { result = tx.send(2) ? 1 : 0; });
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
    tx.close();
    for (auto& t : threads) t.join();
    const long long n = kSenders * kPerSender;
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), n);
    EXPECT_EQ(std::accumulate(sums.begin(), sums.end(), 0LL), n * (n - 1) / 2);
}

}  // namespace qv
