// Programs and a look at the gateway library on Windows: CreateProcess,
// LoadLibraryEx.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "qk/platform.h"
#include "system_calls.h"

namespace qk::platform {

namespace fs = std::filesystem;

// ---- Programs ----------------------------------------------------------------------

char path_list_separator() { return ';'; }

// Any slash, backslash or colon counts as naming a folder or drive, so "bin/tool" and "C:tool" do,
// and a bare "tool" does not.
bool names_folder(const std::string& name) { return name.find_first_of("/\\:") != std::string::npos; }

std::string program_file(const std::string& name) {
    // The last four characters are compared case-insensitively, so "RUN.EXE" is kept and "run"
    // becomes "run.exe"; a name shorter than four characters compares an empty tail and always
    // gets ".exe" added.
    const std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    return _stricmp(tail.c_str(), ".exe") == 0 ? name : name + ".exe";
}

bool is_program(const char* path) {
    std::error_code ec;
    // The error_code overload does not throw: a missing or unreadable path gives false, and any
    // regular file counts, whatever its extension.
    return fs::is_regular_file(path, ec);
}

// Mode 4 asks about read permission and mode 2 about write permission; _access gives 0 when it is
// granted.
bool may_read(const char* path) { return _access(path, 4) == 0; }
bool may_write(const char* path) { return _access(path, 2) == 0; }

namespace {

// One argument quoted as the C runtime reads it back into argv.
void append_quoted(std::string& cmd, const std::string& arg) {
    // An empty argument, or one holding a blank, tab, newline, vertical tab or quote, is quoted;
    // any other goes in unchanged.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        cmd += arg;
        return;
    }
    cmd += '"';
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes escape only before a quote: there each is doubled and one more escapes the
        // quote, so a\" becomes a\\\"; before any other character they are copied as they are.
        if (c == '"') cmd.append(backslashes * 2 + 1, '\\');
        else cmd.append(backslashes, '\\');
        backslashes = 0;
        cmd += c;
    }
    cmd.append(backslashes * 2, '\\');
    cmd += '"';
}

std::vector<char> command_line(const std::string& shown, const std::vector<std::string>& args) {
    std::string cmd;
    // The shown name becomes the child's argv[0]; the file actually started is the exe given to
    // CreateProcessA.
    append_quoted(cmd, shown);
    for (const auto& a : args) {
        cmd += ' ';
        append_quoted(cmd, a);
    }
    // CreateProcessA takes a writable command line, so it gets a NUL-terminated copy of its own.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    return line;
}

}  // namespace

ProgramRun run_program(const std::string& exe, const std::string& shown, const std::vector<std::string>& args,
                       bool output_to_error) {
    ProgramRun o;
    std::vector<char> line = command_line(shown, args);
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // The child shares this process's input and error; its output goes to standard error when
    // output_to_error, leaving standard output to this process.
    si.hStdOutput = GetStdHandle(output_to_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    std::memset(&pi, 0, sizeof pi);
    // Flushing every C stream first puts output this process has buffered ahead of the child's on
    // the shared handles.
    std::fflush(nullptr);
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        o.error = "cannot start " + exe + " (error " + std::to_string(GetLastError()) + ")";
        return o;
    }
    o.started = true;
    CloseHandle(pi.hThread);
    // Waits with no time limit; exit_code is set only when GetExitCodeProcess succeeds.
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) o.exit_code = static_cast<int>(code);
    CloseHandle(pi.hProcess);
    return o;
}

// Runs exe with no arguments and one environment variable set, gathering its standard output and
// error together; nullopt only when the pipe or the process cannot be made.
std::optional<std::string> program_output(const std::string& exe, const char* variable, const char* value) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &sa, 0)) return std::nullopt;
    // Only the write end is meant for the child; the read end stays with this process.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    // With NUL as its input the child reads end of data at once instead of waiting on the console.
    HANDLE null_in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    std::vector<char> line = command_line(exe, {});
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = null_in;
    si.hStdOutput = write_end;
    si.hStdError = write_end;
    PROCESS_INFORMATION pi;
    std::memset(&pi, 0, sizeof pi);
    // The variable is set in this process's own environment just around CreateProcessA, which
    // hands that environment to the child, then deleted again.
    SetEnvironmentVariableA(variable, value);
    const BOOL ok = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA(variable, nullptr);
    // After this the child holds the only write end, so ReadFile sees the end once the child
    // closes it; without it the read loop would never finish.
    CloseHandle(write_end);
    if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
    if (!ok) {
        CloseHandle(read_end);
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(read_end, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    CloseHandle(read_end);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return out;
}

// ---- Looking at the gateway library -------------------------------------------------

// From the tool's folder, then along the system's search path (system
// folders, the Windows folder, PATH; never the working folder).
LibraryLook look_for_library(const std::string& folder) {
    const std::string library = library_file("PortalLib");
    LibraryLook p;
    const fs::path beside = fs::path(folder) / library;
    std::error_code ec;
    // places collects, in words, every place tried and how it went.
    p.places = "PortalLib.dll was looked for in " + folder + " (the tool's folder): ";
    if (fs::exists(beside, ec)) {
        p.library = detail::system_calls.load_to_look(beside.string().c_str());
        if (p.library != nullptr) {
            p.path = beside.string();
            return p;
        }
        // A copy here that cannot be loaded does not end the search; the system path is tried
        // next.
        p.places += "there, but it cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    } else {
        p.places += "not there";
    }
    std::vector<std::string> folders;
    char dir[MAX_PATH];
    if (GetSystemDirectoryA(dir, MAX_PATH) > 0) folders.push_back(dir);
    if (GetWindowsDirectoryA(dir, MAX_PATH) > 0) folders.push_back(dir);
    if (const char* path = std::getenv("PATH")) {
        std::string rest = path;
        std::size_t start = 0;
        // The "<=" takes the entry after the last ';'; empty entries are skipped, so "a;;b" gives
        // "a" and "b", then start reaches 5 and the loop stops.
        while (start <= rest.size()) {
            std::size_t end = rest.find(';', start);
            if (end == std::string::npos) end = rest.size();
            if (end > start) folders.push_back(rest.substr(start, end - start));
            start = end + 1;
        }
    }
    p.places += "; then along the system's search path (the system folders, the Windows folder and PATH; "
                "the working folder is not searched): ";
    for (const auto& f : folders) {
        const fs::path candidate = fs::path(f) / library;
        if (!fs::exists(candidate, ec)) continue;
        p.library = detail::system_calls.load_to_look(candidate.string().c_str());
        if (p.library != nullptr) {
            p.path = candidate.string();
            return p;
        }
        p.places += "found as " + candidate.string() + ", but it cannot be loaded (error " +
                    std::to_string(GetLastError()) + ")";
        // The first folder holding the file ends the search even when its copy fails to load.
        return p;
    }
    p.places += "not found";
    return p;
}

}  // namespace qk::platform
