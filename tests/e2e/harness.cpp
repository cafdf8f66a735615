#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "store.h"

namespace e2e {

namespace {

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

std::vector<std::string> split_words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace

const Lines kTestTable = {
    R"(AddIPRelTableEntry 0 0 1 "127.0.0.10")",
    R"(AddIPRelTableEntry 1 1 1 "127.0.0.11")",
    R"(AddIPRelTableEntry 2 1 0 "127.0.0.12")",
};

Lines concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

fs::path bin_dir() { return env_or("QK_E2E_BIN_DIR", QK_BIN_DIR); }

fs::path twin_dir() {
    const char* dir = std::getenv("QK_E2E_TWIN_DIR");
    if (dir != nullptr && *dir != '\0') return dir;
    // A bin folder of its own (the Windows build's) has its twins beside it.
    if (std::getenv("QK_E2E_BIN_DIR") != nullptr) return bin_dir().parent_path() / "fault-twins";
    return QK_FAULT_TWIN_DIR;
}

fs::path helper_dir() { return env_or("QK_E2E_HELPER_DIR", QK_E2E_HELPER_DIR); }

std::vector<std::string> command_line(const fs::path& exe, const std::vector<std::string>& args) {
    std::vector<std::string> words = split_words(env_or("QK_E2E_LAUNCHER", ""));
    words.push_back(exe.string());
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

const std::vector<std::string>& all_tools() {
    static const std::vector<std::string> tools = [] {
        std::vector<std::string> out;
        std::string list = QK_E2E_TOOLS;
        for (std::size_t at = 0; at < list.size();) {
            std::size_t end = list.find(',', at);
            if (end == std::string::npos) end = list.size();
            if (end > at) out.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }();
    return tools;
}

std::string exe_name(const std::string& tool) { return tool + env_or("QK_E2E_EXE_SUFFIX", ""); }

bool windows_build() { return env_or("QK_E2E_EXE_SUFFIX", "") == ".exe"; }

std::string from_text_mode(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += bytes[i];
    }
    return out;
}

std::string crlf(const std::string& lf_text) {
    std::string out;
    for (char c : lf_text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string test_pargat(int display, int debug, int ingredients) {
    return "IP_DESTI=127.0.0.1\nPORT_DESTI=2003\nPORT_LOCAL=2003\nREINTENTS=4\nTIMEOUT=2\n"
           "DISPLAY=" + std::to_string(display) + "\nDEBUG=" + std::to_string(debug) +
           "\nINGREDIENTS=" + std::to_string(ingredients) +
           "\n\n[TABLE]\nNUM_ENTRIES=3\n"
           "SEC1=0 TERM1=0 MASTER1=1 IPASIG1=127.0.0.10\n"
           "SEC2=1 TERM2=1 MASTER2=1 IPASIG2=127.0.0.11\n"
           "SEC3=1 TERM3=2 MASTER3=0 IPASIG3=127.0.0.12\n";
}

void Scratch::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/' || c == ' ') c = '_';
    }
    dir = fs::path(env_or("QK_E2E_SCRATCH", QK_SCRATCH_DIR)) / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
}

namespace {

// The test's pseudo-terminal: keys are typed on its master side before the
// tool starts; the tool gets the slave side as its controlling terminal.
struct Terminal {
    int master = -1;
    int slave = -1;
    ~Terminal() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
};

// Opens the terminal and types the keys. The line discipline takes them in
// on its own time: wait (a readiness condition, not a timing assertion)
// until all of them are readable on the slave side, so that every key is in
// place before the tool looks.
bool open_terminal(Terminal& t, const std::string& keys) {
    if (openpty(&t.master, &t.slave, nullptr, nullptr, nullptr) != 0) return false;
    termios mode{};
    if (tcgetattr(t.slave, &mode) != 0) return false;
    // Typed ahead as bytes: no line editing, no echo, no CR translation.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(t.slave, TCSANOW, &mode) != 0) return false;
    std::size_t sent = 0;
    while (sent < keys.size()) {
        const ssize_t n = ::write(t.master, keys.data() + sent, keys.size() - sent);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    for (int i = 0; i < 6000; ++i) {
        int waiting = 0;
        if (ioctl(t.slave, FIONREAD, &waiting) != 0) return false;
        if (static_cast<std::size_t>(waiting) >= keys.size()) return true;
        poll(nullptr, 0, 10);
    }
    return false;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

Result Scratch::run(const std::string& tool, const std::vector<std::string>& args,
                    const RunOptions& opts) {
    const fs::path folder = !opts.exe_dir.empty() ? opts.exe_dir : opts.faults ? twin_dir() : bin_dir();
    const fs::path exe = folder / exe_name(tool);
    Spawn launch;
    launch.argv = opts.launcher.empty() ? split_words(env_or("QK_E2E_LAUNCHER", "")) : opts.launcher;
    if ((opts.terminal || !opts.keys.empty()) && windows_build()) {
        // No Windows console reads a POSIX terminal: the driver puts the keys
        // into a console and starts the tool in it. Wine makes that console
        // for the driver when one of its standard streams is a terminal: its
        // standard output; the tool's own output goes to a file (or to a pipe
        // nobody reads) that the driver opens for it.
        const std::string driver = env_or("QK_E2E_KEY_DRIVER", "");
        if (driver.empty()) {
            ADD_FAILURE() << "QK_E2E_KEY_DRIVER is not set: keys cannot reach a Windows console";
            return {};
        }
        launch.console_on_stdout = true;
        launch.out_file = dir.parent_path() / (dir.filename().string() + ".out");
        fs::remove(launch.out_file);
        launch.argv.push_back(driver);
        launch.argv.push_back("keys=" + hex(opts.keys));
        launch.argv.push_back("out=" + (opts.console_closed ? std::string("closed") : launch.out_file.string()));
    }
    launch.argv.push_back(exe.string());
    for (const auto& a : args) launch.argv.push_back(a);
    if (!launch.console_on_stdout) return run_spawn(launch, opts);
    // The driver says "qk_keys: ..." and exits 125 only when it could not
    // make the console, type the keys or start the tool: the tool has not
    // run, so the scratch folder and the emulator's state are as they were,
    // and the run is made again (Wine's console can fail to come up on a
    // loaded machine). Anything the tool did is never repeated.
    Result r;
    for (int attempt = 0; attempt < 3; ++attempt) {
        r = run_spawn(launch, opts);
        if (r.status != 125 || r.err.find("qk_keys: ") == std::string::npos) return r;
        std::fprintf(stderr, "note: run again, the key driver could not start %s: %s", tool.c_str(), r.err.c_str());
    }
    ADD_FAILURE() << "the key driver could not start " << tool << ": " << r.err;
    return r;
}

Result Scratch::run_command(const std::vector<std::string>& argv, const RunOptions& opts) {
    Spawn launch;
    launch.argv = argv;
    return run_spawn(launch, opts);
}

Result Scratch::run_spawn(const Spawn& launch, const RunOptions& opts) {
    const std::vector<std::string>& argv_s = launch.argv;
    const bool terminal = opts.terminal || !opts.keys.empty() || launch.console_on_stdout;
    Terminal term;
    if (terminal && !open_terminal(term, launch.console_on_stdout ? std::string() : opts.keys)) {
        ADD_FAILURE() << "cannot type the keys on a pseudo-terminal";
        return {};
    }
    // Standard input: a pipe or a file holding opts.input, else the terminal,
    // else nothing at all (/dev/null).
    int in_fd = -1;
    int in_keep = -1;  // the harness's own end: what is left is read from it
    if (opts.input) {
        if (opts.input_kind == InputKind::pipe) {
            int p[2];
            if (pipe(p) != 0 || opts.input->size() > 60000) {
                ADD_FAILURE() << "input pipe";
                return {};
            }
            if (::write(p[1], opts.input->data(), opts.input->size()) != static_cast<ssize_t>(opts.input->size())) {
                ADD_FAILURE() << "input pipe write";
                return {};
            }
            close(p[1]);
            in_fd = p[0];
            in_keep = dup(p[0]);
        } else {
            const fs::path file = dir.parent_path() / (dir.filename().string() + ".input");
            {
                std::ofstream f(file, std::ios::binary | std::ios::trunc);
                f.write(opts.input->data(), static_cast<std::streamsize>(opts.input->size()));
            }
            in_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            in_keep = dup(in_fd);  // shares the read position with the tool's
        }
    } else if (terminal && !launch.console_on_stdout) {
        in_fd = dup(term.slave);
    } else {
        in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

    int out_pipe[2], err_pipe[2];
    if (in_fd < 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    if (opts.console_closed && !launch.console_on_stdout) {
        // Nobody will ever read standard output.
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // A session of its own: no controlling terminal but the test's.
        setsid();
        if (term.slave >= 0) ioctl(term.slave, TIOCSCTTY, 0);
        dup2(in_fd, 0);
        dup2(launch.console_on_stdout ? term.slave : out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_fd, in_keep, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], term.master, term.slave}) {
            if (fd > 2) close(fd);
        }
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (opts.uid >= 0 && (setgid(static_cast<gid_t>(opts.uid)) != 0 || setuid(static_cast<uid_t>(opts.uid)) != 0)) {
            _exit(125);
        }
        for (const auto& [k, v] : opts.env) setenv(k.c_str(), v.c_str(), 1);
        if (opts.faults) setenv("QK_FAULTS", opts.faults->c_str(), 1);
        const std::string path = env_or("PATH", "/usr/bin:/bin");
        setenv("PATH", (bin_dir().string() + ":" + path).c_str(), 1);
        // The console that went away: writing to it raises SIGPIPE, as in a
        // shell pipeline, unless the program itself says otherwise.
        signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv;
        for (const auto& a : argv_s) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in_fd);
    close(out_pipe[1]);
    close(err_pipe[1]);

    Result r;
    // The console's own output (Wine's, on the terminal) is read and dropped,
    // so that it never fills up.
    std::string console;
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {term.master, POLLIN, 0}};
    std::string* sinks[3] = {&r.out, &r.err, &console};
    const int watched = launch.console_on_stdout ? 3 : 2;
    int open_count = 2 - (fds[0].fd < 0 ? 1 : 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (open_count > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << argv_s.front() << " did not end within 120 s";
            break;
        }
        if (poll(fds, watched, 1000) < 0) break;
        for (int i = 0; i < watched; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (i < 2) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            } else {
                fds[i].fd = -1;  // the terminal stays the Terminal's to close
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd >= 0) close(fds[i].fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (in_keep >= 0) {
        // Nothing writes to the pipe any more: this reads to its end.
        const int flags = fcntl(in_keep, F_GETFL);
        fcntl(in_keep, F_SETFL, flags | O_NONBLOCK);
        char buf[4096];
        for (ssize_t n; (n = ::read(in_keep, buf, sizeof buf)) > 0;) r.input_left.append(buf, static_cast<std::size_t>(n));
        close(in_keep);
    }
    if (launch.console_on_stdout && !opts.console_closed) {
        std::ifstream f(launch.out_file, std::ios::binary);
        std::ostringstream bytes;
        bytes << f.rdbuf();
        r.out = bytes.str();
    }
    if (windows_build()) {
        // The Windows console streams are in the C runtime's text mode.
        r.out = from_text_mode(r.out);
        r.err = from_text_mode(r.err);
    }
    return r;
}

Result Scratch::run_keys(const std::string& tool, const std::vector<std::string>& args,
                         const std::string& keys) {
    RunOptions o;
    o.keys = keys;
    return run(tool, args, o);
}

void Scratch::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Scratch::read(const std::string& name) const {
    std::ifstream f(dir / name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Scratch::exists(const std::string& name) const { return fs::exists(dir / name); }

void Scratch::pargat(int display, int debug, int ingredients) const {
    pargat_text(test_pargat(display, debug, ingredients));
}

void Scratch::pargat_text(const std::string& text_with_lf) const { write("PARGAT.INI", crlf(text_with_lf)); }

std::string Scratch::log() const {
    static const std::regex head(R"(\|[1-9][0-9]?/[1-9][0-9]?/[0-9]{4}\|[0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3}\|)");
    return std::regex_replace(read("ordenes.err"), head, "|T|");
}

std::vector<std::string> Scratch::journal() const {
    std::ifstream f(state() / "journal.txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Scratch::journal_without(const std::vector<std::string>& names) const {
    std::vector<std::string> kept;
    for (const auto& line : journal()) {
        const std::string name = line.substr(0, line.find(' '));
        bool drop = false;
        for (const auto& n : names) drop = drop || n == name;
        if (!drop) kept.push_back(line);
    }
    return kept;
}

void Scratch::seed(int terminal, const std::string& kind, int index, const std::string& bytes) const {
    portallib::Store s(state().string());
    s.records(terminal, kind)[index] = bytes;
    s.save();
}

std::string Scratch::stored(int terminal, const std::string& kind, int index, bool* present) const {
    portallib::Store s(state().string());
    auto& records = s.records(terminal, kind);
    const auto it = records.find(index);
    if (present) *present = it != records.end();
    return it == records.end() ? std::string() : it->second;
}

fs::path Scratch::isolated_tool(const std::string& tool, const std::string& variant) const {
    const fs::path where = dir / ("bin-" + (variant.empty() ? std::string("nolib") : variant));
    fs::create_directories(where);
    fs::copy_file(bin_dir() / exe_name(tool), where / exe_name(tool), fs::copy_options::overwrite_existing);
    if (!variant.empty()) {
        // Variant folders are named after their targets, "PortalLib_no_lotr";
        // "no_lotr" names the same one.
        fs::path lib_dir = bin_dir().parent_path() / "variants" / variant;
        if (!fs::exists(lib_dir)) lib_dir = bin_dir().parent_path() / "variants" / ("PortalLib_" + variant);
        for (const auto& e : fs::directory_iterator(lib_dir)) {
            fs::copy_file(e.path(), where / e.path().filename(), fs::copy_options::overwrite_existing);
        }
    }
    return where;
}

}  // namespace e2e
