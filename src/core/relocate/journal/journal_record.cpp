/*
 * Turns a journal record into one line of JSON and back. Paths and identities each have a writer
 * and a reader of their own here, and both directions share one table of step names, so a change
 * to one side needs the same change on the other. Reading is all or nothing: the first missing or
 * malformed field ends it with an error, and no half-filled record gets out. The two identities
 * and the aside folder may be absent; the other fields must be there.
 */
#include "core/relocate/journal/journal_record.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "base/utf8_text.h"

namespace qv {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// These words are what lies on the disk: change one and records already written with it are
// refused as an unknown step. A step missing here would be saved with an empty name, which
// parse_record refuses as well.
constexpr std::array<std::pair<JournalStep, std::string_view>, 8> step_names{{
    {JournalStep::renaming, "renaming"},
    {JournalStep::copying, "copying"},
    {JournalStep::backing_up, "backing_up"},
    {JournalStep::swapping, "swapping"},
    {JournalStep::dropping, "dropping"},
    {JournalStep::done, "done"},
    {JournalStep::copied, "copied"},
    {JournalStep::staged, "staged"},
}};

std::optional<JournalStep> step_named(std::string_view text) {
    for (const auto& [step, name] : step_names)
        if (name == text) return step;
    return std::nullopt;
}

// A path that is not UTF-8 is kept byte for byte as hex: the record must
// name the very folder, not a look-alike.
Json path_json(const fs::path& p) {
    // The JSON type tells path_of which form it has: a string is the path itself, an object holds
    // the hex.
    if (auto text = path_utf8(p)) return *text;
    std::string hex;
    const auto& native = p.native();
    const auto* bytes = reinterpret_cast<const unsigned char*>(native.data());
    // Two digits per byte, in memory order: the bytes 61 and ff become "61ff".
    for (std::size_t i = 0; i < native.size() * sizeof(native[0]); ++i) hex += fmt::format("{:02x}", bytes[i]);
    return Json{{"hex", hex}};
}

std::optional<fs::path> path_of(const Json& j) {
    if (j.is_string()) {
        const auto& text = j.get_ref<const std::string&>();
        if (!is_valid_utf8(text)) return std::nullopt;
        return path_from_utf8(text);
    }
    // Exactly the object path_json writes; a second key beside the hex makes the path damaged.
    if (!j.is_object() || j.size() != 1 || !j.contains("hex") || !j["hex"].is_string()) return std::nullopt;
    const auto& hex = j["hex"].get_ref<const std::string&>();
    using Char = fs::path::value_type;
    // A native character takes 2 * sizeof(Char) digits: 2 when it is one byte wide, 4 when it is
    // two. Without this check the division below would round down, and the memcpy would write past
    // the end of `native`.
    if (hex.size() % (2 * sizeof(Char)) != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(hex.c_str() + i, "%2x", &value) != 1) return std::nullopt;
        bytes += static_cast<char>(value);
    }
    fs::path::string_type native(bytes.size() / sizeof(Char), Char{});
    std::memcpy(native.data(), bytes.data(), bytes.size());
    return fs::path(native);
}

// The keys beyond device and inode are written only when known: a record
// of an earlier version (none, or no birth time) still reads.
Json identity_json(const EntryIdentity& id) {
    Json out{{"device", id.device}, {"inode", id.inode}, {"born", id.born}};
    if (id.inode_high != 0) out["inode_high"] = id.inode_high;
    if (id.volume != 0) out["volume"] = id.volume;
    return out;
}

// Device and inode must be there, the other keys may be missing. An unknown key refuses the whole
// identity, and with it the record, so a key added to identity_json must be added here too.
std::optional<EntryIdentity> identity_of(const Json& doc) {
    if (!doc.is_object() || !doc.contains("device") || !doc.contains("inode")) return std::nullopt;
    EntryIdentity id;
    for (const auto& [key, value] : doc.items()) {
        // The parser stores non-negative integers as unsigned, so -1, 1.5 and "7" all fail here.
        if (!value.is_number_unsigned()) return std::nullopt;
        const auto n = value.get<std::uint64_t>();
        if (key == "device") id.device = n;
        else if (key == "inode") id.inode = n;
        else if (key == "born") id.born = n;
        else if (key == "inode_high") id.inode_high = n;
        else if (key == "volume") id.volume = n;
        else return std::nullopt;
    }
    return id;
}

}  // namespace

// The view points into the static table and stays valid after the call; a step not in the table
// gives empty text.
std::string_view step_text(JournalStep step) {
    for (const auto& [s, name] : step_names)
        if (s == step) return name;
    return "";
}

Result<std::string> serialize_record(const JournalRecord& r) {
    Json doc;
    doc["version"] = journal_version;
    doc["direction"] = r.direction == JournalDirection::out ? "out" : "back";
    doc["step"] = step_text(r.step);
    doc["source"] = path_json(r.source);
    doc["target"] = path_json(r.target);
    doc["staging"] = path_json(r.staging);
    doc["backup"] = path_json(r.backup);
    doc["renamed"] = r.renamed;
    doc["stamp"] = r.stamp;
    // An unknown identity is left out, not written as null: parse_record hands any value under
    // this key to identity_of, which refuses null.
    if (r.target_id) doc["target_id"] = identity_json(*r.target_id);
    if (r.backup_id) doc["backup_id"] = identity_json(*r.backup_id);
    if (!r.aside.empty()) doc["aside"] = path_json(r.aside);
    try {
        // The strict handler throws on text that is not UTF-8; the catch turns that into an
        // ordinary error for the caller.
        return doc.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

Result<JournalRecord> parse_record(std::string_view text) {
    if (!is_valid_utf8(text)) return fail("journal record is not UTF-8");
    // The last argument turns exceptions off: malformed text gives a discarded value, tested on
    // the next line.
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("journal record is not a JSON object");
    // Looks for the key before indexing, since operator[] on a const object must not be given a
    // missing key.
    const auto want = [&](const char* key, bool (Json::*is)() const noexcept) {
        return doc.contains(key) && (doc[key].*is)();
    };
    if (!want("version", &Json::is_number_unsigned) || doc["version"].get<std::uint64_t>() != journal_version)
        return fail("journal record of another version");
    if (!want("direction", &Json::is_string) || !want("step", &Json::is_string) || !want("renamed", &Json::is_boolean) ||
        !want("stamp", &Json::is_number_unsigned))
        return fail("journal record lacks a field");
    JournalRecord r;
    const auto& direction = doc["direction"].get_ref<const std::string&>();
    if (direction != "out" && direction != "back") return fail("journal record with an unknown direction");
    r.direction = direction == "out" ? JournalDirection::out : JournalDirection::back;
    const auto step = step_named(doc["step"].get_ref<const std::string&>());
    if (!step) return fail("journal record with an unknown step");
    r.step = *step;
    r.renamed = doc["renamed"].get<bool>();
    r.stamp = doc["stamp"].get<std::uint64_t>();
    for (auto [key, field] : {std::pair{"source", &r.source}, std::pair{"target", &r.target},
                              std::pair{"staging", &r.staging}, std::pair{"backup", &r.backup}}) {
        if (!doc.contains(key)) return fail("journal record lacks a field");
        auto p = path_of(doc[key]);
        if (!p) return fail("journal record with a damaged path");
        *field = *p;
    }
    // Only these two must name something; staging and backup may be empty, though their keys must
    // be present.
    if (r.source.empty() || r.target.empty()) return fail("journal record without its folder");
    // Records of earlier versions have none, or one without a birth time
    // (which then proves nothing).
    for (auto [key, field] : {std::pair{"target_id", &r.target_id}, std::pair{"backup_id", &r.backup_id}}) {
        // A missing identity is accepted, a damaged one is not: dropping it quietly would make
        // match_place answer unproved for a folder that stands there, and may_use lets that
        // through.
        if (!doc.contains(key)) continue;
        auto id = identity_of(doc[key]);
        if (!id) return fail("journal record with a damaged identity");
        *field = *id;
    }
    if (doc.contains("aside")) {
        auto aside = path_of(doc["aside"]);
        if (!aside) return fail("journal record with a damaged path");
        r.aside = *aside;
    }
    return r;
}

}  // namespace qv
