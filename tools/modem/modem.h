// Modem set-up: one call of the gateway's inimodem for a mode number; the
// reading modes store the configuration text the gateway returns in a text
// file and may show it, the sending modes only report progress.
#pragma once

#include "declare.h"

namespace qk::modem {

struct ModeRow {
    int mode;
    const char* title;  // console title when DISPLAY is not 0
    bool reads;         // the gateway returns a text to store
    const char* does;   // what the mode does, in words (the tool reference)
};

// The modes: what each one does and shows.
inline constexpr ModeRow kModes[] = {
    {1, "office configuration:\n", true, "reads the office configuration"},
    {2, "shop configuration:\n", true, "reads the shop configuration"},
    {3, "sending modem configuration...\n", false, "sends the modem configuration"},
    {4, "sending modem configuration...\n", false, "sends the modem configuration (the gateway tells 3 and 4 apart)"},
    {5, "reading modem configuration:\n", true, "reads the modem configuration"},
};

// The data file: created afresh for every mode, in text mode; a reading
// mode stores the text up to its first zero byte.
inline constexpr const char* kModemFileMode = "wt";

struct ModemMember {
    // The head of every declaration (tools/declare.h).
    const char* name = nullptr;
    const char* data_function = nullptr;
    int row = 0;
    Frame frame = Frame::Current;
};

struct Modem {
    using Member = ModemMember;
    // Mode 1 and the tool's name plus ".ASC".
    static void defaults(const Member& m);
    // 1 mode, 2 data file name.
    static void arguments(const Member& m, int argc, char** argv);
    static void transfer(const Member& m);
};

}  // namespace qk::modem

// QK_MODEM_TOOL(NAME, "function", .row = N, ModemMember fields...)
#define QK_MODEM_TOOL(NAME, FUNCTION, ...) QK_DECLARE_TOOL(qk::modem::Modem, NAME, FUNCTION, __VA_ARGS__)
