// Open folders: the folder is checked once on its own handle (a folder,
// not a link), listed through that handle, and every entry is opened
// through it (open_below), as the reparse point itself, and checked on its
// own handle. Links and their targets still go by the full path.

#include "platform/win32/win32_platform.h"

#include <mutex>
#include <vector>

namespace qv::win32 {

namespace {

// How the system writes a path it follows: what a junction holds.
constexpr std::wstring_view nt_prefix = L"\\??\\";

// The name goes when the handle closes. DeleteFileW refuses a read-only
// file, and so does the disposition: the attribute is cleared first.
Status delete_open_entry(HANDLE h, const Metadata& meta) {
    if (!meta.is_directory() && !meta.is_link() && (meta.permissions & 0200) == 0) {
        if (auto cleared = set_read_only(h, false); !cleared) return cleared;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ok_or_last_error(::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition));
}

// The entries of the open folder `h`, from its first on. The records carry
// attributes, the reparse tag (in EaSize), the length and the write time,
// as a find by path does, but of the folder this handle holds.
Result<std::vector<DirEntry>> list_handle(HANDLE h) {
    std::vector<DirEntry> entries;
    std::vector<LONGLONG> buffer(64 * 1024 / sizeof(LONGLONG));  // 8-byte aligned records
    auto kind = FileIdBothDirectoryRestartInfo;
    while (::GetFileInformationByHandleEx(h, kind, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(LONGLONG)))) {
        kind = FileIdBothDirectoryInfo;
        const auto* at = reinterpret_cast<const std::byte*>(buffer.data());
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (!dot_or_dotdot(name)) {
                const FILETIME written{info->LastWriteTime.LowPart, static_cast<DWORD>(info->LastWriteTime.HighPart)};
                fs::path entry(std::move(name));
                Result<Metadata> meta = metadata_from(info->FileAttributes, info->EaSize,
                                                      static_cast<std::uint64_t>(info->EndOfFile.QuadPart), written);
                // Every reparse point has a tag; a record without one (Wine's
                // junctions) would show a junction as a folder: the entry says.
                if ((info->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && info->EaSize == 0) {
                    auto own = open_below(h, entry, BelowOpen::attributes());
                    meta = own ? metadata_of(own->get()) : Result<Metadata>(fail(own.error()));
                }
                entries.push_back({std::move(entry), std::move(meta)});
            }
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }
    const DWORD err = ::GetLastError();
    // A drive root has no `.` entry: empty is not an error there.
    if (err == ERROR_NO_MORE_FILES || err == ERROR_FILE_NOT_FOUND) return entries;
    return fail(os_error(err));
}

class Win32Folder final : public Folder {
public:
    Win32Folder(Handle h, fs::path path) : h_(std::move(h)), path_(std::move(path)) {}

    const fs::path& path() const override { return path_; }

    // One listing of this handle at a time: each starts from the first entry.
    Result<std::vector<DirEntry>> list() override {
        std::lock_guard lock(listing_);
        return list_handle(h_.get());
    }

    // The records carry attributes and tags already: no entry is opened.
    Result<std::vector<DirType>> list_types() override {
        auto entries = list();
        QV_TRY(entries);
        std::vector<DirType> types;
        types.reserve(entries->size());
        for (auto& entry : *entries) {
            Result<EntryType> type = entry.meta ? Result<EntryType>(entry.meta->type)
                                                : Result<EntryType>(fail(entry.meta.error()));
            types.push_back({std::move(entry.name), std::move(type)});
        }
        return types;
    }

    Result<std::unique_ptr<File>> open_read(const fs::path& name) override {
        return checked_file(open_below(h_.get(), name, BelowOpen::read_file()));
    }

    Result<std::unique_ptr<File>> create_write(const fs::path& name, std::uint32_t) override {
        // A link already in the file's place is refused before anything is truncated.
        auto existing = read_metadata(name);
        if (existing && existing->is_link()) return fail(os_error(ERROR_CANT_ACCESS_FILE));
        const ULONG disposition = existing ? FILE_OVERWRITE : FILE_CREATE;
        return checked_file(open_below(h_.get(), name,
                                       {GENERIC_WRITE | FILE_READ_ATTRIBUTES, disposition, FILE_NON_DIRECTORY_FILE,
                                        FILE_SHARE_READ}));
    }

    Result<std::unique_ptr<Folder>> open_folder(const fs::path& name) override {
        return checked(open_below(h_.get(), name, BelowOpen::folder()), path_ / name);
    }

    Result<Metadata> metadata() override { return metadata_of(h_.get()); }

    // Folders take the access rules of their parent: no mode bits to set.
    Status set_permissions(std::uint32_t) override { return {}; }

    Result<Metadata> read_metadata(const fs::path& name) override {
        auto h = open_below(h_.get(), name, BelowOpen::attributes());
        QV_TRY(h);
        return metadata_of(h->get());
    }

    // FILE_CREATE never opens what stands there, link or not. Files have no
    // mode bits; the copy sets the read-only attribute once the bytes are in.
    Result<std::unique_ptr<File>> create_new(const fs::path& name, std::uint32_t) override {
        auto h = open_below(h_.get(), name,
                            {GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_CREATE, FILE_NON_DIRECTORY_FILE, FILE_SHARE_READ});
        QV_TRY(h);
        return make_file(std::move(*h));
    }

    Status make_folder(const fs::path& name, std::uint32_t) override {
        auto h = open_below(h_.get(), name,
                            {FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_CREATE, FILE_DIRECTORY_FILE, all_sharing});
        QV_TRY(h);
        return {};
    }

    // NTFS keeps no named pipes in folders (they live in their own namespace).
    Status make_pipe(const fs::path&, std::uint32_t) override { return fail(os_error(ERROR_NOT_SUPPORTED)); }

    // A junction's text is its `\??\` form, the name the system follows.
    Result<fs::path> read_link(const fs::path& name) override {
        auto names = read_reparse(path_ / name);
        QV_TRY(names);
        return fs::path(names->junction ? names->substitute : names->print);
    }

    Status create_symlink(const fs::path& name, const fs::path& target) override {
        return system_platform().create_symlink(path_ / name, target);
    }

    // A junction needs no privilege, unlike a symbolic link.
    Status create_junction(const fs::path& name, const fs::path& target) override {
        const std::wstring& text = target.native();
        if (text.starts_with(nt_prefix)) return make_junction(path_ / name, text, text.substr(nt_prefix.size()));
        return make_junction(path_ / name, std::wstring(nt_prefix) + text, text);
    }

    // A link goes as the link itself; a folder is refused.
    Status remove_entry(const fs::path& name) override {
        return remove_checked(name, [](const Metadata& m) -> std::optional<DWORD> {
            if (m.is_directory()) return ERROR_ACCESS_DENIED;
            return std::nullopt;
        });
    }

    // Only a real, empty folder goes here: never a junction.
    Status remove_folder(const fs::path& name) override {
        return remove_checked(name, [](const Metadata& m) -> std::optional<DWORD> {
            if (!m.is_directory()) return ERROR_DIRECTORY;
            return std::nullopt;
        });
    }

    // The read-only attribute of a folder does not keep its entries from
    // going (and read-only files inside are cleared as they are removed).
    Result<std::unique_ptr<Folder>> open_folder_to_clear(const fs::path& name) override { return open_folder(name); }

    // What `h` shows is checked on it: a folder, not a link.
    static Result<std::unique_ptr<Folder>> checked(Result<Handle> h, const fs::path& p) {
        QV_TRY(h);
        auto meta = metadata_of(h->get());
        QV_TRY(meta);
        if (meta->is_link()) return fail(os_error(ERROR_CANT_ACCESS_FILE));
        if (!meta->is_directory()) return fail(os_error(ERROR_DIRECTORY));
        return std::unique_ptr<Folder>(std::make_unique<Win32Folder>(std::move(*h), p));
    }

private:
    std::mutex listing_;

    // Opens the entry for deletion, lets `refuse` judge what the handle
    // shows (an error code, or nothing to go on), and deletes that entry.
    template <typename Refuse>
    Status remove_checked(const fs::path& name, Refuse refuse) {
        auto h = open_below(h_.get(), name, {DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN, 0, all_sharing});
        QV_TRY(h);
        auto meta = metadata_of(h->get());
        QV_TRY(meta);
        if (auto code = refuse(*meta)) return fail(os_error(*code));
        return delete_open_entry(h->get(), *meta);
    }

    Handle h_;
    fs::path path_;
};

}  // namespace

Result<std::unique_ptr<Folder>> Win32Platform::open_folder(const fs::path& p) {
    return Win32Folder::checked(open_entry(p, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0), p);
}

}  // namespace qv::win32
