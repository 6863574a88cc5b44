#include "main/state/status_texts.h"

#include "core/format.h"
#include "base/message.h"
#include "core/i18n/i18n.h"

namespace qv {

Message scanning_status(std::string_view current, std::size_t done, std::size_t total) {
    return say("正在扫描: {} ({}/{})", {current, std::to_string(done), std::to_string(total)});
}

Message scan_done_status(std::size_t found) { return say("扫描完成，共找到 {} 个大文件夹", {std::to_string(found)}); }

Message move_started_status(std::uint64_t total_bytes) { return say("准备迁移... 总大小: {}", {format_size(total_bytes)}); }

Message thread_refused_status(const Message& reason) { return say("无法启动后台线程: {}", {reason}); }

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
