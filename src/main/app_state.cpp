#include "main/app_state.h"

#include <utility>

#include "main/captions.h"

namespace qv {

std::filesystem::path default_target_root() {
#ifdef _WIN32
    return std::filesystem::path(L"D:\\AppData");
#else
    return std::filesystem::path("/mnt/data") / "AppData";
#endif
}

AppState make_app_state() {
    AppState s;
    auto [tx, rx] = make_channel<WorkerEvent>();
    s.events_rx = std::move(rx);
    s.events_tx = std::move(tx);
    s.target_root = default_target_root();
    // The Chinese captions are the text table's keys, so this is its ready text.
    s.status = std::string(caption::ready);
    s.pause_flag = make_pause_flag();
    return s;
}

}  // namespace qv
