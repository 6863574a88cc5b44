// Strict reading of the scan cache text through nlohmann's event interface:
// the document model would silently keep one of two duplicated keys.

#include <bitset>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/scanner/cache_format.h"
#include "base/utf8_text.h"

namespace qv {

namespace {

using Json = nlohmann::json;

enum TopKey { k_version, k_created_at, k_local_root, k_roaming_root, k_entries, top_key_count };
// The first four are required; the facts after them are kept only when all
// four are there.
enum EntryKey {
    k_path, k_size, k_modified_time, k_scanned_time, k_allocated, k_largest_file, k_largest_size, k_programs,
    entry_key_count
};
constexpr std::size_t required_entry_keys = 4;
constexpr int unknown_key = -1;

int top_key(const std::string& k) {
    if (k == "version") return k_version;
    if (k == "created_at") return k_created_at;
    if (k == "local_root") return k_local_root;
    if (k == "roaming_root") return k_roaming_root;
    if (k == "entries") return k_entries;
    return unknown_key;
}

int entry_key(const std::string& k) {
    if (k == "path") return k_path;
    if (k == "size") return k_size;
    if (k == "modified_time") return k_modified_time;
    if (k == "scanned_time") return k_scanned_time;
    if (k == "allocated") return k_allocated;
    if (k == "largest_file") return k_largest_file;
    if (k == "largest_size") return k_largest_size;
    if (k == "programs") return k_programs;
    return unknown_key;
}

// Follows the nesting: the top object, its "entries" array, one entry
// object; values of unknown keys are skipped whatever their shape.
class CacheReader {
public:
    ScanCache result;

    bool null() { return other_value(); }
    bool boolean(bool) { return other_value(); }
    // The parser reports a number here only when it was written with a minus
    // sign, "-0" included: never a size or a time.
    bool number_integer(Json::number_integer_t) { return other_value(); }
    bool number_unsigned(Json::number_unsigned_t v) { return unsigned_value(v); }
    bool number_float(Json::number_float_t, const std::string&) { return other_value(); }
    bool binary(Json::binary_t&) { return other_value(); }
    bool string(std::string& s) {
        if (skipping_ > 0) return true;
        if (at(Where::top, k_local_root)) return store(top_seen_, result.local_root, std::move(s));
        if (at(Where::top, k_roaming_root)) return store(top_seen_, result.roaming_root, std::move(s));
        if (at(Where::entry, k_path)) return store(entry_seen_, entry_.path, path_from_utf8(s));
        if (at(Where::entry, k_largest_file)) return store(entry_seen_, facts_.largest_file, path_from_utf8(s));
        return other_value();
    }

    bool key(std::string& k) {
        if (skipping_ > 0) return true;
        key_ = where_ == Where::top ? top_key(k) : entry_key(k);
        return true;
    }

    bool start_object(std::size_t) {
        if (skipping_ > 0) return ++skipping_, true;
        switch (where_) {
            case Where::start: where_ = Where::top; return true;
            case Where::entries:
                where_ = Where::entry;
                entry_ = {};
                facts_ = {};
                entry_seen_.reset();
                return true;
            case Where::top:
            case Where::entry: return skip_unknown();
            case Where::done: return false;
        }
        return false;
    }

    bool end_object() {
        if (skipping_ > 0) return --skipping_, true;
        if (where_ == Where::entry) {
            if (entry_seen_.to_ulong() % (1u << required_entry_keys) != (1u << required_entry_keys) - 1) return false;
            if (entry_seen_.all()) entry_.facts = std::move(facts_);
            result.entries.push_back(std::move(entry_));
            where_ = Where::entries;
            return true;
        }
        if (where_ == Where::top) {
            where_ = Where::done;
            return top_seen_.all();
        }
        return false;
    }

    bool start_array(std::size_t) {
        if (skipping_ > 0) return ++skipping_, true;
        if (at(Where::top, k_entries)) {
            if (!claim_entries()) return false;
            where_ = Where::entries;
            return true;
        }
        if (where_ == Where::top || where_ == Where::entry) return skip_unknown();
        return false;
    }

    bool end_array() {
        if (skipping_ > 0) return --skipping_, true;
        if (where_ != Where::entries) return false;
        where_ = Where::top;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Where { start, top, entries, entry, done };

    bool at(Where where, int key) const { return where_ == where && key_ == key; }

    bool unsigned_value(std::uint64_t v) {
        if (skipping_ > 0) return true;
        if (at(Where::top, k_version)) {
            return v <= std::numeric_limits<std::uint32_t>::max() &&
                   store(top_seen_, result.version, static_cast<std::uint32_t>(v));
        }
        if (at(Where::top, k_created_at)) return store(top_seen_, result.created_at, v);
        if (at(Where::entry, k_size)) return store(entry_seen_, entry_.size, v);
        if (at(Where::entry, k_modified_time)) return store(entry_seen_, entry_.modified_time, v);
        if (at(Where::entry, k_scanned_time)) return store(entry_seen_, entry_.scanned_time, v);
        if (at(Where::entry, k_allocated)) return store(entry_seen_, facts_.allocated, v);
        if (at(Where::entry, k_largest_size)) return store(entry_seen_, facts_.largest_size, v);
        if (at(Where::entry, k_programs)) return v <= 1 && store(entry_seen_, facts_.holds_programs, v == 1);
        return other_value();
    }

    // Any value of a type its key does not take: only an unknown key may
    // hold it. A bare scalar document or a scalar inside "entries" fails.
    bool other_value() const {
        if (skipping_ > 0) return true;
        return (where_ == Where::top || where_ == Where::entry) && key_ == unknown_key;
    }

    bool skip_unknown() {
        if (key_ != unknown_key) return false;
        skipping_ = 1;
        return true;
    }

    // A known key's value, refused when the key came before in this object.
    template <std::size_t N, class Field, class Value>
    bool store(std::bitset<N>& seen, Field& field, Value&& value) {
        const auto bit = static_cast<std::size_t>(key_);
        if (seen.test(bit)) return false;
        seen.set(bit);
        field = std::forward<Value>(value);
        return true;
    }

    // "entries" holds no value of its own; its array only marks it as seen.
    bool claim_entries() {
        if (top_seen_.test(k_entries)) return false;
        top_seen_.set(k_entries);
        return true;
    }

    Where where_ = Where::start;
    int key_ = unknown_key;
    int skipping_ = 0;
    std::bitset<top_key_count> top_seen_;
    std::bitset<entry_key_count> entry_seen_;
    CacheEntry entry_;
    FolderFacts facts_;
};

}  // namespace

std::optional<ScanCache> parse_scan_cache(std::string_view text) {
    // The parser would skip a byte-order mark; only JSON white space may lead.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    CacheReader reader;
    try {
        if (!Json::sax_parse(text, &reader, Json::input_format_t::json, true, false)) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::move(reader.result);
}

}  // namespace qv
