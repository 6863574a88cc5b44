#include "core/relocate/links/place_junction.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/log/log.h"
#include "core/copy/verify_tree.h"
#include "core/relocate/links/create_junction.h"
#include "core/relocate/health/folder_health.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/recorded_place.h"
#include "core/relocate/links/place_junction.h"
#include "core/relocate/links/swap_in.h"
#include "base/with_cause.h"
#include "platform/platform.h"
#include "core/relocate/links/backup_name.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// The journal's record names the folder the move made at the target.
std::optional<EntryIdentity> made_target(const fs::path& target, MoveJournal* journal) {
    if (journal) return journal->record().target_id;
    return folder_identity(target);
}

Status relink(const fs::path& source, const fs::path& target, MoveJournal* journal) {
    log_line(fmt::format("source is symlink, remove and relink {}", path_text(source)));
    // Between the removal and the new link nothing stands at the old place;
    // the data is whole at the target, so the next run may finish the link.
    if (journal) {
        if (auto noted = journal->enter(JournalStep::swapping); !noted) return fail(noted.error().wrap(say("创建链接失败")));
    }
    // Only the link goes, never what it leads to.
    (void)platform().remove_link(source);
    auto made = create_junction(source, target);
    if (made) made = confirm_link(source, target, made_target(target, journal));
    if (!made) return fail(made.error().wrap(say("创建链接失败")));
    return {};
}

Status link(const fs::path& source, const fs::path& target, const std::optional<EntryIdentity>& target_id) {
    auto made = create_junction(source, target);
    if (made) made = confirm_link(source, target, target_id);
    if (!made) {
        log_line(fmt::format("junction create failed: {}", made.error().message()));
        return made;
    }
    log_line(fmt::format("junction created {} -> {}", path_text(source), path_text(target)));
    return {};
}

// The copy as it will stay (after the catch-up) against the old folder,
// while the old folder can still be put back.
Status verify_copy(const fs::path& backup, const fs::path& target, VerifyCopy verify, const RefusedKinds& refused) {
    if (verify == VerifyCopy::no) return {};
    auto same = verify_tree(backup, target, refused);
    if (!same) {
        log_line(fmt::format("verify failed {}: {}", path_text(target), same.error().message()));
        return same;
    }
    log_line(fmt::format("verify ok {}", path_text(target)));
    return {};
}

}  // namespace

Status place_junction(const fs::path& source_path, const fs::path& target, AutoKill auto_kill, VerifyCopy verify,
                      MoveJournal* journal, LastPass pass, const SwapWatch& watch, const RefusedKinds& refused) {
    const fs::path source = without_trailing_separator(source_path);
    // The bulk of the copy goes to the disk while the old folder still
    // stands: between its rename and the link only the last pass is flushed.
    if (auto flushed = platform().flush_file_system(target); !flushed)
        return fail(with_cause(flushed.error(), "写入目标磁盘失败"));
    std::uint64_t entries = 0;
    const auto target_id = made_target(target, journal);
    const SwapSteps steps{
        .prepare =
            [&](const fs::path& backup) {
                // Read before and after the last pass: a drive swapped at the
                // target's place must not be mirrored onto, nor linked to.
                if (auto same = refuse_unless_recorded(target_id, target, target, source); !same) return same;
                CopyReport last;
                if (auto caught_up = catch_up(backup, target, pass, &last, refused); !caught_up) return caught_up;
                entries = last.entries;
                if (auto same = refuse_unless_recorded(target_id, target, target, source); !same) return same;
                // Holds the copy's refusals too.
                return verify_copy(backup, target, verify, last.refused_kinds);
            },
        .put_in = [&] { return link(source, target, target_id); },
        .instead_for_link = [&] { return relink(source, target, journal); },
        .watch = watch,
        .entries = &entries,
    };
    return swap_in(source, auto_kill, steps, journal);
}

}  // namespace qv
