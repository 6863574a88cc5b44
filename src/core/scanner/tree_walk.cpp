// Folder sizing from listings: names and types from the listing, a length
// looked up for each regular file, and no file opened. Folders are reached by name
// in their open parent, so any depth is walked, and pending folders sit on one
// explicit stack, so no thread's stack grows with the tree.

#include "core/scanner/tree_walk.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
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
    TreeTotals files;
    std::vector<Pending> subfolders;
    bool waited = false;
};

// Whether `name` ends in `suffix` (ASCII, any case) after at least one other character.
bool has_extension(const fs::path::string_type& name, std::string_view suffix) {
    if (name.size() <= suffix.size()) return false;
    const auto tail = name.end() - static_cast<std::ptrdiff_t>(suffix.size());
    return std::equal(tail, name.end(), suffix.begin(), [](auto a, char b) {
        const auto code = static_cast<std::make_unsigned_t<decltype(a)>>(a);
        return code < 128 && std::tolower(static_cast<int>(code)) == b;
    });
}

// Programs whose updaters may not take kindly to a link in their path.
bool is_program_file(const fs::path& name) {
    return has_extension(name.native(), ".exe") || has_extension(name.native(), ".dll");
}

// Called for every file of a walk; true when it is the largest so far, whose
// full path the caller sets (made once per folder, not once per file).
bool count_file(TreeTotals& totals, const fs::path& name, const Metadata& meta) {
    totals.bytes += meta.length;
    totals.allocated += meta.allocated;
    if (!totals.holds_programs && is_program_file(name)) totals.holds_programs = true;
    if (meta.length <= totals.largest_size) return false;
    totals.largest_size = meta.length;
    return true;
}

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
    const fs::path* largest = nullptr;
    for (auto& entry : *listing) {
        if (!entry.type) continue;
        if (*entry.type == EntryType::file) {
            // Gone or changed type since the listing: not counted.
            const auto meta = folder->read_metadata(entry.name);
            if (meta && meta->is_file() && count_file(out.files, entry.name, *meta)) largest = &entry.name;
        } else if (*entry.type == EntryType::directory) {
            out.subfolders.push_back({folder, std::move(entry.name), at.tree});
        }
    }
    if (largest) out.files.largest_file = folder->path() / *largest;
    out.waited = platform().thread_waits() != waits_before;
    return out;
}

// What a walk starts from: the entry itself, not followed. A file is its own
// total; anything but a folder (a link among them) is 0 bytes.
std::variant<TreeTotals, Pending> start_of(const fs::path& folder, std::size_t tree) {
    const auto meta = platform().read_link_metadata(folder);
    if (!meta) return TreeTotals{};
    if (meta->is_file()) {
        TreeTotals file;
        if (count_file(file, folder.filename(), *meta)) file.largest_file = folder;
        return file;
    }
    if (!meta->is_directory()) return TreeTotals{};
    const fs::path start = folder.has_filename() ? folder : folder.parent_path();
    if (!start.has_filename()) return TreeTotals{};
    auto parent = platform().open_folder(start.has_parent_path() ? start.parent_path() : fs::path("."));
    if (!parent) return TreeTotals{};
    return Pending{std::shared_ptr<Folder>(std::move(*parent)), start.filename(), tree};
}

class TreeWalk {
public:
    TreeWalk(std::size_t trees, ListingSlots slots, const TreeDone& done)
        : slots_(slots), done_(done), totals_(trees), open_(trees, 0) {}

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
        std::optional<TreeTotals> ended;
        {
            std::lock_guard lock(mutex_);
            slots_.after_listing(listed.waited);
            --in_flight_;
            totals_[at.tree].add(listed.files);
            open_[at.tree] += listed.subfolders.size();
            for (auto& sub : listed.subfolders) stack_.push_back(std::move(sub));
            if (--open_[at.tree] == 0) ended = std::move(totals_[at.tree]);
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
    std::vector<TreeTotals> totals_;
    std::vector<std::size_t> open_;  // folders of each walk listed or pending
};

}  // namespace

void TreeTotals::add(const TreeTotals& other) {
    bytes += other.bytes;
    allocated += other.allocated;
    if (other.largest_size > largest_size) {
        largest_size = other.largest_size;
        largest_file = other.largest_file;
    }
    holds_programs = holds_programs || other.holds_programs;
}

void walk_trees(const std::vector<fs::path>& folders, ListingSlots slots, const TreeDone& done) {
    TreeWalk walk(folders.size(), slots, done);
    std::size_t walked = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        auto start = start_of(folders[i], i);
        if (auto* totals = std::get_if<TreeTotals>(&start)) {
            done(i, *totals);
        } else {
            walk.add(std::move(std::get<Pending>(start)));
            ++walked;
        }
    }
    if (walked > 0) walk.run(slots.io_limit());
}

}  // namespace qv
