/*
 * Collects what the threads of one copy learn on the way: refused attributes and other refusals,
 * vanished entries, and files met under several names. One mutex guards these shared records, and
 * log lines are written after it is released. A file's further names pass from earlier_name
 * through add_later_name to take_later_names, which hands them over for linking.
 */
#include "core/copy/copy_tally.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/log/log.h"

namespace qv {

// ACLs are told apart (access and default); other attributes by their namespace.
std::string attribute_kind(std::string_view name) {
    // "user.comment" becomes "user.*", while a "system." name or one without a dot stays whole.
    if (name.starts_with("system.")) return std::string(name);
    const auto dot = name.find('.');
    return dot == std::string_view::npos ? std::string(name) : std::string(name.substr(0, dot + 1)) + "*";
}

bool CopyTally::first_refusal(std::string_view kind) {
    std::lock_guard lock(mutex_);
    return refused_kinds_.emplace(kind).second;
}

void CopyTally::attribute_refused(const std::string& name, const Error& why, const std::filesystem::path& at) {
    const std::string kind = attribute_kind(name);
    {
        // Counts each refusal, though only the first of a kind is logged. The block ends the lock
        // early because first_refusal takes the same mutex.
        std::lock_guard lock(mutex_);
        ++refused_;
    }
    if (first_refusal(kind))
        log_line(fmt::format("extended attributes {} refused by the target ({}), first at {}", kind,
                             why.innermost().message(), path_text(at)));
}

void CopyTally::already_told(const RefusedKinds& kinds) {
    // Kinds entered here are no longer logged, but attribute_refused still counts them.
    std::lock_guard lock(mutex_);
    refused_kinds_.insert(kinds.begin(), kinds.end());
}

void CopyTally::refused(std::string_view kind, const Error& why, const std::filesystem::path& at) {
    if (first_refusal(kind))
        log_line(fmt::format("{} refused by the target ({}), first at {}", kind, why.innermost().message(),
                             path_text(at)));
}

void CopyTally::vanished(const std::filesystem::path& source) {
    {
        std::lock_guard lock(mutex_);
        ++vanished_;
    }
    log_line(fmt::format("vanished before its copy: {}", path_text(source)));
}

std::optional<std::filesystem::path> CopyTally::earlier_name(std::uint64_t device, std::uint64_t inode,
                                                            const std::filesystem::path& destination) {
    std::lock_guard lock(mutex_);
    // Lookup and insertion share one lock, so of two workers meeting the same inode only one gets
    // nullopt.
    auto [at, first] = first_names_.try_emplace({device, inode}, destination);
    if (first) return std::nullopt;
    return at->second;
}

void CopyTally::add_later_name(LaterName later) {
    std::lock_guard lock(mutex_);
    later_names_.push_back(std::move(later));
}

std::uint64_t CopyTally::refused_attributes() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

RefusedKinds CopyTally::refused_kinds() const {
    std::lock_guard lock(mutex_);
    return refused_kinds_;
}

std::uint64_t CopyTally::vanished_entries() const {
    std::lock_guard lock(mutex_);
    return vanished_;
}

std::vector<LaterName> CopyTally::take_later_names() {
    std::lock_guard lock(mutex_);
    // Empties the list and frees the mutex, so link_later_names can use this tally while walking
    // the names.
    return std::exchange(later_names_, {});
}

}  // namespace qv
