#pragma once
// A child process for the lock tests: a shell that opens the given files
// and sleeps, or runs a script of the test's. Killed and reaped when the
// object goes.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qv::test {

class ChildProcess {
public:
    // Holds every file of `files` open for reading until killed.
    explicit ChildProcess(const std::vector<std::filesystem::path>& files) {
        std::string script;
        int fd = 3;
        for (std::size_t i = 0; i < files.size(); ++i) script += "exec " + std::to_string(fd++) + "<\"$" + std::to_string(i + 1) + "\"; ";
        script += "exec sleep 60";
        std::vector<std::string> args;
        for (const auto& f : files) args.push_back(f.string());
        start(script, args);
    }
    // `script` run by sh with `args` as $1, $2...: "cd \"$1\" && exec sleep 60".
    ChildProcess(const std::string& script, const std::vector<std::string>& args) { start(script, args); }
    ~ChildProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        wait();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }
    // The exit status, once the process has ended.
    int wait() {
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    void start(const std::string& script, const std::vector<std::string>& script_args) {
        std::vector<std::string> args{"sh", "-c", script, "sh"};
        args.insert(args.end(), script_args.begin(), script_args.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "sh", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }

    pid_t pid_ = -1;
};

// Waits (up to a few seconds) until `ready` holds: the child needs a moment to open its files.
template <class F>
bool eventually(F ready) {
    for (int i = 0; i < 500; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace qv::test
