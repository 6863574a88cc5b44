// Open files: reading, writing, times and the read-only attribute.

#include <algorithm>

#include "platform/win32/win32_platform.h"

namespace qv::win32 {

namespace {

// What a copy keeps of a file's attributes; the rest (compression,
// encryption, sparse) belongs to how the target volume stores it.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The attributes and the creation time in one call; zero times are left as
// they are (the last-write time was set already).
Status carry_basic_info(HANDLE from, HANDLE to) {
    FILE_BASIC_INFO source{};
    if (!::GetFileInformationByHandleEx(from, FileBasicInfo, &source, sizeof source)) return fail(last_error());
    FILE_BASIC_INFO info{};
    info.CreationTime = source.CreationTime;
    info.FileAttributes = source.FileAttributes & kept_attributes;
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ok_or_last_error(::SetFileInformationByHandle(to, FileBasicInfo, &info, sizeof info));
}

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t max_chunk = 1u << 30;

class Win32File final : public File {
public:
    explicit Win32File(Handle h) : h_(std::move(h)) {}

    Result<std::size_t> read(std::span<std::byte> buffer) override {
        DWORD got = 0;
        const auto want = static_cast<DWORD>(std::min(buffer.size(), max_chunk));
        if (!::ReadFile(h_.get(), buffer.data(), want, &got, nullptr)) return fail(last_error());
        return static_cast<std::size_t>(got);
    }

    Status write(std::span<const std::byte> data) override {
        while (!data.empty()) {
            DWORD put = 0;
            const auto want = static_cast<DWORD>(std::min(data.size(), max_chunk));
            if (!::WriteFile(h_.get(), data.data(), want, &put, nullptr)) return fail(last_error());
            data = data.subspan(put);
        }
        return {};
    }

    // Windows has no copy between two open handles that the caller could drive chunk by chunk.
    std::optional<Result<std::size_t>> copy_to(File&, std::size_t) override { return std::nullopt; }

    Status set_modified(FileTime t) override {
        const FILETIME ft = to_filetime(t);
        return ok_or_last_error(::SetFileTime(h_.get(), nullptr, nullptr, &ft));
    }

    Status set_permissions(std::uint32_t mode) override { return set_read_only(h_.get(), (mode & 0200) == 0); }

    // Windows has no kernel copy between two handles either.
    std::optional<Result<std::size_t>> send_to(File&, std::size_t) override { return std::nullopt; }

    Result<Metadata> metadata() override { return metadata_of(h_.get()); }

    Result<std::optional<DataRange>> next_data(std::uint64_t from) override {
        return next_allocated_range(h_.get(), from);
    }

    Status seek(std::uint64_t offset) override {
        LARGE_INTEGER to{};
        to.QuadPart = static_cast<LONGLONG>(offset);
        return ok_or_last_error(::SetFilePointerEx(h_.get(), to, nullptr, FILE_BEGIN));
    }

    // Leaves the file position where it was, as ftruncate does.
    Status set_length(std::uint64_t length) override {
        FILE_END_OF_FILE_INFO info{};
        info.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
        return ok_or_last_error(::SetFileInformationByHandle(h_.get(), FileEndOfFileInfo, &info, sizeof info));
    }

    // Through the handle that wrote: opening the file again by its name may
    // fail (read-only) or reach another file (`bar.`, `nul`).
    Status finish_copy(File& source) override {
        if (!::FlushFileBuffers(h_.get())) return fail(last_error());
        auto* from = dynamic_cast<Win32File*>(&source);
        return from ? carry_basic_info(from->h_.get(), h_.get()) : Status();
    }

private:
    Handle h_;
};

}  // namespace

Status set_read_only(HANDLE h, bool read_only) {
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) return fail(last_error());
    const DWORD before = info.FileAttributes;
    if (read_only) info.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    else info.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (info.FileAttributes == before) return {};
    // Zero times mean "leave as they are".
    info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = info.LastWriteTime.QuadPart = 0;
    info.ChangeTime.QuadPart = 0;
    return ok_or_last_error(::SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info));
}

namespace {

// Checked on the handle, so a link or folder swapped in after a listing is caught.
Status refuse_link_or_folder(HANDLE h) {
    auto meta = metadata_of(h);
    QV_TRY(meta);
    if (meta->is_link()) return fail(os_error(ERROR_CANT_ACCESS_FILE));
    if (meta->is_directory()) return fail(os_error(ERROR_ACCESS_DENIED));
    return {};
}

}  // namespace

Result<std::unique_ptr<File>> checked_file(Result<Handle> h) {
    QV_TRY(h);
    QV_TRY(refuse_link_or_folder(h->get()));
    return make_file(std::move(*h));
}

std::unique_ptr<File> make_file(Handle h) { return std::make_unique<Win32File>(std::move(h)); }

Result<std::unique_ptr<File>> open_read_nofollow(const fs::path& p) {
    return checked_file(open_entry(p, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
}

Result<std::unique_ptr<File>> create_write_nofollow(const fs::path& p) {
    // A link already in the file's place is refused before anything is truncated.
    if (auto existing = system_platform().read_link_metadata(p); existing && existing->is_link())
        return fail(os_error(ERROR_CANT_ACCESS_FILE));
    return checked_file(open_entry(p, GENERIC_WRITE | FILE_READ_ATTRIBUTES, CREATE_ALWAYS,
                                   FILE_FLAG_OPEN_REPARSE_POINT, FILE_SHARE_READ));
}

Result<std::unique_ptr<File>> Win32Platform::open_read(const fs::path& p) { return open_read_nofollow(p); }

Result<std::unique_ptr<File>> Win32Platform::create_write(const fs::path& p, std::uint32_t) {
    return create_write_nofollow(p);
}

namespace {
// FILE_GENERIC_WRITE without FILE_WRITE_DATA: every write lands at the end.
constexpr DWORD append_access = 0x120114;
}  // namespace

Result<std::unique_ptr<File>> Win32Platform::open_append(const fs::path& p) {
    auto h = open_entry(p, append_access, OPEN_ALWAYS, 0);
    QV_TRY(h);
    return make_file(std::move(*h));
}

// The link itself is opened, never followed, and only a plain file with one
// name is used: a hard link would let another name read what is written.
// Who may read it is the folder's inherited access list (the user's profile).
Result<std::unique_ptr<File>> Win32Platform::open_append_private(const fs::path& p) {
    // Other writers of the same log (threads, a second start) share it.
    auto h = open_entry(p, append_access | FILE_READ_ATTRIBUTES, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT);
    QV_TRY(h);
    QV_TRY(refuse_link_or_folder(h->get()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h->get(), &info)) return fail(last_error());
    if (info.nNumberOfLinks != 1) return fail(Error("not a plain file of this user: " + narrow(p.native())));
    return make_file(std::move(*h));
}

}  // namespace qv::win32

namespace qv::win32 {

// The journal's records: a fresh file under a temporary name, flushed, then
// put in place by a rename that is itself written through.
Status Win32Platform::save_private_file(const fs::path& p, std::span<const std::byte> data) {
    fs::path temp = p;
    temp += L".tmp";
    auto file = create_write_nofollow(temp);
    QV_TRY(file);
    Status done = (*file)->write(data);
    file->reset();
    if (done) done = flush_file_system(temp);
    if (done) done = replace_file(temp, p);
    if (!done) (void)remove_file(temp);
    return done;
}

Result<std::string> Win32Platform::read_private_file(const fs::path& p, std::size_t limit) {
    auto file = open_read_nofollow(p);
    QV_TRY(file);
    auto meta = (*file)->metadata();
    QV_TRY(meta);
    if (meta->length > limit) return fail(Error("file too large: " + narrow(p.native())));
    std::string text(static_cast<std::size_t>(meta->length), '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        auto got = (*file)->read(std::as_writable_bytes(std::span(text.data() + have, text.size() - have)));
        QV_TRY(got);
        if (*got == 0) break;
        have += *got;
    }
    text.resize(have);
    return text;
}

namespace {

class HeldFile final : public InstanceGuard {
public:
    explicit HeldFile(Handle h) : h_(std::move(h)) {}

private:
    Handle h_;  // open without sharing: closing it gives the lock up
};

}  // namespace

// An open file Windows will not let anyone delete serves: a folder cannot be locked.
Result<std::unique_ptr<InstanceGuard>> Win32Platform::lock_private_folder(const fs::path& p) {
    fs::path file = p;
    file += L".lock";
    return lock_private_file(file);
}

Result<std::unique_ptr<InstanceGuard>> Win32Platform::lock_private_file(const fs::path& p) {
    auto h = open_entry(p, GENERIC_READ | GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS,
                        FILE_FLAG_OPEN_REPARSE_POINT, 0);
    if (!h) {
        if (h.error().error_class() == ErrorClass::sharing_violation) return std::unique_ptr<InstanceGuard>();
        return fail(h.error());
    }
    QV_TRY(refuse_link_or_folder(h->get()));
    return std::unique_ptr<InstanceGuard>(std::make_unique<HeldFile>(std::move(*h)));
}

}  // namespace qv::win32
