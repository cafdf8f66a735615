// The check behind qkini: a parameter text run through the frame's own
// reader, both revisions of it, and the traps of the format found from where
// that reader found each key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qk/frame.h"

namespace qkini {

struct Entry {
    int terminal = 0, section = 0, master = 0;
    std::string ip;  // as handed to AddIPRelTableEntry
};

// Where the reader found a key (or did not).
struct Lookup {
    std::string key;
    long offset = -1;  // in the text; -1: absent
};

// What one revision of the reader makes of the text.
struct Reading {
    int code = 0;                  // what a tool logs for the file (0: nothing)
    qk::GatewayParams params{};    // the values the tool goes on with
    std::vector<Entry> entries;    // registered, in order (before a failure too)
    std::vector<Lookup> lookups;   // every search, in the reader's order
    std::string text;              // the text as the reader holds it
    bool present(const std::string& key) const;
};

struct Warning {
    int line = 0;       // 1-based; 0: the file as a whole
    std::string trap;   // short identifier, e.g. "remark", "order"
    std::string text;   // what a user should know (bytes of the file quoted as they are)
};

// Where the text comes from.
enum class Source {
    file,        // the file as read
    missing,     // no file: the first tool creates it with the default text
    unreadable,  // a file that cannot be read (no permission): the tools
                 // read the default text and write nothing
    not_a_file,  // a folder (or other non-file) of that name: the tools can
                 // neither read nor create the file, and log 55 (QKPASS 45)
};

struct Report {
    Source source = Source::file;
    std::size_t characters = 0;  // of the whole text, as read in text mode
    Reading current;           // the 62 tools on the current frame, QKINIMODEM
    Reading earlier;           // QKPASS
    std::string error;         // why the current reader's code, when not 0
    std::string earlier_error; // likewise for QKPASS
    std::vector<Warning> warnings;
    int status = 0;            // 0 clean, 1 warnings only, 2 a tool logs an error
};

// Checks the text of a parameter file as read in text mode (CR LF already
// LF). For a missing or unreadable file, text is ignored and the default text
// that a tool goes on with is checked instead.
Report check(const std::string& text, Source source);

// The 1-based line of offset in text.
int line_of(const std::string& text, std::size_t offset);

}  // namespace qkini
