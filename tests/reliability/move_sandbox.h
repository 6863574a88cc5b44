#pragma once
// One folder to move on a chosen road, in fresh folders of its own, with the
// fault platform's temporary folder and log pointed inside them.

#include <filesystem>
#include <functional>
#include <string>

#include "core/copy/verify_tree.h"
#include "base/error.h"
#include "core/relocate/roads/move_road.h"
#include "no_loss.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"

namespace qv::test {

class MoveSandbox {
public:
    using Build = std::function<void(const std::filesystem::path&)>;
    // The source folder `name` is made by `build`; the incremental road finds
    // its top-level files already at the target, the first one stale, as an
    // earlier attempt of this folder's own left them (its journal record says so).
    MoveSandbox(FaultPlatform& fake, MoveRoad road, const std::string& name, const Build& build);

    Result<MoveRoad> move(std::size_t workers = 1, VerifyCopy verify = VerifyCopy::no);
    MovePlaces places() const;
    // True when the log says the backup `p` could not be deleted.
    bool backup_kept_in_log(const std::filesystem::path& p) const;

    // The log's messages, without their time stamps.
    std::vector<std::string> log() const;

    const std::filesystem::path& source() const { return source_; }
    const std::filesystem::path& kind_root() const { return kind_root_; }

private:
    TempDir home_;
    TempDir disk_;
    TempDir far_;
    std::filesystem::path source_;
    std::filesystem::path kind_root_;
};

}  // namespace qv::test
