#include "downloads.h"

#include <cstring>
#include <string_view>

#include "declared.h"
#include "emulator/defaults.h"
#include "qk/platform.h"
#include "qk/text.h"
#include "transfer/hex_address.h"

namespace portalemu {

namespace declared {

bool is_tool(std::string_view name) {
    return find(kRange, name) || find(kFixed, name) || find(kConfig, name) || find(kRecordFile, name) ||
           find(kIngredient, name) || find(kFile, name) || find(kDump, name) || find(kCommand, name) ||
           find(kTicket, name) || find(kModem, name);
}

std::vector<std::string> all_tools() {
    std::vector<std::string> names;
    const auto add = [&](const auto& members) {
        for (const auto& m : members) names.push_back(m.name);
    };
    add(kRange);
    add(kFixed);
    add(kConfig);
    add(kRecordFile);
    add(kIngredient);
    add(kFile);
    add(kDump);
    add(kCommand);
    add(kTicket);
    add(kModem);
    return names;
}

std::string kind_of(const char* data_function) {
    const qk::gateway::EntryPoint* e = qk::gateway::find(data_function);
    return e ? e->kind : "";
}

}  // namespace declared

namespace {

using namespace declared;

// A data file's bytes, as the tools open it (a relative name that differs
// only in letter case from an existing file means that file).
bool read_file(const std::string& name, std::string& bytes) {
    return qk::platform::read_whole_file(name.c_str(), bytes);
}

bool text_mode(const char* mode) { return std::strchr(mode, 'b') == nullptr; }

// The bytes a program wrote in text mode, as it handed them over: the CR
// that the text mode put before every LF taken away again.
std::string undo_text_mode(const std::string& stored) {
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
        out += stored[i];
    }
    return out;
}

// A fixed-size record as the emulator keeps it: the bytes of the buffer
// without the zero bytes that fill it after the record.
std::string without_fill(std::string_view bytes) {
    std::size_t n = bytes.size();
    while (n > 0 && bytes[n - 1] == '\0') --n;
    return std::string(bytes.substr(0, n));
}

struct Reader {
    const std::vector<std::string>& args;
    Download& out;
    std::string* error;

    bool fail(const std::string& why) {
        if (error) *error = out.tool + ": " + why;
        return false;
    }
    // Argument at a position of the tool's command line (1: the first after
    // its name).
    const std::string* arg(std::size_t position) const {
        return position >= 1 && position <= args.size() ? &args[position - 1] : nullptr;
    }
    bool need(std::size_t count, const char* form) {
        if (args.size() < count) return fail(std::string("needs the download's arguments: ") + form);
        return true;
    }
    int number(std::size_t position) const { return qk::text::read_number(arg(position)->c_str()); }
    // Positions 1 and 2: the destination, read as the tools read it.
    bool destination() {
        const std::string& letter = *arg(1);
        const char c = letter.empty() ? '\0' : letter[0];
        if (c == 'S' || c == 's') out.type = 'S';
        else if (c == 'T' || c == 't') out.type = 'T';
        else return fail("the destination type is S or T, not '" + letter + "'");
        out.number = number(2);
        return true;
    }
    bool file(std::size_t position, std::string& bytes, const char* mode) {
        const std::string& name = *arg(position);
        if (!read_file(name, bytes)) return fail("cannot read the data file " + name);
        if (text_mode(mode)) bytes = undo_text_mode(bytes);
        return true;
    }
    // Records of `size` bytes, each followed by a line end when `newline`.
    bool split_fixed(const std::string& bytes, std::size_t size, bool newline, std::vector<std::string>& records) {
        const std::size_t step = size + (newline ? 1 : 0);
        if (step == 0 || bytes.size() % step != 0)
            return fail("the data file does not hold whole records of " + std::to_string(size) + " bytes" +
                        (newline ? " and a line end" : ""));
        for (std::size_t at = 0; at < bytes.size(); at += step) {
            if (newline && bytes[at + size] != '\n')
                return fail("record " + std::to_string(at / step + 1) + " of the data file has no line end after its " +
                            std::to_string(size) + " bytes");
            records.push_back(bytes.substr(at, size));
        }
        return true;
    }

    // Record downloads: the records' texts concatenated, from the first index
    // on, one record a line; the single-call form: the file is record 0.
    bool range(const qk::download::RangeMember& m) {
        const qk::gateway::EntryPoint* e = qk::gateway::find(m.data_function);
        out.kind = e->kind;
        if (std::string_view(e->handler) == "bob_stored") out.kind = portallib::bob_kind(m.constant);
        std::string bytes;
        if (m.call == qk::download::Call::Single) {
            if (!need(3, "type number file") || !destination() || !file(3, bytes, qk::download::kRangeFileMode))
                return false;
            out.records[0] = bytes;
            return true;
        }
        if (!need(5, "type number first last file") || !destination() || !file(5, bytes, qk::download::kRangeFileMode))
            return false;
        const long long first = number(3), last = number(4);
        long long index = first;
        for (std::size_t start = 0; start < bytes.size(); ++index) {
            std::size_t end = bytes.find('\n', start);
            end = end == std::string::npos ? bytes.size() : end + 1;
            if (index > last)
                return fail("the data file holds more records than the indexes " + std::to_string(first) + " to " +
                            std::to_string(last));
            out.records[static_cast<int>(index)] = bytes.substr(start, end - start);
            start = end;
        }
        return true;
    }

    // Fixed-size records: a range from the first index, record 0 alone, or
    // the header record 0 and the records it counts.
    bool fixed(const qk::download::FixedMember& m) {
        using qk::download::Reading;
        out.kind = kind_of(m.data_function);
        std::string bytes;
        std::vector<std::string> records;
        const bool counted = m.reading == Reading::HeaderCounted;
        const std::size_t file_at = counted ? 3 : 5;
        if (!need(file_at, counted ? "type number file" : "type number first last file") || !destination() ||
            !file(file_at, bytes, m.mode) || !split_fixed(bytes, m.size, m.newline, records))
            return false;
        if (m.reading == Reading::Single) {
            if (records.size() > 1) return fail("the data file holds more than the one record the tool reads");
            if (!records.empty()) out.records[0] = without_fill(records[0]);
            return true;
        }
        const long long first = counted ? 0 : number(3), last = counted ? 0x7fffffffLL : number(4);
        for (std::size_t k = 0; k < records.size(); ++k) {
            const long long index = first + static_cast<long long>(k);
            if (index > last)
                return fail("the data file holds more records than the indexes " + std::to_string(first) + " to " +
                            std::to_string(last));
            out.records[static_cast<int>(index)] = without_fill(records[k]);
        }
        if (counted && !records.empty()) {
            // A header that the emulator would answer by itself from the
            // records that follow it is not kept: it then follows the records.
            std::string made = portallib::totvnx_header(out.type, out.number, static_cast<long long>(records.size() - 1));
            made.resize(m.size, '\0');
            if (records[0] == made) out.records.erase(0);
        }
        return true;
    }

    // One configuration block of the kind of the command line, as many
    // times as the file was added to (the last one counts).
    bool config(const qk::download::ConfigMember& m) {
        if (!need(4, "type number kind file") || !destination()) return false;
        const int kind = number(3);
        if (kind < 1 || kind > qk::download::kConfigKinds)
            return fail("the configuration kind is 1 to " + std::to_string(qk::download::kConfigKinds));
        out.kind = kind_of(m.data_function);
        std::string bytes;
        std::vector<std::string> blocks;
        if (!file(4, bytes, qk::download::kConfigFileMode) ||
            !split_fixed(bytes, qk::download::kConfigBlockSize[kind - 1], true, blocks))
            return false;
        if (blocks.size() > 1) out.notes.push_back("the data file holds " + std::to_string(blocks.size()) +
                                                   " blocks: the last one is kept");
        if (!blocks.empty()) out.records[kind] = without_fill(blocks.back());
        return true;
    }

    // Ticket lines of a fixed length, from the first index on (modes 0 and
    // 3) or from line 0 (the passes of mode 1).
    bool tickets(const qk::tickets::TicketMember& m) {
        if (!need(5, "type number first last file [mode]") || !destination()) return false;
        out.kind = kind_of(m.data_function);
        std::string bytes;
        std::vector<std::string> lines;
        if (!file(5, bytes, qk::tickets::kTicketFileMode) || !split_fixed(bytes, m.line_length, true, lines))
            return false;
        const int mode = arg(6) ? number(6) : 0;
        const long long first = mode == 1 ? 0 : number(3);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::string& line = lines[k];
            out.records[static_cast<int>(first + static_cast<long long>(k))] = line.substr(0, line.find('\0'));
        }
        return true;
    }

    // The bytes of the scale's memory from the start address on.
    bool dump(const qk::transfer::DumpMember& m) {
        if (!need(5, "type number start end file") || !destination()) return false;
        out.kind = kind_of(m.data_function);
        const std::uint32_t start = qk::transfer::read_hex_address(arg(3)->c_str());
        const qk::transfer::DumpPlan plan = qk::transfer::plan_dump(start, qk::transfer::read_hex_address(arg(4)->c_str()));
        std::string bytes;
        if (!file(5, bytes, qk::transfer::kDumpFileMode)) return false;
        const std::uint64_t expected = plan.empty ? 0 : plan.length;
        if (bytes.size() > expected)
            return fail("the data file holds more bytes than the addresses " + *arg(3) + " to " + *arg(4));
        if (bytes.size() < expected)
            out.notes.push_back("the data file holds " + std::to_string(bytes.size()) + " of the " +
                                std::to_string(expected) + " bytes of the range: the dump ended early");
        if (!bytes.empty()) out.records[static_cast<std::int32_t>(start)] = bytes;
        return true;
    }

    // An image or a label that the gateway wrote into the file.
    bool image(const qk::transfer::FileMember& m) {
        const qk::gateway::EntryPoint* e = qk::gateway::find(m.data_function);
        const std::string_view handler = e->handler;
        if (handler != "image_to_file" && handler != "label_to_file")
            return fail("writes to the scales: it leaves no data file to read back");
        out.kind = e->kind;
        const std::size_t file_at = m.has_label ? 4 : 3;
        std::string bytes;
        if (!need(file_at, m.has_label ? "type number label file" : "type number file") || !destination() ||
            !file(file_at, bytes, "rb"))
            return false;
        out.records[m.has_label ? number(3) : 0] = bytes;
        return true;
    }

    // The gateway's configuration text of a reading mode.
    bool modem() {
        if (!need(2, "mode file")) return false;
        const int mode = number(1);
        const qk::modem::ModeRow* row = nullptr;
        for (const auto& r : qk::modem::kModes)
            if (r.mode == mode && r.reads) row = &r;
        const char* kind = portallib::modem_kind(mode);
        if (!row || !kind) return fail("mode " + std::to_string(mode) + " reads no configuration text");
        out.gateway = true;
        out.kind = kind;
        std::string bytes;
        if (!file(2, bytes, qk::modem::kModemFileMode)) return false;
        out.records[0] = bytes;
        return true;
    }
};

}  // namespace

bool read_download(const std::string& tool, const std::vector<std::string>& args, Download& out,
                   std::string* error) {
    out = Download{};
    Reader r{args, out, error};
    if (const auto* m = find(kRange, tool)) return out.tool = m->name, r.range(*m);
    if (const auto* m = find(kFixed, tool)) return out.tool = m->name, r.fixed(*m);
    if (const auto* m = find(kConfig, tool)) return out.tool = m->name, r.config(*m);
    if (const auto* m = find(kTicket, tool)) return out.tool = m->name, r.tickets(*m);
    if (const auto* m = find(kDump, tool)) return out.tool = m->name, r.dump(*m);
    if (const auto* m = find(kFile, tool)) return out.tool = m->name, r.image(*m);
    if (const auto* m = find(kModem, tool)) return out.tool = m->name, r.modem();
    out.tool = tool;
    if (is_tool(tool)) return r.fail("writes to the scales: it leaves no data file to read back");
    return r.fail("no such tool");
}

std::vector<std::string> download_tools() {
    std::vector<std::string> names;
    for (const auto& m : kRange) names.push_back(m.name);
    for (const auto& m : kFixed) names.push_back(m.name);
    for (const auto& m : kConfig) names.push_back(m.name);
    for (const auto& m : kTicket) names.push_back(m.name);
    for (const auto& m : kDump) names.push_back(m.name);
    for (const auto& m : kFile)
        if (std::string_view h = qk::gateway::find(m.data_function)->handler; h == "image_to_file" || h == "label_to_file")
            names.push_back(m.name);
    for (const auto& m : kModem) names.push_back(m.name);
    return names;
}

}  // namespace portalemu
