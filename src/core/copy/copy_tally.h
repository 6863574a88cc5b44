#pragma once
// What every thread of one copy adds to: the kinds the target refused
// (attributes, owners, modes, times; each told once), the entries that
// vanished before their copy, and the files met under more than one name.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/copy/refused_kinds.h"
#include "base/error.h"

namespace qv {

// A later name of a file copied under an earlier one: made a hard link to
// it once every file is in, so the link never points at a file not yet made.
struct LaterName {
    std::filesystem::path earlier;      // the earlier name at the destination
    std::filesystem::path destination;  // this name at the destination
    std::filesystem::path source;       // this name in the source, for a message
};

class CopyTally {
public:
    // Logs the refusal the first time its kind (`user.*`, `system.posix_acl_access`...) is refused.
    void attribute_refused(const std::string& name, const Error& why, const std::filesystem::path& at);
    // Kinds a copy before this one logged: not logged again.
    void already_told(const RefusedKinds& kinds);
    // The same for an owner, mode or time (`refused_owner`...) the target would not take.
    void refused(std::string_view kind, const Error& why, const std::filesystem::path& at);
    // `given` failed: the target refused `kind`.
    void unless_given(const Status& given, std::string_view kind, const std::filesystem::path& at) {
        if (!given) refused(kind, given.error(), at);
    }
    // Logs the entry that was listed but gone when its turn came.
    void vanished(const std::filesystem::path& source);
    // The destination of the first name met of the file (device, inode);
    // nothing when this is the first, which is then remembered.
    std::optional<std::filesystem::path> earlier_name(std::uint64_t device, std::uint64_t inode,
                                                      const std::filesystem::path& destination);
    void add_later_name(LaterName later);

    std::uint64_t refused_attributes() const;
    RefusedKinds refused_kinds() const;
    std::uint64_t vanished_entries() const;
    std::vector<LaterName> take_later_names();

private:
    mutable std::mutex mutex_;
    // Returns whether `kind` is refused for the first time.
    bool first_refusal(std::string_view kind);

    RefusedKinds refused_kinds_;
    std::uint64_t refused_ = 0;
    std::uint64_t vanished_ = 0;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::filesystem::path> first_names_;
    std::vector<LaterName> later_names_;
};

// An entry the listing named but that was gone when it was opened.
inline bool is_vanished(const Error& e) { return e.is(FailureKind::vanished); }
// The source-side failure `e`, marked as a vanished entry when it says "not found".
inline Error source_failure(const Error& e) {
    return e.innermost().error_class() == ErrorClass::not_found ? e.marked(FailureKind::vanished) : e;
}

}  // namespace qv
