// The tools' own declarations, as the family member records the tools are
// built from: qk/tool_declarations.h is what the build read from
// tools/*/QK*.cpp. The tests' tables take each tool's name, data function,
// defaults and call form from here; what a test expects to see stays written
// out in the test.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>

#include "command/command.h"
#include "download/fixed.h"
#include "download/range.h"
#include "qk/tool_declarations.h"
#include "tickets/tickets.h"
#include "transfer/file_transfer.h"
#include "upload/record_file.h"

namespace e2e::declared {

#define QK_E2E_RANGE(...) QK_MEMBER_ROW(qk::download::RangeMember, __VA_ARGS__),
#define QK_E2E_FIXED(...) QK_MEMBER_ROW(qk::download::FixedMember, __VA_ARGS__),
#define QK_E2E_RECORD_FILE(...) QK_MEMBER_ROW(qk::upload::RecordFileMember, __VA_ARGS__),
#define QK_E2E_FILE(...) QK_MEMBER_ROW(qk::transfer::FileMember, __VA_ARGS__),
#define QK_E2E_COMMAND(...) QK_MEMBER_ROW(qk::command::CommandMember, __VA_ARGS__),
#define QK_E2E_TICKET(...) QK_MEMBER_ROW(qk::tickets::TicketMember, __VA_ARGS__),

inline const qk::download::RangeMember kRange[] = {QK_RANGE_TOOL_LIST(QK_E2E_RANGE)};
inline const qk::download::FixedMember kFixed[] = {QK_FIXED_TOOL_LIST(QK_E2E_FIXED)};
inline const qk::upload::RecordFileMember kRecordFile[] = {QK_RECORD_FILE_TOOL_LIST(QK_E2E_RECORD_FILE)};
inline const qk::transfer::FileMember kFile[] = {QK_FILE_TOOL_LIST(QK_E2E_FILE)};
inline const qk::command::CommandMember kCommand[] = {QK_COMMAND_TOOL_LIST(QK_E2E_COMMAND)};
inline const qk::tickets::TicketMember kTicket[] = {QK_TICKET_TOOL_LIST(QK_E2E_TICKET)};

// The member of that name.
template <typename Member, std::size_t N>
const Member& find(const Member (&members)[N], const std::string& name) {
    for (const Member& m : members) {
        if (name == m.name) return m;
    }
    throw std::invalid_argument("no such declared tool: " + name);
}

// The emulator's store of a download's records: its data function without the
// final r (or, for a transfer, w).
inline std::string store_of(const char* data_function) {
    const std::string f = data_function;
    return f.substr(0, f.size() - 1);
}

}  // namespace e2e::declared

// A declared tool shows as its name in test names and failure messages.
namespace qk::download {
inline void PrintTo(const RangeMember& m, std::ostream* os) { *os << m.name; }
inline void PrintTo(const FixedMember& m, std::ostream* os) { *os << m.name; }
}  // namespace qk::download
namespace qk::upload {
inline void PrintTo(const RecordFileMember& m, std::ostream* os) { *os << m.name; }
}  // namespace qk::upload
namespace qk::transfer {
inline void PrintTo(const FileMember& m, std::ostream* os) { *os << m.name; }
}  // namespace qk::transfer
namespace qk::command {
inline void PrintTo(const CommandMember& m, std::ostream* os) { *os << m.name; }
}  // namespace qk::command
namespace qk::tickets {
inline void PrintTo(const TicketMember& m, std::ostream* os) { *os << m.name; }
}  // namespace qk::tickets
