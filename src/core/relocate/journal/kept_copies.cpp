/*
 * Keeps a list of folders that could not be deleted, one small file for each, and works it off
 * later. The files are the only state: each call reads the list from the journal folder again, and
 * an entry that cannot be read or parsed is passed over. An entry goes only after its copy was
 * deleted or found gone from its drive, so an interrupted run leaves an entry too many, not a
 * forgotten copy. Entries use the format of the move records, so a change to parse_record reaches
 * them too.
 */
#include "core/relocate/journal/kept_copies.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "core/copy/delete_tree_parallel.h"
#include "core/folder.h"
#include "core/log/log.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/journal_record.h"
#include "core/relocate/journal/recorded_place.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t max_entry_bytes = 64 * 1024;

// Must match the names free_entry_name makes; other files in the journal folder are passed over.
bool is_kept_name(const fs::path& name) {
    const std::string text = name.string();
    return text.starts_with("kept_") && text.ends_with(".json");
}

// An entry with the file it was read from, so that drop_kept_copies can remove that very file.
struct Listed {
    fs::path file;
    KeptCopy kept;
};

// Only looks: a start with nothing kept must not make the journal's folder.
std::optional<fs::path> existing_journal_folder() {
    auto cache = app_cache_dir();
    if (!cache) return std::nullopt;
    const fs::path folder = *cache / "journal";
    auto own = platform().read_link_metadata(folder);
    if (!own || !own->is_directory()) return std::nullopt;
    return folder;
}

// Stored in the journal's own record form: the folder as source, the copy as target and backup.
std::vector<Listed> listed() {
    std::vector<Listed> out;
    auto folder = existing_journal_folder();
    if (!folder) return out;
    auto entries = platform().list_folder(*folder);
    if (!entries) return out;
    for (const auto& entry : *entries) {
        if (!is_kept_name(entry.name)) continue;
        auto text = platform().read_private_file(*folder / entry.name, max_entry_bytes);
        if (!text) continue;
        auto record = parse_record(*text);
        // remember_kept_copy fills `backup` each time, so a record without one is no entry of this
        // list.
        if (!record || record->backup.empty()) continue;
        // The cause is not stored and starts empty; drop_kept_copies sets it when a copy has to
        // stay.
        out.push_back({*folder / entry.name, {record->source, record->backup, {}, record->target_id}});
    }
    std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.file < b.file; });
    return out;
}

// Gone for good only when the folder that held it is there, on the drive the
// copy was on; else its drive may just be elsewhere for now.
bool gone_from_its_drive(const KeptCopy& kept) {
    // Without an identity there is no drive to compare, so an absent copy counts as gone.
    if (!kept.id) return true;
    auto parent = platform().entry_id(kept.copy.parent_path());
    return parent && same_drive(*kept.id, *parent);
}

// "kept_{stamp}_{n}.json": the first free name sorts after the older entries.
Result<fs::path> free_entry_name(std::uint64_t stamp) {
    auto folder = journal_folder();
    QV_TRY(folder);
    for (int n = 0;; ++n) {
        // The zeros make name order the same as time order, which listed() sorts by: stamp
        // 1700000000 gives kept_00000000001700000000_000.json, and a second entry in that same
        // second ends in _001.
        const fs::path file = *folder / fmt::format("kept_{:020}_{:03}.json", stamp, n);
        if (!platform().read_link_metadata(file)) return file;
    }
}

}  // namespace

Status remember_kept_copy(const KeptCopy& kept) {
    // Taken now, while the copy stands: this is what later tells it from another folder at the
    // same path. In the check below, an identity missing on either side counts as a match.
    const auto id = kept.id ? kept.id : folder_identity(kept.copy);
    // Once per folder: another drive's copy at the same path is another one.
    for (const auto& l : listed())
        if (l.kept.copy == kept.copy && (!l.kept.id || !id || *l.kept.id == *id)) return {};
    const std::uint64_t stamp = unix_seconds(platform().system_now());
    auto file = free_entry_name(stamp);
    QV_TRY(file);
    // parse_record refuses an empty target, so the copy is named there as well as in `backup`,
    // from which listed() reads it. Its identity travels in `target_id`.
    auto text = serialize_record(JournalRecord{.direction = JournalDirection::out, .step = JournalStep::done,
                                               .source = kept.folder, .target = kept.copy, .staging = {},
                                               .backup = kept.copy, .stamp = stamp, .renamed = false,
                                               .target_id = id});
    QV_TRY(text);
    const auto bytes = std::as_bytes(std::span(text->data(), text->size()));
    if (auto saved = platform().save_private_file(*file, bytes); !saved) {
        log_line(fmt::format("kept copy not listed {}: {}", path_text(kept.copy), saved.error().message()));
        return saved;
    }
    log_line(fmt::format("kept copy listed {} (of {})", path_text(kept.copy), path_text(kept.folder)));
    return {};
}

std::vector<KeptCopy> kept_copies() {
    std::vector<KeptCopy> out;
    for (auto& l : listed()) out.push_back(std::move(l.kept));
    return out;
}

std::vector<KeptCopy> drop_kept_copies(const std::optional<fs::path>& folder, const KeptProgress& progress) {
    std::vector<KeptCopy> still;
    for (auto& l : listed()) {
        // Entries of other folders are not returned either, so an empty result then speaks for
        // `folder` alone.
        if (folder && l.kept.folder != *folder) continue;
        const PlaceMatch place = match_place(l.kept.id, l.kept.copy);
        // A match or an unproved place goes on to deletion. An absent one goes on only when its
        // parent stands on the recorded drive: with volume 7 on record and volume 9 now mounted
        // there, the entry stays.
        if (place == PlaceMatch::other || (place == PlaceMatch::absent && !gone_from_its_drive(l.kept))) {
            l.kept.cause = place_refusal_text(place, l.kept.copy, l.kept.folder);
            log_line(fmt::format("kept copy left alone {}: {}", path_text(l.kept.copy),
                                 place == PlaceMatch::other ? "another folder stands there" : "its drive is not there"));
            still.push_back(std::move(l.kept));
            continue;
        }
        // A copy already gone skips the deletion, and only its entry is removed.
        if (platform().read_link_metadata(l.kept.copy)) {
            RemovedCount counted;
            // Wrapped only when set, because calling an empty std::function throws.
            if (progress) counted = [&progress, copy = l.kept.copy](std::uint64_t n) { progress(copy, n); };
            if (auto removed = delete_tree_parallel(l.kept.copy, {}, counted); !removed) {
                log_line(fmt::format("kept copy still not deleted {}: {}", path_text(l.kept.copy),
                                     removed.error().message()));
                // The entry file is left in place, so the next call tries this copy again.
                l.kept.cause = removed.error().text();
                still.push_back(std::move(l.kept));
                continue;
            }
            log_line(fmt::format("kept copy deleted {}", path_text(l.kept.copy)));
        }
        // Comes after the deletion: a stop in between leaves an entry without a copy, which a
        // later call clears. A failure here is only logged, as the copy itself is gone.
        if (auto removed = platform().remove_file(l.file); !removed)
            log_line(fmt::format("kept copy entry not removed {}: {}", path_text(l.file), removed.error().message()));
    }
    return still;
}

}  // namespace qv
