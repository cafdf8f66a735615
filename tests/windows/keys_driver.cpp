// qk_keys keys=HEX out=FILE|closed PROGRAM [ARGUMENTS...]
//
// Test driver of the Windows build: types keys into a console and starts
// PROGRAM in that console, so that a tool reads them as a person's key
// presses (no Windows console reads a POSIX terminal). Every key is in the
// console's input buffer before PROGRAM starts. PROGRAM gets this driver's
// standard input and error as they are, and as its standard output FILE
// (created), or with out=closed a pipe whose reading end is already closed
// (a console that went away). The driver exits with PROGRAM's exit code (125
// when it cannot start it).
//
// Under Wine a program has a console when one of its standard streams is a
// terminal: the tests start this driver with a terminal as its standard
// output, which is why PROGRAM's output takes another way.
//
// The keys are bytes as a terminal sends them (HEX: two digits a byte):
// ESC [ ... final byte and ESC O x are the arrow, Home/End and function keys
// they stand for (key presses without a character), a lone ESC is the Escape
// key, any other byte the key of that character.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string from_hex(const char* hex) {
    std::string out;
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (; hex[0] != '\0' && hex[1] != '\0'; hex += 2) out += static_cast<char>(digit(hex[0]) * 16 + digit(hex[1]));
    return out;
}

void press(std::vector<INPUT_RECORD>& out, WORD vk, char c) {
    INPUT_RECORD r;
    std::memset(&r, 0, sizeof r);
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = TRUE;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.uChar.AsciiChar = c;
    out.push_back(r);
    r.Event.KeyEvent.bKeyDown = FALSE;  // and released
    out.push_back(r);
}

WORD csi_key(char final, int parameter) {
    switch (final) {
        case 'A': return VK_UP;
        case 'B': return VK_DOWN;
        case 'C': return VK_RIGHT;
        case 'D': return VK_LEFT;
        case 'H': return VK_HOME;
        case 'F': return VK_END;
        case '~':
            if (parameter >= 15 && parameter <= 24) return static_cast<WORD>(VK_F5 + (parameter - 15) - (parameter > 16 ? 1 : 0));
            return parameter == 2 ? VK_INSERT : parameter == 3 ? VK_DELETE : VK_PRIOR;
        default: return VK_UP;
    }
}

std::vector<INPUT_RECORD> key_events(const std::string& bytes) {
    std::vector<INPUT_RECORD> out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\x1b') {
            press(out, 0, c);
            continue;
        }
        if (i + 1 >= bytes.size() || bytes[i + 1] == '\x1b') {
            press(out, VK_ESCAPE, '\x1b');
        } else if (bytes[i + 1] == 'O' && i + 2 < bytes.size()) {
            press(out, static_cast<WORD>(VK_F1 + (bytes[i + 2] - 'P')), 0);
            i += 2;
        } else if (bytes[i + 1] == '[') {
            std::size_t j = i + 2;
            int parameter = 0;
            while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7e)) {
                if (bytes[j] >= '0' && bytes[j] <= '9' && parameter < 1000) parameter = parameter * 10 + (bytes[j] - '0');
                if (bytes[j] == ';') parameter = 1000;  // modifiers follow: the key is in the final byte
                ++j;
            }
            press(out, csi_key(j < bytes.size() ? bytes[j] : 'A', parameter == 1000 ? 0 : parameter), 0);
            i = j;
        } else {
            press(out, 0, bytes[i + 1]);  // Alt and a key
            ++i;
        }
    }
    return out;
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
        cmd.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        cmd += c;
    }
    cmd.append(backslashes * 2, '\\');
    cmd += '"';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::strncmp(argv[1], "keys=", 5) != 0 || std::strncmp(argv[2], "out=", 4) != 0) {
        std::fprintf(stderr, "usage: qk_keys keys=HEX out=FILE|closed PROGRAM [ARGUMENTS...]\n");
        return 125;
    }
    // The handles to pass on, taken before a new console replaces them.
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    SECURITY_ATTRIBUTES inherit;
    std::memset(&inherit, 0, sizeof inherit);
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    const char* out_name = argv[2] + 4;
    if (std::strcmp(out_name, "closed") == 0) {
        HANDLE reader = INVALID_HANDLE_VALUE;
        if (!CreatePipe(&reader, &out, &inherit, 0)) {
            std::fprintf(stderr, "qk_keys: cannot make a pipe (error %lu)\n", GetLastError());
            return 125;
        }
        CloseHandle(reader);
    } else {
        out = CreateFileA(out_name, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
        if (out == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "qk_keys: cannot create %s (error %lu)\n", out_name, GetLastError());
            return 125;
        }
    }

    HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        FreeConsole();
        if (!AllocConsole()) {
            std::fprintf(stderr, "qk_keys: no console (error %lu)\n", GetLastError());
            return 125;
        }
        console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    }
    FlushConsoleInputBuffer(console);
    const std::vector<INPUT_RECORD> events = key_events(from_hex(argv[1] + 5));
    DWORD written = 0;
    if (!events.empty() &&
        (!WriteConsoleInputA(console, events.data(), static_cast<DWORD>(events.size()), &written) ||
         written != events.size())) {
        std::fprintf(stderr, "qk_keys: cannot write the keys (error %lu)\n", GetLastError());
        return 125;
    }

    std::string cmd;
    for (int i = 3; i < argc; ++i) {
        if (i > 3) cmd += ' ';
        append_quoted(cmd, argv[i]);
    }
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi;
    std::memset(&pi, 0, sizeof pi);
    if (!CreateProcessA(argv[3], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "qk_keys: cannot start %s (error %lu)\n", argv[3], GetLastError());
        return 125;
    }
    CloseHandle(pi.hThread);
    CloseHandle(out);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 125;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}
