#pragma once
// What became of each folder a move, move back or repair was given: the
// exit status and the --json document are made from it.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "base/error.h"
#include "core/events.h"

namespace qv {

enum class Outcome { not_started, done, checked, failed, refused, interrupted };

struct FolderOutcome {
    std::string name;
    std::filesystem::path path;    // the folder's place in its root
    std::filesystem::path target;  // where its data goes or is
    Outcome outcome = Outcome::not_started;
    std::string note{};            // an old copy that stayed, and why
    std::optional<Error> error{};
};

class RunReport {
public:
    RunReport(std::string_view command, std::vector<FolderOutcome> folders);

    // A move's ItemMoved, MoveError and ItemFreed.
    void on_event(const WorkerEvent& e);
    void set(std::size_t index, Outcome outcome, std::optional<Error> error = std::nullopt);
    void note(std::size_t index, const Message& note);

    // `signalled`: a signal came during the run.
    ExitStatus status(bool signalled) const;
    nlohmann::ordered_json json(ExitStatus status) const;

private:
    bool left_undone() const;

    std::string command_;
    std::vector<FolderOutcome> folders_;
    std::optional<Error> run_error_;
};

// The document of a command refused (or unable to run) before any folder.
nlohmann::ordered_json failure_json(std::string_view command, ExitStatus status, const Error& e);

std::string_view status_word(ExitStatus status);

}  // namespace qv
