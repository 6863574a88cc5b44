/*
 * Pins what make_app_state hands out before anything has run, and that two states made side by
 * side share neither their event channel nor their pause flag.
 */
#include "main/app_fixture.h"

namespace qv::test {
namespace {

class AppStateTest : public AppTest {};

TEST_F(AppStateTest, FreshStartDefaults) {
    const AppState s = make_app_state();
    EXPECT_TRUE(s.items.empty());
    EXPECT_TRUE(s.selected.empty());
    EXPECT_TRUE(s.rows.empty());
    EXPECT_EQ(s.status, "准备就绪");
    EXPECT_EQ(s.target_root, std::filesystem::path("/mnt/data/AppData"));
    EXPECT_FALSE(s.auto_kill);
    EXPECT_TRUE(s.parallel_copy);
    EXPECT_EQ(s.worker_count, 6u);
    EXPECT_EQ(s.language, Language::Chinese);
    EXPECT_EQ(s.busy_kind, BusyKind::Idle);
    EXPECT_FALSE(s.busy() || s.scanning || s.paused);
    EXPECT_FALSE(s.move_started.has_value());
    // The flags must exist from the start, not merely read as unset: start_move puts these same
    // flags into the move's options.
    ASSERT_NE(s.pause_flag.get(), nullptr);
    EXPECT_FALSE(s.pause_flag.is_set());
    ASSERT_NE(s.cancel_flag.get(), nullptr);
    EXPECT_FALSE(s.cancel_flag.is_set());
    EXPECT_EQ(s.target_input, "/mnt/data/AppData");
}

TEST_F(AppStateTest, EachStateOwnsOneOpenChannel) {
    AppState a = make_app_state();
    AppState b = make_app_state();
    // A copied sender still feeds a's receiver, which lets a worker keep a sender of its own.
    EventSender worker = a.events_tx;
    EXPECT_TRUE(worker.send(ItemMoved{3}));
    EXPECT_FALSE(b.events_rx.try_recv().has_value());
    auto received = a.events_rx.try_recv();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(std::get<ItemMoved>(*received).index, 3u);
    EXPECT_NE(a.pause_flag, b.pause_flag);
}

}  // namespace
}  // namespace qv::test
