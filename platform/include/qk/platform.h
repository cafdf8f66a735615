// The only door to the operating system. Everything above this header is
// plain portable C++; one implementation per platform lives beside it
// (posix.cpp, windows.cpp). The behaviour is that of the 32-bit Windows
// console the tools are made for, on every platform: same bytes in every file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Calling convention of the gateway library's entry points: callee-cleans on
// 32-bit Windows (exported undecorated), the default convention elsewhere.
#if defined(_WIN32) && defined(__i386__)
#define QK_STDCALL __stdcall
#else
#define QK_STDCALL
#endif

namespace qk::platform {

// ---- Shared libraries -------------------------------------------------------

using Library = void*;

// Loads a library by its base name ("PortalLib" is PortalLib.dll on Windows,
// libPortalLib.so elsewhere): first from the folder of the running
// executable, then along the platform's normal search path. nullptr when it
// cannot be loaded.
Library load_library(const char* base_name);
// The file name of the library called base_name on this platform
// ("PortalLib" gives PortalLib.dll on Windows, libPortalLib.so elsewhere).
std::string library_file(const char* base_name);
// nullptr when the name is not exported.
void* find_symbol(Library lib, const char* name);
// true when the library was unloaded.
bool unload_library(Library lib);

// ---- Local time -------------------------------------------------------------

struct LocalTime {
    int year, month, day;  // month 1..12, day 1..31
    int hour, minute, second, millisecond;
};
LocalTime local_time();

// ---- Keyboard ---------------------------------------------------------------
// Keys come from the keyboard only, never from a redirected standard input:
// a script's input file or pipe is never read or consumed.
//
// POSIX: standard input when it is a terminal, otherwise the controlling
// terminal when the process has one, otherwise no keys at all. A process
// that is not in the terminal's foreground (a background job) reads no keys
// and leaves the terminal alone. The terminal is raw and non-echoing while
// the process runs, and restored on every way out of it (unless another
// program changed it meanwhile). An escape sequence (arrow, Home/End,
// function keys: ESC [ ... final byte, ESC O x) and an Alt combination
// (ESC x) are read whole and are one key, kOtherKey; only a lone ESC is
// Escape. After an ESC byte the rest of a sequence is waited for at most
// kEscapeWaitMs milliseconds; that wait happens only when an ESC was typed.
//
// Windows: the console's input buffer (CONIN$), key presses only; a key with
// no character (arrows, function keys) is kOtherKey. No console: no keys.

// The code of a key that is neither a character nor Escape.
constexpr int kOtherKey = 0x100;
constexpr int kEscapeWaitMs = 50;

bool key_waiting();
// true once no key can ever wait again: there is no keyboard to read. A loop
// that polls before every record may then stop asking.
bool keys_ended();
// Reads one key without echo; only call after key_waiting() returned true.
// Returns the key's code (Escape is 27), or -1 when none could be read.
int read_key();

// ---- Files --------------------------------------------------------------------
// Modes are those of the target's C runtime: "rb", "wb", "rt", "wt", "a"
// (also "r", "w", "ab"). Without 'b' the file is in text mode on every
// platform: each LF written is stored as CR LF; on reading, CR LF arrives as
// LF and a byte 0x1A ends the file. Relative names are resolved
// case-insensitively within their folder when the exact name does not exist.
// Update modes ('+') are not offered: open_file refuses them.

class File;

// nullptr when the file cannot be opened in that mode.
File* open_file(const char* name, const char* mode);
// Bytes accepted (after text translation the count is of bytes given).
std::size_t write_file(File* f, const void* data, std::size_t size);
// Writes the bytes of text up to its first zero byte, at most bound of them,
// and returns their count: one pass that both finds the end of a record and
// stores it. text must hold bound bytes: it is read in blocks, which may
// reach past its zero byte (never past bound).
std::size_t write_until_zero(File* f, const char* text, std::size_t bound);
// Reads up to size bytes; returns the count read. Sets the end-of-file mark
// when the file had no further byte to give.
std::size_t read_file(File* f, void* data, std::size_t size);
// Like the C runtime's fgets: reads up to and including the next LF, at most
// max_chars characters, and ends them with a zero byte (buf needs
// max_chars + 1 bytes). Returns the count of characters stored; 0 with the
// end-of-file mark set when nothing was left. A read that returns a last line
// without LF sets the end-of-file mark too.
std::size_t read_line(File* f, char* buf, std::size_t max_chars);
// One byte, or -1 at the end of the file (which sets the end-of-file mark) or
// on a read error.
int read_byte(File* f);
bool at_end(const File* f);
// true when a read failed for a reason other than the end of the file. A
// failed read sets the end-of-file mark as well, so a loop that reads until
// at_end() always stops.
bool read_failed(const File* f);
// Flushes and closes; false when any pending write or the close failed. The
// File is gone either way.
bool close_file(File* f);
// Appends every byte of the named file (opened as open_file does, "rb") to
// bytes; false when it cannot be opened or a read fails.
bool read_whole_file(const char* name, std::string& bytes);

// Appends data to the named file with one single write (created when
// missing), so that lines written by processes side by side never tear.
// The data are raw bytes, stored as given: a caller writing text stores each
// line end as CR LF itself. false when the file cannot be opened; write
// errors are not reported.
bool append_whole(const char* name, const void* data, std::size_t size);

// Creates the named file with exactly these bytes so that no other process
// ever sees it half-written: the bytes go to a temporary file
// "<name>.<process id>.tmp" in the same folder that is then moved to the
// name, unless the name exists by then (another process won the race), in
// which case the temporary file is removed and 0 is returned. The data are
// raw bytes, stored as given (no text translation: a caller writing text
// passes CR LF line ends). The result is 0 on success, otherwise 55 when the
// file cannot be created, 56 when not every byte could be written, 42 when
// closing failed; on every failure the temporary file is removed and the
// name is left untouched.
int create_file_atomically(const char* name, const void* data, std::size_t size);

// Moves the file from over the file to in one step, replacing it, so that
// no process ever sees `to` missing or half-written. Both names are used
// exactly as given (no case-insensitive resolution): they name files the
// caller owns. On Windows a `to` that another process holds open is waited
// for (about 5 s). 0 on success, else the system's error code, which
// std::system_category() describes.
int replace_file(const char* from, const char* to);

// The running process's id, for names of temporary files.
long process_id();

// ---- Locks and processes (the emulator and its companion) -------------------

// An exclusive lock that processes side by side take on the same file name:
// lock_file waits until no other process holds it, creating the file when
// missing (it is left in place). The name is used exactly as given. The lock
// ends with unlock_file, or with the process, however it ends; it is not
// inherited by programs the process starts. A process takes a given lock at
// most once at a time. nullptr when the file cannot be opened or locked.
class FileLock;
FileLock* lock_file(const char* name);
void unlock_file(FileLock* lock);

// The arguments the running process was started with, argv[0] first, each
// ended by a zero byte ("" when they cannot be had).
std::string process_arguments();

// Sets a variable of this process's environment, which the programs it
// starts inherit. false when it could not be set.
bool set_environment(const char* name, const char* value);

// Runs a program (argv[0] looked up along PATH unless it names a path;
// argv ends with nullptr) with this process's environment and standard
// streams, and waits for it. Its exit status, or -1 when it could not be
// started or did not exit normally.
int run_program(const char* const* argv);

// Name as it should be opened: the exact name when it exists, else an
// existing entry of the same folder that differs only in letter case, else
// the name itself. Writes at most out_size bytes (always zero-terminated).
void resolve_name(const char* name, char* out, std::size_t out_size);

// Whether a file of that name exists (after case-insensitive resolution).
bool file_exists(const char* name);

// Folder of the running executable, with a trailing separator.
void executable_dir(char* out, std::size_t out_size);

// ---- Console -----------------------------------------------------------------
// Console output goes through the C runtime's stdout (printf), which the
// tools flush at the points the behaviour needs.

// Called once as a program starts: a console that goes away (standard output
// or error a pipe whose reader has gone, as with `| head`) makes writes to it
// fail quietly, as on the target, instead of ending the process; the run and
// its files are not affected.
void keep_running_without_console();

// Standard output and error write their bytes as given: no LF becomes CR LF
// on Windows (a companion that prints the log's own lines or JSON). Nothing
// to do elsewhere.
void binary_console();

// Whether the user's console shows UTF-8: on Windows its output code page is
// 65001; elsewhere the locale's character set, as the C library would choose
// it (the first of LC_ALL, LC_CTYPE and LANG that is set and not empty),
// read from the environment itself, so that the answer does not depend on
// which locales the system has installed.
bool console_shows_utf8();

// Whether the platform's consoles take UTF-8 by convention, whatever the
// user's settings: true on POSIX systems; false on Windows, whose console
// takes single-byte text (the log's own characters).
bool consoles_take_utf8();

// ---- Programs ------------------------------------------------------------------
// Companions (qkrun) start the tools as programs of their own.

// The character between the folders of PATH (';' on Windows, ':' elsewhere).
char path_list_separator();
// Whether a program name holds a folder part (then it is not looked up
// along PATH).
bool names_folder(const std::string& name);
// The file of a program called name: "NAME.exe" on Windows (unless name ends
// in .exe already, in any case), name itself elsewhere.
std::string program_file(const std::string& name);
// Whether path is a file that can be started as a program: a regular file,
// on POSIX systems also executable by this process.
bool is_program(const char* path);
// Whether this process may read, or write, the named file or folder.
bool may_read(const char* path);
bool may_write(const char* path);

struct ProgramRun {
    bool started = false;
    std::string error;             // why it was not started, in words
    std::optional<int> exit_code;  // none: ended by a signal
};

// Runs the program at exe, with shown as its own name (argv[0]) and args as
// given, in this process's console and current folder, and waits for it to
// end. Its standard output is this process's standard error when
// output_to_error. The keys that interrupt a console program (Ctrl+C,
// Ctrl+\ on POSIX systems) reach the program; this process stays to see
// how it ended.
ProgramRun run_program(const std::string& exe, const std::string& shown, const std::vector<std::string>& args,
                       bool output_to_error);

// What the program at exe writes on its standard output when run with no
// argument, no input and the environment variable `variable` set to value.
// nullopt when it could not be started (on POSIX systems also when it did
// not end with status 0). On Windows its standard error is read as well.
std::optional<std::string> program_output(const std::string& exe, const char* variable, const char* value);

// ---- Looking at the gateway library -----------------------------------------------

struct LibraryLook {
    // Loaded only to look names up (find_symbol), then unload_library. On
    // Windows its start-up code is not run.
    Library library = nullptr;
    std::string path;    // where it was found; empty when it was not loaded
    std::string places;  // where it was looked for, in words, for a hint
};

// The library "PortalLib" as the tools load it: from folder (the tool's),
// then along the platform's search path.
LibraryLook look_for_library(const std::string& folder);

}  // namespace qk::platform
