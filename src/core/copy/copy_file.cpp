// One file's contents, mode and last-write time; the two public file copies.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/copy/copy.h"
#include "core/copy/copy_rules.h"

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
    if (auto written = out.write(buffer.first(*got)); !written) return fail(written.error());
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
        if (!got) return fail(got.error());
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
        if (!range) return fail(range.error());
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
    FileTime modified;
    std::optional<std::uint64_t> size;  // none: only the contents are carried over
};

FileFacts facts_of(const CopyTask& task, bool facts_known, File& in) {
    if (!facts_known) return {};
    if (!task.facts_from_handle) return {task.permissions, task.modified, task.size};
    auto opened = in.metadata();
    if (!opened) return {};
    return {opened->permissions & 0777, opened->modified, opened->length};
}

}  // namespace

Status copy_file_contents(CopyContext& ctx, const CopyTask& task, bool facts_known) {
    auto in = open_source(task);
    if (!in) return fail(in.error());
    const FileFacts facts = facts_of(task, facts_known, **in);
    bool mode_given = false;
    auto out = create_destination(task, facts.mode, mode_given);
    if (!out) return fail(out.error());
    // Before the data: an older, wider mode of an existing file must not show the new contents.
    // Some target file systems keep no modes; that is no reason to fail.
    if (facts.size && !mode_given) (void)(*out)->set_permissions(facts.mode);
    if (auto copied = copy_contents(ctx, **in, **out, facts.size); !copied) return copied;
    // The time it was listed or opened with: a source changed during the copy then differs next time.
    if (facts.size) (void)(*out)->set_modified(facts.modified);
    return (*out)->finish_copy(**in);
}

namespace {

Status copy_single_file(CopyContext& ctx, const std::filesystem::path& source,
                        const std::filesystem::path& destination) {
    auto listed = platform().read_metadata(source);
    CopyTask task = make_copy_task(source, destination, listed ? *listed : Metadata{}, false);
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
