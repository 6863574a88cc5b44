#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder.h"
#include "core/i18n/i18n.h"
#include "core/locks/locks.h"

namespace qv {

namespace {
// Only A-Z is folded, whatever the locale; other bytes must be equal. The size test has to come
// first, because std::equal reads as many characters from b as a has.
bool ascii_iequal(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}
}  // namespace

// The whole text must match: "LOCK" does, "app.lock" does not.
bool is_lock_file_name(const std::filesystem::path& name) {
    static constexpr std::array<std::string_view, 3> names{"lock", ".lock", "lockfile"};
    const std::string text = path_text(name);
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return ascii_iequal(text, n); });
}

std::string pid_list_text(const PidList& pids) { return fmt::format("[{}]", fmt::join(pids, ", ")); }

std::string named_pid_list_text(const ProcessList& processes) {
    std::vector<std::string> each;
    for (const auto& p : processes) each.push_back(p.name.empty() ? std::to_string(p.pid) : fmt::format("{} ({})", p.pid, p.name));
    return fmt::format("[{}]", fmt::join(each, ", "));
}

Message process_list_text(const ProcessList& processes) {
    if (processes.empty()) return say("未找到占用的进程");
    std::string text;
    for (const auto& p : processes) {
        if (!text.empty()) text += ", ";
        text += p.name.empty() ? fmt::format("PID {}", p.pid) : fmt::format("{} (PID {})", p.name, p.pid);
    }
    return text;
}

}  // namespace qv
