// The tool frame: error log, gateway parameter file, gateway library binding
// and the run sequence that owns main(). A tool supplies a ToolInfo named
// qk_tool and the three hooks set_defaults, parse_arguments and run_transfer
// (a family's declaration macro writes all four from one line, see
// tools/declare.h); everything else is here, once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qk/gateway.h"
#include "qk/platform.h"
#include "qk/text.h"

namespace qk {

// The revision of the frame a tool is built on: the frame as it is now, or
// one of the two earlier revisions, each with its own error log and run
// sequence (and, for the password tool, its own parameter reader). Each is a
// library of its own (frame/CMakeLists.txt); a tool's declaration names its
// revision and the build links that library.
enum class Frame {
    Current,       // qk_frame
    EarlierModem,  // qk_frame_earlier_modem
    EarlierPass,   // qk_frame_earlier_pass
};

// ---- Error codes raised by the tools themselves (the gateway's share the
// same numbering) -------------------------------------------------------------
enum Code : int {
    kOk = 0,
    kUserCancel = 27,
    kIniClose = 42,
    kLibraryLoad = 43,
    kFunctionLoad = 44,
    kPort = 46,
    kFileClose = 47,
    kFileOpen = 48,
    kLibraryUnload = 49,
    kTableFormat = 50,
    kEntryCount = 51,
    kTableRange = 52,
    kEntryRefused = 53,
    kIniCreate = 55,
    kIniWrite = 56,
};

constexpr int kEscape = 27;

// ---- Entry points of the gateway library -----------------------------------
// Call shapes from the gateway's table (qk/gateway.h).
using OpenSocketFn = gateway::Open;
using CloseSocketsFn = gateway::Close;
using SetTimeoutsFn = gateway::Settings;
using SetDebugFn = gateway::Settings;
using AddIPRelTableEntryFn = gateway::Register;
using NLinVolcToReadFn = gateway::Count;

// ---- Gateway parameters (PARGAT.INI) ----------------------------------------
struct GatewayParams {
    char ip_desti[16];
    int port_desti;
    int port_local;
    int reintents;
    int timeout;
    int display;
    int debug;
    int ingredients;
};

// ---- What a tool declares about itself ------------------------------------------
enum class TimeoutMode {
    Two,          // settimeouts mode 2
    DisplayIsOne  // 11 when DISPLAY is exactly 1, else 0
};

enum class SocketCount {
    Twelve,       // opensocket count 12
    Twenty,       // the memory dump's 20
    Ingredients   // INGREDIENTS of the gateway parameters
};

enum class OpenFailure {
    LogSkipClose,   // log 46; closesockets is not called (the rule)
    LogThenClose    // log 46; closesockets still called
};

struct ToolInfo {
    const char* name;           // first field of every log line
    const char* data_function;  // the one entry point of the tool
    bool counts_ticket_lines = false;  // also binds NLinVolcToRead, last
    TimeoutMode timeout_mode = TimeoutMode::Two;
    SocketCount socket_count = SocketCount::Twelve;
    OpenFailure open_failure = OpenFailure::LogSkipClose;
    // Checked after the arguments are read; false ends the process there and
    // then: no connection, no tear-down, no log line.
    bool (*arguments_acceptable)() = nullptr;
    // What differs on the earlier revisions (the log, the binding, the
    // connection, the closing log call) comes with the revision's library.
    Frame frame = Frame::Current;
};

// ---- Run state: one per process, shared by the frame and the tool's hooks --------
constexpr std::size_t kFileNameSize = 50;   // at most 49 characters
constexpr std::size_t kRecordSize = 4096;

struct RunState {
    platform::Library library = nullptr;
    bool library_loaded = false;
    bool functions_bound = false;

    OpenSocketFn opensocket = nullptr;
    CloseSocketsFn closesockets = nullptr;
    void* data_function = nullptr;  // cast by the family to its call form
    SetTimeoutsFn settimeouts = nullptr;
    SetDebugFn setdebug = nullptr;
    AddIPRelTableEntryFn add_entry = nullptr;
    NLinVolcToReadFn nlin_volc_to_read = nullptr;

    GatewayParams params{};

    int dest_type = 'S';
    int dest_number = 0;
    int first_index = 0;
    int last_index = 4;
    char file_name[kFileNameSize] = {};
    // Set when a data file name argument did not fit the field: the name is
    // refused and the transfer logs 48 instead of touching any file.
    bool file_name_refused = false;
    unsigned char record[kRecordSize] = {};
    int last_key = 0;
    bool keys_ended = false;  // no key can come any more: no need to ask

    // Set by a transfer step whose tool leaves the connection open after a
    // failed transfer: step 9 then skips closesockets.
    bool skip_closesockets = false;
};

extern RunState run;
extern const ToolInfo qk_tool;  // defined by the tool

// Data function of the tool in its call form.
template <typename Fn>
Fn data_function() {
    return reinterpret_cast<Fn>(run.data_function);
}

// ---- Hooks every tool defines ---------------------------------------------------
void set_defaults();
void parse_arguments(int argc, char** argv);
void run_transfer();

// ---- Error log --------------------------------------------------------------------
void log_error(int code, const char* tool_name);
// log_error with the tool's own name.
void log(int code);

// ---- Gateway parameters and the library --------------------------------------------
int read_gateway_parameters(GatewayParams& params);
// The reading of the parameter text once it is in memory, without any file:
// the first size bytes of data count, as far as one read of the file takes
// them (999 characters, 680 in the password tool's revision) and up to the
// first zero byte; case is ignored. Fills the fields whose keys are present
// and registers the relation table through add_entry (nullptr: 44, after
// the fields are read). Returns 0, 44 or 50 to 53.
int parse_gateway_parameters(const char* data, std::size_t size, GatewayParams& params,
                             AddIPRelTableEntryFn add_entry);
void load_gateway_library();
bool bind_gateway_functions();

// The run sequence; main() of every tool is this.
int run_tool(int argc, char** argv);

// ---- Command-line conventions --------------------------------------------------------
// Numbers are read atoi-style (qk/text.h).
using text::read_number;
// First character of tTsS, upper-cased, becomes the destination type; else
// the type stays.
void read_dest_type(const char* text, int& dest_type);
// Clears the data file name field and copies the name in; a name of more than
// 49 characters is refused (file_name_refused is set, the field keeps the
// default).
void read_file_name(const char* text);
// Positions 1 and 2: destination type and destination number, when given.
void read_destination(int argc, char** argv);
// Argument at position pos (1-based) or nullptr when it was not given.
inline const char* argument(int argc, char** argv, int pos) {
    return pos < argc ? argv[pos] : nullptr;
}
// Sets the default data file name to the tool name plus the extension.
void default_file_name(const char* extension);
// Section 0 as destination, the tool's name plus the extension as data file.
void destination_defaults(const char* extension);
// The defaults every range tool starts from: section 0, records 0 to
// last_index, the tool's name plus extension as data file, a cleared record.
void range_defaults(int last_index, const char* extension = ".ASC");

// ---- Keyboard cancel ------------------------------------------------------------------
// Once per record: a waiting key is read into the last key; true when the last
// key is Escape (the caller logs 27 and ends its loop). Once the input has
// ended the answer comes from the last key alone, without a call.
bool escape_pressed_asking();
inline bool escape_pressed() { return run.keys_ended ? run.last_key == kEscape : escape_pressed_asking(); }

// ---- Data file ----------------------------------------------------------------------
// Opens the run's data file in mode; logs 48 and returns nullptr when it
// cannot be opened or its name was refused.
platform::File* open_data_file(const char* mode);
// Closes it; logs 47 when closing fails.
void close_data_file(platform::File* f);

// ---- Console echo -------------------------------------------------------------------
// printf("%s", text) of a zero-terminated text.
void echo(const char* text);

// ---- Reference entry -------------------------------------------------------------------
// A tool run with QK_DESCRIBE set in its environment prints its entry of the
// tool reference instead of a run and ends: it reads no parameter file, loads
// no library and writes no log line. QK_DESCRIBE=1 gives the Markdown entry
// of docs/tools.md, QK_DESCRIBE=man its manual page (section 1), and
// QK_DESCRIBE=facts the same description as `key: value` lines for programs
// (qkrun's hints, the reference's index; docs/behaviour.md). --help prints
// it as plain text. The frame writes what ToolInfo and the linked revision
// declare; the family step, from the member it was handed, writes the rest.
struct ReferenceArgument {
    int position;
    std::string meaning;        // "word: what it is", the word naming it in the usage line
    std::string default_value;  // empty: no default worth showing
    std::size_t max_length = 0;  // a longer text is refused; 0: no such limit
};

// Any code the gateway returns: the data function's (and NLinVolcToRead's)
// non-zero results.
constexpr int kGatewayCodes = -1000;

struct ReferenceCode {
    int code;  // or kGatewayCodes
    std::string when;
    bool data_file_open = false;  // logged when the tool's own data file cannot be opened
};

// Which way a tool moves what it moves.
enum class Direction {
    ScaleToFile,           // a download: from the scales into a file
    FileToScale,           // an upload: from a file to the scales
    Command,               // a command: nothing but the command moves
    ScaleToFileOrCommand,  // by mode: a read into a file, or a command
};

struct Reference {
    std::string summary;    // what the tool does, in one sentence
    Direction direction = Direction::Command;
    std::string moves;      // what it moves, in a few plain words (the index's column)
    std::vector<ReferenceArgument> arguments;
    std::string call_form;  // the data function with its arguments, e.g. `lotr(type, number, i, i, buf)`
    std::string call;       // how the data function is called
    std::string data_file;  // default name, open mode and format; empty: none of its own
    std::string data_file_mode;  // the mode the tool opens it in ("wb", "rb", "a"...); empty: it does not
    std::string console;    // what DISPLAY shows
    std::string escape;     // whether and where Escape cancels
    std::vector<ReferenceCode> codes;  // what the transfer step itself logs
    std::string notes;      // anything else a user must know
};

using Describer = Reference (*)();
// Called by a family step with the function that describes the member it
// runs; the frame calls it only when the entry is asked for.
void set_describer(Describer describer);
// True when QK_DESCRIBE asks for the entry in one of its forms.
bool describe_requested();
// Prints the entry in the form asked for (defaults and arguments hooks run,
// nothing else).
int describe_tool(int argc, char** argv);
// --help: the same entry as plain text; --version: "NAME (suite) version".
// Both touch nothing: no library, no parameter file, no log, no data file.
int print_usage();
int print_version();
// The text the log stores for code (the linked frame revision's table, or
// its generic text), line end included, as Windows-1252 bytes.
std::string message_text(int code);

}  // namespace qk
