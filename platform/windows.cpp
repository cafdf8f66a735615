// The platform seam on Windows: LoadLibrary, Win32 file handles, the console.
// Names are case-insensitive on this platform already, so resolution keeps
// them as given. Every call on files and libraries goes through the table of
// system calls (system_calls.h), which this file fills with the system's own.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_common.h"
#include "qk/platform.h"
#include "system_calls.h"

namespace qk::platform {

namespace {

const std::string& exe_dir() {
    static const std::string dir = [] {
        char path[MAX_PATH * 2];
        const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
        if (n == 0 || n >= sizeof path) return std::string(".\\");
        std::string s(path, n);
        const std::size_t cut = s.find_last_of("\\/");
        if (cut == std::string::npos) return std::string(".\\");
        return s.substr(0, cut + 1);
    }();
    return dir;
}

void copy_out(const std::string& s, char* out, std::size_t out_size) {
    if (out == nullptr || out_size == 0) return;
    const std::size_t n = s.size() < out_size - 1 ? s.size() : out_size - 1;
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

HANDLE to_handle(detail::RawHandle h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

// ---- Shared libraries -------------------------------------------------------

namespace {

// The folders a library name is looked for in after the program's own
// folder: the system's search path without the current folder (where data
// files are exchanged, so that a library planted there is never loaded):
// the system folder, the 16-bit system folder, the Windows folder, then the
// folders of PATH. A relative PATH entry would name the current folder too:
// it is left out.
std::vector<std::string> search_folders() {
    std::vector<std::string> out;
    char dir[MAX_PATH * 2];
    UINT n = GetSystemDirectoryA(dir, sizeof dir);
    if (n > 0 && n < sizeof dir) out.emplace_back(dir, n);
    n = GetWindowsDirectoryA(dir, sizeof dir);
    if (n > 0 && n < sizeof dir) {
        out.push_back(std::string(dir, n) + "\\System");
        out.emplace_back(dir, n);
    }
    const DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (size > 0) {
        std::string path(size, '\0');
        const DWORD got = GetEnvironmentVariableA("PATH", path.data(), size);
        path.resize(got < size ? got : 0);
        std::size_t at = 0;
        while (at <= path.size()) {
            std::size_t end = path.find(';', at);
            if (end == std::string::npos) end = path.size();
            std::string folder = path.substr(at, end - at);
            if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
                folder = folder.substr(1, folder.size() - 2);
            }
            const bool absolute = (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) ||
                                  (folder.size() >= 2 && (folder[0] == '\\' || folder[0] == '/') &&
                                   (folder[1] == '\\' || folder[1] == '/'));
            if (absolute) out.push_back(folder);
            at = end + 1;
        }
    }
    return out;
}

HMODULE load_from(const std::string& folder, const std::string& file) {
    std::string full = folder;
    if (!full.empty() && full.back() != '\\' && full.back() != '/') full += '\\';
    full += file;
    const DWORD attributes = GetFileAttributesA(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
    return static_cast<HMODULE>(detail::system_calls.load(full.c_str()));
}

}  // namespace

std::string library_file(const char* base_name) { return std::string(base_name) + ".dll"; }

Library load_library(const char* base_name) {
    if (base_name == nullptr || *base_name == '\0') return nullptr;
    // Takes the current folder out of the search for the library's own
    // dependencies as well.
    SetDllDirectoryA("");
    const std::string file = library_file(base_name);
    if (HMODULE h = load_from(exe_dir(), file)) return reinterpret_cast<Library>(h);
    for (const std::string& folder : search_folders()) {
        if (HMODULE h = load_from(folder, file)) return reinterpret_cast<Library>(h);
    }
    return nullptr;
}

void* find_symbol(Library lib, const char* name) {
    if (lib == nullptr || name == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

bool unload_library(Library lib) {
    return lib != nullptr && detail::system_calls.unload(lib);
}

void executable_dir(char* out, std::size_t out_size) { copy_out(exe_dir(), out, out_size); }

// ---- Local time -------------------------------------------------------------

LocalTime local_time() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

// ---- Keyboard ---------------------------------------------------------------

namespace {

enum class Input { unknown, console, none };

Input g_input = Input::unknown;
HANDLE g_console = INVALID_HANDLE_VALUE;

// The console's own input buffer, whatever standard input is: a redirected
// standard input (a script's file or pipe) is never read.
void classify_input() {
    g_input = Input::none;
    HANDLE h = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (!GetConsoleMode(h, &mode)) {
        CloseHandle(h);
        return;
    }
    g_console = h;
    g_input = Input::console;
}

// A key press that counts as a key: not a release, not a modifier alone.
bool is_key_press(const INPUT_RECORD& r) {
    if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) return false;
    switch (r.Event.KeyEvent.wVirtualKeyCode) {
        case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK:
        case VK_SCROLL: case VK_LWIN: case VK_RWIN: case VK_APPS:
            return false;
        default:
            return true;
    }
}

}  // namespace

bool keys_ended() {
    if (g_input == Input::unknown) classify_input();
    return g_input == Input::none;
}

bool key_waiting() {
    if (g_input == Input::unknown) classify_input();
    if (g_input != Input::console) return false;
    // Events that are no key presses (releases, mouse, focus) are taken out
    // of the way until a key press or nothing is left.
    for (;;) {
        INPUT_RECORD r;
        DWORD n = 0;
        if (!PeekConsoleInputA(g_console, &r, 1, &n) || n == 0) return false;
        if (is_key_press(r)) return true;
        if (!ReadConsoleInputA(g_console, &r, 1, &n) || n == 0) return false;
    }
}

int read_key() {
    if (!key_waiting()) return -1;
    INPUT_RECORD r;
    DWORD n = 0;
    if (!ReadConsoleInputA(g_console, &r, 1, &n) || n == 0) return -1;
    const unsigned char c = static_cast<unsigned char>(r.Event.KeyEvent.uChar.AsciiChar);
    return c != 0 ? c : kOtherKey;
}

// ---- Console -------------------------------------------------------------------

// Writes to a console pipe whose reader has gone already fail quietly here.
void keep_running_without_console() {}

// ---- Files --------------------------------------------------------------------

namespace detail {

namespace {

constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

RawHandle windows_open(const char* path, OpenFor how) {
    DWORD access = GENERIC_READ;
    DWORD share = kShare;
    DWORD disposition = OPEN_EXISTING;
    switch (how) {
        case OpenFor::reading: break;
        case OpenFor::writing: access = GENERIC_WRITE; disposition = CREATE_ALWAYS; break;
        case OpenFor::temporary: access = GENERIC_WRITE; share = 0; disposition = CREATE_ALWAYS; break;
        case OpenFor::appending: access = FILE_APPEND_DATA; disposition = OPEN_ALWAYS; break;
        case OpenFor::appending_lockable:
            access = FILE_APPEND_DATA | FILE_READ_DATA;
            disposition = OPEN_ALWAYS;
            break;
    }
    HANDLE h = CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<RawHandle>(h);
}

long windows_read(RawHandle h, void* data, std::size_t size) {
    DWORD got = 0;
    const DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!ReadFile(to_handle(h), data, want, &got, nullptr)) {
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<long>(got);
}

long windows_write(RawHandle h, const void* data, std::size_t size) {
    DWORD put = 0;
    const DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!WriteFile(to_handle(h), data, want, &put, nullptr)) return -1;
    return static_cast<long>(put);
}

bool windows_close(RawHandle h) { return CloseHandle(to_handle(h)) != 0; }

int windows_link(const char* from, const char* to) {
    return CreateHardLinkA(to, from, nullptr) ? 0 : static_cast<int>(GetLastError());
}

int windows_move(const char* from, const char* to, bool replace) {
    return MoveFileExA(from, to, replace ? MOVEFILE_REPLACE_EXISTING : 0) ? 0 : static_cast<int>(GetLastError());
}

bool windows_remove(const char* path) { return DeleteFileA(path) != 0; }

// The library's own dependencies are looked for beside it first.
void* windows_load(const char* path) {
    return reinterpret_cast<void*>(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* windows_load_to_look(const char* path) {
    return reinterpret_cast<void*>(LoadLibraryExA(path, nullptr, DONT_RESOLVE_DLL_REFERENCES));
}

bool windows_unload(void* library) { return FreeLibrary(static_cast<HMODULE>(library)) != 0; }

}  // namespace

SystemCalls system_calls = {windows_open,   windows_read,   windows_write,        windows_close,
                            windows_link,   windows_move,   windows_remove,       windows_load,
                            windows_load_to_look, windows_unload};

}  // namespace detail

void resolve_name(const char* name, char* out, std::size_t out_size) {
    copy_out(name ? std::string(name) : std::string(), out, out_size);
}

bool file_exists(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    const DWORD a = GetFileAttributesA(name);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

File* open_file(const char* name, const char* mode) {
    const detail::OpenMode m = detail::parse_mode(mode);
    if (!m.valid || name == nullptr || *name == '\0') return nullptr;
    using detail::OpenFor;
    const OpenFor how = m.read ? OpenFor::reading : m.append ? OpenFor::appending : OpenFor::writing;
    const detail::RawHandle h = detail::system_calls.open(name, how);
    if (h == detail::kNoHandle) return nullptr;
    return detail::make_file(h, !m.read, m.text);
}

// The line goes in with one write on a handle that may only append (never
// FILE_WRITE_DATA), so the write lands at the end of the file. It is also
// made under an exclusive byte-range lock far past any end of file: where
// appending is carried out as "ask for the size, then write there" (Wine,
// some file servers), two tools could otherwise write at the same end and
// one line would overwrite or tear another. The lock needs read access; a
// log that may only be appended to gets its line without the lock. Readers
// of the log are never held up: nothing they read is locked.
bool append_whole(const char* name, const void* data, std::size_t size) {
    if (name == nullptr || *name == '\0') return false;
    const detail::SystemCalls& sys = detail::system_calls;
    detail::RawHandle rh = sys.open(name, detail::OpenFor::appending_lockable);
    const bool lockable = rh != detail::kNoHandle;
    if (!lockable) rh = sys.open(name, detail::OpenFor::appending);
    if (rh == detail::kNoHandle) return false;
    HANDLE h = to_handle(rh);
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFFF;
    const bool locked = lockable && LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
    if (size > 0 && data != nullptr) sys.write(rh, data, size);
    if (locked) UnlockFileEx(h, 0, 1, 0, &at);
    sys.close(rh);
    return true;
}

int create_file_atomically(const char* name, const void* data, std::size_t size) {
    if (name == nullptr || *name == '\0') return 55;
    const detail::SystemCalls& sys = detail::system_calls;
    const std::string temp =
        std::string(name) + "." + std::to_string(static_cast<unsigned long>(GetCurrentProcessId())) +
        ".tmp";
    const detail::RawHandle rh = sys.open(temp.c_str(), detail::OpenFor::temporary);
    if (rh == detail::kNoHandle) return 55;
    if (size > 0 && (data == nullptr || !detail::raw_write_all(rh, data, size))) {
        sys.close(rh);
        sys.remove(temp.c_str());
        return 56;
    }
    if (!sys.close(rh)) {
        sys.remove(temp.c_str());
        return 42;
    }
    // A move that may not replace fails when the name exists.
    const int err = sys.move(temp.c_str(), name, false);
    if (err == 0) return 0;
    sys.remove(temp.c_str());
    if (err != ERROR_ALREADY_EXISTS && err != ERROR_FILE_EXISTS) return 55;
    // Another tool created the file first, unless what holds the name is not
    // a file at all (a folder called PARGAT.INI): then the creation failed.
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 55;
}

// A file that another process holds open (a reader of the emulator's state,
// a virus scanner) cannot be replaced until it is closed: Windows answers
// "access denied" or a sharing violation meanwhile. Such holds are short, so
// the replacement is tried again for a while (about 5 s) before it fails.
int replace_file(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return ERROR_INVALID_PARAMETER;
    int err = detail::system_calls.move(from, to, true);
    for (int attempt = 0; attempt < 500 && (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION); ++attempt) {
        Sleep(10);
        err = detail::system_calls.move(from, to, true);
    }
    return err;
}

long process_id() { return static_cast<long>(GetCurrentProcessId()); }

class FileLock {
public:
    HANDLE handle;
};

FileLock* lock_file(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    OVERLAPPED at = {};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        CloseHandle(h);
        return nullptr;
    }
    return new FileLock{h};
}

void unlock_file(FileLock* lock) {
    if (lock == nullptr) return;
    OVERLAPPED at = {};
    UnlockFileEx(lock->handle, 0, 1, 0, &at);
    CloseHandle(lock->handle);
    delete lock;
}

namespace {

// The arguments of a command line as the C runtime splits them: blanks and
// tabs separate, double quotes group, 2n backslashes before a quote give n
// and a quote that groups, 2n+1 give n and a literal quote.
std::string split_command_line(const char* line) {
    std::string out, word;
    bool in_word = false, quoted = false;
    for (const char* p = line; *p;) {
        if (!quoted && (*p == ' ' || *p == '\t')) {
            if (in_word) out += word, out += '\0', word.clear(), in_word = false;
            ++p;
            continue;
        }
        in_word = true;
        if (*p == '\\') {
            std::size_t n = 0;
            while (*p == '\\') ++n, ++p;
            if (*p == '"') {
                word.append(n / 2, '\\');
                if (n % 2) word += '"', ++p;
            } else {
                word.append(n, '\\');
            }
            continue;
        }
        if (*p == '"') {
            if (quoted && p[1] == '"') word += '"', ++p;
            else quoted = !quoted;
            ++p;
            continue;
        }
        word += *p++;
    }
    if (in_word) out += word, out += '\0';
    return out;
}

// One argument quoted so that the C runtime of the started program splits
// it back as it is.
void append_quoted(std::string& line, const char* arg) {
    if (!line.empty()) line += ' ';
    if (*arg != '\0' && std::strpbrk(arg, " \t\"") == nullptr) {
        line += arg;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char* p = arg; *p; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        if (*p == '"') line.append(backslashes * 2 + 1, '\\');
        else line.append(backslashes, '\\');
        backslashes = 0;
        line += *p;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string process_arguments() { return split_command_line(GetCommandLineA()); }

bool set_environment(const char* name, const char* value) {
    return name != nullptr && value != nullptr && SetEnvironmentVariableA(name, value) != 0 &&
           _putenv_s(name, value) == 0;
}

int run_program(const char* const* argv) {
    if (argv == nullptr || argv[0] == nullptr) return -1;
    std::string line;
    for (const char* const* a = argv; *a; ++a) append_quoted(line, *a);
    std::fflush(stdout);
    std::fflush(stderr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL got = GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return got ? static_cast<int>(code) : -1;
}

}  // namespace qk::platform
