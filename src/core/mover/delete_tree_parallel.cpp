#include "core/mover/delete_tree_parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <mutex>
#include <optional>

#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Small folders are not worth a task each; big ones are split into chunks
// so that one flat folder of many files still keeps both cores busy.
constexpr std::size_t entries_per_task = 32;

class TreeDeleter {
public:
    void remove_entry(const fs::path& path, const Metadata& meta) {
        if (meta.is_directory()) {
            remove_folder(path);
        } else if (meta.is_link()) {
            note(platform().remove_link(path));
        } else {
            note(platform().remove_file(path));
        }
    }

    void remove_folder(const fs::path& folder) {
        auto entries = platform().list_folder(folder);
        if (!entries) {
            note(entries.error());
            return;
        }
        const auto& list = *entries;
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, list.size(), entries_per_task),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t i = range.begin(); i != range.end(); ++i) remove_listed(folder, list[i]);
                          });
        // Empty now, so the platform's tree removal only takes the folder itself.
        note(platform().delete_tree(folder));
    }

    Status result() {
        if (first_error_) return fail(*first_error_);
        return {};
    }

private:
    void remove_listed(const fs::path& folder, const DirEntry& entry) {
        const fs::path path = folder / entry.name;
        if (entry.meta) {
            remove_entry(path, *entry.meta);
            return;
        }
        // The listing could not tell what it is: ask once more, without following links.
        auto meta = platform().read_link_metadata(path);
        if (!meta) {
            note(meta.error());
            return;
        }
        remove_entry(path, *meta);
    }

    void note(const Status& s) {
        if (!s) note(s.error());
    }
    void note(const Error& e) {
        std::lock_guard lock(mutex_);
        if (!first_error_) first_error_ = e;
    }

    std::mutex mutex_;
    std::optional<Error> first_error_;
};

}  // namespace

Status delete_tree_parallel(const std::filesystem::path& path) {
    auto meta = platform().read_link_metadata(path);
    if (!meta) return fail(meta.error());
    TreeDeleter deleter;
    deleter.remove_entry(path, *meta);
    return deleter.result();
}

}  // namespace qv
