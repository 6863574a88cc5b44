// Open folders: the folder is checked once on its own handle (a folder,
// not a link), and every entry is opened without following a link in its
// place, checked on its own handle.

#include "platform/win32/win32_platform.h"

namespace qv::win32 {

namespace {

class Win32Folder final : public Folder {
public:
    Win32Folder(Handle h, fs::path path) : h_(std::move(h)), path_(std::move(path)) {}

    const fs::path& path() const override { return path_; }

    Result<std::vector<DirEntry>> list() override { return list_path(path_); }

    Result<std::unique_ptr<File>> open_read(const fs::path& name) override { return open_read_nofollow(path_ / name); }

    Result<std::unique_ptr<File>> create_write(const fs::path& name, std::uint32_t) override {
        return create_write_nofollow(path_ / name);
    }

    Result<std::unique_ptr<Folder>> open_folder(const fs::path& name) override {
        return open(path_ / name, FILE_FLAG_OPEN_REPARSE_POINT);
    }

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
