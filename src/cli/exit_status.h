#pragma once
// What quorvane-cli's exit status tells a script.

namespace qv {

enum class ExitStatus : int {
    done = 0,
    folder_failed = 1,  // at least one folder failed; the others were done
    usage = 2,          // the words did not fit the command
    refused = 3,        // refused before anything changed
    could_not_run = 4,  // a root, the scan or the output failed: the command could not do its work
    interrupted = 5,    // a signal: the step under way was finished or undone, nothing else started
};

constexpr int exit_code(ExitStatus s) { return static_cast<int>(s); }

}  // namespace qv
