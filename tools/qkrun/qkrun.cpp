// qkrun [--json] [--ok CODES] TOOL [ARGUMENTS...]
//
// Runs one tool in the current folder, with its arguments unchanged and the
// console handed over as it is, then tells a script how it went: the lines
// the run added to the error log are printed on standard error, each followed
// by a hint where qkrun can see the cause, and the exit status is
//   0  the run logged nothing (or only codes accepted with --ok),
//   1  it logged one or more other codes,
//   2  the tool could not be started (not found, not executable), or qkrun
//      was called wrongly,
//   3  the tool ended abnormally (killed, crashed, or an exit status other
//      than 0, which no tool gives by itself) and logged nothing else.
// With --json one JSON object, and nothing else, is written on standard
// output; the tool's own console output then goes to standard error.
//
// The tool is looked up beside qkrun first, then along the search path,
// whatever the letter case of its name. The error log is the tool's own:
// "ordenes.err" (the earlier-revision tools QKINIMODEM and QKPASS open
// "ORDENES.ERR"), found whatever its letter case.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hints.h"
#include "qk/platform.h"
#include "qk/version.h"
#include "runlog.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kLogged = 1;
constexpr int kNotStarted = 2;
constexpr int kAbnormal = 3;

// ---- Process: the code that differs between the platforms ---------------------

struct Outcome {
    bool started = false;
    std::string error;              // why it was not started
    std::optional<int> exit_code;   // none: ended by a signal
};

#ifdef _WIN32

constexpr char kPathSeparator = ';';
constexpr const char* kLibraryFile = "PortalLib.dll";

bool has_folder(const std::string& s) { return s.find_first_of("/\\:") != std::string::npos; }

std::string with_exe(const std::string& name) {
    const std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    return _stricmp(tail.c_str(), ".exe") == 0 ? name : name + ".exe";
}

bool runnable(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// One argument quoted as the C runtime reads it back into argv.
void append_quoted(std::string& cmd, const std::string& arg) {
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
    append_quoted(cmd, shown);
    for (const auto& a : args) {
        cmd += ' ';
        append_quoted(cmd, a);
    }
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    return line;
}

Outcome start_and_wait(const std::string& exe, const std::string& shown, const std::vector<std::string>& args,
                       bool output_to_error) {
    Outcome o;
    std::vector<char> line = command_line(shown, args);
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(output_to_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    std::memset(&pi, 0, sizeof pi);
    std::fflush(nullptr);
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        o.error = "cannot start " + exe + " (error " + std::to_string(GetLastError()) + ")";
        return o;
    }
    o.started = true;
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) o.exit_code = static_cast<int>(code);
    CloseHandle(pi.hProcess);
    return o;
}

// The tool's description for programs: the tool run with QK_DESCRIBE=facts, its standard
// output read through a pipe.
std::optional<std::string> describe_output(const std::string& exe) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &sa, 0)) return std::nullopt;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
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
    SetEnvironmentVariableA("QK_DESCRIBE", "facts");
    const BOOL ok = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("QK_DESCRIBE", nullptr);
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

void binary_streams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool readable(const fs::path& p) { return _access(p.string().c_str(), 4) == 0; }
bool writable(const fs::path& p) { return _access(p.string().c_str(), 2) == 0; }

// The library as the tool loads it: from the tool's folder, then along the
// system's search path (system folders, the Windows folder, PATH; never the
// working folder). Loaded without running its start-up code, only to look
// names up.
struct Probe {
    HMODULE module = nullptr;
    std::string path;
    std::string places;  // what was looked at, for the hint
};

Probe probe_library(const fs::path& tool_dir) {
    Probe p;
    const fs::path beside = tool_dir / kLibraryFile;
    std::error_code ec;
    p.places = "PortalLib.dll was looked for in " + tool_dir.string() + " (the tool's folder): ";
    if (fs::exists(beside, ec)) {
        p.module = LoadLibraryExA(beside.string().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        if (p.module != nullptr) {
            p.path = beside.string();
            return p;
        }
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
        const fs::path candidate = fs::path(f) / kLibraryFile;
        if (!fs::exists(candidate, ec)) continue;
        p.module = LoadLibraryExA(candidate.string().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        if (p.module != nullptr) {
            p.path = candidate.string();
            return p;
        }
        p.places += "found as " + candidate.string() + ", but it cannot be loaded (error " +
                    std::to_string(GetLastError()) + ")";
        return p;
    }
    p.places += "not found";
    return p;
}

void* probe_symbol(const Probe& p, const std::string& name) {
    return reinterpret_cast<void*>(GetProcAddress(p.module, name.c_str()));
}

void release(Probe& p) {
    if (p.module != nullptr) FreeLibrary(p.module);
    p.module = nullptr;
}

#else

constexpr char kPathSeparator = ':';
constexpr const char* kLibraryFile = "libPortalLib.so";

bool has_folder(const std::string& s) { return s.find('/') != std::string::npos; }

std::string with_exe(const std::string& name) { return name; }

bool runnable(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

// Starts exe; the child runs prepare() just before exec. The child reports a
// failed exec through a pipe; a successful exec closes it, so the parent
// reads nothing.
template <typename Prepare>
Outcome start_and_wait_with(const std::string& exe, const std::vector<std::string>& argv_s, Prepare prepare) {
    Outcome o;
    int report[2];
    if (pipe(report) != 0) {
        o.error = std::string("cannot start ") + exe + ": " + std::strerror(errno);
        return o;
    }
    fcntl(report[1], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> copy = argv_s;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Ctrl+C and Ctrl+\ reach the tool (it shares the terminal); qkrun stays
    // to report how the tool ended.
    struct sigaction ignore{}, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        close(report[0]);
        prepare();
        execv(exe.c_str(), argv.data());
        const int err = errno;
        ssize_t ignored = write(report[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        o.error = std::string("cannot start ") + exe + ": " + std::strerror(errno);
    } else {
        int err = 0;
        ssize_t n;
        do {
            n = read(report[0], &err, sizeof err);
        } while (n < 0 && errno == EINTR);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (n == static_cast<ssize_t>(sizeof err)) {
            o.error = std::string("cannot start ") + exe + ": " + std::strerror(err);
        } else {
            o.started = true;
            if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
        }
    }
    close(report[0]);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return o;
}

Outcome start_and_wait(const std::string& exe, const std::string& shown, const std::vector<std::string>& args,
                       bool output_to_error) {
    std::vector<std::string> argv_s{shown};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    return start_and_wait_with(exe, argv_s, [output_to_error] {
        if (output_to_error) dup2(STDERR_FILENO, STDOUT_FILENO);
    });
}

// The tool's description for programs: the tool run with QK_DESCRIBE=facts, its standard
// output read through a pipe.
std::optional<std::string> describe_output(const std::string& exe) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    fcntl(out[0], F_SETFD, FD_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, STDIN_FILENO);
            dup2(null_fd, STDERR_FILENO);
        }
        dup2(out[1], STDOUT_FILENO);
        setenv("QK_DESCRIBE", "facts", 1);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

void binary_streams() {}

bool readable(const fs::path& p) { return access(p.c_str(), R_OK) == 0; }
bool writable(const fs::path& p) { return access(p.c_str(), W_OK) == 0; }

// The library as the tool loads it: from the tool's folder, then by its name
// along the system's library search path.
struct Probe {
    void* handle = nullptr;
    std::string path;
    std::string places;  // what was looked at, for the hint
};

std::string loaded_path(void* handle, const std::string& fallback) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr && *map->l_name) {
        return map->l_name;
    }
    return fallback;
}

Probe probe_library(const fs::path& tool_dir) {
    Probe p;
    const fs::path beside = tool_dir / kLibraryFile;
    std::error_code ec;
    p.places = std::string("PortalLib was looked for as ") + beside.string() + " (the tool's folder): ";
    if (fs::exists(beside, ec)) {
        p.handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (p.handle != nullptr) {
            p.path = beside.string();
            return p;
        }
        const char* why = dlerror();
        p.places += std::string("there, but it cannot be loaded (") + (why ? why : "unknown reason") + ")";
    } else {
        p.places += "not there";
    }
    const char* ld_path = std::getenv("LD_LIBRARY_PATH");
    p.places += std::string("; then as ") + kLibraryFile + " along the system's library search path (" +
                (ld_path != nullptr && *ld_path ? std::string("LD_LIBRARY_PATH=") + ld_path : "LD_LIBRARY_PATH not set") +
                ", then the system's library folders): ";
    p.handle = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (p.handle != nullptr) {
        p.path = loaded_path(p.handle, kLibraryFile);
        return p;
    }
    const char* why = dlerror();
    const std::string reason = why ? why : "";
    // dlopen's message for a library that is nowhere names the file and says so.
    if (reason.find("No such file") != std::string::npos) p.places += "not found";
    else p.places += "it cannot be loaded (" + reason + ")";
    return p;
}

void* probe_symbol(const Probe& p, const std::string& name) { return dlsym(p.handle, name.c_str()); }

void release(Probe& p) {
    if (p.handle != nullptr) dlclose(p.handle);
    p.handle = nullptr;
}

#endif

// ---- Finding the tool ----------------------------------------------------------

// The entry of the folder that is the file asked for, whatever its letter
// case (the tools' own names, and the target's file system, ignore case).
std::optional<fs::path> runnable_any_case(const fs::path& candidate) {
    if (runnable(candidate)) return candidate;
    char out[4096];
    qk::platform::resolve_name(candidate.string().c_str(), out, sizeof out);
    const fs::path resolved(out);
    if (resolved != candidate && runnable(resolved)) return resolved;
    return std::nullopt;
}

// The executable to start: TOOL itself when it names a folder; otherwise
// TOOL beside qkrun, then in each folder of the search path.
std::optional<std::string> find_tool(const std::string& tool) {
    const std::string file = with_exe(tool);
    if (has_folder(tool)) {
        if (const auto found = runnable_any_case(file)) return found->string();
        return std::nullopt;
    }
    char here[4096];
    qk::platform::executable_dir(here, sizeof here);
    if (const auto beside = runnable_any_case(fs::path(here) / file)) return beside->string();
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string p(path);
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(kPathSeparator, start);
        if (end == std::string::npos) end = p.size();
        const std::string folder = p.substr(start, end - start);
        if (const auto found = runnable_any_case(fs::path(folder.empty() ? "." : folder) / file)) {
            return found->string();
        }
        start = end + 1;
    }
    return std::nullopt;
}

// ---- The log ---------------------------------------------------------------------

std::string resolved(const char* name) {
    char out[4096];
    qk::platform::resolve_name(name, out, sizeof out);
    return out;
}

std::optional<std::uintmax_t> size_of(const std::string& name) {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(name, ec);
    if (ec) return std::nullopt;
    return n;
}

// Bytes of the file from OFFSET to its end; sets *last_before to the byte
// just before OFFSET (when there is one), which tells whether the bytes read
// start a line.
std::string read_from(const std::string& name, std::uintmax_t offset, int* last_before) {
    std::ifstream f(name, std::ios::binary);
    if (!f) return {};
    *last_before = -1;
    if (offset > 0) {
        f.seekg(static_cast<std::streamoff>(offset - 1));
        const int c = f.get();
        if (!f) return {};
        *last_before = c;
    }
    std::string bytes;
    char buf[65536];
    while (f.read(buf, sizeof buf) || f.gcount() > 0) bytes.append(buf, static_cast<std::size_t>(f.gcount()));
    return bytes;
}

std::string iso_now(const qk::platform::LocalTime& t) {
    return qkrun::iso_time({t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond});
}

// ---- What the hints look at -------------------------------------------------------

// PARGAT.INI as a tool reads it: text mode, found whatever its letter case.
std::optional<std::string> parameter_file() {
    qk::platform::File* f = qk::platform::open_file("PARGAT.INI", "rt");
    if (f == nullptr) return std::nullopt;
    std::string text;
    char buf[4096];
    for (;;) {
        const std::size_t n = qk::platform::read_file(f, buf, sizeof buf);
        text.append(buf, n);
        if (n == 0 || qk::platform::at_end(f)) break;
    }
    qk::platform::close_file(f);
    return text;
}

// Why NAME cannot be opened to be read (or written), as far as it shows from
// outside; nullopt when nothing is visibly wrong.
std::optional<std::string> file_problem(const std::string& name, bool reading) {
    const fs::path path(resolved(name.c_str()));
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::is_directory(st)) return name + " is a folder, not a file";
    fs::path folder = path.parent_path();
    const bool has_folder_part = !folder.empty();
    if (!has_folder_part) folder = ".";
    const fs::file_status folder_st = fs::status(folder, ec);
    if (!fs::exists(folder_st)) return "the folder " + folder.string() + " of " + name + " does not exist";
    if (!fs::is_directory(folder_st)) return folder.string() + " (in " + name + ") is not a folder";
    if (fs::exists(st)) {
        if (reading && !readable(path)) return "no permission to read " + name;
        if (!reading && !writable(path)) return "no permission to write " + name;
        return std::nullopt;
    }
    if (reading) return name + " does not exist";
    if (!writable(folder)) {
        return "no permission to create " + name + " in the folder " +
               (has_folder_part ? folder.string() : std::string("(the current folder)"));
    }
    return std::nullopt;
}

// ---- Options --------------------------------------------------------------------

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: qkrun [--json] [--ok CODES] TOOL [ARGUMENTS...]\n"
                 "Runs TOOL with ARGUMENTS in the current folder and prints the lines it added to the\n"
                 "error log on standard error, each followed by a hint where qkrun can see the cause.\n"
                 "  --json       write a JSON report on standard output, and nothing else there\n"
                 "               (the tool's own console output goes to standard error)\n"
                 "  --ok CODES   comma-separated codes that count as success, e.g. --ok 8\n"
                 "  --help, -h, -?, /?   this text;  --version   the version\n"
                 "Exit status: 0 nothing logged (or only accepted codes), 1 codes logged,\n"
                 "2 TOOL not started, 3 TOOL ended abnormally.\n");
}

// "8", "8,30", "-1,3": codes as the log writes them.
bool read_codes(const std::string& text, std::set<int>& codes) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string one = text.substr(start, end - start);
        std::size_t digits_at = one.size() > 0 && (one[0] == '-' || one[0] == '+') ? 1 : 0;
        if (one.size() == digits_at || one.size() - digits_at > 9) return false;
        for (std::size_t i = digits_at; i < one.size(); ++i) {
            if (one[i] < '0' || one[i] > '9') return false;
        }
        codes.insert(std::atoi(one.c_str()));
        start = end + 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    binary_streams();
    bool json = false;
    std::set<int> accepted;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string a = argv[first];
        switch (qk::about::asked(argv[first])) {
            case qk::about::Ask::usage:
                usage(stdout);
                return 0;
            case qk::about::Ask::version:
                std::printf("qkrun (%s) %s\n", qk::about::kSuite, qk::about::kVersion);
                return 0;
            case qk::about::Ask::nothing:
                break;
        }
        if (a == "--json") {
            json = true;
        } else if (a == "--ok" || a.rfind("--ok=", 0) == 0) {
            std::string list;
            if (a == "--ok") {
                if (first + 1 >= argc) {
                    std::fprintf(stderr, "qkrun: --ok needs a list of codes, e.g. --ok 8\n");
                    return kNotStarted;
                }
                list = argv[++first];
            } else {
                list = a.substr(5);
            }
            if (!read_codes(list, accepted)) {
                std::fprintf(stderr, "qkrun: --ok takes codes separated by commas, e.g. --ok 8,30 (not %s)\n",
                             list.c_str());
                return kNotStarted;
            }
        } else if (a == "--") {
            ++first;
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "qkrun: unknown option %s\n", a.c_str());
            usage(stderr);
            return kNotStarted;
        } else {
            break;
        }
    }
    if (first >= argc || argv[first][0] == '\0') {
        usage(stderr);
        return kNotStarted;
    }
    const bool utf8 = qkrun::terminal_is_utf8();
    const std::string tool = argv[first];
    const std::vector<std::string> args(argv + first + 1, argv + argc);
    const qkrun::LogForm form = qkrun::form_of(tool);
    const std::string name = qkrun::base_name(tool);

    // Where the run's lines will start: the end of the log as it is now.
    const char* const log = qkrun::log_name(form);
    const std::uintmax_t before = size_of(resolved(log)).value_or(0);

    const qk::platform::LocalTime start_time = qk::platform::local_time();
    const auto start_clock = std::chrono::steady_clock::now();
    Outcome outcome;
    const std::optional<std::string> exe = find_tool(tool);
    if (exe) {
        outcome = start_and_wait(*exe, tool, args, json);
    } else {
        outcome.error = "cannot find " + tool + " beside qkrun or on the search path";
    }
    const auto end_clock = std::chrono::steady_clock::now();
    const qk::platform::LocalTime end_time = qk::platform::local_time();

    std::vector<qkrun::LogEntry> lines;
    if (outcome.started) {
        const std::string now = resolved(log);
        const std::uintmax_t after = size_of(now).value_or(0);
        // A log that shrank was replaced during the run: all of it is new.
        const std::uintmax_t offset = after >= before ? before : 0;
        int last_before = -1;
        const std::string appended = read_from(now, offset, &last_before);
        lines = qkrun::select_lines(appended, offset == 0 || last_before == '\n', form, name);
    }

    // The hints, each from what qkrun can see now.
    std::vector<std::optional<std::string>> hints(lines.size());
    if (!lines.empty()) {
        std::error_code ec;
        fs::path exe_path = fs::canonical(*exe, ec);
        if (ec) exe_path = fs::absolute(*exe, ec);
        const fs::path tool_dir = exe_path.parent_path();
        qkrun::HintProbes probes;
        probes.describe = [&] { return describe_output(exe_path.string()); };
        probes.library_not_loaded = [tool_dir]() -> std::optional<std::string> {
            Probe p = probe_library(tool_dir);
            const bool loaded = !p.path.empty();
            release(p);
            if (loaded) return std::nullopt;
            return p.places;
        };
        probes.missing_entry_points = [tool_dir](const std::vector<std::string>& names, std::string& where)
            -> std::optional<std::vector<std::string>> {
            Probe p = probe_library(tool_dir);
            if (p.path.empty()) return std::nullopt;
            std::vector<std::string> missing;
            for (const auto& n : names) {
                if (probe_symbol(p, n) == nullptr) missing.push_back(n);
            }
            where = p.path;
            release(p);
            return missing;
        };
        probes.file_problem = file_problem;
        probes.parameter_file = parameter_file;
        qkrun::Hints finder(form, args, probes);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            hints[i] = finder.for_line(lines[i], i > 0 ? &lines[i - 1] : nullptr);
        }
    }

    auto is_accepted = [&](const qkrun::LogEntry& l) { return l.code && accepted.count(*l.code) != 0; };
    bool failed = false;
    for (const auto& l : lines) failed = failed || !is_accepted(l);

    int status = 0;
    if (!outcome.started) status = kNotStarted;
    else if (failed) status = kLogged;
    else if (outcome.exit_code != 0) status = kAbnormal;

    // qkrun's own texts and the log's Windows-1252 bytes, as the terminal
    // shows them.
    auto shown = [utf8](const std::string& bytes) { return utf8 ? qkrun::text_as_utf8(bytes) : bytes; };
    auto shown_log = [utf8](const std::string& bytes) { return utf8 ? qkrun::cp1252_to_utf8(bytes) : bytes; };

    if (!json) {
        if (!outcome.started) std::fprintf(stderr, "qkrun: %s\n", shown(outcome.error).c_str());
        if (status == kAbnormal) {
            if (outcome.exit_code) {
                std::fprintf(stderr, "qkrun: %s ended with exit status %d\n", shown(tool).c_str(), *outcome.exit_code);
            } else {
                std::fprintf(stderr, "qkrun: %s did not end normally\n", shown(tool).c_str());
            }
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string line = shown_log(lines[i].line);
            std::fwrite(line.data(), 1, line.size(), stderr);
            if (hints[i]) std::fprintf(stderr, "qkrun: hint: %s\n", shown(*hints[i]).c_str());
        }
        std::fflush(stderr);
        return status;
    }

    using qkrun::json_string;
    std::string out = "{\"tool\":" + json_string(qkrun::text_as_utf8(tool)) + ",\"arguments\":[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ',';
        out += json_string(qkrun::text_as_utf8(args[i]));
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end_clock - start_clock).count();
    out += "],\"start\":" + json_string(iso_now(start_time)) + ",\"end\":" + json_string(iso_now(end_time)) +
           ",\"duration_ms\":" + std::to_string(ms) + ",\"accepted_codes\":[";
    bool first_code = true;
    for (const int c : accepted) {
        if (!first_code) out += ',';
        first_code = false;
        out += std::to_string(c);
    }
    out += "],\"codes\":[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        if (i > 0) out += ',';
        out += "{\"code\":" + (l.code ? std::to_string(*l.code) : std::string("null")) +
               ",\"text\":" + json_string(qkrun::cp1252_to_utf8(l.text)) +
               ",\"time\":" + json_string(qkrun::iso_time(l.time)) +
               ",\"accepted\":" + (is_accepted(l) ? "true" : "false") +
               ",\"hint\":" + (hints[i] ? json_string(qkrun::text_as_utf8(*hints[i])) : std::string("null")) + "}";
    }
    out += "],\"exit_status\":" + std::to_string(status) + ",\"tool_exit_status\":" +
           (outcome.exit_code ? std::to_string(*outcome.exit_code) : std::string("null"));
    if (!outcome.started) out += ",\"error\":" + json_string(qkrun::text_as_utf8(outcome.error));
    out += "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return status;
}
