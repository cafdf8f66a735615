// QKCAR: car(type, number, i, i, buf) for records first..last (default 0..5)
// into QKCAR.ASC; the buffer is cleared before every call, so a call that
// leaves it untouched adds nothing.
#include "download/range.h"

QK_RANGE_TOOL(QKCAR, "car", .row = 10, .last_index = 5, .clear_every_call = true)
