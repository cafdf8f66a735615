// How a tool is declared: one line in its own source file, with its family's
// macro, e.g.
//
//     QK_RANGE_TOOL(QKLOTR, "lotr", .row = 9)
//
// The first two arguments are the tool's name (also its program's name) and
// its data function; the rest are designated fields of the family's member
// record, which reads like the tool's row in its family's member table:
//
//     .row    its place in its family's table, which orders the tool
//             reference (docs/tools.md)
//     .frame  the frame revision it is built on (qk::Frame; current when
//             absent)
//     .kind   the kind of record it moves, where the system names it in
//             words (qk::Kind; record families only)
//     ...     the family's own fields (what the family header documents)
//
// The build reads these lines (cmake/QkTool.cmake): each makes one program,
// linked with the family's steps and the named frame revision. The macro
// writes the rest: the member record, the tool's ToolInfo and the three
// hooks the frame calls (set_defaults, parse_arguments, run_transfer). The
// same lines, collected by the build into qk/tool_declarations.h, give the
// tests the tools' own values.
//
// A family makes its macro from QK_DECLARE_TOOL with a struct of static
// functions: Member (the record type), defaults(member), arguments(member,
// argc, argv) and transfer(member). The tool's ToolInfo follows from the
// member's fields (declared_tool_info below).
#pragma once

#include "qk/frame.h"

namespace qk {

// A kind of record that the system names in words, for the tool reference:
// the kind whose abbreviation a data function's name carries (lot in lotr
// and lotw), where the system itself says what that kind is. A tool whose
// kind is not explained declares none and is described by its data function
// and what is known of it (table selector, record size, ...). The words are
// in tools/describe/common.h.
enum class Kind {
    Unnamed,
    Lots,             // lot: QKLOTR is the lot download
    Families,         // fam: the families
    VatRates,         // iva: the VAT rates
    WasteRecords,     // merm: what clrmerm, the clearing of the waste records, clears
    Commands,         // cmd: what clrcmd, the clearing of the commands, clears
    IngredientTexts,  // pli: what pliw, the ingredient text upload, sends
};

// What the frame needs to know of a declared tool: the member record's
// name, data function and frame revision, and those of its connection
// fields (timeout_mode, socket_count, open_failure) that its family has; a
// family whose every member binds NLinVolcToRead says so with
// kCountsTicketLines, one whose arguments can end the run before the
// connection with arguments_acceptable().
template <typename Family>
constexpr ToolInfo declared_tool_info(const typename Family::Member& m) {
    ToolInfo t{.name = m.name, .data_function = m.data_function, .frame = m.frame};
    if constexpr (requires { m.timeout_mode; }) t.timeout_mode = m.timeout_mode;
    if constexpr (requires { m.socket_count; }) t.socket_count = m.socket_count;
    if constexpr (requires { m.open_failure; }) t.open_failure = m.open_failure;
    if constexpr (requires { Family::kCountsTicketLines; }) t.counts_ticket_lines = Family::kCountsTicketLines;
    if constexpr (requires { Family::arguments_acceptable(); }) t.arguments_acceptable = Family::arguments_acceptable;
    return t;
}

}  // namespace qk

// The family member record of a declaration.
#define QK_MEMBER_ROW(MEMBER, NAME, FUNCTION, ...) \
    MEMBER { .name = #NAME, .data_function = FUNCTION, __VA_ARGS__ }

// The build passes the revision it read from the declaration; the compiler
// checks that it is the one the declaration says.
#if defined(QK_TOOL_FRAME)
#define QK_CHECK_FRAME(MEMBER)                                   \
    static_assert((MEMBER).frame == qk::Frame::QK_TOOL_FRAME,    \
                  "the build read another frame revision from this declaration");
#else
#define QK_CHECK_FRAME(MEMBER)
#endif

#define QK_DECLARE_TOOL(FAMILY, NAME, FUNCTION, ...)                                                        \
    static constexpr FAMILY::Member qk_member = QK_MEMBER_ROW(FAMILY::Member, NAME, FUNCTION, __VA_ARGS__);  \
    QK_CHECK_FRAME(qk_member)                                                                               \
    const qk::ToolInfo qk::qk_tool = qk::declared_tool_info<FAMILY>(qk_member);                            \
    void qk::set_defaults() { FAMILY::defaults(qk_member); }                                              \
    void qk::parse_arguments(int argc, char** argv) { FAMILY::arguments(qk_member, argc, argv); }         \
    void qk::run_transfer() { FAMILY::transfer(qk_member); }
