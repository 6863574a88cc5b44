#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

std::shared_ptr<std::atomic<bool>> interrupt_flag;
static_assert(std::atomic<bool>::is_always_lock_free);

// Only what is safe in a signal handler: one lock-free store.
extern "C" void on_interrupt(int) { interrupt_flag->store(true, std::memory_order_release); }

}  // namespace

bool output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<std::size_t> terminal_columns() {
    struct ::winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return size.ws_col;
}

// The order the C library itself reads them in for messages.
std::string user_locale_name() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

void use_utf8_console() {}

bool write_text(std::FILE* to, std::string_view utf8) {
    return std::fwrite(utf8.data(), 1, utf8.size(), to) == utf8.size() && std::fflush(to) == 0;
}

// A service manager stops with SIGTERM, a closed terminal sends SIGHUP:
// each ends the work the way Ctrl-C does.
void cancel_on_interrupt(std::shared_ptr<std::atomic<bool>> flag) {
    interrupt_flag = std::move(flag);
    struct ::sigaction action{};
    action.sa_handler = on_interrupt;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void ignore_broken_pipe() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace qv
