// QKPLIR: plir(type, number, i, i, buf) for records first..last (default
// 0..4) into QKPLIR.ASC. Its own 1048-byte buffer, cleared before every call;
// the connection is opened with INGREDIENTS as its count; Escape does not
// stop it; DISPLAY shows a record counter instead of the texts; a failed call
// leaves the connection open.
#include "download/range.h"

QK_RANGE_TOOL(QKPLIR, "plir", .row = 17, .kind = qk::Kind::IngredientTexts,
              .socket_count = qk::SocketCount::Ingredients, .buffer = 1048, .clear_every_call = true,
              .private_buffer = true, .keyboard_cancel = false, .echo_counter = true, .keep_open_after_failure = true)
