// The text forms of the tool reference, shared by the tools (which print
// their own entry: Markdown, a manual page, plain text) and the program that
// assembles the reference from them (tools/describe/reference.cpp). The
// entries are written in Markdown with `code` spans; these turn such a text
// into the other forms.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace qk::reference {

// Anchor of a code's row in the code table of docs/tools.md: code-48,
// code-minus-1, code-other.
inline std::string code_anchor(const std::string& code) {
    if (!code.empty() && code[0] == '-') return "code-minus-" + code.substr(1);
    return "code-" + code;
}

// Markdown's marks taken out for a console: `code` and \| lose their marks.
inline std::string plain(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '`') continue;
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') continue;
        out += text[i];
    }
    return out;
}

// A text for a manual page: `code` in bold (a minus there as \-), the
// backslash and every character outside ASCII as groff escapes (so the page
// reads the same whatever the reader's locale), and a line never starting
// with a control character. Markdown's \| is a plain bar there.
inline std::string roff(const std::string& markdown) {
    std::string out;
    bool in_code = false;
    for (std::size_t i = 0; i < markdown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(markdown[i]);
        if (c == '`') {
            out += in_code ? "\\fR" : "\\fB";
            in_code = !in_code;
        } else if (c == '\\' && i + 1 < markdown.size() && markdown[i + 1] == '|') {
            out += '|';
            ++i;
        } else if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && in_code) {
            out += "\\-";
        } else if (c >= 0x80) {
            // One UTF-8 sequence as \[uXXXX].
            unsigned code = 0;
            std::size_t more = 0;
            if ((c & 0xE0) == 0xC0) code = c & 0x1F, more = 1;
            else if ((c & 0xF0) == 0xE0) code = c & 0x0F, more = 2;
            else if ((c & 0xF8) == 0xF0) code = c & 0x07, more = 3;
            for (std::size_t k = 0; k < more && i + 1 < markdown.size(); ++k) {
                code = (code << 6) | (static_cast<unsigned char>(markdown[++i]) & 0x3F);
            }
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\[u%04X]", code);
            out += buf;
        } else {
            if ((c == '.' || c == '\'') && (out.empty() || out.back() == '\n')) out += "\\&";
            out += static_cast<char>(c);
        }
    }
    if (in_code) out += "\\fR";
    return out;
}

// Words wrapped at width, every line after the first indented.
inline std::string wrapped(const std::string& text, std::size_t indent, std::size_t width = 79) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::size_t word = end - start;
        if (!line.empty() && indent + line.size() + 1 + word > width) {
            out += line;
            out += '\n';
            out.append(indent, ' ');
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line.append(text, start, word);
        start = end + 1;
    }
    out += line;
    return out;
}

}  // namespace qk::reference
