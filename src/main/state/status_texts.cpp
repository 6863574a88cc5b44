#include "main/state/status_texts.h"

#include "core/format.h"
#include "core/i18n/message.h"

namespace qv {

std::string scanning_status(Language lang, std::string_view current, std::size_t done, std::size_t total) {
    return render(say("正在扫描: {} ({}/{})", {std::string(current), std::to_string(done), std::to_string(total)}), lang);
}

std::string scan_done_status(Language lang, std::size_t found) {
    return render(say("扫描完成，共找到 {} 个大文件夹", {std::to_string(found)}), lang);
}

std::string move_started_status(Language lang, std::uint64_t total_bytes) {
    return render(say("准备迁移... 总大小: {}", {format_size(total_bytes)}), lang);
}

std::string thread_refused_status(Language lang, std::string_view reason) {
    return render(say("无法启动后台线程: {}", {std::string(reason)}), lang);
}

std::string analyzing_text(Language lang, std::string_view current) {
    return render(say("正在分析: {}", {std::string(current)}), lang);
}

std::string speed_text(Language lang, std::string_view rate) { return render(say("速度: {}", {std::string(rate)}), lang); }

std::string eta_text(Language lang, std::string_view duration) {
    return render(say("剩余: {}", {std::string(duration)}), lang);
}

const std::string_view status_glyphs =
    "正在扫描扫描完成，共找到个大文件夹准备迁移... 总大小迁移完成，但有个错误。日志"
    "无法启动后台线程正在分析速度剩余";

}  // namespace qv
