// Processes: who holds a file (Restart Manager), ending a process, and the
// machine-wide single-instance mutex.

#include "platform/win32/win32_platform.h"

#include <restartmanager.h>

#include <fmt/format.h>


namespace qv::win32 {

namespace {

class RestartManagerSession {
public:
    DWORD start() {
        WCHAR key[CCH_RM_SESSION_KEY + 1]{};
        const DWORD r = ::RmStartSession(&handle_, 0, key);
        started_ = r == ERROR_SUCCESS;
        return r;
    }
    ~RestartManagerSession() {
        if (started_) ::RmEndSession(handle_);
    }
    DWORD handle() const { return handle_; }

private:
    DWORD handle_ = 0;
    bool started_ = false;
};

class MutexGuard final : public InstanceGuard {
public:
    explicit MutexGuard(Handle h) : h_(std::move(h)) {}
    // Created owned by the main thread, which also destroys the guard.
    ~MutexGuard() override { ::ReleaseMutex(h_.get()); }

private:
    Handle h_;
};

}  // namespace

Result<std::vector<std::uint32_t>> Win32Platform::pids_holding(const fs::path& file) {
    RestartManagerSession session;
    if (const DWORD r = session.start(); r != ERROR_SUCCESS)
        return fail(say("无法启动 Restart Manager 会话: {}", {std::to_string(r)}));
    const std::wstring name = file.native();
    LPCWSTR names[] = {name.c_str()};
    if (const DWORD r = ::RmRegisterResources(session.handle(), 1, names, 0, nullptr, 0, nullptr); r != ERROR_SUCCESS)
        return fail(say("无法注册资源: {}", {std::to_string(r)}));

    UINT needed = 0;
    UINT count = 0;
    DWORD reasons = 0;
    (void)::RmGetList(session.handle(), &needed, &count, nullptr, &reasons);
    if (needed == 0) return std::vector<std::uint32_t>{};

    std::vector<RM_PROCESS_INFO> records(needed);
    count = needed;
    const DWORD r = ::RmGetList(session.handle(), &needed, &count, records.data(), &reasons);
    // ERROR_MORE_DATA: the list grew between the two calls; what fitted is the answer.
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) return fail(say("获取进程列表失败: {}", {std::to_string(r)}));
    const std::size_t n = std::min<std::size_t>(count, records.size());
    std::vector<std::uint32_t> pids;
    pids.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        pids.push_back(records[i].Process.dwProcessId);
        named_.remember(records[i]);
    }
    return pids;
}

void NamedProcesses::remember(const RM_PROCESS_INFO& info) {
    std::lock_guard lock(mutex_);
    named_[info.Process.dwProcessId] = {info.Process.ProcessStartTime, info.ApplicationType};
}

void NamedProcesses::remember_found(std::uint32_t pid, const Named& seen) {
    std::lock_guard lock(mutex_);
    named_[pid] = seen;
}

std::optional<NamedProcesses::Named> found_process(HANDLE process, std::uint32_t pid) {
    NamedProcesses::Named seen;
    FILETIME exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &seen.started, &exited, &kernel, &user)) return std::nullopt;
    DWORD session = 1;
    using IsCritical = BOOL(WINAPI*)(HANDLE, PBOOL);  // Windows 8.1 and later
    static const auto is_critical = reinterpret_cast<IsCritical>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "IsProcessCritical")));
    BOOL critical = FALSE;
    if (::ProcessIdToSessionId(pid, &session) && session == 0) seen.type = RmService;
    else if (is_critical && is_critical(process, &critical) && critical) seen.type = RmCritical;
    return seen;
}

std::optional<NamedProcesses::Named> NamedProcesses::find(std::uint32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = named_.find(pid);
    if (it == named_.end()) return std::nullopt;
    return it->second;
}

namespace {

constexpr DWORD exit_wait_ms = 5000;

bool same_time(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Why `process` must not be ended, if it must not: this program itself, one
// nobody found using the folder, a service or a part of the system, or
// another process that took the identifier after the found one ended (or
// one whose start cannot be read, so cannot be told from such a one). The
// same for what the Restart Manager named and what was found by its path.
std::optional<Message> refusal(std::uint32_t pid, HANDLE process, const std::optional<NamedProcesses::Named>& named) {
    if (pid == ::GetCurrentProcessId()) return say("不会结束本程序自己（进程 {}）", {std::to_string(pid)});
    if (!named) return say("进程 {} 不是被发现占用或使用该文件夹的进程，不会结束", {std::to_string(pid)});
    if (named->type == RmService || named->type == RmCritical)
        return say("不会结束系统服务或关键进程（进程 {}）", {std::to_string(pid)});
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user) || !same_time(created, named->started))
        return say("进程 {} 已不是占用文件的那个进程", {std::to_string(pid)});
    return std::nullopt;
}

}  // namespace

// Ends the process, then waits (bounded) until it is gone, so the retry that
// follows does not meet its open files still.
Status end_named_process(std::uint32_t pid, const NamedProcesses& named) {
    Handle process(::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    if (!process) return fail(last_error());
    if (auto why = refusal(pid, process.get(), named.find(pid))) return fail(*why);
    if (!::TerminateProcess(process.get(), 1)) return fail(last_error());
    if (::WaitForSingleObject(process.get(), exit_wait_ms) != WAIT_OBJECT_0)
        return fail(say("进程 {} 在 {} 秒内没有退出", {std::to_string(pid), std::to_string(exit_wait_ms / 1000)}));
    return {};
}

Status Win32Platform::terminate_process(std::uint32_t pid) { return end_named_process(pid, named_); }

Result<std::unique_ptr<InstanceGuard>> Win32Platform::claim_single_instance(const std::string& name) {
    // The global namespace: one copy per machine, across users' sessions.
    const std::wstring full = L"Global\\" + widen(name);
    HANDLE raw = ::CreateMutexW(nullptr, TRUE, full.c_str());
    const DWORD err = ::GetLastError();  // before any other call
    Handle mutex(raw);
    if (!mutex) return fail(os_error(err));
    if (err == ERROR_ALREADY_EXISTS) return std::unique_ptr<InstanceGuard>();
    return std::unique_ptr<InstanceGuard>(std::make_unique<MutexGuard>(std::move(mutex)));
}

}  // namespace qv::win32
