#pragma once
// The frame of every JSON document quorvane-cli prints (docs/cli-json.md):
// the schema version and the command first, and paths that survive names
// that are not UTF-8.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv {

// Raised when a field changes meaning or goes; new fields keep it.
inline constexpr int json_schema_version = 1;

nlohmann::ordered_json json_document(std::string_view command);

// `key`: the path as text (U+FFFD for bytes that are not UTF-8); when the
// text would lose bytes, also `key`_base64: the path's exact bytes.
void put_path(nlohmann::ordered_json& out, const std::string& key, const std::filesystem::path& path);

std::string base64(std::string_view bytes);

// An error as data: its kind (a word of the schema), its message in the
// current language, and the path it names (null when none).
nlohmann::ordered_json error_json(const Error& e);
std::string_view error_kind_word(const Error& e);

}  // namespace qv
