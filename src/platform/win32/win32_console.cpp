#include "platform/console.h"

#include "platform/win32/win32_platform.h"

#include <algorithm>
#include <cstdio>

namespace qv {

namespace {

std::shared_ptr<std::atomic<bool>> interrupt_flag;

// Runs on a thread of its own; true: the process is not ended.
BOOL WINAPI on_console_control(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interrupt_flag->store(true, std::memory_order_release);
    return TRUE;
}

}  // namespace

void cancel_on_interrupt(std::shared_ptr<std::atomic<bool>> flag) {
    interrupt_flag = std::move(flag);
    ::SetConsoleCtrlHandler(on_console_control, TRUE);
}

// Windows ends no program for writing to a closed pipe: the write fails.
void ignore_broken_pipe() {}

bool output_is_terminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::optional<std::size_t> terminal_columns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns <= 0) return std::nullopt;
    return static_cast<std::size_t>(columns);
}

// The display language the user chose for Windows, e.g. "zh-CN".
std::string user_locale_name() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::LCIDToLocaleName(MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) <= 0)
        return {};
    return win32::narrow(name);
}

// UTF-8 text, and the escape that clears a line when a progress bar redraws.
void use_utf8_console() {
    ::SetConsoleOutputCP(CP_UTF8);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(out, &mode)) ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool write_text(std::FILE* to, std::string_view utf8) {
    const HANDLE h = ::GetStdHandle(to == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(h, &mode))
        return std::fwrite(utf8.data(), 1, utf8.size(), to) == utf8.size() && std::fflush(to) == 0;
    std::fflush(to);  // what the C runtime holds goes first
    const std::wstring wide = win32::widen(utf8);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (!::WriteConsoleW(h, wide.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

}  // namespace qv
