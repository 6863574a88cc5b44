#include <optional>
#include <string>
#include <vector>

#include "main/views.h"
#include "platform/platform.h"

namespace qv {

namespace {

// The shell's "command not found" and "cannot run" codes: try the next chooser.
bool chooser_missing(const Result<CommandOutput>& r) {
    return !r || r->exit_code == 127 || r->exit_code == 126;
}

// The folder a chooser printed, or nothing when it was cancelled.
std::optional<std::filesystem::path> chosen_folder(const CommandOutput& out) {
    if (out.exit_code != 0) return std::nullopt;
    // The chooser ends its answer with one line feed; anything before it,
    // a line feed or carriage return included, belongs to the name.
    std::string text = out.out;
    if (text.ends_with('\n')) text.pop_back();
    std::filesystem::path folder(text);
    if (text.empty() || !folder.is_absolute()) return std::nullopt;
    return folder;
}

}  // namespace

std::optional<std::filesystem::path> pick_target_root() {
    const std::vector<std::pair<std::string, std::vector<std::string>>> choosers = {
        {"zenity", {"--file-selection", "--directory"}},
        {"kdialog", {"--getexistingdirectory"}},
    };
    for (const auto& [program, args] : choosers) {
        auto result = platform().run_captured(program, args);
        if (chooser_missing(result)) continue;
        return chosen_folder(*result);
    }
    return std::nullopt;
}

}  // namespace qv
