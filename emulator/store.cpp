/*
 * Keeps each scale-and-kind's records in memory after the first read of its file, and writes back
 * only those whose fingerprint differs from the one taken at the last read or write. Files are
 * text. read_store_file parses the decimal index before the first blank and unescapes the rest.
 * write_store_file escapes each record into a temporary file beside the target, then replaces the
 * target with it. The Store's loaded_ map owns the cached records, and the pointers and references
 * handed out by find and records stay valid until forget erases that entry. on_disk recovers scale
 * and kind by parsing file names back the way file_for builds them.
 */
#include "store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "qk/platform.h"  // replace_file, process_id

namespace fs = std::filesystem;

namespace portallib {

namespace {

const char kHexDigits[] = "0123456789abcdef";

// Accepts both cases, though escape writes only lower case; -1 marks a non-hex character so
// unescape can reject it.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A zero line leaves the number out: "dir/t1.lot: cannot be read" against "dir/t1.lot:4: malformed
// escape in record".
std::string error_text(const fs::path& file, std::size_t line, const char* what) {
    std::ostringstream s;
    s << file.string();
    if (line) s << ':' << line;
    s << ": " << what;
    return s.str();
}

}  // namespace

namespace {

// Printable ASCII except the backslash and the double quote, which would otherwise read as escape
// syntax.
bool plain(unsigned char c) { return c >= 0x20 && c <= 0x7e && c != '\\' && c != '"'; }

// Appends each run of plain bytes in one piece, then escapes the byte that ended the run. For the
// bytes 'a' then 0x01 it appends a, then \x01, since 0x01 >> 4 is 0 and 0x01 & 0x0f is 1.
void escape_into(std::string_view bytes, std::string& out) {
    std::size_t i = 0, n = bytes.size();
    while (i < n) {
        std::size_t run = i;
        while (run < n && plain(static_cast<unsigned char>(bytes[run]))) ++run;
        out.append(bytes.data() + i, run - i);
        if (run == n) break;
        unsigned char c = static_cast<unsigned char>(bytes[run]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\x";
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0x0f];
        }
        i = run + 1;
    }
}

}  // namespace

// Accumulates in 64 bits and stops once the magnitude passes 2147483648, so no digit string can
// overflow. That bound lets "-2147483648" through, while "2147483648" fails the final range check.
// A lone "-", a '+' or a blank is rejected.
bool parse_decimal(std::string_view text, std::int32_t& out) {
    if (text.empty()) return false;
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i == text.size()) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL) return false;
    }
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

std::string escape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    escape_into(bytes, out);
    return out;
}

// Mixes each record's index (as its 32-bit pattern) and its length before its bytes, so moving a
// byte from one record into the next changes the result; the record count is folded in last.
std::uint64_t fingerprint(const Records& records) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const void* data, std::size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < size; ++k) h = (h ^ p[k]) * 1099511628211ull;
    };
    for (const auto& [index, bytes] : records) {
        std::uint64_t head[2] = {static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)), bytes.size()};
        mix(head, sizeof head);
        mix(bytes.data(), bytes.size());
    }
    return h ^ records.size();
}

// Accepts only the escapes that escape_into writes, plus upper-case hex. It returns false for a
// raw byte outside 0x20..0x7e, a trailing lone backslash, an unknown escape letter, or \x without
// two hex digits.
bool unescape(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7e) return false;
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // i is on the 'x', so both digits must lie before the end: "\x4" at the end of the
            // text fails here.
            if (i + 2 >= text.size()) return false;
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

bool valid_kind(std::string_view kind) {
    if (kind.empty() || kind.size() > 32) return false;
    for (char c : kind)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

namespace {

// The whole file, read through the platform: on Windows a file open there
// may still be replaced by another process's new version of it.
bool read_whole(const fs::path& file, std::string& bytes) {
    return qk::platform::read_whole_file(file.string().c_str(), bytes);
}

}  // namespace

const char* bob_kind(int selector) {
    static const char* const kinds[4] = {"bob0", "bob1", "bob2", "bob3"};
    return selector >= 0 && selector <= 3 ? kinds[selector] : nullptr;
}

// Line numbers count every line, comments and blank lines included. A line with no blank holds an
// empty record. Only the first blank separates, so later blanks belong to the bytes. A repeated
// index keeps the last line's bytes.
Records read_store_file(const fs::path& file) {
    std::string text;
    if (!read_whole(file, text)) throw StoreError(error_text(file, 0, "cannot be read"));
    Records records;
    std::string bytes;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // edited on Windows
        if (line.empty() || line[0] == '#') continue;
        std::size_t blank = line.find(' ');
        std::int32_t index = 0;
        if (!parse_decimal(line.substr(0, blank), index))
            throw StoreError(error_text(file, number, "record index is not a decimal number"));
        std::string_view body = blank == std::string::npos ? std::string_view() : line.substr(blank + 1);
        if (!unescape(body, bytes))
            throw StoreError(error_text(file, number, "malformed escape in record"));
        records[index] = bytes;
    }
    return records;
}

// The temporary's name carries the process id, so two processes never write the same temporary.
// Each pass writes the line built on the previous pass, starting with the header, and then builds
// the next one. The last record is therefore written after the loop, and with no records only the
// header is written.
bool write_store_file(const fs::path& file, const Records& records, std::string* error) {
    fs::path temp = file;
    temp += ".tmp" + std::to_string(qk::platform::process_id());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        std::string line = "# portallib store: one record per line, \"<index> <bytes with C escapes>\"\n";
        for (auto it = records.begin(); out && it != records.end(); ++it) {
            out.write(line.data(), static_cast<std::streamsize>(line.size()));
            line = std::to_string(it->first);
            line += ' ';
            escape_into(it->second, line);
            line += '\n';
        }
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        // Closing before the check makes a failed final flush count as a write failure.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            if (error) *error = error_text(file, 0, "cannot be written");
            return false;
        }
    }
    // Replaces the old file in one step.
    std::error_code ec;
    // A nonzero result is taken as a system error code for the message, and the temporary is
    // removed.
    if (int code = qk::platform::replace_file(temp.string().c_str(), file.string().c_str()))
        ec = std::error_code(code, std::system_category());
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        if (error) *error = error_text(file, 0, ("cannot be replaced: " + ec.message()).c_str());
        return false;
    }
    return true;
}

Store::Store(fs::path dir) : dir_(std::move(dir)) {}

// An empty variable counts as unset.
fs::path Store::default_dir() {
    const char* env = std::getenv(kStateEnv);
    if (env && *env) return fs::path(env);
    return fs::path(kDefaultStateDir);
}

// Terminal 1 and kind "lot" give dir/t1.lot. A negative terminal other than kGateway gives a name
// such as t-5.lot, which on_disk parses back.
fs::path Store::file_for(const fs::path& dir, int terminal, std::string_view kind) {
    std::string name;
    if (terminal == kGateway) {
        name = "gateway";
    } else {
        name = "t";
        name += std::to_string(terminal);
    }
    name += '.';
    name += kind;
    return dir / name;
}

// The kind is checked first because it becomes part of a file name. A missing file, or one whose
// existence cannot be checked, gives empty records. The fingerprint of what was read is kept, so
// save skips the entry until it changes. A failed read caches nothing, so the next call tries
// again.
Records* Store::find(int terminal, std::string_view kind, std::string* error) {
    if (!valid_kind(kind)) {
        if (error) *error = "invalid kind name \"" + escape(kind) + "\"";
        return nullptr;
    }
    auto key = std::make_pair(terminal, std::string(kind));
    auto it = loaded_.find(key);
    if (it != loaded_.end()) return &it->second.data;
    fs::path file = file_for(dir_, terminal, kind);
    Entry entry;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        try {
            entry.data = read_store_file(file);
        } catch (const StoreError& e) {
            if (error) *error = e.what();
            return nullptr;
        }
    }
    entry.on_disk = fingerprint(entry.data);
    return &loaded_.emplace(std::move(key), std::move(entry)).first->second.data;
}

// A bad kind becomes std::invalid_argument, and any other failure becomes StoreError with find's
// message.
Records& Store::records(int terminal, std::string_view kind) {
    if (!valid_kind(kind)) throw std::invalid_argument("invalid kind name \"" + escape(kind) + "\"");
    std::string error;
    Records* r = find(terminal, kind, &error);
    if (!r) throw StoreError(error);
    return *r;
}

// Entries with unsaved changes are kept so their edits survive. References into dropped entries
// become invalid.
void Store::forget() {
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        if (fingerprint(it->second.data) == it->second.on_disk) it = loaded_.erase(it);
        else ++it;
    }
}

bool Store::changed() const {
    for (const auto& [key, entry] : loaded_)
        if (fingerprint(entry.data) != entry.on_disk) return true;
    return false;
}

// The folder is created once, at the first changed entry, and its error is ignored: a folder that
// cannot be made shows up as the write failing. Removing a file that is already gone is no error.
// on_disk advances only on success, so a failed entry is tried again by the next save; *error
// keeps the first failure.
bool Store::save(std::string* error) {
    bool ok = true;
    bool folder_ready = false;
    for (auto& [key, entry] : loaded_) {
        std::uint64_t now = fingerprint(entry.data);
        if (now == entry.on_disk) continue;
        fs::path file = file_for(dir_, key.first, key.second);
        std::string why;
        if (!folder_ready) {
            std::error_code ec;
            fs::create_directories(dir_, ec);
            folder_ready = true;
        }
        bool written;
        if (entry.data.empty()) {
            std::error_code ec;
            fs::remove(file, ec);
            written = !ec;
            if (ec) why = error_text(file, 0, ("cannot be removed: " + ec.message()).c_str());
        } else {
            written = write_store_file(file, entry.data, &why);
        }
        if (written) {
            entry.on_disk = now;
        } else {
            if (ok && error) *error = why;
            ok = false;
        }
    }
    return ok;
}

// Names split at the first dot, and the rest must be a valid kind, so t1.lot.tmp42 is skipped. A
// listing error ends the scan with what was found. Sorting the pairs puts kGateway, the lowest
// int, first.
std::vector<std::pair<int, std::string>> Store::on_disk() const {
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    fs::directory_iterator it(dir_, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::size_t dot = name.find('.');
        if (dot == std::string::npos) continue;
        std::string head = name.substr(0, dot), kind = name.substr(dot + 1);
        if (!valid_kind(kind)) continue;  // also skips temporary files
        std::int32_t terminal = 0;
        if (head == "gateway")
            terminal = kGateway;
        else if (head.size() < 2 || head[0] != 't' || !parse_decimal(std::string_view(head).substr(1), terminal))
            continue;
        found.emplace_back(terminal, kind);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace portallib
