// Programs and a look at the gateway library on POSIX systems: fork and
// exec, access, dlopen.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "qk/platform.h"
#include "system_calls.h"

namespace qk::platform {

namespace fs = std::filesystem;

// ---- Programs ----------------------------------------------------------------------

char path_list_separator() { return ':'; }

// Any slash makes the name a path to use as given rather than a bare name; "bin/tool" is one,
// "tool" is not.
bool names_folder(const std::string& name) { return name.find('/') != std::string::npos; }

std::string program_file(const std::string& name) { return name; }

// The error_code overload keeps std::filesystem from throwing. A folder with its execute bit set
// is refused, because it is not a regular file.
bool is_program(const char* path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && access(path, X_OK) == 0;
}

bool may_read(const char* path) { return access(path, R_OK) == 0; }
bool may_write(const char* path) { return access(path, W_OK) == 0; }

// The child reports a failed exec through a pipe; a successful exec closes
// it, so the parent reads nothing.
ProgramRun run_program(const std::string& exe, const std::string& shown, const std::vector<std::string>& args,
                       bool output_to_error) {
    ProgramRun o;
    int report[2];
    if (pipe(report) != 0) {
        o.error = std::string("cannot start ") + exe + ": " + std::strerror(errno);
        return o;
    }
    // With close-on-exec on the write end, a successful exec closes the child's copy, and the
    // parent's read then sees end of file.
    fcntl(report[1], F_SETFD, FD_CLOEXEC);
    // argv[0] is the shown name, not exe. The copies give data() pointers that stay valid until
    // execv runs in the child.
    std::vector<std::string> copy{shown};
    copy.insert(copy.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Ctrl+C and Ctrl+\ reach the program (it shares the terminal); this
    // process stays to see how it ended.
    struct sigaction ignore{}, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The old handlers are kept so that the child can take them back before exec, and the parent
    // can restore them once the program has ended.
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    // Flushing every stdio stream before fork keeps buffered output from being written twice, once
    // by each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        close(report[0]);
        if (output_to_error) dup2(STDERR_FILENO, STDOUT_FILENO);
        execv(exe.c_str(), argv.data());
        const int err = errno;
        // The child sends its errno to the parent and leaves with _exit. This skips atexit
        // handlers and stdio flushing that belong to the parent.
        ssize_t ignored = write(report[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    // The parent must close its own write end, or the read below would never see end of file.
    close(report[1]);
    if (pid < 0) {
        o.error = std::string("cannot start ") + exe + ": " + std::strerror(errno);
    } else {
        int err = 0;
        ssize_t n;
        do {
            // The read blocks until exec succeeds and returns 0 bytes, or until the child writes a
            // whole int holding errno.
            n = read(report[0], &err, sizeof err);
        } while (n < 0 && errno == EINTR);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A full int means the exec failed, so the child's status 127 is not reported as an exit
        // code.
        if (n == static_cast<ssize_t>(sizeof err)) {
            o.error = std::string("cannot start ") + exe + ": " + std::strerror(err);
        } else {
            o.started = true;
            // A child killed by a signal leaves exit_code at its default value.
            if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
        }
    }
    close(report[0]);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return o;
}

// The child gets no arguments and has stdin and stderr on /dev/null. The variable is set only in
// the child's environment. Standard output is captured, and nullopt is returned on pipe or fork
// failure, on a non-zero exit or on death by signal.
std::optional<std::string> program_output(const std::string& exe, const char* variable, const char* value) {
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
        setenv(variable, value, 1);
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
    // Reading to end of file before waitpid lets a child with more output than the pipe holds run
    // to its end.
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

// ---- Looking at the gateway library -------------------------------------------------

namespace {

// The dynamic linker is asked for the file it actually loaded. The fallback is used when dlinfo
// fails or gives an empty name.
std::string loaded_path(void* handle, const std::string& fallback) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr && *map->l_name) {
        return map->l_name;
    }
    return fallback;
}

}  // namespace

// The tool's folder is tried first. Then the bare file name, libPortalLib.so, has no slash, so
// dlopen searches LD_LIBRARY_PATH and the system folders. places collects a readable account of
// each try.
LibraryLook look_for_library(const std::string& folder) {
    const std::string library = library_file("PortalLib");
    LibraryLook p;
    const fs::path beside = fs::path(folder) / library;
    std::error_code ec;
    p.places = std::string("PortalLib was looked for as ") + beside.string() + " (the tool's folder): ";
    if (fs::exists(beside, ec)) {
        p.library = detail::system_calls.load_to_look(beside.c_str());
        if (p.library != nullptr) {
            p.path = beside.string();
            return p;
        }
        // dlerror is read right after the failed load, since it reports only the latest error.
        const char* why = dlerror();
        p.places += std::string("there, but it cannot be loaded (") + (why ? why : "unknown reason") + ")";
    } else {
        p.places += "not there";
    }
    const char* ld_path = std::getenv("LD_LIBRARY_PATH");
    p.places += std::string("; then as ") + library + " along the system's library search path (" +
                (ld_path != nullptr && *ld_path ? std::string("LD_LIBRARY_PATH=") + ld_path : "LD_LIBRARY_PATH not set") +
                ", then the system's library folders): ";
    p.library = detail::system_calls.load_to_look(library.c_str());
    if (p.library != nullptr) {
        p.path = loaded_path(p.library, library);
        return p;
    }
    const char* why = dlerror();
    // A null dlerror message leaves reason empty.
    const std::string reason = why ? why : "";
    // dlopen's message for a library that is nowhere names the file and says so.
    if (reason.find("No such file") != std::string::npos) p.places += "not found";
    else p.places += "it cannot be loaded (" + reason + ")";
    return p;
}

}  // namespace qk::platform
