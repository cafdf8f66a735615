// The Windows files' version resources, read back through the Windows API
// (GetFileVersionInfo and VerQueryValue, by the helper qk_version_info) the
// way a file's Properties page and inventory tools read them: every program
// and the emulator library carry the suite's one version number, its product
// name and a description of their own.
#include <set>
#include <sstream>

#include "harness.h"
#include "qk/version.h"

namespace e2e {
namespace {

// Wine's drive Z: is the root of the Linux file system.
std::string windows_path(const fs::path& p) {
    std::string s = "Z:" + fs::absolute(p).string();
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    return s;
}

TEST_F(Scratch, VersionResourcesOfEveryProgramAndTheEmulatorLibraryCarryTheSuitesVersion) {
    if (!windows_build()) GTEST_SKIP() << "version resources are the Windows build's";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(bin_dir())) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".exe" || name == "PortalLib.dll") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 67u);  // the 64 tools, qkrun, portalemu and PortalLib.dll
    std::vector<std::string> args;
    for (const auto& n : names) args.push_back(windows_path(bin_dir() / n));
    RunOptions o;
    o.exe_dir = helper_dir();
    const Result r = run("qk_version_info", args, o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;

    const std::string v = qk::about::kVersion;
    const std::string fixed = std::to_string(qk::about::kVersionMajor) + "." +
                              std::to_string(qk::about::kVersionMinor) + "." +
                              std::to_string(qk::about::kVersionPatch) + ".0";
    std::map<std::string, std::string> description;  // file name -> FileDescription
    std::istringstream in(r.out);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        ASSERT_LT(count, names.size()) << line;
        const std::string& name = names[count];
        SCOPED_TRACE(name);
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '|');) f.push_back(x);
        ASSERT_EQ(f.size(), 9u) << line;
        EXPECT_EQ(f[1], fixed) << "fixed file version";
        EXPECT_EQ(f[2], fixed) << "fixed product version";
        EXPECT_EQ(f[3], v) << "FileVersion";
        EXPECT_EQ(f[4], v) << "ProductVersion";
        EXPECT_EQ(f[5], "Scale tools") << "ProductName";
        EXPECT_EQ(f[7], name.substr(0, name.rfind('.'))) << "InternalName";
        EXPECT_EQ(f[8], name) << "OriginalFilename";
        description[name] = f[6];
    }
    EXPECT_EQ(count, names.size());
    EXPECT_EQ(description["QKLOTR.exe"], "Record download tool QKLOTR, data function lotr");
    EXPECT_EQ(description["QKPLIW.exe"], "Record upload tool QKPLIW, data function pliw");
    EXPECT_EQ(description["PortalLib.dll"], "Scale emulator: the PortalLib gateway library");
    // Each file its own description: the four tools of one data function too.
    std::set<std::string> distinct;
    for (const auto& [name, text] : description) {
        EXPECT_FALSE(text.empty() || text == "-") << name;
        distinct.insert(text);
    }
    EXPECT_EQ(distinct.size(), description.size());
}

}  // namespace
}  // namespace e2e
