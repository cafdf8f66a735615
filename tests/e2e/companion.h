// Running the companions (qkrun, qkini) from the end-to-end tests: their
// console as the tests compare it, the same on every build.
#pragma once

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

class Companion : public Scratch {
public:
    // Runs a companion with the C locale unless env says otherwise, so that
    // the log's Windows-1252 bytes come out as they are.
    Result companion(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env = {}, const fs::path& exe_dir = {}, int uid = -1) {
        RunOptions o;
        o.env = {{"LC_ALL", "C"}};
        for (const auto& [k, v] : env) o.env[k] = v;
        o.exe_dir = exe_dir;
        o.uid = uid;
        Result r = run(program, args, o);
        // Log lines keep their CR LF, qkrun's own lines end in LF; the Windows
        // build's console folds them all. Compared as LF alone.
        r.err = from_text_mode(r.err);
        r.out = from_text_mode(r.out);
        return r;
    }
    Result qkrun(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                 const fs::path& exe_dir = {}, int uid = -1) {
        return companion("qkrun", args, env, exe_dir, uid);
    }
    Result qkini(const std::vector<std::string>& args = {}, const std::map<std::string, std::string>& env = {}) {
        return companion("qkini", args, env);
    }

    // Log lines with the date and time replaced by T.
    static std::string masked(const std::string& lines) {
        static const std::regex head(R"(\|[1-9][0-9]?/[1-9][0-9]?/[0-9]{4}\|[0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3}\|)");
        return std::regex_replace(lines, head, "|T|");
    }

    // A folder with copies of qkrun and of TOOL, and the given variant of the
    // gateway library ("nolib": none), so that qkrun finds the tool beside
    // itself by name.
    fs::path tool_with_qkrun(const std::string& tool, const std::string& variant) const {
        const fs::path where = isolated_tool(tool, variant == "nolib" ? "" : variant);
        fs::copy_file(bin_dir() / exe_name("qkrun"), where / exe_name("qkrun"), fs::copy_options::overwrite_existing);
        return where;
    }
};

}  // namespace e2e
