// Open folders: the folder is checked once on its own handle (a folder,
// not a link), and every entry is reached by name below it through the
// long form, its last part opened as the reparse point itself (never
// followed), and checked on its own handle.

#include "platform/win32/win32_platform.h"

namespace qv::win32 {

namespace {

class Win32Folder final : public Folder {
public:
    Win32Folder(Handle h, fs::path path) : h_(std::move(h)), path_(std::move(path)) {}

    const fs::path& path() const override { return path_; }

    Result<std::vector<DirEntry>> list() override { return list_path(path_); }

    // The find records carry attributes and tags already: no entry is opened.
    Result<std::vector<DirType>> list_types() override {
        auto entries = list_path(path_);
        if (!entries) return fail(entries.error());
        std::vector<DirType> types;
        types.reserve(entries->size());
        for (auto& entry : *entries) {
            Result<EntryType> type = entry.meta ? Result<EntryType>(entry.meta->type)
                                                : Result<EntryType>(fail(entry.meta.error()));
            types.push_back({std::move(entry.name), std::move(type)});
        }
        return types;
    }

    Result<std::unique_ptr<File>> open_read(const fs::path& name) override { return open_read_nofollow(path_ / name); }

    Result<std::unique_ptr<File>> create_write(const fs::path& name, std::uint32_t) override {
        return create_write_nofollow(path_ / name);
    }

    Result<std::unique_ptr<Folder>> open_folder(const fs::path& name) override {
        return open(path_ / name, FILE_FLAG_OPEN_REPARSE_POINT);
    }

    Result<Metadata> metadata() override { return metadata_of(h_.get()); }

    // Folders take the access rules of their parent: no mode bits to set.
    Status set_permissions(std::uint32_t) override { return {}; }

    Result<Metadata> read_metadata(const fs::path& name) override {
        auto h = open_entry(path_ / name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
        if (!h) return fail(h.error());
        return metadata_of(h->get());
    }

    // CREATE_NEW never opens what stands there, link or not. Files have no
    // mode bits; the copy sets the read-only attribute once the bytes are in.
    Result<std::unique_ptr<File>> create_new(const fs::path& name, std::uint32_t) override {
        auto h = open_entry(path_ / name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, CREATE_NEW,
                            FILE_FLAG_OPEN_REPARSE_POINT, FILE_SHARE_READ);
        if (!h) return fail(h.error());
        return make_file(std::move(*h));
    }

    Status make_folder(const fs::path& name, std::uint32_t) override {
        return ok_or_last_error(::CreateDirectoryW(long_path(path_ / name).c_str(), nullptr));
    }

    // NTFS keeps no named pipes in folders (they live in their own namespace).
    Status make_pipe(const fs::path&, std::uint32_t) override { return fail(os_error(ERROR_NOT_SUPPORTED)); }

    Result<fs::path> read_link(const fs::path& name) override { return system_platform().read_link(path_ / name); }

    Status create_symlink(const fs::path& name, const fs::path& target) override {
        return system_platform().create_symlink(path_ / name, target);
    }

    Status remove_entry(const fs::path& name) override {
        auto meta = read_metadata(name);
        if (!meta) return fail(meta.error());
        if (meta->is_link()) return system_platform().remove_link(path_ / name);
        if (meta->is_directory()) return fail(os_error(ERROR_ACCESS_DENIED));
        return system_platform().remove_file(path_ / name);
    }

    // RemoveDirectoryW would take a junction too: only a real folder goes here.
    Status remove_folder(const fs::path& name) override {
        auto meta = read_metadata(name);
        if (!meta) return fail(meta.error());
        if (!meta->is_directory()) return fail(os_error(ERROR_DIRECTORY));
        return ok_or_last_error(::RemoveDirectoryW(long_path(path_ / name).c_str()));
    }

    // The read-only attribute of a folder does not keep its entries from
    // going (and read-only files inside are cleared as they are removed).
    Result<std::unique_ptr<Folder>> open_folder_to_clear(const fs::path& name) override { return open_folder(name); }

    static Result<std::unique_ptr<Folder>> open(const fs::path& p, DWORD flags) {
        auto h = open_entry(p, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, OPEN_EXISTING, flags);
        if (!h) return fail(h.error());
        auto meta = metadata_of(h->get());
        if (!meta) return fail(meta.error());
        if (meta->is_link()) return fail(os_error(ERROR_CANT_ACCESS_FILE));
        if (!meta->is_directory()) return fail(os_error(ERROR_DIRECTORY));
        return std::unique_ptr<Folder>(std::make_unique<Win32Folder>(std::move(*h), p));
    }

private:
    Handle h_;
    fs::path path_;
};

}  // namespace

Result<std::unique_ptr<Folder>> Win32Platform::open_folder(const fs::path& p) { return Win32Folder::open(p, 0); }

}  // namespace qv::win32
