#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "main/state/folder_pick.h"
#include "platform/platform.h"

namespace qv {

namespace {

// Not started, or the shell's "command not found" and "cannot run" codes:
// try the next chooser.
bool chooser_missing(const Result<CommandOutput>& r) {
    return !r || r->exit_code == 127 || r->exit_code == 126;
}

// zenity and kdialog both answer 1 when the user closes them.
constexpr int closed_by_user = 1;

FolderPick broken(const std::string& program, std::string said) {
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    return {PickOutcome::failed, {}, fmt::format("{} ({})", program, said)};
}

// The folder a chooser printed.
FolderPick chosen_folder(const std::string& program, const CommandOutput& out) {
    if (out.exit_code == closed_by_user) return {};
    if (out.exit_code != 0) return broken(program, out.err.empty() ? std::to_string(out.exit_code) : out.err);
    // The chooser ends its answer with one line feed; anything before it,
    // a line feed or carriage return included, belongs to the name.
    std::string text = out.out;
    if (text.ends_with('\n')) text.pop_back();
    std::filesystem::path folder(text);
    if (text.empty() || !folder.is_absolute()) return broken(program, text);
    return {PickOutcome::chosen, std::move(folder), {}};
}

}  // namespace

FolderPick pick_target_root() {
    const std::vector<std::pair<std::string, std::vector<std::string>>> choosers = {
        {"zenity", {"--file-selection", "--directory"}},
        {"kdialog", {"--getexistingdirectory"}},
    };
    for (const auto& [program, args] : choosers) {
        auto result = platform().run_captured(program, args);
        if (chooser_missing(result)) continue;
        return chosen_folder(program, *result);
    }
    return {PickOutcome::no_chooser, {}, {}};
}

}  // namespace qv
