#include "core/copy/copy_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/folder.h"
#include "core/log/log.h"
#include "core/copy/copy.h"
#include "core/copy/entry_extras.h"

namespace qv {

namespace {

// `text` equals `lower` (lower-case ASCII) when ASCII letters are folded.
template <class Char>
bool equals_ignoring_ascii_case(std::basic_string_view<Char> text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        Char c = text[i];
        if (c >= Char('A') && c <= Char('Z')) c = static_cast<Char>(c - Char('A') + Char('a'));
        if (c != static_cast<Char>(lower[i])) return false;
    }
    return true;
}

bool component_is(const std::filesystem::path& component, std::string_view lower) {
    using Char = std::filesystem::path::value_type;
    return equals_ignoring_ascii_case(std::basic_string_view<Char>(component.native()), lower);
}

// What stands at the destination and cannot simply be overwritten goes first:
// a link would be written through to its target outside the copy, a pipe or
// socket holds no file, and a read-only file (an earlier copy of a read-only
// source) refuses to be opened.
Status clear_the_way(const Metadata& existing, const CopyTask& task) {
    const bool read_only_file = existing.is_file() && (existing.permissions & 0200) == 0;
    const bool no_file = !existing.is_file() && !existing.is_directory();
    if (!read_only_file && !no_file) return {};
    if (Folder* folder = task.folders.destination.get()) return folder->remove_entry(task.name);
    return existing.is_link() ? platform().remove_link(task.destination) : platform().remove_file(task.destination);
}

void skip_locked_leveldb(CopyContext& ctx, const CopyTask& task, int code) {
    log_line(fmt::format("skip locked file (safe): {} raw_os_error=Some({})", path_text(source_path(task)), code));
    ctx.report(task.size);
}

CopyTask task_with_facts(const Metadata& listed, bool destination_absent) {
    CopyTask task;
    task.size = listed.length;
    task.modified_second = unix_seconds(listed.modified);
    task.modified = listed.modified;
    task.accessed = listed.accessed;
    task.permissions = listed.permissions & 07777;
    task.owner = {listed.owner, listed.group};
    task.device = listed.device;
    task.inode = listed.inode;
    task.links = listed.links;
    task.destination_absent = destination_absent;
    // A fresh folder's source is listed by type alone (see list_source).
    task.facts_from_handle = destination_absent;
    return task;
}

}  // namespace

CopyTask make_copy_task(std::filesystem::path source, std::filesystem::path destination, const Metadata& listed,
                        bool destination_absent) {
    CopyTask task = task_with_facts(listed, destination_absent);
    task.name = destination.filename();
    task.source = std::move(source);
    task.destination = std::move(destination);
    return task;
}

CopyTask make_copy_task_in(OpenFolders folders, std::filesystem::path name, const Metadata& listed,
                           bool destination_absent) {
    CopyTask task = task_with_facts(listed, destination_absent);
    task.name = std::move(name);
    task.folders = std::move(folders);
    return task;
}

std::filesystem::path source_path(const CopyTask& task) {
    return task.folders.source ? task.folders.source->path() / task.name : task.source;
}

std::filesystem::path destination_path(const CopyTask& task) {
    return task.folders.destination ? task.folders.destination->path() / task.name : task.destination;
}

Error copy_failure(const Error& cause, const std::filesystem::path& source) {
    return cause.wrap(say("复制文件失败: {}", {path_text(source)}));
}

bool is_unchanged(const Metadata& destination, const CopyTask& task, bool exact) {
    if (!destination.is_file() || destination.length != task.size) return false;
    if (!exact) return unix_seconds(destination.modified) == task.modified_second;
    return destination.modified.seconds == task.modified.seconds &&
           destination.modified.nanoseconds / 100 == task.modified.nanoseconds / 100;
}

std::optional<int> locked_file_code(const Error& e) {
    const Error& cause = e.innermost();
    switch (cause.error_class()) {
        case ErrorClass::access_denied:
        case ErrorClass::sharing_violation:
        case ErrorClass::lock_violation: return cause.os_code();
        default: return std::nullopt;
    }
}

// A LOCK file (any letter case) somewhere below a folder named leveldb.
bool is_leveldb_lock(const std::filesystem::path& path) {
    if (!component_is(path.filename(), "lock")) return false;
    for (const auto& component : path.parent_path())
        if (component_is(component, "leveldb")) return true;
    return false;
}

namespace {

// Another program has the file open without sharing it, or holds a lock on it.
bool in_use(const Error& e) {
    const ErrorClass cls = e.innermost().error_class();
    return cls == ErrorClass::sharing_violation || cls == ErrorClass::lock_violation;
}

// An earlier copy's file whose contents are still good gets what may have
// changed without them: owner, mode and extended attributes. Owner first:
// a new owner clears the set-id bits.
void bring_up_to_date(const CopyContext& ctx, const CopyTask& task, const Metadata& existing) {
    Folder* from = task.folders.source.get();
    Folder* to = task.folders.destination.get();
    const auto shown = [&] { return destination_path(task); };
    if (to && task.new_owner && Owner{existing.owner, existing.group} != task.owner)
        ctx.tally->unless_given(to->set_entry_owner(task.name, task.owner), refused_owner, shown());
    if (existing.permissions != task.permissions)
        ctx.tally->unless_given(platform().set_permissions(shown(), task.permissions), refused_mode, shown());
    if (!from || !to) return;
    // Most files have none: one call, and the destination's are read only when there are.
    auto wanted = from->entry_attributes(task.name);
    if (!wanted || wanted->empty()) return;
    if (auto held = to->entry_attributes(task.name))
        std::erase_if(*wanted, [&](const Attribute& a) { return std::ranges::find(*held, a) != held->end(); });
    carry_attributes(*ctx.tally, wanted, [&](const Attribute& a) { return to->set_entry_attribute(task.name, a); },
                     shown);
}

// True when an earlier copy is still good (brought up to date); otherwise
// clears what the new copy cannot overwrite.
Result<bool> check_earlier_copy(const CopyContext& ctx, const CopyTask& task) {
    if (task.destination_absent) return false;
    // Not following links: a link in the file's place counts as changed.
    Folder* folder = task.folders.destination.get();
    auto existing = folder ? folder->read_metadata(task.name) : platform().read_link_metadata(task.destination);
    if (!existing) return false;
    if (is_unchanged(*existing, task, ctx.exact_times)) {
        bring_up_to_date(ctx, task, *existing);
        return true;
    }
    QV_TRY(clear_the_way(*existing, task));
    return false;
}

// A failed attempt may have left the file behind: the next one overwrites it.
CopyTask retried(const CopyTask& task) {
    CopyTask again = task;
    again.destination_absent = false;
    return again;
}

}  // namespace

bool named_before(CopyContext& ctx, const CopyTask& task, std::uint64_t device, std::uint64_t inode) {
    auto earlier = ctx.tally->earlier_name(device, inode, destination_path(task));
    if (!earlier) return false;
    ctx.tally->add_later_name({*earlier, destination_path(task), source_path(task)});
    return true;
}

namespace {

// The earlier name is not there (it vanished, say): this name is copied on its own.
Status copy_alone(CopyTally& tally, const LaterName& later) {
    CopyContext ctx(std::nullopt, make_pause_flag());
    ctx.tally = std::shared_ptr<CopyTally>(&tally, [](CopyTally*) {});
    auto listed = platform().read_link_metadata(later.source);
    if (!listed) {
        if (is_vanished(source_failure(listed.error()))) return {};
        return fail(copy_failure(listed.error(), later.source));
    }
    CopyTask task = make_copy_task(later.source, later.destination, *listed, false);
    task.links = 1;
    task.new_owner = platform().creator();
    return copy_one_file(ctx, task);
}

}  // namespace

Status link_later_names(CopyTally& tally) {
    for (const LaterName& later : tally.take_later_names()) {
        auto first = platform().read_link_metadata(later.earlier);
        if (!first || !first->is_file()) {
            if (auto alone = copy_alone(tally, later); !alone) return alone;
            continue;
        }
        if (auto here = platform().read_link_metadata(later.destination)) {
            if (here->device == first->device && here->inode == first->inode) continue;
            // An earlier copy made this name a file of its own.
            if (auto removed = platform().remove_file(later.destination); !removed)
                return fail(copy_failure(removed.error(), later.source));
        }
        if (auto linked = platform().make_hard_link(later.earlier, later.destination); !linked)
            return fail(copy_failure(linked.error(), later.source));
    }
    return {};
}

Status copy_one_file(CopyContext& ctx, const CopyTask& task) {
    // Listed with its metadata (an earlier copy is there): its other names are known now.
    if (task.links > 1 && !task.facts_from_handle && named_before(ctx, task, task.device, task.inode)) return {};
    auto earlier = check_earlier_copy(ctx, task);
    if (!earlier) return fail(copy_failure(earlier.error(), source_path(task)));
    if (*earlier) {
        ctx.report(task.size);
        return {};
    }
    for (int attempt = 1;; ++attempt) {
        Status copied = attempt == 1 ? copy_file_contents(ctx, task) : copy_file_contents(ctx, retried(task));
        if (copied) return {};
        if (is_vanished(copied.error())) {
            ctx.tally->vanished(source_path(task));
            return {};
        }
        if (auto code = locked_file_code(copied.error())) {
            if (is_leveldb_lock(source_path(task))) {
                skip_locked_leveldb(ctx, task, *code);
                return {};
            }
            if (attempt < copy_attempts_per_file) {
                platform().sleep(copy_retry_pause);
                continue;
            }
        }
        Error failed = copy_failure(copied.error(), source_path(task));
        // Still held after the retries: the move names the file and who holds it.
        if (in_use(copied.error())) failed = failed.marked(FailureKind::file_in_use).about(source_path(task));
        return fail(failed);
    }
}

}  // namespace qv
