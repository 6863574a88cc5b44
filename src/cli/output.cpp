/*
 * Carries what the commands print and measures text for the terminal. Lines, JSON and bar redraws
 * pass through put, which notes the first failed write to standard output in file-wide state;
 * checked_output turns that into an exit status, so it belongs after the last print. The quiet
 * switch is file-wide too and has to be set before notes are printed or a progress style is asked
 * for.
 */
#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli_texts.h"
#include "core/i18n/i18n.h"
#include "base/message.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace qv {

namespace {

bool output_lost = false;
int lost_because = 0;
bool quiet_mode = false;

bool put(std::FILE* to, std::string_view text) {
    const bool written = write_text(to, text);
    // Only the first loss on standard output is kept, with errno read before a later call can
    // change it. A failed write to standard error is only returned to the caller.
    if (!written && to == stdout && !output_lost) {
        output_lost = true;
        lost_because = errno;
    }
    return written;
}

// Expects the first byte of a UTF-8 character; a continuation byte would be taken for the start of
// a two-byte one.
std::size_t char_length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }
// An approximation by lead byte: U+4E2D (0xE4) takes two columns, "é" (0xC3) and "→" (0xE2) take
// one.
std::size_t char_width(unsigned char lead) { return lead >= 0xE3 ? 2 : 1; }

// Escapes only where a terminal that understands them asked for no restraint.
bool escapes_wanted() {
    if (platform().env("NO_COLOR")) return false;
    const auto term = platform().env("TERM");
    return !term || *term != "dumb";
}

}  // namespace

std::string shown(const Message& m) { return render(m, current_language()); }

void print_line(std::string_view text) { (void)put(stdout, std::string(text) + '\n'); }
void print_error(std::string_view text) { (void)put(stderr, std::string(text) + '\n'); }
bool print_raw(std::FILE* to, std::string_view text) { return put(to, text); }

void print_json(const nlohmann::ordered_json& value) {
    // An indent of -1 keeps the document on one line; `replace` puts U+FFFD for invalid UTF-8,
    // where dump would otherwise throw.
    print_line(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// What a text table entry says after its last placeholder, in `language`.
std::string advice_in(std::string_view entry, Language language) {
    const std::string text = text_in(entry, language);
    const auto at = text.rfind("{}");
    return at == std::string::npos ? text : text.substr(at + 2);
}

std::string cli_wording(std::string_view message) {
    std::string text(message);
    // The message is already rendered, so the advice is found by its fixed wording in either
    // language. A message without it comes back unchanged.
    for (Language language : {Language::Chinese, Language::English}) {
        const std::string window = advice_in(cli_text::in_use_window, language);
        if (auto at = text.find(window); at != std::string::npos)
            text.replace(at, window.size(), advice_in(cli_text::in_use, language));
    }
    return text;
}

ExitStatus refuse(const Error& e) {
    print_error(cli_wording(render(e.text(), current_language())));
    return ExitStatus::refused;
}

void print_notes(const std::vector<std::string>& notes) {
    if (quiet_mode) return;
    for (const auto& note : notes) print_error(note);
}

ExitStatus checked_output(ExitStatus status) {
    if (!output_lost) return status;
    print_error(tr("无法写出输出: {}", {std::strerror(lost_because ? lost_because : EIO)}));
    // Only `done` is overruled; a refusal or an interrupt keeps its own status.
    return status == ExitStatus::done ? ExitStatus::could_not_run : status;
}

void set_quiet(bool quiet) { quiet_mode = quiet; }
bool quiet() { return quiet_mode; }

std::string fit_columns(std::string_view text, std::size_t columns) {
    std::size_t used = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        const auto lead = static_cast<unsigned char>(text[end]);
        const std::size_t length = char_length(lead);
        const std::size_t width = char_width(lead);
        // Stops before a character that would cross the limit or is cut off at the end: "a中b" in 2
        // columns gives "a", one column short.
        if (used + width > columns || end + length > text.size()) break;
        used += width;
        end += length;
    }
    return std::string(text.substr(0, end));
}

std::size_t text_columns(std::string_view text) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size(); i += char_length(static_cast<unsigned char>(text[i])))
        used += char_width(static_cast<unsigned char>(text[i]));
    return used;
}

std::string pad_columns(std::string_view text, std::size_t columns) {
    const std::size_t used = text_columns(text);
    // Text already wider than `columns` is returned whole, and the test keeps the unsigned
    // subtraction from wrapping.
    return std::string(text) + std::string(used < columns ? columns - used : 0, ' ');
}

ProgressStyle progress_style() {
    if (quiet_mode) return ProgressStyle::none;
    return output_is_terminal() ? ProgressStyle::bar : ProgressStyle::lines;
}

std::size_t output_columns() { return terminal_columns().value_or(80); }

std::string line_reset(std::size_t columns) {
    if (escapes_wanted()) return "\r\x1b[K";
    // Built by append: g++ 12 at -O3 warns falsely (-Wrestrict) on "literal" + string.
    std::string blank = "\r";
    // One blank fewer than the columns (79 on 80), so the cursor does not wrap to the next line
    // before the second \r.
    return blank.append(columns > 1 ? columns - 1 : 0, ' ').append("\r");
}

}  // namespace qv
