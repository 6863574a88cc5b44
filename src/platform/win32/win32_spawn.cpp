// Child processes: command lines by the standard quoting rules, detached
// starts, and runs with both output streams captured.

#include <thread>

#include "platform/win32/win32_platform.h"

namespace qv::win32 {

void append_argument(std::wstring& line, std::wstring_view arg) {
    const bool quote = arg.empty() || arg.find_first_of(L" \t") != std::wstring_view::npos;
    if (quote) line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // Backslashes before a quote are doubled, and the quote escaped.
            if (c == L'"') line.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        line += c;
    }
    // ... and before the closing quote.
    if (quote) {
        line.append(backslashes, L'\\');
        line += L'"';
    }
}

std::wstring command_line(const std::string& program, const std::vector<std::string>& args) {
    return command_line(std::wstring_view(widen(program)), args);
}

std::wstring command_line(std::wstring_view program, const std::vector<std::string>& args) {
    std::wstring line;
    append_argument(line, program);
    for (const auto& arg : args) {
        line += L' ';
        append_argument(line, widen(arg));
    }
    return line;
}

namespace {

struct Child {
    Handle process;
    Handle thread;
};

// A program named without a folder is one of the system's own (`cmd`,
// `explorer`), taken from the system folders by full path: the search path
// starts with this program's own folder, where anything may lie beside it.
Result<std::wstring> program_path(const std::string& program) {
    const fs::path given(widen(program));
    if (given.has_parent_path()) return given.native();
    const fs::path file = given.has_extension() ? given : fs::path(given).replace_extension(L".exe");
    for (auto folder_of : {::GetSystemDirectoryW, ::GetWindowsDirectoryW}) {
        wchar_t folder[MAX_PATH + 1] = {};
        const UINT n = folder_of(folder, MAX_PATH + 1);
        if (n == 0 || n > MAX_PATH) continue;
        const std::wstring candidate = (fs::path(folder) / file).native();
        const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
    }
    return fail(os_error(ERROR_FILE_NOT_FOUND));
}

// `flags` adds to the creation flags (CREATE_NO_WINDOW for a captured run:
// a console program started from the window would flash one up).
Result<Child> start(const std::string& program, const std::vector<std::string>& args, STARTUPINFOW& startup,
                    BOOL inherit, DWORD flags) {
    auto path = program_path(program);
    QV_TRY(path);
    std::wstring line = command_line(std::wstring_view(*path), args);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(path->c_str(), line.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr, &startup,
                          &info))
        return fail(last_error());
    return Child{Handle(info.hProcess), Handle(info.hThread)};
}

struct Pipe {
    Handle read;
    Handle write;  // inherited by the child
};

Result<Pipe> make_pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!::CreatePipe(&r, &w, &inherit, 0)) return fail(last_error());
    Pipe p{Handle(r), Handle(w)};
    // Only the child's end is inherited.
    ::SetHandleInformation(p.read.get(), HANDLE_FLAG_INHERIT, 0);
    return p;
}

std::string drain(HANDLE h) {
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    return bytes;
}

Result<Handle> null_input() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle h(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                           nullptr));
    if (!h) return fail(last_error());
    return h;
}

}  // namespace

Status Win32Platform::spawn_detached(const std::string& program, const std::vector<std::string>& args) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    auto child = start(program, args, startup, FALSE, 0);
    QV_TRY(child);
    return {};  // both handles close here; the child runs on
}

Result<CommandOutput> Win32Platform::run_captured(const std::string& program, const std::vector<std::string>& args) {
    auto out = make_pipe();
    QV_TRY(out);
    auto err = make_pipe();
    QV_TRY(err);
    auto input = null_input();
    QV_TRY(input);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input->get();
    startup.hStdOutput = out->write.get();
    startup.hStdError = err->write.get();
    auto child = start(program, args, startup, TRUE, CREATE_NO_WINDOW);
    // Our copies of the child's ends go, so the reads end when the child's do.
    out->write = Handle();
    err->write = Handle();
    *input = Handle();
    QV_TRY(child);

    CommandOutput result;
    // Both at once: a child that fills one pipe while we wait on the other would stall.
    std::thread err_reader([&] { result.err = drain(err->read.get()); });
    result.out = drain(out->read.get());
    err_reader.join();

    if (::WaitForSingleObject(child->process.get(), INFINITE) == WAIT_FAILED) return fail(last_error());
    DWORD code = 0;
    if (!::GetExitCodeProcess(child->process.get(), &code)) return fail(last_error());
    result.exit_code = static_cast<int>(code);
    return result;
}

std::string Win32Platform::console_text(std::string_view bytes) {
    if (bytes.empty()) return {};
    const UINT page = ::GetOEMCP();
    const int n = ::MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return std::string(bytes);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return narrow(wide);
}

}  // namespace qv::win32
