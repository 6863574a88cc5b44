// One file's contents, mode and last-write time; the two public file copies.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/copy/copy.h"
#include "core/copy/copy_rules.h"
#include "core/copy/entry_extras.h"

namespace qv {

namespace {

// Seen only by the thread that stopped: the first worker's error is the one reported.
constexpr const char* copy_stopped_text = "copy stopped";

// One chunk of at most `max` bytes from `in` to `out`: in the kernel while it
// agrees (one call instead of a read and a write), else through the buffer.
Result<std::size_t> copy_chunk(CopyContext& ctx, File& in, File& out, std::size_t max) {
    if (!ctx.kernel_copy_refused) {
        auto moved = in.copy_to(out, max);
        if (!moved) ctx.kernel_copy_refused = true;
        // Some file systems answer 0 before the end: a plain read decides.
        else if (!*moved || **moved > 0) return *moved;
    }
    if (ctx.kernel_copy_refused && !ctx.kernel_send_refused) {
        auto sent = in.send_to(out, max);
        if (!sent) ctx.kernel_send_refused = true;
        else if (!*sent || **sent > 0) return *sent;
    }
    std::span<std::byte> buffer = ctx.buffer().first(max);
    auto got = in.read(buffer);
    if (!got || *got == 0) return got;
    QV_TRY(out.write(buffer.first(*got)));
    return got;
}

// Copies from the current positions until `bytes` are done (when given) or
// the source ends. `expected_end` only spares the read that would return 0.
Status copy_chunks(CopyContext& ctx, File& in, File& out, std::optional<std::uint64_t> bytes,
                   std::optional<std::uint64_t> expected_end) {
    std::uint64_t total = 0;
    for (;;) {
        ctx.wait_while_paused();
        if (ctx.stopped()) return fail(copy_stopped_text);
        const std::uint64_t left = bytes ? *bytes - total : copy_chunk_size;
        if (left == 0) return {};
        auto got = copy_chunk(ctx, in, out, static_cast<std::size_t>(std::min<std::uint64_t>(left, copy_chunk_size)));
        QV_TRY(got);
        if (*got == 0) return {};
        total += *got;
        ctx.report(*got);
        // A regular file reads short only at its end: when that end is the
        // listed size, the read that would return 0 is not needed.
        if (*got < copy_chunk_size && expected_end && total == *expected_end) return {};
    }
}

// A file with holes: only its data ranges are copied, the holes stay holes
// at the destination (the length set at the end makes a trailing one). Holes
// count as progress, so the total still adds up to the listed sizes.
Status copy_data_ranges(CopyContext& ctx, File& in, File& out, std::uint64_t length) {
    std::uint64_t at = 0;
    while (at < length) {
        auto range = in.next_data(at);
        QV_TRY(range);
        const std::uint64_t start = *range ? std::min((*range)->start, length) : length;
        const std::uint64_t end = *range ? std::min((*range)->end, length) : length;
        if (start > at) ctx.report(start - at);
        if (start == end) break;
        if (auto s = in.seek(start); !s) return s;
        if (auto s = out.seek(start); !s) return s;
        if (auto copied = copy_chunks(ctx, in, out, end - start, std::nullopt); !copied) return copied;
        at = end;
    }
    return out.set_length(length);
}

// The holes are found only where the file system holds fewer bytes than the
// file is long, so an ordinary file costs no extra call.
Status copy_contents(CopyContext& ctx, File& in, File& out, std::optional<std::uint64_t> listed_size) {
    auto opened = in.metadata();
    if (opened && opened->allocated < opened->length) return copy_data_ranges(ctx, in, out, opened->length);
    return copy_chunks(ctx, in, out, std::nullopt, listed_size);
}

Result<std::unique_ptr<File>> open_source(const CopyTask& task) {
    if (Folder* folder = task.folders.source.get()) return folder->open_read(task.name);
    return platform().open_read(task.source);
}

// A fresh folder holds nothing: the file is created new, with its final mode,
// and no lookup is needed first.
Result<std::unique_ptr<File>> create_destination(const CopyTask& task, std::uint32_t mode, bool& mode_given) {
    Folder* folder = task.folders.destination.get();
    mode_given = folder && task.destination_absent;
    if (mode_given) return folder->create_new(task.name, mode);
    if (folder) return folder->create_write(task.name, mode);
    return platform().create_write(task.destination, mode);
}

// What is carried over: the listing's facts, or those of the open source.
struct FileFacts {
    std::uint32_t mode = 0644;
    FileTime accessed;
    FileTime modified;
    std::optional<std::uint64_t> size;  // none: only the contents are carried over
    Owner owner;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 1;
};

FileFacts facts_of(const CopyTask& task, bool facts_known, File& in) {
    if (!facts_known) return {};
    if (!task.facts_from_handle)
        return {task.permissions, task.accessed, task.modified, task.size, task.owner, task.device, task.inode, 1};
    auto opened = in.metadata();
    if (!opened) return {};
    return {opened->permissions & 07777, opened->accessed,    opened->modified,
            opened->length,              {opened->owner, opened->group}, opened->device,
            opened->inode,               opened->links};
}

// Owner, set-id bits, attributes and times, once the data is in. Some target
// file systems keep no owners, modes or attributes; that is no reason to
// fail, and what they refuse is counted. The path is made only then.
void keep_file_extras(CopyContext& ctx, const CopyTask& task, const FileFacts& facts, File& in, File& out,
                      bool created_new) {
    CopyTally& tally = *ctx.tally;
    const auto refused = [&](const Status& given, std::string_view kind) {
        if (!given) tally.refused(kind, given.error(), destination_path(task));
    };
    // A new file is its creator's: given away only when the source's owner is another.
    if (task.new_owner && (!created_new || *task.new_owner != facts.owner))
        refused(out.set_owner(facts.owner), refused_owner);
    // Writing, and a new owner, clear the set-user and set-group bits.
    if (facts.mode & 07000) refused(out.set_permissions(facts.mode), refused_mode);
    carry_attributes(tally, in.attributes(), [&](const Attribute& a) { return out.set_attribute(a); },
                     [&] { return destination_path(task); });
    // The time it was listed or opened with: a source changed during the copy then differs next time.
    refused(out.set_times(facts.accessed, facts.modified), refused_times);
}

}  // namespace

Status copy_file_contents(CopyContext& ctx, const CopyTask& task, bool facts_known) {
    auto in = open_source(task);
    if (!in) return fail(source_failure(in.error()));
    const FileFacts facts = facts_of(task, facts_known, **in);
    // Opened by type alone: only now is it known whether it has other names.
    if (facts.size && task.facts_from_handle && facts.links > 1 && named_before(ctx, task, facts.device, facts.inode))
        return {};
    bool mode_given = false;
    auto out = create_destination(task, facts.mode, mode_given);
    QV_TRY(out);
    // Before the data: an older, wider mode of an existing file must not show the new contents.
    if (facts.size && !mode_given) {
        if (auto given = (*out)->set_permissions(facts.mode); !given)
            ctx.tally->refused(refused_mode, given.error(), destination_path(task));
    }
    if (auto copied = copy_contents(ctx, **in, **out, facts.size); !copied) return copied;
    if (facts.size) keep_file_extras(ctx, task, facts, **in, **out, mode_given);
    return (*out)->finish_copy(**in);
}

namespace {

Status copy_single_file(CopyContext& ctx, const std::filesystem::path& source,
                        const std::filesystem::path& destination) {
    auto listed = platform().read_metadata(source);
    CopyTask task = make_copy_task(source, destination, listed ? *listed : Metadata{}, false);
    task.new_owner = platform().creator();
    return copy_file_contents(ctx, task, listed.has_value());
}

}  // namespace

Status copy_file_with_progress(const std::filesystem::path& source, const std::filesystem::path& destination,
                               const EventSender& events, const PauseFlag& pause_flag) {
    CopyContext ctx(events, pause_flag);
    return copy_single_file(ctx, source, destination);
}

Status copy_file_plain(const std::filesystem::path& source, const std::filesystem::path& destination,
                       const PauseFlag& pause_flag) {
    CopyContext ctx(std::nullopt, pause_flag);
    return copy_single_file(ctx, source, destination);
}

}  // namespace qv
