/*
 * Builds and prints the report of a rehearsal. compare_states loads every store from the before
 * and after folders and turns differing records into changes grouped by scale. read_runs parses
 * the runs file written into the snapshot, and for record uploads replays the data file line by
 * line through the upload library's judge_line, so each line gets a verdict and a reason.
 * name_released_tickets then relabels cleared ticket stores on scales that only ticket tools
 * reached. as_text, as_json and as_html render the same Report.
 */
#include "report.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "declared.h"
#include "qk/frame.h"
#include "qk/platform.h"
#include "qk/text.h"
#include "upload/lines.h"

namespace portalemu {

namespace fs = std::filesystem;

namespace {

// Stores whose records are whole objects of bytes, shown by their size.
bool binary_kind(const std::string& kind) {
    // Text and HTML reports show these kinds only by byte count, while JSON carries their bytes
    // escaped like any other.
    return kind == "logo" || kind == "form" || kind == "label" || kind == "memory";
}

// The state's files that are stores: "t<terminal>.<kind>" and
// "gateway.<kind>"; the site registration is the companion's own.
std::map<std::pair<int, std::string>, portallib::Records> stores_of(const fs::path& dir) {
    // Keyed by terminal and kind; records are copied out of the Store, which lives only for this
    // call. A store that find cannot load is left out, with its error dropped, so it compares as
    // absent.
    std::map<std::pair<int, std::string>, portallib::Records> out;
    portallib::Store store(dir);
    for (const auto& key : store.on_disk()) {
        if (key.first == portallib::kGateway && key.second == kSiteKind) continue;
        std::string error;
        if (const portallib::Records* r = store.find(key.first, key.second, &error)) out[key] = *r;
    }
    return out;
}

std::string upper(std::string s) {
    // ASCII only; used to compare the .exe suffix regardless of case.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string program_name(const std::string& word) {
    // find_last_of gives npos without a separator, and npos + 1 wraps to 0, keeping the whole
    // word. "C:\bin\Tool.Exe" gives "Tool", since upper(".Exe") is ".EXE".
    std::string name = word.substr(word.find_last_of("/\\") + 1);
    if (name.size() > 4 && upper(name.substr(name.size() - 4)) == ".EXE") name.resize(name.size() - 4);
    return name;
}

// The words of a runs file line: each in double quotes with C escapes,
// after the process id.
bool run_words(const std::string& line, std::vector<std::string>& words) {
    // Starts at the first space, skipping the process id; a line without a space gives no words
    // and true. Each later word must open with a quote, and a backslash skips the next byte so an
    // escaped quote does not end the word. A missing closing quote or a failed unescape rejects
    // the whole line.
    std::size_t at = line.find(' ');
    while (at != std::string::npos && at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size()) break;
        if (line[at] != '"') return false;
        std::size_t end = at + 1;
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        if (end >= line.size()) return false;
        std::string bytes;
        if (!portallib::unescape(std::string_view(line).substr(at + 1, end - at - 1), bytes)) return false;
        words.push_back(bytes);
        at = end + 1;
    }
    return true;
}

const char* reason(qk::upload::Verdict v) {
    using qk::upload::Verdict;
    // Send has no reason, since sent lines are listed without one; a value outside the switch also
    // gives "".
    switch (v) {
        case Verdict::Send: return "";
        case Verdict::OtherType: return "wrong destination: the line's type letter is not the command line's";
        case Verdict::OtherNumber: return "wrong destination: the line's section or terminal number is not the command line's";
        case Verdict::OutOfRange: return "out of range: the record index lies outside first..last";
        case Verdict::NeverSent: return "the record index is the one this tool never sends";
        case Verdict::AfterRangeEnd: return "after a line of the destination above the last index";
    }
    return "";
}

// The lines of a record upload's data file, judged as the tool judges them.
void analyse_upload(const qk::upload::RecordFileMember& m, ToolRun& run) {
    // arg is 1-based over the recorded arguments and null past the end, so arg(1) is args[0].
    const auto arg = [&](std::size_t i) -> const char* { return i <= run.args.size() ? run.args[i - 1].c_str() : nullptr; };
    // Arguments read as the tool reads them. With args {"T", "5"}: type 'T', number 5, first 0,
    // last the member's last_index, and the file the member's name plus ".ASC".
    int type = 'S';
    if (const char* a = arg(1)) {
        if (a[0] == 'T' || a[0] == 't') type = 'T';
        else if (a[0] == 'S' || a[0] == 's') type = 'S';
    }
    const int number = arg(2) ? qk::text::read_number(arg(2)) : 0;
    const int first = arg(3) ? qk::text::read_number(arg(3)) : 0;
    const int last = arg(4) ? qk::text::read_number(arg(4)) : m.last_index;
    const std::string name = arg(5) ? arg(5) : std::string(m.name) + ".ASC";
    run.file = name;
    // A relative file name is resolved from the folder the tool ran in, as recorded in the runs
    // file, not from portalemu's folder.
    const fs::path path = fs::path(name).is_absolute() ? fs::path(name) : fs::path(run.folder) / name;
    qk::platform::File* f = qk::platform::open_file(path.string().c_str(), m.open_mode);
    // An unreadable file leaves every count at zero with only a note; the text and HTML reports
    // then show the note instead of a line summary.
    if (!f) {
        run.note = "its data file " + name + " could not be read";
        return;
    }
    const qk::upload::Target target{type, number, first, last, m.no_index};
    qk::upload::CheckState check{m.no_index};
    std::vector<unsigned char> buf(qk::kRecordSize), compacted(qk::kRecordSize);
    bool stopped = false;
    for (std::size_t n = 1;; ++n) {
        // Cleared before each read so the bytes after the line are zero when the whole record is
        // judged; the read limit one below kRecordSize keeps the last byte zero.
        std::fill(buf.begin(), buf.end(), 0);
        const std::size_t used = qk::platform::read_line(f, reinterpret_cast<char*>(buf.data()), qk::kRecordSize - 1);
        // An empty read or a read error ends the file; lines are numbered from 1.
        if (used == 0 || qk::platform::read_failed(f)) break;
        LineNote note;
        note.number = n;
        note.bytes.assign(reinterpret_cast<const char*>(buf.data()), used);
        // Once check.range_end is set and the member's loop does not read to the end, this line
        // and every later one count as not read.
        if (stopped || (check.range_end && m.loop != qk::upload::Loop::ReadToEnd)) {
            stopped = true;
            note.verdict = "not read";
            note.reason = "the tool stops reading after a line of the destination above the last index";
            ++run.not_read;
            run.lines.push_back(note);
            continue;
        }
        const unsigned char* line = buf.data();
        // For members marked compact, each line is compacted into a second buffer, and that buffer
        // is what gets judged.
        if (m.compact) {
            std::fill(compacted.begin(), compacted.end(), 0);
            qk::upload::compact_line(buf.data(), buf.size(), compacted.data(), compacted.size());
            line = compacted.data();
        }
        // check carries state from line to line, so lines must be judged in file order.
        const qk::upload::Verdict v =
            qk::upload::judge_line(line, qk::kRecordSize, target, check, m.loop == qk::upload::Loop::ReadToEnd);
        if (v == qk::upload::Verdict::Send) {
            note.verdict = "sent";
            ++run.sent;
        } else {
            note.verdict = "passed over";
            note.reason = reason(v);
            ++run.passed_over;
        }
        run.lines.push_back(note);
    }
    qk::platform::close_file(f);
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c > 0x7e) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    out += b;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string scale_title(const ScaleChanges& s) {
    // The gateway gets its own title; a scale's section is shown only when the site lists it.
    if (s.terminal == portallib::kGateway) return "gateway";
    std::string t = "scale " + std::to_string(s.terminal);
    if (s.section) t += " (section " + std::to_string(*s.section) + ")";
    return t;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    // plural(1, "line", "lines") is "1 line"; plural(0, ...) is "0 lines".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Bytes as the reports show them, escaped by portallib's escape.
std::string readable(const std::string& bytes) { return portallib::escape(bytes); }

// Walks the union of store keys from both folders, and a store missing on one side compares as
// empty Records. Changes are grouped by terminal in a map, so scales come out in ascending
// terminal order, each with its changes in kind order, then by record.
std::vector<ScaleChanges> compare_states(const fs::path& before_dir, const fs::path& after_dir, const Site& site) {
    const auto before = stores_of(before_dir);
    const auto after = stores_of(after_dir);
    std::set<std::pair<int, std::string>> keys;
    for (const auto& [k, v] : before) keys.insert(k);
    for (const auto& [k, v] : after) keys.insert(k);
    std::map<int, ScaleChanges> scales;
    static const portallib::Records kNone;
    for (const auto& key : keys) {
        const auto b = before.find(key);
        const auto a = after.find(key);
        const portallib::Records& old_records = b == before.end() ? kNone : b->second;
        const portallib::Records& new_records = a == after.end() ? kNone : a->second;
        // Equal stores give no entry, so a scale appears only when it has at least one change.
        if (old_records == new_records) continue;
        ScaleChanges& s = scales[key.first];
        s.terminal = key.first;
        // section stays empty for terminals the site does not list.
        if (auto it = site.find(key.first); it != site.end()) s.section = it->second.section;
        const std::string& kind = key.second;
        const bool binary = binary_kind(kind);
        // Only a store that had more than one record and now has none becomes a single "cleared"
        // change with no index and the old count: 3 tickets to 0 gives one change with count 3. A
        // store going from one record to none falls through and is listed record by record.
        if (new_records.empty() && old_records.size() > 1) {
            // A whole store emptied: a clearing command, or tickets read out.
            Change c{kind, "cleared", std::nullopt, "", "", old_records.size(), binary};
            s.changes.push_back(c);
            continue;
        }
        // Records gone or altered: a missing ticket is "released" and any other missing record
        // "deleted"; an altered binary record is "replaced", a text one "changed".
        for (const auto& [index, bytes] : old_records) {
            auto it = new_records.find(index);
            if (it == new_records.end()) {
                s.changes.push_back({kind, kind == "ticket" ? "released" : "deleted", index, bytes, "", 1, binary});
            } else if (it->second != bytes) {
                s.changes.push_back({kind, binary ? "replaced" : "changed", index, bytes, it->second, 1, binary});
            }
        }
        // Records present only afterwards: a new lock record is "locked", any other "added".
        for (const auto& [index, bytes] : new_records) {
            if (old_records.count(index)) continue;
            s.changes.push_back({kind, kind == "lock" ? "locked" : "added", index, "", bytes, 1, binary});
        }
    }
    std::vector<ScaleChanges> out;
    for (auto& [t, s] : scales) out.push_back(std::move(s));
    return out;
}

// A missing or unreadable runs file gives no runs. After the process id, each line holds the
// folder the tool ran in, the program as started, then its arguments; lines that fail to parse or
// have fewer than two words are skipped.
std::vector<ToolRun> read_runs(const fs::path& runs_file) {
    std::vector<ToolRun> runs;
    std::string text;
    if (!qk::platform::read_whole_file(runs_file.string().c_str(), text)) return runs;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> words;
        ToolRun run;
        if (!run_words(line, words) || words.size() < 2) continue;
        run.folder = words[0];
        // program_name drops the folder and .exe, so "./tool.exe" matches its declared entry,
        // whose name then replaces it.
        run.tool = program_name(words[1]);
        run.args.assign(words.begin() + 2, words.end());
        // Tried in order: record-file uploads are replayed line by line, ingredient uploads only
        // noted, and other declared tools and other programs just classified.
        if (const auto* m = declared::find(declared::kRecordFile, run.tool)) {
            run.tool = m->name;
            run.family = "upload";
            analyse_upload(*m, run);
        } else if (const auto* i = declared::find(declared::kIngredient, run.tool)) {
            run.tool = i->name;
            run.family = "ingredient upload";
            run.note = "its ingredient texts are not judged line by line";
        } else if (declared::is_tool(run.tool)) {
            run.family = "tool";
        } else {
            run.family = "other program";
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

// Refines compare_states: on a scale reached by at least one ticket tool and by no command tool, a
// "cleared" ticket store becomes "released".
void name_released_tickets(std::vector<ScaleChanges>& scales, const std::vector<ToolRun>& runs, const Site& site) {
    // The scales each run's destination reaches, read as the tools read it.
    const auto reaches = [&](const ToolRun& run, int terminal) {
        // The destination is read as analyse_upload reads it: S unless the first argument starts
        // with T or t, and the number from the second argument, 0 when absent; reached maps that
        // onto terminals through the site.
        int type = 'S';
        if (!run.args.empty()) {
            const char c = run.args[0].empty() ? '\0' : run.args[0][0];
            if (c == 'T' || c == 't') type = 'T';
            else if (c == 'S' || c == 's') type = 'S';
        }
        const int number = run.args.size() > 1 ? qk::text::read_number(run.args[1].c_str()) : 0;
        for (int t : reached(site, type, number))
            if (t == terminal) return true;
        return false;
    };
    for (ScaleChanges& s : scales) {
        bool by_ticket_tool = false, by_command = false;
        for (const ToolRun& run : runs) {
            if (!reaches(run, s.terminal)) continue;
            if (declared::find(declared::kTicket, run.tool)) by_ticket_tool = true;
            if (declared::find(declared::kCommand, run.tool)) by_command = true;
        }
        // A command tool reaching the scale could have cleared the store, so the label stays
        // "cleared".
        if (!by_ticket_tool || by_command) continue;
        for (Change& c : s.changes)
            if (c.kind == "ticket" && c.what == "cleared") c.what = "released";
    }
}

std::string as_text(const Report& r) {
    // Plain text: a header, changes by scale, tools run, and the warnings last.
    std::string out = "Rehearsal of:";
    for (const auto& w : r.command) out += " " + w;
    out += "\nexit status " + std::to_string(r.status) + "; state " + r.state +
           (r.kept ? " (the changes were kept)\n" : " (left as it was)\n");
    out += "\nWhat would change\n";
    if (r.scales.empty()) out += "  nothing on any scale\n";
    for (const ScaleChanges& s : r.scales) {
        out += "  " + scale_title(s) + ":\n";
        for (const Change& c : s.changes) {
            out += "    " + c.kind + " ";
            // Changes without an index are whole-store changes, with "released" counted in lines
            // and the others in records removed.
            if (!c.index) {
                if (c.what == "released") out += "released: " + plural(c.count, "line", "lines") + "\n";
                else out += c.what + ": " + plural(c.count, "record", "records") + " removed\n";
                continue;
            }
            out += std::to_string(*c.index) + " " + c.what;
            // Binary records show only their byte counts; text records show their escaped bytes on
            // was and now lines of their own.
            if (c.binary) {
                if (!c.before.empty()) out += ", was " + plural(c.before.size(), "byte", "bytes");
                if (!c.after.empty()) out += ", now " + plural(c.after.size(), "byte", "bytes");
                out += "\n";
                continue;
            }
            out += "\n";
            if (!c.before.empty()) out += "      was: " + readable(c.before) + "\n";
            if (!c.after.empty()) out += "      now: " + readable(c.after) + "\n";
        }
    }
    out += "\nTools run\n";
    if (r.runs.empty()) out += "  none loaded the gateway library\n";
    for (const ToolRun& t : r.runs) {
        out += "  " + t.tool;
        for (const auto& a : t.args) out += " " + a;
        out += "\n";
        // The line summary appears only when the data file was read (no note); sent lines are left
        // out of the listing, which shows passed-over and not-read lines with their reason.
        if (t.family == "upload" && t.note.empty()) {
            out += "    " + t.file + ": " + plural(t.lines.size(), "line", "lines") + " read, " +
                   std::to_string(t.sent) + " sent, " + std::to_string(t.passed_over) + " passed over";
            if (t.not_read) out += ", " + std::to_string(t.not_read) + " not read";
            out += "\n";
            if (t.sent == 0) out += "    no record was sent\n";
            for (const LineNote& l : t.lines) {
                if (l.verdict == "sent") continue;
                out += "    line " + std::to_string(l.number) + " " + l.verdict + " (" + l.reason +
                       "): " + readable(l.bytes) + "\n";
            }
        }
        if (!t.note.empty()) out += "    " + t.note + "\n";
    }
    for (const auto& w : r.warnings) out += "warning: " + w + "\n";
    return out;
}

// Built by hand with a fixed key order: strings go through json_string, numbers are written bare,
// an absent section or index is null, and the gateway is the string "gateway"; the binary flag is
// not written, while before and after carry the bytes.
std::string as_json(const Report& r) {
    std::string out = "{\"command\":[";
    for (std::size_t i = 0; i < r.command.size(); ++i) out += (i ? "," : "") + json_string(r.command[i]);
    out += "],\"status\":" + std::to_string(r.status) + ",\"state\":" + json_string(r.state) +
           ",\"kept\":" + (r.kept ? "true" : "false") + ",\"scales\":[";
    for (std::size_t i = 0; i < r.scales.size(); ++i) {
        const ScaleChanges& s = r.scales[i];
        out += i ? "," : "";
        out += "{\"scale\":" + (s.terminal == portallib::kGateway ? std::string("\"gateway\"") : std::to_string(s.terminal));
        out += ",\"section\":" + (s.section ? std::to_string(*s.section) : std::string("null")) + ",\"changes\":[";
        for (std::size_t k = 0; k < s.changes.size(); ++k) {
            const Change& c = s.changes[k];
            out += k ? "," : "";
            out += "{\"kind\":" + json_string(c.kind) + ",\"change\":" + json_string(c.what) +
                   ",\"index\":" + (c.index ? std::to_string(*c.index) : std::string("null")) +
                   ",\"count\":" + std::to_string(c.count) + ",\"before\":" + json_string(c.before) +
                   ",\"after\":" + json_string(c.after) + "}";
        }
        out += "]}";
    }
    out += "],\"runs\":[";
    for (std::size_t i = 0; i < r.runs.size(); ++i) {
        const ToolRun& t = r.runs[i];
        out += i ? "," : "";
        out += "{\"tool\":" + json_string(t.tool) + ",\"args\":[";
        for (std::size_t k = 0; k < t.args.size(); ++k) out += (k ? "," : "") + json_string(t.args[k]);
        out += "],\"folder\":" + json_string(t.folder) + ",\"family\":" + json_string(t.family) +
               ",\"file\":" + json_string(t.file) + ",\"note\":" + json_string(t.note) +
               ",\"sent\":" + std::to_string(t.sent) + ",\"passed_over\":" + std::to_string(t.passed_over) +
               ",\"not_read\":" + std::to_string(t.not_read) + ",\"lines\":[";
        for (std::size_t k = 0; k < t.lines.size(); ++k) {
            const LineNote& l = t.lines[k];
            out += k ? "," : "";
            out += "{\"line\":" + std::to_string(l.number) + ",\"bytes\":" + json_string(l.bytes) +
                   ",\"verdict\":" + json_string(l.verdict) + ",\"reason\":" + json_string(l.reason) + "}";
        }
        out += "]}";
    }
    out += "],\"warnings\":[";
    for (std::size_t i = 0; i < r.warnings.size(); ++i) out += (i ? "," : "") + json_string(r.warnings[i]);
    return out + "]}\n";
}

namespace {

std::string html(const std::string& text) {
    // Escapes the four characters that matter in element text and double-quoted attributes; every
    // other byte passes unchanged.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Bytes shown in a cell: readable, kept on one line, the escapes marked.
std::string bytes_cell(const std::string& bytes, bool binary) {
    // An empty side shows a dash, binary bytes their count, and text the escaped bytes made fit
    // for HTML.
    if (bytes.empty()) return "<td class=\"none\">&mdash;</td>";
    if (binary) return "<td>" + plural(bytes.size(), "byte", "bytes") + "</td>";
    return "<td><code>" + html(readable(bytes)) + "</code></td>";
}

// Row classes match the change words and line verdicts the rows carry, so each row is colored by
// what happened to it.
const char* const kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222;background:#fff}"
    "h1{font-size:1.4em}h2{font-size:1.2em;margin-top:1.6em;border-bottom:2px solid #888}"
    "h3{font-size:1.05em;margin-bottom:.3em}"
    "table{border-collapse:collapse;margin:.4em 0 1em}"
    "th,td{border:1px solid #aaa;padding:.25em .6em;text-align:left;vertical-align:top}"
    "th{background:#e8e8e8}code{white-space:pre-wrap;word-break:break-all}"
    ".added{background:#e3f6e3}.changed,.replaced,.locked{background:#fff4d6}"
    ".deleted,.cleared,.released{background:#fbe1e1}"
    ".passed{background:#fbe1e1}.notread{background:#eee;color:#666}.sent{background:#e3f6e3}"
    ".none{color:#999}.summary{font-weight:bold}.warning{color:#a00;font-weight:bold}";

}  // namespace

// One self-contained page with inline style; unlike the text report, warnings sit at the top.
// Whole-store changes show "all" as the record, followed by their count.
std::string as_html(const Report& r) {
    std::string command;
    for (const auto& w : r.command) command += (command.empty() ? "" : " ") + w;
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<title>Rehearsal: " + html(command) + "</title><style>" + kStyle +
                      "</style></head><body>\n";
    out += "<h1>Rehearsal of <code>" + html(command) + "</code></h1>\n";
    out += "<p id=\"status\">Exit status " + std::to_string(r.status) + "; state <code>" + html(r.state) +
           "</code> " + (r.kept ? "(the changes were kept)" : "(left as it was)") + "</p>\n";
    for (const auto& w : r.warnings) out += "<p class=\"warning\">" + html(w) + "</p>\n";
    out += "<h2>What would change</h2>\n";
    if (r.scales.empty()) out += "<p id=\"nothing\">Nothing on any scale.</p>\n";
    for (const ScaleChanges& s : r.scales) {
        out += "<section class=\"scale\"><h3>" + html(scale_title(s)) + "</h3>\n<table><tr><th>store</th>"
               "<th>record</th><th>change</th><th>was</th><th>now</th></tr>\n";
        for (const Change& c : s.changes) {
            // c.what goes into the class and cell unescaped; it is always one of the fixed change
            // words set by compare_states or name_released_tickets.
            out += "<tr class=\"" + c.what + "\"><td>" + html(c.kind) + "</td><td>" +
                   (c.index ? std::to_string(*c.index) : "all") + "</td><td>" + c.what;
            if (!c.index) out += " (" + plural(c.count, "record", "records") + ")";
            out += "</td>" + bytes_cell(c.before, c.binary) + bytes_cell(c.after, c.binary) + "</tr>\n";
        }
        out += "</table></section>\n";
    }
    out += "<h2>Tools run</h2>\n";
    if (r.runs.empty()) out += "<p>None loaded the gateway library.</p>\n";
    for (const ToolRun& t : r.runs) {
        std::string line = t.tool;
        for (const auto& a : t.args) line += " " + a;
        out += "<section class=\"run\"><h3><code>" + html(line) + "</code></h3>\n";
        if (!t.note.empty()) out += "<p>" + html(t.note) + "</p>\n";
        if (t.family == "upload" && t.note.empty()) {
            out += "<p class=\"summary\">" + html(t.file) + ": " + plural(t.lines.size(), "line", "lines") +
                   " read, " + std::to_string(t.sent) + " sent, " + std::to_string(t.passed_over) + " passed over";
            if (t.not_read) out += ", " + std::to_string(t.not_read) + " not read";
            out += t.sent == 0 ? ". No record was sent.</p>\n" : ".</p>\n";
            out += "<table><tr><th>line</th><th>verdict</th><th>why</th><th>bytes</th></tr>\n";
            for (const LineNote& l : t.lines) {
                // Verdicts map onto the style classes: sent, notread, and passed for everything
                // else.
                const char* cls = l.verdict == "sent" ? "sent" : l.verdict == "not read" ? "notread" : "passed";
                out += "<tr class=\"" + std::string(cls) + "\"><td>" + std::to_string(l.number) + "</td><td>" +
                       html(l.verdict) + "</td><td>" + html(l.reason) + "</td>" + bytes_cell(l.bytes, false) +
                       "</tr>\n";
            }
            out += "</table>\n";
        }
        out += "</section>\n";
    }
    return out + "</body></html>\n";
}

}  // namespace portalemu
