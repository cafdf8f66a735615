// The platform seam on POSIX systems (Linux): dlopen, raw file descriptors,
// termios. Every call on files and libraries goes through the table of
// system calls (system_calls.h), which this file fills with the system's own.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_common.h"
#include "qk/platform.h"
#include "system_calls.h"

namespace qk::platform {

namespace {
constexpr int kEscape = 27;
}  // namespace

// ---- Shared libraries -------------------------------------------------------

namespace {

const std::string& exe_dir() {
    static const std::string dir = [] {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return std::string("./");
        path[n] = '\0';
        char* slash = std::strrchr(path, '/');
        if (slash == nullptr) return std::string("./");
        slash[1] = '\0';
        return std::string(path);
    }();
    return dir;
}

void copy_out(const std::string& s, char* out, std::size_t out_size) {
    if (out == nullptr || out_size == 0) return;
    const std::size_t n = s.size() < out_size - 1 ? s.size() : out_size - 1;
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

}  // namespace

std::string library_file(const char* base_name) { return std::string("lib") + base_name + ".so"; }

Library load_library(const char* base_name) {
    if (base_name == nullptr || *base_name == '\0') return nullptr;
    const std::string file = library_file(base_name);
    const std::string beside = exe_dir() + file;
    if (void* h = detail::system_calls.load(beside.c_str())) return h;
    return detail::system_calls.load(file.c_str());
}

void* find_symbol(Library lib, const char* name) {
    if (lib == nullptr || name == nullptr) return nullptr;
    return dlsym(lib, name);
}

bool unload_library(Library lib) { return lib != nullptr && detail::system_calls.unload(lib); }

void executable_dir(char* out, std::size_t out_size) { copy_out(exe_dir(), out, out_size); }

// ---- Local time -------------------------------------------------------------

LocalTime local_time() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t secs = ts.tv_sec;
    tm t{};
    localtime_r(&secs, &t);
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                     t.tm_min,         t.tm_sec,     static_cast<int>(ts.tv_nsec / 1000000)};
}

// ---- Keyboard ---------------------------------------------------------------

namespace {

enum class Input { unknown, terminal, none };

Input g_input = Input::unknown;
int g_fd = -1;              // the terminal: standard input or /dev/tty
int g_pushed = -1;          // a byte read ahead while a sequence was looked for
termios g_saved{};          // the terminal as it was found
termios g_raw{};            // the terminal as it was set
volatile sig_atomic_t g_raw_active = 0;

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
           a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Async-signal-safe. The terminal is put back only when it is still as this
// process set it: when two tools share a terminal, the one that found it
// raw (set by the other) must not leave it raw behind both of them. A
// process in the background may still do it: SIGTTOU is held meanwhile.
void restore_terminal() {
    if (!g_raw_active) return;
    g_raw_active = 0;
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    termios now{};
    if (tcgetattr(g_fd, &now) == 0 && same_settings(now, g_raw)) tcsetattr(g_fd, TCSANOW, &g_saved);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void on_fatal_signal(int sig) {
    // Only async-signal-safe calls: put the terminal back, then die of the
    // same signal with its default action.
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void restore_at_exit() { restore_terminal(); }

bool in_foreground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

void enter_raw_mode() {
    g_raw = g_saved;
    // Key by key, no echo, no waiting; Enter arrives as CR as on the
    // target's console. Ctrl-C still interrupts.
    g_raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    g_raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
    g_raw.c_cc[VMIN] = 0;
    g_raw.c_cc[VTIME] = 0;
    std::atexit(restore_at_exit);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction old{};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa{};
        sa.sa_handler = on_fatal_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
    if (tcsetattr(g_fd, TCSANOW, &g_raw) == 0) g_raw_active = 1;
}

// Standard input when it is a terminal; otherwise the controlling terminal
// (a script run from a terminal can still be cancelled); otherwise nothing.
// A redirected standard input is never touched.
int find_terminal() {
    if (isatty(STDIN_FILENO)) return STDIN_FILENO;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fd <= STDERR_FILENO) {
        // Standard streams that were closed stay closed: the terminal takes
        // a number of its own.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        if (moved < 0) return -1;
        fd = moved;
    }
    if (!isatty(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

void classify_input() {
    g_input = Input::none;
    const int fd = find_terminal();
    if (fd < 0) return;
    // A background job neither reads the terminal (it would be stopped) nor
    // changes it under the job in the foreground.
    if (!in_foreground(fd) || tcgetattr(fd, &g_saved) != 0) {
        if (fd != STDIN_FILENO) close(fd);
        return;
    }
    g_fd = fd;
    g_input = Input::terminal;
    enter_raw_mode();
}

// One byte of the terminal, waiting at most wait_ms for it; -1 when none.
int next_byte(int wait_ms) {
    if (g_pushed >= 0) {
        const int c = g_pushed;
        g_pushed = -1;
        return c;
    }
    pollfd p{g_fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, wait_ms);
    } while (r < 0 && errno == EINTR);
    if (r <= 0 || !(p.revents & POLLIN)) return -1;
    unsigned char c = 0;
    ssize_t n;
    do {
        n = read(g_fd, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? c : -1;
}

// What follows an ESC byte: nothing (a lone Escape), another ESC (Escape,
// and the second one starts the next key), a sequence or an Alt combination
// (one other key, read whole).
int after_escape() {
    const int b = next_byte(kEscapeWaitMs);
    if (b < 0) return kEscape;
    if (b == kEscape) {
        g_pushed = b;
        return kEscape;
    }
    if (b == 'O') {
        next_byte(kEscapeWaitMs);  // SS3: one more byte (F1 to F4, keypad)
    } else if (b == '[') {
        // CSI: parameter and intermediate bytes, then one final byte from
        // 0x40 to 0x7E. A sequence cut short, or too long to be a key, is
        // still one key other than Escape.
        for (int k = 0; k < 32; ++k) {
            const int c = next_byte(kEscapeWaitMs);
            if (c < 0 || (c >= 0x40 && c <= 0x7e)) break;
        }
    }
    return kOtherKey;
}

}  // namespace

bool keys_ended() {
    if (g_input == Input::unknown) classify_input();
    return g_input == Input::none;
}

bool key_waiting() {
    if (g_input == Input::unknown) classify_input();
    if (g_input != Input::terminal) return false;
    if (g_pushed >= 0) return true;
    pollfd p{g_fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;
    // Moved to the background since: reading now would stop the process.
    return in_foreground(g_fd);
}

int read_key() {
    if (g_input == Input::unknown) classify_input();
    if (g_input != Input::terminal) return -1;
    const int c = next_byte(0);
    if (c == kEscape) return after_escape();
    return c;
}

// ---- Console -------------------------------------------------------------------

void keep_running_without_console() { signal(SIGPIPE, SIG_IGN); }

// ---- Files --------------------------------------------------------------------

namespace detail {

namespace {

int open_retrying(const char* path, int flags, mode_t perm) {
    for (;;) {
        const int fd = ::open(path, flags | O_CLOEXEC, perm);
        if (fd < 0 && errno == EINTR) continue;
        return fd;
    }
}

RawHandle posix_open(const char* path, OpenFor how) {
    int flags = O_RDONLY;
    switch (how) {
        case OpenFor::reading: break;
        case OpenFor::writing:
        case OpenFor::temporary: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
        case OpenFor::appending:
        case OpenFor::appending_lockable: flags = O_WRONLY | O_CREAT | O_APPEND; break;
    }
    const int fd = open_retrying(path, flags, 0666);
    return fd < 0 ? kNoHandle : fd;
}

long posix_read(RawHandle h, void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(h), data, size);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

long posix_write(RawHandle h, const void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(static_cast<int>(h), data, size);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

bool posix_close(RawHandle h) { return ::close(static_cast<int>(h)) == 0; }

int posix_link(const char* from, const char* to) { return ::link(from, to) == 0 ? 0 : errno; }

int posix_move(const char* from, const char* to, bool replace) {
    if (replace) return ::rename(from, to) == 0 ? 0 : errno;
#ifdef RENAME_NOREPLACE
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
#else
    return ENOSYS;
#endif
}

bool posix_remove(const char* path) { return ::unlink(path) == 0; }

void* posix_load(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

bool posix_unload(void* library) { return dlclose(library) == 0; }

}  // namespace

SystemCalls system_calls = {posix_open, posix_read,   posix_write, posix_close, posix_link,
                            posix_move, posix_remove, posix_load,  posix_load,  posix_unload};

}  // namespace detail

namespace {

bool exists_exactly(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

bool same_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// The entry of dir equal to name ignoring ASCII case. When several match,
// the lowest in byte order wins, so that the choice does not depend on the
// order of the directory.
bool find_in_folder(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return false;
    bool any = false;
    while (const dirent* e = readdir(d)) {
        if (!same_ignoring_case(e->d_name, name.c_str())) continue;
        if (!any || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
        any = true;
    }
    closedir(d);
    return any;
}

// Each part of the path that does not exist exactly is looked up ignoring
// case in its folder; from the first part with no match on, the rest of the
// name is kept as given.
std::string resolve(const char* name) {
    if (name == nullptr) return std::string();
    const std::string s(name);
    if (s.empty() || exists_exactly(s)) return s;
    std::string out;
    std::size_t i = 0;
    if (s[0] == '/') {
        out = "/";
        i = 1;
    }
    while (i < s.size()) {
        std::size_t j = s.find('/', i);
        if (j == std::string::npos) j = s.size();
        const std::string part = s.substr(i, j - i);
        if (part.empty() || part == "." || part == ".." || exists_exactly(out + part)) {
            out += part;
        } else {
            std::string found;
            if (!find_in_folder(out.empty() ? std::string(".") : out, part, found)) {
                return out + s.substr(i);
            }
            out += found;
        }
        if (j < s.size()) out += '/';
        i = j + 1;
    }
    return out;
}

}  // namespace

void resolve_name(const char* name, char* out, std::size_t out_size) {
    copy_out(resolve(name), out, out_size);
}

bool file_exists(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    struct stat st{};
    return stat(resolve(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

File* open_file(const char* name, const char* mode) {
    const detail::OpenMode m = detail::parse_mode(mode);
    if (!m.valid || name == nullptr || *name == '\0') return nullptr;
    const std::string path = resolve(name);
    using detail::OpenFor;
    const OpenFor how = m.read ? OpenFor::reading : m.append ? OpenFor::appending : OpenFor::writing;
    const detail::RawHandle fd = detail::system_calls.open(path.c_str(), how);
    if (fd == detail::kNoHandle) return nullptr;
    struct stat st{};
    if (fstat(static_cast<int>(fd), &st) != 0 || S_ISDIR(st.st_mode)) {
        detail::system_calls.close(fd);
        return nullptr;
    }
    return detail::make_file(fd, !m.read, m.text);
}

bool append_whole(const char* name, const void* data, std::size_t size) {
    if (name == nullptr || *name == '\0') return false;
    const std::string path = resolve(name);
    const detail::RawHandle fd = detail::system_calls.open(path.c_str(), detail::OpenFor::appending);
    if (fd == detail::kNoHandle) return false;
    if (size > 0 && data != nullptr) detail::system_calls.write(fd, data, size);
    detail::system_calls.close(fd);
    return true;
}

int create_file_atomically(const char* name, const void* data, std::size_t size) {
    if (name == nullptr || *name == '\0') return 55;
    const detail::SystemCalls& sys = detail::system_calls;
    const std::string path = resolve(name);
    const std::string temp = path + "." + std::to_string(static_cast<long>(getpid())) + ".tmp";
    const detail::RawHandle fd = sys.open(temp.c_str(), detail::OpenFor::temporary);
    if (fd == detail::kNoHandle) return 55;
    if (size > 0 && (data == nullptr || !detail::raw_write_all(fd, data, size))) {
        sys.close(fd);
        sys.remove(temp.c_str());
        return 56;
    }
    if (!sys.close(fd)) {
        sys.remove(temp.c_str());
        return 42;
    }
    // A hard link puts the complete file in place only if the name is still
    // free; where links are not supported, a move that refuses to replace.
    // A name taken by something that is not a file (a folder called
    // PARGAT.INI) is no file another tool created: the creation failed.
    int err = sys.link(temp.c_str(), path.c_str());
    if (err == 0) {
        sys.remove(temp.c_str());
        return 0;
    }
    if (err == EEXIST) {
        sys.remove(temp.c_str());
        struct stat st {};
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 0 : 55;
    }
    err = sys.move(temp.c_str(), path.c_str(), false);
    if (err == 0) return 0;
    if (err == EEXIST || exists_exactly(path)) {
        sys.remove(temp.c_str());
        return 0;
    }
    if (sys.move(temp.c_str(), path.c_str(), true) == 0) return 0;
    sys.remove(temp.c_str());
    return 55;
}

int replace_file(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return EINVAL;
    return detail::system_calls.move(from, to, true);
}

long process_id() { return static_cast<long>(getpid()); }

class FileLock {
public:
    int fd;
};

FileLock* lock_file(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    const int fd = detail::open_retrying(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    int rc;
    do {
        rc = flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close(fd);
        return nullptr;
    }
    return new FileLock{fd};
}

void unlock_file(FileLock* lock) {
    if (lock == nullptr) return;
    flock(lock->fd, LOCK_UN);
    close(lock->fd);
    delete lock;
}

std::string process_arguments() {
    const int fd = detail::open_retrying("/proc/self/cmdline", O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return std::string();
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    return bytes;
}

bool set_environment(const char* name, const char* value) {
    return name != nullptr && value != nullptr && setenv(name, value, 1) == 0;
}

int run_program(const char* const* argv) {
    if (argv == nullptr || argv[0] == nullptr) return -1;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qk::platform
