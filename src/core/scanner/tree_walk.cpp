// Folder sizing from listings: names and types from the listing, a length
// looked up for each regular file, and no file opened. Folders are reached by name
// in their open parent, so any depth is walked, and pending folders sit on one
// explicit stack, so no thread's stack grows with the tree.

#include "core/scanner/tree_walk.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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

// The largest file of a listing or a walk so far, by its folder and name: its
// full path is made once, when the walk ends, not for every folder.
struct Largest {
    std::shared_ptr<Folder> folder;
    fs::path::string_type name;
};

// A file with more than one name: counted once per walk, whichever name comes first.
struct NamedTwice {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t bytes = 0;
    std::uint64_t allocated = 0;
};

struct Listed {
    TreeTotals files;  // largest_file left empty: see `largest`; files with several names left out
    Largest largest;
    std::vector<Pending> subfolders;
    std::vector<NamedTwice> linked;
    bool waited = false;
};

using NameView = std::basic_string_view<fs::path::value_type>;

// Programs whose updaters may not take kindly to a link in their path: a name
// ending in .exe or .dll (any case) after at least one other character.
bool is_program_file(NameView name) {
    if (name.size() <= 4 || name[name.size() - 4] != '.') return false;
    std::array<char, 3> ext{};
    for (std::size_t i = 0; i < ext.size(); ++i) {
        const auto c = name[name.size() - 3 + i];
        if (static_cast<std::uint32_t>(c) > 127) return false;
        ext[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    const std::string_view e(ext.data(), ext.size());
    return e == "exe" || e == "dll";
}

// Called for every file of a walk; true when it is the largest so far, whose
// name the caller keeps (the full path is made once, when the walk ends).
// `add_bytes` false: a file with several names, whose bytes the walk adds once.
bool count_file(TreeTotals& totals, NameView name, const Metadata& meta, bool add_bytes = true) {
    if (add_bytes) {
        totals.bytes += meta.length;
        totals.allocated += meta.allocated;
    }
    if (!totals.holds_programs && is_program_file(name)) totals.holds_programs = true;
    if (meta.length <= totals.largest_size) return false;
    totals.largest_size = meta.length;
    return true;
}

// Lengths of the regular files directly inside, and the folders to visit.
// Types come from the listing alone; only files are looked up. A folder whose
// listing fails counts for nothing, as if it could not be opened.
Listed list_one(const Pending& at) {
    Listed out;
    const auto waits_before = platform().thread_waits();
    auto opened = at.parent->open_folder(at.name);
    if (opened) {
        std::shared_ptr<Folder> folder(std::move(*opened));
        const auto listed = folder->each_sized([&](const SizedEntry& entry) {
            if (entry.type == EntryType::directory) {
                out.subfolders.push_back({folder, fs::path(entry.name), at.tree});
            } else if (entry.meta && entry.meta->is_file()) {
                const Metadata& m = *entry.meta;
                const bool once = m.links <= 1;
                if (!once) out.linked.push_back({m.device, m.inode, m.length, m.allocated});
                if (count_file(out.files, entry.name, m, once)) out.largest.name.assign(entry.name);
            }
        });
        if (!listed) {
            out = {};
        } else if (!out.largest.name.empty()) {
            out.largest.folder = std::move(folder);
        }
    }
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
        if (count_file(file, folder.filename().native(), *meta)) file.largest_file = folder;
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
        : slots_(slots), done_(done), totals_(trees), largest_(trees), open_(trees, 0), linked_(trees) {}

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
        auto next = take();
        while (next) {
            const Pending at = std::move(*next);
            next = finish(at, list_one(at));
        }
    }

    // The next folder once a slot is free; nothing once every walk has ended.
    // A waiting thread holds no folder, so none is stranded while it sleeps.
    std::optional<Pending> take() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stack_.empty() && in_flight_ == 0) return std::nullopt;
            if (!stack_.empty() && in_flight_ < slots_.limit()) return pop();
            changed_.wait(lock);
        }
    }

    Pending pop() {
        Pending next = std::move(stack_.back());
        stack_.pop_back();
        ++in_flight_;
        return next;
    }

    // Adds what `at` held, and gives this thread its next folder. Taken in the
    // same hold of the lock: between the two the thread's slot would look free
    // and a sleeping thread be woken in vain, only to sleep again.
    std::optional<Pending> finish(const Pending& at, Listed listed) {
        std::optional<TreeTotals> ended;
        std::optional<Pending> next;
        {
            std::lock_guard lock(mutex_);
            slots_.after_listing(listed.waited);
            --in_flight_;
            if (listed.largest.folder && listed.files.largest_size > totals_[at.tree].largest_size)
                largest_[at.tree] = std::move(listed.largest);
            totals_[at.tree].add(listed.files);
            for (const NamedTwice& f : listed.linked) {
                if (!linked_[at.tree].insert({f.device, f.inode}).second) continue;
                totals_[at.tree].bytes += f.bytes;
                totals_[at.tree].allocated += f.allocated;
            }
            open_[at.tree] += listed.subfolders.size();
            for (auto& sub : listed.subfolders) stack_.push_back(std::move(sub));
            if (--open_[at.tree] == 0) {
                ended = std::move(totals_[at.tree]);
                linked_[at.tree].clear();
            }
            if (!stack_.empty() && in_flight_ < slots_.limit()) next = pop();
            wake_others();
        }
        if (ended) end_walk(at.tree, *ended);
        return next ? std::move(next) : take();
    }

    void end_walk(std::size_t tree, TreeTotals& totals) {
        if (auto& largest = largest_[tree]; largest.folder) {
            totals.largest_file = largest.folder->path() / largest.name;
            largest = {};
        }
        done_(tree, totals);
    }

    // Others are woken only for the slots still free once this thread has its
    // next folder, so a warm walk hands nothing between threads.
    void wake_others() {
        if (stack_.empty() && in_flight_ == 0) {
            changed_.notify_all();
            return;
        }
        const std::size_t free = slots_.limit() > in_flight_ ? slots_.limit() - in_flight_ : 0;
        const std::size_t others = std::min(free, stack_.size());
        for (std::size_t i = 0; i < others; ++i) changed_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    ListingSlots slots_;
    const TreeDone& done_;
    std::vector<Pending> stack_;
    std::size_t in_flight_ = 0;
    std::vector<TreeTotals> totals_;
    std::vector<Largest> largest_;  // each walk's, apart from its totals
    std::vector<std::size_t> open_;  // folders of each walk listed or pending
    std::vector<std::set<std::pair<std::uint64_t, std::uint64_t>>> linked_;  // each walk's files with several names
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
