#include "main/state/status_texts.h"

#include <fmt/format.h>

#include "core/format.h"

namespace qv {

namespace {
bool zh(Language lang) { return lang == Language::Chinese; }
}  // namespace

std::string scanning_status(Language lang, std::string_view current, std::size_t done, std::size_t total) {
    return zh(lang) ? fmt::format("正在扫描: {} ({}/{})", current, done, total)
                    : fmt::format("Scanning: {} ({}/{})", current, done, total);
}

std::string scan_done_status(Language lang, std::size_t found) {
    return zh(lang) ? fmt::format("扫描完成，共找到 {} 个大文件夹", found)
                    : fmt::format("Scan complete, found {} large folders", found);
}

std::string move_started_status(Language lang, std::uint64_t total_bytes) {
    return zh(lang) ? fmt::format("准备迁移... 总大小: {}", format_size(total_bytes))
                    : fmt::format("Preparing to move... Total size: {}", format_size(total_bytes));
}

std::string finished_with_errors_status(Language lang, std::uint32_t errors, std::string_view log_path) {
    return zh(lang) ? fmt::format("迁移完成，但有 {} 个错误。日志: {}", errors, log_path)
                    : fmt::format("Finished with {} error(s). Log: {}", errors, log_path);
}

std::string thread_refused_status(Language lang, std::string_view reason) {
    return zh(lang) ? fmt::format("无法启动后台线程: {}", reason)
                    : fmt::format("Could not start a background thread: {}", reason);
}

std::string analyzing_text(Language lang, std::string_view current) {
    return zh(lang) ? fmt::format("正在分析: {}", current) : fmt::format("Analyzing: {}", current);
}

std::string speed_text(Language lang, std::string_view rate) {
    return zh(lang) ? fmt::format("速度: {}", rate) : fmt::format("Speed: {}", rate);
}

std::string eta_text(Language lang, std::string_view duration) {
    return zh(lang) ? fmt::format("剩余: {}", duration) : fmt::format("ETA: {}", duration);
}

const std::string_view status_glyphs =
    "正在扫描扫描完成，共找到个大文件夹准备迁移... 总大小迁移完成，但有个错误。日志"
    "无法启动后台线程正在分析速度剩余";

}  // namespace qv
