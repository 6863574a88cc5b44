// Folder sizing from listings: names and types from the listing, a length
// looked up for each regular file, and no file opened. Folders are reached by name
// in their open parent, so any depth is walked, and pending folders sit on one
// explicit stack, so no thread's stack grows with the tree.

#include "core/scanner/tree_walk.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

struct Pending {
    std::shared_ptr<Folder> parent;
    fs::path name;
    std::size_t tree = 0;
};

struct Listed {
    std::uint64_t file_bytes = 0;
    std::vector<Pending> subfolders;
    bool waited = false;
};

// Lengths of the regular files directly inside, and the folders to visit.
// Names and types come from the listing alone; only files are looked up.
Listed list_one(const Pending& at) {
    Listed out;
    const auto waits_before = platform().thread_waits();
    auto opened = at.parent->open_folder(at.name);
    auto listing = opened ? (*opened)->list_types() : Result<std::vector<DirType>>(fail(opened.error()));
    if (!listing) {
        out.waited = platform().thread_waits() != waits_before;
        return out;
    }
    std::shared_ptr<Folder> folder(std::move(*opened));
    for (auto& entry : *listing) {
        if (!entry.type) continue;
        if (*entry.type == EntryType::file) {
            // Gone or changed type since the listing: not counted.
            const auto meta = folder->read_metadata(entry.name);
            if (meta && meta->is_file()) out.file_bytes += meta->length;
        } else if (*entry.type == EntryType::directory) {
            out.subfolders.push_back({folder, std::move(entry.name), at.tree});
        }
    }
    out.waited = platform().thread_waits() != waits_before;
    return out;
}

// What a walk starts from: the entry itself, not followed. A file is its own
// length; anything but a folder (a link among them) is 0 bytes.
std::variant<std::uint64_t, Pending> start_of(const fs::path& folder, std::size_t tree) {
    const auto meta = platform().read_link_metadata(folder);
    if (!meta) return std::uint64_t{0};
    if (meta->is_file()) return meta->length;
    if (!meta->is_directory()) return std::uint64_t{0};
    const fs::path start = folder.has_filename() ? folder : folder.parent_path();
    if (!start.has_filename()) return std::uint64_t{0};
    auto parent = platform().open_folder(start.has_parent_path() ? start.parent_path() : fs::path("."));
    if (!parent) return std::uint64_t{0};
    return Pending{std::shared_ptr<Folder>(std::move(*parent)), start.filename(), tree};
}

class TreeWalk {
public:
    TreeWalk(std::size_t trees, ListingSlots slots, const TreeDone& done)
        : slots_(slots), done_(done), bytes_(trees, 0), open_(trees, 0) {}

    void add(Pending start) {
        ++open_[start.tree];
        stack_.push_back(std::move(start));
    }

    void run(std::size_t threads) {
        std::vector<std::jthread> pool;
        for (std::size_t i = 1; i < threads; ++i) pool.emplace_back([this] { work(); });
        work();
    }

private:
    void work() {
        while (auto next = take()) finish(*next, list_one(*next));
    }

    // The next folder once a slot is free; nothing once every walk has ended.
    // A waiting thread holds no folder, so none is stranded while it sleeps.
    std::optional<Pending> take() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stack_.empty() && in_flight_ == 0) return std::nullopt;
            if (!stack_.empty() && in_flight_ < slots_.limit()) break;
            changed_.wait(lock);
        }
        Pending next = std::move(stack_.back());
        stack_.pop_back();
        ++in_flight_;
        return next;
    }

    void finish(const Pending& at, Listed listed) {
        std::optional<std::uint64_t> ended;
        {
            std::lock_guard lock(mutex_);
            slots_.after_listing(listed.waited);
            --in_flight_;
            bytes_[at.tree] += listed.file_bytes;
            open_[at.tree] += listed.subfolders.size();
            for (auto& sub : listed.subfolders) stack_.push_back(std::move(sub));
            if (--open_[at.tree] == 0) ended = bytes_[at.tree];
            wake_others();
        }
        if (ended) done_(at.tree, *ended);
    }

    // This thread takes the next folder itself; others are woken only for
    // the further free slots, so a warm walk hands nothing between threads.
    void wake_others() {
        if (stack_.empty() && in_flight_ == 0) {
            changed_.notify_all();
            return;
        }
        const std::size_t free = slots_.limit() > in_flight_ ? slots_.limit() - in_flight_ : 0;
        const std::size_t others = std::min(free, stack_.size());
        for (std::size_t i = 1; i < others; ++i) changed_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    ListingSlots slots_;
    const TreeDone& done_;
    std::vector<Pending> stack_;
    std::size_t in_flight_ = 0;
    std::vector<std::uint64_t> bytes_;
    std::vector<std::size_t> open_;  // folders of each walk listed or pending
};

}  // namespace

void walk_trees(const std::vector<fs::path>& folders, ListingSlots slots, const TreeDone& done) {
    TreeWalk walk(folders.size(), slots, done);
    std::size_t walked = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        auto start = start_of(folders[i], i);
        if (auto* bytes = std::get_if<std::uint64_t>(&start)) {
            done(i, *bytes);
        } else {
            walk.add(std::move(std::get<Pending>(start)));
            ++walked;
        }
    }
    if (walked > 0) walk.run(slots.io_limit());
}

}  // namespace qv
