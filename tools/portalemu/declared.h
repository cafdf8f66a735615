// The tools as they are declared (tools/*/QK*.cpp, collected by the build
// into qk/tool_declarations.h): the member records the tools themselves are
// built from. The companion reads a tool's file format and command line from
// here, so that nothing of it is written twice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command/command.h"
#include "download/fixed.h"
#include "download/range.h"
#include "modem/modem.h"
#include "qk/gateway.h"
#include "qk/tool_declarations.h"
#include "tickets/tickets.h"
#include "transfer/dump.h"
#include "transfer/file_transfer.h"
#include "upload/ingredients.h"
#include "upload/record_file.h"

namespace portalemu::declared {

#define QK_PE_RANGE(...) QK_MEMBER_ROW(qk::download::RangeMember, __VA_ARGS__),
#define QK_PE_FIXED(...) QK_MEMBER_ROW(qk::download::FixedMember, __VA_ARGS__),
#define QK_PE_CONFIG(...) QK_MEMBER_ROW(qk::download::ConfigMember, __VA_ARGS__),
#define QK_PE_RECORD_FILE(...) QK_MEMBER_ROW(qk::upload::RecordFileMember, __VA_ARGS__),
#define QK_PE_INGREDIENT(...) QK_MEMBER_ROW(qk::upload::IngredientMember, __VA_ARGS__),
#define QK_PE_FILE(...) QK_MEMBER_ROW(qk::transfer::FileMember, __VA_ARGS__),
#define QK_PE_DUMP(...) QK_MEMBER_ROW(qk::transfer::DumpMember, __VA_ARGS__),
#define QK_PE_COMMAND(...) QK_MEMBER_ROW(qk::command::CommandMember, __VA_ARGS__),
#define QK_PE_TICKET(...) QK_MEMBER_ROW(qk::tickets::TicketMember, __VA_ARGS__),
#define QK_PE_MODEM(...) QK_MEMBER_ROW(qk::modem::ModemMember, __VA_ARGS__),

inline const qk::download::RangeMember kRange[] = {QK_RANGE_TOOL_LIST(QK_PE_RANGE)};
inline const qk::download::FixedMember kFixed[] = {QK_FIXED_TOOL_LIST(QK_PE_FIXED)};
inline const qk::download::ConfigMember kConfig[] = {QK_CONFIG_TOOL_LIST(QK_PE_CONFIG)};
inline const qk::upload::RecordFileMember kRecordFile[] = {QK_RECORD_FILE_TOOL_LIST(QK_PE_RECORD_FILE)};
inline const qk::upload::IngredientMember kIngredient[] = {QK_INGREDIENT_TOOL_LIST(QK_PE_INGREDIENT)};
inline const qk::transfer::FileMember kFile[] = {QK_FILE_TOOL_LIST(QK_PE_FILE)};
inline const qk::transfer::DumpMember kDump[] = {QK_DUMP_TOOL_LIST(QK_PE_DUMP)};
inline const qk::command::CommandMember kCommand[] = {QK_COMMAND_TOOL_LIST(QK_PE_COMMAND)};
inline const qk::tickets::TicketMember kTicket[] = {QK_TICKET_TOOL_LIST(QK_PE_TICKET)};
inline const qk::modem::ModemMember kModem[] = {QK_MODEM_TOOL_LIST(QK_PE_MODEM)};

#undef QK_PE_RANGE
#undef QK_PE_FIXED
#undef QK_PE_CONFIG
#undef QK_PE_RECORD_FILE
#undef QK_PE_INGREDIENT
#undef QK_PE_FILE
#undef QK_PE_DUMP
#undef QK_PE_COMMAND
#undef QK_PE_TICKET
#undef QK_PE_MODEM

// The member of that name (letter case ignored, as the target's file names
// are), nullptr when none is.
template <typename Member, std::size_t N>
const Member* find(const Member (&members)[N], std::string_view name) {
    for (const Member& m : members) {
        const std::string_view n = m.name;
        if (n.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < n.size() && same; ++i) {
            char c = name[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == n[i];
        }
        if (same) return &m;
    }
    return nullptr;
}

// Whether NAME is one of the suite's tools.
bool is_tool(std::string_view name);
// Every tool's name, family by family.
std::vector<std::string> all_tools();

// The store an entry point's records are kept in (its row of the gateway's
// table), "" when it keeps none.
std::string kind_of(const char* data_function);

}  // namespace portalemu::declared
