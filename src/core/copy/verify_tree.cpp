#include "core/copy/verify_tree.h"

#include <fmt/format.h>

// Header-only: the Windows build needs no library of its own.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/folder.h"
#include "core/fs_checks.h"
#include "base/with_cause.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// 1 MiB, the most one read can deliver: a file of 2.5 MiB takes at least three reads with data and
// a last one that returns 0.
constexpr std::size_t hash_chunk = std::size_t{1} << 20;

// How every message of verify_tree begins.
constexpr std::string_view verify_failed_text = "复制校验失败";

// The same folder on both sides, open.
struct FolderPair {
    // Owned by the pair: a folder stays open while its pair waits on the stack or is being
    // compared.
    std::shared_ptr<Folder> original;
    std::shared_ptr<Folder> copy;
};

// What an entry holds beside its contents.
struct Extras {
    Metadata meta;
    Result<std::vector<Attribute>> attributes;
};

using FileId = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

// "复制校验失败，{what} {path}"
Message failed_at(Message what, const fs::path& p) {
    return say("{}，{} {}", {say(verify_failed_text), std::move(what), path_text(p)});
}

// What the copy's owner, mode, times, attributes and names are held to,
// with what the target refused left out.
class Comparison {
public:
    explicit Comparison(const RefusedKinds& refused) : refused_(refused) {
        // As a user the copy gives a group of the user's, never another user.
        const auto creator = platform().creator();
        groups_ = creator.has_value();
        users_ = creator && creator->user == 0;
    }

    Status same_extras(const Extras& original, const Extras& copy, const fs::path& shown) {
        if (auto kind = differing_kind(original, copy))
            return fail(failed_at(say("目标与原项的{}不一致:", {say(*kind)}), shown));
        return {};
    }
    std::vector<std::byte>& buffer() { return buffer_; }

private:
    bool compared(std::string_view kind) const { return !refused_.contains(kind); }

    // The first kind in which `copy` differs from `original`, as the message names it.
    std::optional<std::string_view> differing_kind(const Extras& original, const Extras& copy) {
        const Metadata& o = original.meta;
        const Metadata& c = copy.meta;
        if (o.type != c.type) return "类型";
        // A link's own mode bits mean nothing.
        if (!o.is_link() && compared(refused_mode) && (o.permissions & 07777) != (c.permissions & 07777))
            return "权限";
        if (compared(refused_owner) && ((users_ && o.owner != c.owner) || (groups_ && o.group != c.group)))
            return "所有者";
        if (compared(o.is_directory() ? refused_folder_times : refused_times) && o.modified != c.modified)
            return "修改时间";
        // An original whose attributes cannot be read gave the copy none.
        if (original.attributes && covered(original.attributes) != covered(copy.attributes)) return "扩展属性";
        if (o.is_file() && !same_names(o, c)) return "硬链接";
        return std::nullopt;
    }

    // The attributes of kinds the target took, by name.
    std::vector<Attribute> covered(const Result<std::vector<Attribute>>& all) const {
        std::vector<Attribute> out;
        if (!all) return out;
        for (const Attribute& a : *all)
            if (compared(attribute_kind(a.name))) out.push_back(a);
        std::sort(out.begin(), out.end(), [](const Attribute& a, const Attribute& b) { return a.name < b.name; });
        return out;
    }

    // The names of one file of the original are the names of one file of the copy, and no others.
    bool same_names(const Metadata& o, const Metadata& c) {
        if (o.links < 2 && c.links < 2) return true;
        const FileId from{o.device, o.inode};
        const FileId to{c.device, c.inode};
        const auto copy_of = to_copy_.try_emplace(from, to).first;
        const auto original_of = to_original_.try_emplace(to, from).first;
        return copy_of->second == to && original_of->second == from;
    }

    const RefusedKinds& refused_;
    bool users_ = false;   // user ids are compared
    bool groups_ = false;  // group ids are compared
    std::map<FileId, FileId> to_copy_;
    std::map<FileId, FileId> to_original_;
    std::vector<std::byte> buffer_ = std::vector<std::byte>(hash_chunk);
};

Result<XXH64_hash_t> hash_file(File& file, std::vector<std::byte>& buffer) {
    XXH3_state_t state;
    XXH3_INITSTATE(&state);
    if (XXH3_64bits_reset(&state) != XXH_OK) return fail("XXH3 reset failed");
    for (;;) {
        auto n = file.read(buffer);
        QV_TRY(n);
        if (*n == 0) break;
        (void)XXH3_64bits_update(&state, buffer.data(), *n);
    }
    return XXH3_64bits_digest(&state);
}

// A file or folder's extras, read on its open handle.
template <class Handle>
Result<Extras> extras_of(Handle& open) {
    auto meta = open.metadata();
    QV_TRY(meta);
    return Extras{*meta, open.attributes()};
}

// One side of a file pair: open, hashed, its extras read; `unreadable` names the side in a message.
struct HashedFile {
    XXH64_hash_t hash = 0;
    Extras extras;
};

Result<HashedFile> hashed(Folder& folder, const fs::path& name, std::vector<std::byte>& buffer,
                          std::string_view unreadable) {
    const auto failed = [&](const Error& e) { return with_cause(e, failed_at(say(unreadable), folder.path() / name)); };
    auto file = folder.open_read(name);
    if (!file) return fail(failed(file.error()));
    auto hash = hash_file(**file, buffer);
    if (!hash) return fail(failed(hash.error()));
    auto extras = extras_of(**file);
    if (!extras) return fail(failed(extras.error()));
    return HashedFile{*hash, std::move(*extras)};
}

Status same_file(Comparison& cmp, const FolderPair& at, const fs::path& name) {
    const fs::path shown = at.copy->path() / name;
    auto copied = hashed(*at.copy, name, cmp.buffer(), "无法读取目标文件");
    QV_TRY(copied);
    auto original = hashed(*at.original, name, cmp.buffer(), "无法读取原文件");
    QV_TRY(original);
    if (copied->hash != original->hash) return fail(failed_at(say("目标文件与原文件内容不一致:"), shown));
    return cmp.same_extras(original->extras, copied->extras, shown);
}

// A link or a pipe, read by name.
Status same_entry_as(Comparison& cmp, const FolderPair& at, const fs::path& name) {
    const fs::path shown = at.copy->path() / name;
    auto copied = at.copy->read_metadata(name);
    if (!copied) return fail(with_cause(copied.error(), failed_at(say("无法读取目标项"), shown)));
    auto original = at.original->read_metadata(name);
    if (!original) return fail(with_cause(original.error(), failed_at(say("无法读取"), at.original->path() / name)));
    if (original->is_link()) {
        // A link that leads to the very folder the copy holds in its place
        // was left as that folder (see copy_link).
        if (!copied->is_link() && same_entry(at.original->path() / name, shown)) return {};
        if (copied->is_link()) {
            auto copy_text = at.copy->read_link(name);
            auto original_text = at.original->read_link(name);
            if (!copy_text || !original_text || *copy_text != *original_text)
                return fail(failed_at(say("目标与原项的链接目标不一致:"), shown));
        }
    }
    return cmp.same_extras({*original, at.original->entry_attributes(name)}, {*copied, at.copy->entry_attributes(name)},
                           shown);
}

Status same_folder(Comparison& cmp, const FolderPair& at) {
    auto original = extras_of(*at.original);
    if (!original) return fail(with_cause(original.error(), failed_at(say("无法读取"), at.original->path())));
    auto copied = extras_of(*at.copy);
    if (!copied) return fail(with_cause(copied.error(), failed_at(say("无法读取目标目录"), at.copy->path())));
    return cmp.same_extras(*original, *copied, at.copy->path());
}

Result<FolderPair> open_pair(const FolderPair& at, const fs::path& name) {
    auto original = at.original->open_folder(name);
    if (!original) return fail(with_cause(original.error(), failed_at(say("无法打开"), at.original->path() / name)));
    auto copy = at.copy->open_folder(name);
    if (!copy) return fail(with_cause(copy.error(), failed_at(say("无法打开目标目录"), at.copy->path() / name)));
    return FolderPair{std::move(*original), std::move(*copy)};
}

// Compares the entries of one folder, then the folder itself (a missing
// entry is named before the folder time it moved); its subfolders are
// added to `pending`.
Status verify_level(Comparison& cmp, const FolderPair& at, std::vector<FolderPair>& pending) {
    auto listing = at.original->list_types();
    if (!listing) return fail(with_cause(listing.error(), failed_at(say("无法列出"), at.original->path())));
    for (const auto& entry : *listing) {
        if (!entry.type) return fail(with_cause(entry.type.error(), failed_at(say("无法读取"), at.original->path() / entry.name)));
        Status same;
        switch (*entry.type) {
            case EntryType::file: same = same_file(cmp, at, entry.name); break;
            case EntryType::link:
            case EntryType::pipe: same = same_entry_as(cmp, at, entry.name); break;
            case EntryType::directory: {
                auto pair = open_pair(at, entry.name);
                QV_TRY(pair);
                pending.push_back(std::move(*pair));
                break;
            }
            case EntryType::other: break;  // sockets and devices are never copied
        }
        if (!same) return same;
    }
    return same_folder(cmp, at);
}

Result<FolderPair> open_roots(const fs::path& original, const fs::path& copy) {
    auto o = platform().open_folder(original);
    if (!o) return fail(with_cause(o.error(), failed_at(say("无法打开"), original)));
    auto c = platform().open_folder(copy);
    if (!c) return fail(with_cause(c.error(), failed_at(say("无法打开"), copy)));
    return FolderPair{std::move(*o), std::move(*c)};
}

Status compare_trees(const fs::path& original, const fs::path& copy, const RefusedKinds& refused) {
    auto roots = open_roots(original, copy);
    QV_TRY(roots);
    Comparison cmp(refused);
    // One folder at a time from a stack: depth costs no thread stack.
    std::vector<FolderPair> pending{std::move(*roots)};
    while (!pending.empty()) {
        const FolderPair at = std::move(pending.back());
        pending.pop_back();
        if (auto level = verify_level(cmp, at, pending); !level) return level;
    }
    return {};
}

}  // namespace

Status verify_tree(const fs::path& original, const fs::path& copy, const RefusedKinds& refused) {
    // The caller tells this failure apart by its mark, never by its text.
    if (auto same = compare_trees(original, copy, refused); !same)
        return fail(same.error().marked(FailureKind::verify_failed));
    return {};
}

}  // namespace qv
