#include "move_sandbox.h"

#include "core/events.h"
#include "core/log/log.h"
#include "core/pause.h"

namespace qv::test {

namespace fs = std::filesystem;

MoveSandbox::MoveSandbox(FaultPlatform& fake, MoveRoad road, const fs::path& reference)
    : far_(road == MoveRoad::rename ? TempDir() : TempDir::on_shm()) {
    close_log_for_tests();
    fs::create_directories(home_ / "tmp");
    fake.set_local_app_data(home_.path());
    fake.set_temp_folder(home_ / "tmp");
    source_ = disk_ / "Local" / reference.filename();
    kind_root_ = far_ / "Local";
    fs::create_directories(source_.parent_path());
    fs::copy(reference, source_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    if (road == MoveRoad::incremental) {
        const auto target = kind_root_ / reference.filename();
        fs::create_directories(target);
        bool stale = false;
        for (const auto& e : fs::directory_iterator(reference)) {
            if (!e.is_regular_file()) continue;
            if (!stale) write_file(target / e.path().filename(), "stale");
            stale = true;
        }
    }
}

Result<MoveRoad> MoveSandbox::move(std::size_t workers) {
    auto [tx, rx] = make_channel<WorkerEvent>();
    auto road = relocate_folder(source_, kind_root_, tx, make_pause_flag(), workers, false);
    while (rx.try_recv()) {
    }
    close_log_for_tests();
    return road;
}

MovePlaces MoveSandbox::places() const {
    return move_places(source_, kind_root_, {home_.path(), disk_.path(), far_.path()});
}

}  // namespace qv::test
