#include "cli/output.h"

#include <cstdio>

#include "core/i18n/i18n.h"
#include "platform/console.h"

namespace qv {

namespace {

void put(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

}  // namespace

void print_line(std::string_view text) { put(stdout, text); }
void print_error(std::string_view text) { put(stderr, text); }

void print_json(const nlohmann::ordered_json& value) {
    put(stdout, value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

ExitStatus refuse(const Error& e) {
    print_error(localize(e.message(), current_language()));
    return ExitStatus::refused;
}

void print_notes(const std::vector<std::string>& notes) {
    for (const auto& note : notes) print_error(note);
}

std::string fit_columns(std::string_view text, std::size_t columns) {
    std::size_t used = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        const auto lead = static_cast<unsigned char>(text[end]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t width = lead >= 0xE3 ? 2 : 1;
        if (used + width > columns || end + length > text.size()) break;
        used += width;
        end += length;
    }
    return std::string(text.substr(0, end));
}

ProgressStyle progress_style() { return output_is_terminal() ? ProgressStyle::bar : ProgressStyle::lines; }

std::size_t output_columns() { return terminal_columns().value_or(80); }

}  // namespace qv
