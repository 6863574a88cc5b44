#include <system_error>
#include <thread>
#include <utility>

#include "core/relocate/move_back.h"
#include "core/scanner/scan.h"
#include "main/ui_context.h"

namespace qv {

Status start_detached(std::function<void()> body) {
    try {
        // Nothing joins this thread, so `body` must own or outlive what it uses. The catch covers
        // only a failed start; an exception escaping `body` ends the process.
        std::thread(std::move(body)).detach();
        return {};
    } catch (const std::system_error& e) {
        return fail(e.what());
    }
}

Jobs real_jobs() {
    Jobs jobs;
    jobs.scan = [](EventSender events, RedrawRequest redraw) { run_scan(std::move(events), std::move(redraw)); };
    jobs.move = [](MoveOptions options) { run_move(std::move(options)); };
    jobs.move_back = [](MoveBackOptions options) { run_move_back(std::move(options)); };
    return jobs;
}

}  // namespace qv
