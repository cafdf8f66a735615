/*
 * Turns script text into tool command lines, and stores what a download tool's data file holds on
 * the emulated scales. tool_lines cuts a script into lines, splits each into words with words_of,
 * steps past "@", "call" and a qkrun prefix with its options, and keeps only lines whose program
 * name is a declared tool. import_download gets the file's records from read_download, picks the
 * target scales from the site (or the gateway), writes each record into that store kind on every
 * target, and reports. The store is only changed in memory; the caller saves it.
 */
#include "import.h"

#include "declared.h"
#include "downloads.h"

namespace portalemu {

namespace {

// ASCII-only upper-casing, so checks such as "CALL" and ".EXE" match in any case; bytes outside
// a-z are kept.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The words of a line: split at blanks, quotes group and are taken away.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // in_word is set at an opening quote, so an empty quoted word survives: a "" b gives "a", "",
    // "b". A quote left open runs to the end of the line.
    bool in_word = false;
    char quote = 0;
    for (char c : line) {
        if (quote) {
            if (c == quote) quote = 0;
            else word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

// A program word's name: without its folder and a final ".exe".
std::string program_name(const std::string& word) {
    // With no folder, find_last_of gives npos and npos + 1 wraps to 0, so the whole word is kept;
    // "C:\QK\QKLOTW.EXE" gives "QKLOTW".
    std::string name = word.substr(word.find_last_of("/\\") + 1);
    // The size test keeps a word that is exactly ".exe" from being cut to nothing.
    if (name.size() > 4 && upper(name.substr(name.size() - 4)) == ".EXE") name.resize(name.size() - 4);
    return name;
}

}  // namespace

std::vector<ScriptLine> tool_lines(const std::string& script) {
    std::vector<ScriptLine> out;
    std::size_t number = 0;
    for (std::size_t start = 0; start < script.size();) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        const std::string text = script.substr(start, end - start);
        // A last line without '\n' ends at the script's end; a trailing '\n' ends the loop without
        // an extra empty line.
        start = end + 1;
        // Every line is counted, blank and comment lines too, so number matches the script's own
        // line numbering.
        ++number;
        std::vector<std::string> words = words_of(text);
        std::size_t at = 0;
        while (at < words.size() && (words[at] == "@" || upper(words[at]) == "CALL")) ++at;
        // Handles "@" written against the program, as in "@QKLOTW".
        if (at < words.size() && !words[at].empty() && words[at][0] == '@') words[at].erase(0, 1);
        if (at < words.size() && upper(program_name(words[at])) == "QKRUN") {
            // qkrun's own options come before the tool.
            for (++at; at < words.size() && words[at].size() > 1 && words[at][0] == '-';) {
                const std::string& o = words[at];
                ++at;
                if (o == "--") break;
                if (o == "--ok" && at < words.size()) ++at;
            }
        }
        if (at >= words.size()) continue;
        const std::string tool = program_name(words[at]);
        // Comment lines (#, REM, ::) and other commands drop out here, because their first word
        // names no declared tool.
        if (!declared::is_tool(tool)) continue;
        out.push_back(ScriptLine{number, tool, std::vector<std::string>(words.begin() + static_cast<long>(at) + 1, words.end()),
                                 words[at]});
    }
    return out;
}

bool import_download(portallib::Store& store, const Site& site, const std::string& tool,
                     const std::vector<std::string>& args, std::string* done, std::string* error) {
    Download d;
    if (!read_download(tool, args, d, error)) return false;
    std::vector<int> scales;
    std::string where;
    if (d.gateway) {
        scales.push_back(portallib::kGateway);
        where = "the gateway";
    } else {
        // An empty result means the site registers no scale for that T n or S n.
        scales = reached(site, d.type, d.number);
        if (scales.empty()) {
            if (error)
                *error = d.tool + ": section " + std::to_string(d.number) +
                         " holds no scale: register the site's scales first (portalemu import-table PARGAT.INI)";
            return false;
        }
        where = d.type == 'T' ? "scale " + std::to_string(d.number) : "section " + std::to_string(d.number) + " (scale";
        if (d.type == 'S') {
            where += scales.size() == 1 ? " " : "s ";
            for (std::size_t k = 0; k < scales.size(); ++k) where += (k ? ", " : "") + std::to_string(scales[k]);
            where += ")";
        }
    }
    for (int terminal : scales) {
        std::string e;
        portallib::Records* r = store.find(terminal, d.kind, &e);
        if (!r) {
            if (error) *error = d.tool + ": " + e;
            return false;
        }
        // Each record overwrites the one at the same index; indexes the file lacks keep their
        // bytes.
        for (const auto& [index, bytes] : d.records) (*r)[index] = bytes;
    }
    if (done) {
        *done += d.tool + ": " + std::to_string(d.records.size()) + " " + d.kind + " record" +
                 (d.records.size() == 1 ? "" : "s") + " stored on " + where + "\n";
        for (const std::string& note : d.notes) *done += "  " + note + "\n";
    }
    return true;
}

}  // namespace portalemu
