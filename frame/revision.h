// What sets one revision of the frame apart from another. The frame's shared
// sources (log.cpp, params.cpp, describe.cpp, run.cpp) read these records;
// each revision defines them in its own small sources:
//
//   current         revision_current.cpp        + params_current.cpp
//   earlier, modem  revision_earlier_modem.cpp  + params_current.cpp
//   earlier, pass   revision_earlier_pass.cpp   + params_earlier.cpp
//
// Internal to the frame: tools see only qk/frame.h.
#pragma once

#include <cstddef>

#include "qk/frame.h"
#include "qk/parameter_text.h"

namespace qk::revision {

// The error log.
struct LogForm {
    const char* file_name;
    const char* generic_text;           // printf format for a code without a text
    const char* (*table_text)(int code);  // nullptr: the generic text applies
    // Writes the line head for code; returns its length (snprintf's result).
    int (*write_head)(char* line, std::size_t size, int code, const char* tool_name);
    bool reports_unopened;              // says so on the console when the log cannot be opened
    const char* described;              // the log's form in the tool reference
};

// The run sequence around the tool's hooks.
struct RunForm {
    bool binds_data_function_only = false;  // resolves its data function alone
    bool opens_connection = true;    // tracing, settimeouts, opensocket, closesockets
    int parameter_failure_code = 0;  // logged for any parameter file failure; 0: the reader's own code
    bool logs_final_code = true;     // the closing call of the log with code 0
    // Sets the gateway parameters before the tool's defaults step; nullptr:
    // the reader sets them.
    void (*gateway_defaults)(GatewayParams& params) = nullptr;
};

struct Revision {
    LogForm log;
    RunForm run;
};

extern const Revision kRevision;

// The parameter reader (params_current.cpp or params_earlier.cpp).
struct ReaderForm {
    const ParameterReader* reader;  // its limits and default text (qk/parameter_text.h)
    const int* codes;               // the codes it can return, for the tool reference
    std::size_t code_count;
};

extern const ReaderForm kReader;

}  // namespace qk::revision
