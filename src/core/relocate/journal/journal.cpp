#include "core/relocate/journal/journal.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/log/log.h"
#include "core/relocate/journal/recorded_place.h"
#include "core/relocate/roads/staging_folder.h"
#include "core/relocate/checks/target_claims.h"
#include "base/with_cause.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Far beyond one record (four paths): anything larger is not ours.
constexpr std::size_t max_record_bytes = 64 * 1024;

// FNV-1a over the path's bytes: the same folder gets the same file in every run.
std::uint64_t path_hash(const fs::path& p) {
    const auto& native = p.native();
    const auto* bytes = reinterpret_cast<const unsigned char*>(native.data());
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < native.size() * sizeof(native[0]); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

fs::path record_file(const fs::path& folder, const fs::path& source) {
    return folder / fmt::format("move_{:016x}.json", path_hash(source));
}

bool is_record_name(const fs::path& name) {
    const std::string text = name.string();
    return text.starts_with("move_") && text.ends_with(".json");
}

// What a write killed before its rename left: "move_<hash>.json.tmp", or a
// kept copy's "kept_<stamp>_<n>.json.tmp".
bool is_unfinished_write(const fs::path& name) {
    const std::string text = name.string();
    if (!text.ends_with(".json.tmp")) return false;
    return text.starts_with("move_") || text.starts_with("kept_");
}

// The journal names the user's folders: only a private folder of our own
// holds it. A looser one (made by hand, or by an old umask) is narrowed.
Status make_private_folder(const fs::path& folder) {
    if (!platform().read_link_metadata(folder)) {
        if (auto made = platform().make_folder(folder, 0700); !made && !platform().read_link_metadata(folder))
            return made;
    }
    auto meta = platform().read_link_metadata(folder);
    QV_TRY(meta);
    if (!meta->is_directory()) return fail(fmt::format("not a folder: {}", path_text(folder)));
    if ((meta->permissions & 077) != 0) return platform().set_permissions(folder, 0700);
    return {};
}

}  // namespace

Result<fs::path> journal_folder() {
    auto cache = app_cache_dir();
    QV_TRY(cache);
    (void)platform().make_folder_tree(*cache);
    const fs::path folder = *cache / "journal";
    QV_TRY(make_private_folder(folder));
    return folder;
}

Result<std::vector<StoredRecord>> load_journal() {
    auto cache = app_cache_dir();
    QV_TRY(cache);
    const fs::path folder = *cache / "journal";
    if (!platform().read_link_metadata(folder)) return std::vector<StoredRecord>{};
    QV_TRY(make_private_folder(folder));
    auto entries = platform().list_folder(folder);
    QV_TRY(entries);
    std::vector<StoredRecord> out;
    for (const auto& entry : *entries) {
        if (!is_record_name(entry.name)) continue;
        const fs::path file = folder / entry.name;
        auto text = platform().read_private_file(file, max_record_bytes);
        if (!text) {
            out.push_back({file, fail(text.error())});
            continue;
        }
        auto record = parse_record(*text);
        // A record under another folder's name was put there by hand or damaged.
        if (record && record_file(folder, record->source) != file)
            record = fail(Error("journal record under a name not its own"));
        out.push_back({file, std::move(record)});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    return out;
}

void remove_unfinished_writes() {
    auto cache = app_cache_dir();
    if (!cache) return;
    const fs::path folder = *cache / "journal";
    if (!platform().read_link_metadata(folder)) return;
    auto entries = platform().list_folder(folder);
    if (!entries) return;
    for (const auto& entry : *entries) {
        if (!is_unfinished_write(entry.name) || !entry.meta || !entry.meta->is_file()) continue;
        log_line(fmt::format("journal drops an unfinished write {}", path_text(folder / entry.name)));
        (void)platform().remove_file(folder / entry.name);
    }
}

std::optional<JournalRecord> find_record(const fs::path& source) {
    // Only looks: a question must not make the journal's folder.
    auto cache = app_cache_dir();
    if (!cache) return std::nullopt;
    const auto folder = std::optional<fs::path>(*cache / "journal");
    const fs::path file = record_file(*folder, source);
    if (!platform().read_link_metadata(file)) return std::nullopt;
    auto text = platform().read_private_file(file, max_record_bytes);
    if (!text) return std::nullopt;
    auto record = parse_record(*text);
    if (!record || record->source != source) return std::nullopt;
    return *record;
}

std::optional<EntryIdentity> folder_identity(const fs::path& folder) {
    auto meta = platform().read_link_metadata(folder);
    if (!meta || !meta->is_directory()) return std::nullopt;
    auto id = platform().entry_id(folder);
    if (!id) return std::nullopt;
    return *id;
}

bool is_recorded_folder(const std::optional<EntryIdentity>& recorded, const fs::path& folder) {
    return match_place(recorded, folder) == PlaceMatch::same;
}

Status save_record(JournalRecord record) {
    auto folder = journal_folder();
    if (!folder) return fail(with_cause(folder.error(), "无法写入迁移记录"));
    record.stamp = unix_seconds(platform().system_now());
    // From the first record that calls the target this program's copy, it
    // names that very folder: one put at the same path later is someone else's.
    if (record.direction == JournalDirection::out && holds_own_copy(record.step) && !record.target_id)
        record.target_id = folder_identity(record.target);
    auto text = serialize_record(record);
    if (!text) return fail(with_cause(text.error(), "无法写入迁移记录"));
    const auto bytes = std::as_bytes(std::span(text->data(), text->size()));
    if (auto saved = platform().save_private_file(record_file(*folder, record.source), bytes); !saved) {
        log_line(fmt::format("journal write failed {}: {}", path_text(record.source), saved.error().message()));
        return fail(with_cause(saved.error(), "无法写入迁移记录"));
    }
    return {};
}

Status note_aside(const fs::path& source, const fs::path& aside) {
    auto record = find_record(source);
    if (!record) return fail(fmt::format("no record of {}", path_text(source)));
    if (record->aside == aside) return {};
    record->aside = aside;
    return save_record(std::move(*record));
}

void remove_record(const fs::path& source) {
    auto folder = journal_folder();
    if (!folder) return;
    const fs::path file = record_file(*folder, source);
    if (!platform().read_link_metadata(file)) return;
    if (auto removed = platform().remove_file(file); !removed)
        log_line(fmt::format("journal remove failed {}: {}", path_text(file), removed.error().message()));
}

Status MoveJournal::enter(JournalStep step) {
    record_.step = step;
    return save_record(record_);
}

Status MoveJournal::name_copy(const fs::path& folder) {
    record_.target_id = folder_identity(folder);
    return save_record(record_);
}

Status MoveJournal::name_aside(const fs::path& aside) {
    record_.aside = aside;
    return save_record(record_);
}

Status MoveJournal::aim_backup(const fs::path& backup) {
    record_.step = JournalStep::backing_up;
    record_.backup = backup;
    record_.backup_id = folder_identity(record_.source);
    return save_record(record_);
}

void MoveJournal::close_after_move() {
    // Nothing stands at the old place: the data is in the backup or the
    // target the record names, and the next start finishes or undoes the move.
    if (record_.step != JournalStep::done && !platform().read_link_metadata(record_.source)) {
        log_line(fmt::format("journal kept for the next start {}", path_text(record_.source)));
        return;
    }
    if (is_link_entry(record_.source) && same_entry(record_.source, record_.target)) {
        record_.step = JournalStep::done;
        record_.direction = JournalDirection::out;
        record_.backup.clear();  // a kept one is listed apart (kept_copies)
        record_.backup_id.reset();
        (void)save_record(record_);
        return;
    }
    // Putting the backup back failed (a program made its folder again at the
    // old place and holds it): the record keeps naming the backup, which
    // holds the data, and the next start puts it back.
    if (holds_backup()) {
        log_line(fmt::format("journal kept with its backup {}", path_text(record_.backup)));
        return;
    }
    // The link failed and the old folder stands: the complete copy this move
    // made at the target stays recorded as its own, for the next attempt.
    if (owns_target()) {
        (void)note_own_copy(record_);
        return;
    }
    if (record_.step == JournalStep::staged && StagingFolder(record_.staging.parent_path(), record_.source).holds_ours())
        return;
    remove_record(record_.source);
}

bool MoveJournal::holds_backup() const {
    if (record_.backup.empty()) return false;
    if (record_.step != JournalStep::backing_up && record_.step != JournalStep::swapping) return false;
    return platform().read_link_metadata(record_.backup).has_value();
}

bool MoveJournal::owns_target() const {
    if (record_.direction != JournalDirection::out) return false;
    if (!holds_own_copy(record_.step)) return false;
    auto own = platform().read_link_metadata(record_.target);
    return own && own->is_directory();
}

}  // namespace qv
