#include <system_error>
#include <thread>
#include <utility>

#include "core/folder.h"
#include "core/i18n/i18n.h"
#include "core/locks/locks.h"
#include "core/relocate/health/folder_health.h"
#include "core/relocate/move_back/move_back.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/health/relocated_list.h"
#include "core/scanner/scan.h"
#include "main/state/ui_context.h"
#include "core/relocate/move_back/run_move_back.h"

namespace qv {

Status start_detached(std::function<void()> body) {
    try {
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
    // Walks every relocated folder: seconds on a cold cache, so never on the
    // window's thread. A window that is gone gets no redraw.
    jobs.relocated = [](EventSender events, RedrawRequest redraw, std::uint64_t request) {
        if (events.send(RelocatedListed{request, list_relocated()}) && redraw) redraw();
    };
    jobs.repair = [](EventSender events, RedrawRequest redraw, std::filesystem::path link) {
        auto repaired = repair_link(link);
        Message message = repaired ? std::move(*repaired) : say("修复失败: {}: {}", {path_text(link), repaired.error().text()});
        if (events.send(Repaired{std::move(link), std::move(message)}) && redraw) redraw();
    };
    // An old copy of many files takes seconds to delete: never on the window's thread.
    jobs.recover = [](EventSender events, RedrawRequest redraw) {
        auto notes = recover_moves([&](const std::filesystem::path& place, std::uint64_t removed) {
            if (events.send(Recovering{place, removed}) && redraw) redraw();
        });
        if (events.send(Recovered{std::move(notes)}) && redraw) redraw();
    };
    // One pass over the system's processes for all folders at once.
    jobs.users = [](EventSender events, RedrawRequest redraw, std::uint64_t request,
                    std::vector<std::filesystem::path> folders) {
        auto found = find_folder_users(folders);
        FoldersInUse answer{request, {}};
        for (std::size_t i = 0; i < folders.size(); ++i) answer.users.emplace_back(std::move(folders[i]), std::move(found[i]));
        if (events.send(std::move(answer)) && redraw) redraw();
    };
    return jobs;
}

}  // namespace qv
