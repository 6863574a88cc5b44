// One file's contents, mode and last-write time; the two public file copies.

#include <cstdint>
#include <optional>

#include "core/mover/copy.h"
#include "core/mover/copy_rules.h"

namespace qv {

namespace {

// Seen only by the thread that stopped: the first worker's error is the one reported.
constexpr const char* copy_stopped_text = "copy stopped";

// One chunk from `in` to `out`: in the kernel while it agrees, else through the buffer.
Result<std::size_t> copy_chunk(CopyContext& ctx, File& in, File& out) {
    if (!ctx.kernel_copy_refused) {
        auto moved = in.copy_to(out, copy_chunk_size);
        if (!moved) ctx.kernel_copy_refused = true;
        // Some file systems answer 0 before the end: a plain read decides.
        else if (!*moved || **moved > 0) return *moved;
    }
    std::span<std::byte> buffer = ctx.buffer();
    auto got = in.read(buffer);
    if (!got || *got == 0) return got;
    if (auto written = out.write(buffer.first(*got)); !written) return fail(written.error());
    return got;
}

Status copy_chunks(CopyContext& ctx, File& in, File& out, std::optional<std::uint64_t> listed_size) {
    const std::uint64_t expected_end = listed_size.value_or(UINT64_MAX);
    std::uint64_t total = 0;
    for (;;) {
        ctx.wait_while_paused();
        if (ctx.stopped()) return fail(copy_stopped_text);
        auto got = copy_chunk(ctx, in, out);
        if (!got) return fail(got.error());
        if (*got == 0) return {};
        total += *got;
        ctx.report(*got);
        // A regular file reads short only at its end: when that end is the
        // listed size, the read that would return 0 is not needed.
        if (*got < copy_chunk_size && total == expected_end) return {};
    }
}

Result<std::unique_ptr<File>> open_source(const CopyTask& task) {
    if (Folder* folder = task.folders.source.get()) return folder->open_read(task.source.filename());
    return platform().open_read(task.source);
}

Result<std::unique_ptr<File>> create_destination(const CopyTask& task, std::uint32_t mode) {
    if (Folder* folder = task.folders.destination.get()) return folder->create_write(task.destination.filename(), mode);
    return platform().create_write(task.destination, mode);
}

}  // namespace

Status copy_file_contents(CopyContext& ctx, const CopyTask& task, bool facts_known) {
    auto in = open_source(task);
    if (!in) return fail(in.error());
    auto out = create_destination(task, facts_known ? task.permissions : 0644);
    if (!out) return fail(out.error());
    // Before the data: an older, wider mode of an existing file must not show the new contents.
    // Some target file systems keep no modes; that is no reason to fail.
    if (facts_known) (void)(*out)->set_permissions(task.permissions);
    auto listed_size = facts_known ? std::optional(task.size) : std::nullopt;
    if (auto copied = copy_chunks(ctx, **in, **out, listed_size); !copied) return copied;
    // The listing's time: a source changed during the copy then differs next time.
    if (facts_known) (void)(*out)->set_modified(task.modified);
    return {};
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
