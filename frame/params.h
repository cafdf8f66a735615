// The parts of the parameter file reader that both readers share
// (params.cpp); each reader (params_current.cpp, params_earlier.cpp) adds its
// default text, its limits and the reading of the file itself. Internal to
// the frame.
#pragma once

#include <cstddef>

#include "qk/frame.h"
#include "qk/parameter_text.h"

namespace qk::params {

constexpr std::size_t kTextSize = kParameterTextSize;  // 999 characters and a zero

// Creates "PARGAT.INI" with the default text as stored in text mode: each LF
// as CR LF. Written to a temporary file and renamed, so that a tool started
// at the same moment never reads it half-written. Returns 0, 55, 56 or 42.
int create_default_file(const char* text);

inline void upper_case(char* text) { upper_case_text(text); }

}  // namespace qk::params
