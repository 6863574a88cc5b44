/*
 * Builds a source folder inside temporary directories, runs a real relocation on it and exposes
 * what that left behind. The constructor lays out the disk for the requested road, and move() then
 * runs the relocation and returns the road it reports, which a caller can compare with the one
 * requested. The log and the possible places of the data are read from disk at each call, so they
 * show the state at that moment.
 */
#include "move_sandbox.h"

#include <stdexcept>

#include "core/events.h"
#include "core/folder.h"
#include "core/log/log.h"
#include "base/pause.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/roads/staging_folder.h"
#include "support/log_reader.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/roads/move_roads.h"
#include "core/relocate/roads/relocate_folder.h"

namespace qv::test {

namespace fs = std::filesystem;

// Only the rename road takes an ordinary temporary directory for the target side; the others use
// shared memory, because a rename cannot cross file systems.
MoveSandbox::MoveSandbox(FaultPlatform& fake, MoveRoad road, const std::string& name, const Build& build)
    : far_(road == MoveRoad::rename ? TempDir() : TempDir::on_shm()) {
    close_log_for_tests();
    fs::create_directories(home_ / "tmp");
    fake.set_local_app_data(home_.path());
    fake.set_temp_folder(home_ / "tmp");
    source_ = disk_ / "Local" / name;
    kind_root_ = far_ / "Local";
    fs::create_directories(source_);
    build(source_);
    // For the other roads the target's parent, kind_root_, has not been created at this point.
    if (road != MoveRoad::incremental) return;
    const auto target = kind_root_ / name;
    fs::create_directories(target);
    // The first regular file the iterator yields gets the text "stale" and later ones are exact
    // copies: of three files, one differs and two match. Directory order is unspecified, so do not
    // rely on which one differs.
    bool stale = true;
    for (const auto& e : fs::directory_iterator(source_)) {
        if (!e.is_regular_file() || e.is_symlink()) continue;
        if (stale) write_file(target / e.path().filename(), "stale");
        else fs::copy_file(e.path(), target / e.path().filename());
        stale = false;
    }
    // An earlier attempt's own copy: the only kind of existing target a move resumes.
    const auto saved = save_record({.direction = JournalDirection::out, .step = JournalStep::copied, .source = source_,
                                    .target = target, .staging = StagingFolder(kind_root_, source_).path(),
                                    .backup = {}, .stamp = 0, .renamed = false});
    if (!saved) throw std::runtime_error(saved.error().message());
}

Result<MoveRoad> MoveSandbox::move(std::size_t workers, VerifyCopy verify) {
    auto [tx, rx] = make_channel<WorkerEvent>();
    const PauseFlag pause = make_pause_flag();
    const CancelFlag cancel;
    const CopySettings copy{tx, pause, workers, AutoKill::no, cancel, verify};
    auto done = relocate_folder_reporting(source_, kind_root_, copy);
    // The events are discarded; nothing here reads the channel until the relocation has returned.
    while (rx.try_recv()) {
    }
    close_log_for_tests();
    if (!done) return fail(done.error());
    return done->road;
}

std::vector<std::string> MoveSandbox::log() const { return log_messages(home_.path()); }

MovePlaces MoveSandbox::places() const {
    return move_places(source_, kind_root_, {home_.path(), disk_.path(), far_.path()});
}

}  // namespace qv::test

namespace qv::test {

bool MoveSandbox::backup_kept_in_log(const fs::path& p) const {
    // The closing colon ends the path, so a message about "/a/b2" does not match when asked for
    // "/a/b".
    const std::string said = "remove backup failed " + path_text(p) + ":";
    for (const auto& m : log_messages(home_.path()))
        if (m.starts_with(said)) return true;
    return false;
}

}  // namespace qv::test
