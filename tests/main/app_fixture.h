#pragma once
// A window state with fake job starters, a private log folder and a
// platform that records the programs the window would start.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "core/i18n/i18n.h"
#include "core/log/log.h"
#include "main/state/app_state.h"
#include "main/state/ui_context.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"
#include "core/relocate/move_back/run_move_back.h"

namespace qv::test {

// Records started programs instead of running them. The desktop's opener
// and file manager service answer as on a desktop where both work (a test
// may answer otherwise); other programs run.
class RecordingPlatform : public FaultPlatform {
public:
    RecordingPlatform() {
        set_run_captured([this](const std::string& program, const std::vector<std::string>& args) -> Result<CommandOutput> {
            if (program == "xdg-open") {
                if (refuse_spawn) return fail("No such file or directory (os error 2)");
                return CommandOutput{0, "", ""};
            }
            if (program == "gdbus") return CommandOutput{0, "()\n", ""};
            return system_platform().run_captured(program, args);
        });
    }
    Status spawn_detached(const std::string& program, const std::vector<std::string>& args) override {
        if (refuse_spawn) return fail("No such file or directory (os error 2)");
        std::vector<std::string> command{program};
        command.insert(command.end(), args.begin(), args.end());
        spawned.push_back(std::move(command));
        return {};
    }
    std::vector<std::vector<std::string>> spawned;
    bool refuse_spawn = false;  // no such program, as without a file manager
};

// Jobs that record what they were given; `start` runs the body at once on
// the caller's thread, keeps it for the test to run later (`hold`: a worker
// that has not got to it yet), or refuses like a system out of threads.
struct FakeJobs {
    int scans = 0;
    std::vector<MoveOptions> moves;
    std::vector<MoveBackOptions> moves_back;
    bool refuse = false;
    bool hold = false;
    std::vector<std::function<void()>> held;

    Jobs jobs() {
        Jobs j;
        j.scan = [this](EventSender, RedrawRequest) { ++scans; };
        j.move = [this](MoveOptions o) { moves.push_back(std::move(o)); };
        j.move_back = [this](MoveBackOptions o) { moves_back.push_back(std::move(o)); };
        j.start = [this](std::function<void()> body) -> Status {
            if (refuse) return fail("Resource temporarily unavailable");
            if (hold)
                held.push_back(std::move(body));
            else
                body();
            return {};
        };
        return j;
    }
};

class AppTest : public ::testing::Test {
protected:
    AppTest() : scoped_(platform_) {
        platform_.set_local_app_data(home_.path());
        close_log_for_tests();
        set_language(Language::Chinese);
        ui.jobs = fake.jobs();
    }
    ~AppTest() override {
        set_language(Language::Chinese);
        close_log_for_tests();
    }

    void english() {
        state.language = Language::English;
        set_language(Language::English);
    }

    static FolderItem folder(std::string name, std::uint64_t size, RootKind kind = RootKind::Local) {
        return FolderItem{std::filesystem::path("/data") / name, std::move(name), size, kind};
    }

    TempDir home_;
    RecordingPlatform platform_;
    ScopedPlatform scoped_;

public:
    // Ticks rows by their place in `items`.
    void tick(std::initializer_list<std::size_t> rows) {
        for (std::size_t i : rows) state.selected.insert(state.items[i].path);
    }
    // The paths of those rows, as `selected` holds them.
    std::set<std::filesystem::path> paths(std::initializer_list<std::size_t> rows) const {
        std::set<std::filesystem::path> out;
        for (std::size_t i : rows) out.insert(state.items[i].path);
        return out;
    }

    FakeJobs fake;
    AppState state = make_app_state();
    UiContext ui;
};

}  // namespace qv::test
