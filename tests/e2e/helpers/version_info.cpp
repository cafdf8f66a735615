// qk_version_info FILE...: prints the version resource of each file, one
// line a file, read through the Windows API (GetFileVersionInfo and
// VerQueryValue), as a file's Properties page and inventory tools read it:
//
//   FILE|fixed file version|fixed product version|FileVersion|ProductVersion|
//       ProductName|FileDescription|InternalName|OriginalFilename
//
// The fixed versions are printed as a.b.c.d; the texts are those of the first
// language and code page that the resource lists. A file without a readable
// resource gives "FILE|none". A test-only program (Windows build only).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string fixed(DWORD ms, DWORD ls) {
    return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." +
           std::to_string(HIWORD(ls)) + "." + std::to_string(LOWORD(ls));
}

std::string text(const std::vector<char>& block, const char* language, const char* name) {
    const std::string path = std::string("\\StringFileInfo\\") + language + "\\" + name;
    void* value = nullptr;
    UINT size = 0;
    if (!VerQueryValueA(block.data(), path.c_str(), &value, &size) || value == nullptr) return "-";
    return std::string(static_cast<const char*>(value), size > 0 ? size - 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(argv[i], &ignored);
        std::vector<char> block(size > 0 ? size : 1);
        VS_FIXEDFILEINFO* info = nullptr;
        UINT info_size = 0;
        struct Translation {
            WORD language, code_page;
        }* translation = nullptr;
        UINT translation_size = 0;
        if (size == 0 || !GetFileVersionInfoA(argv[i], 0, size, block.data()) ||
            !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &info_size) ||
            info_size < sizeof *info || info->dwSignature != 0xFEEF04BD ||
            !VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                            reinterpret_cast<void**>(&translation), &translation_size) ||
            translation_size < sizeof *translation) {
            std::printf("%s|none\n", argv[i]);
            status = 1;
            continue;
        }
        char language[9];
        std::snprintf(language, sizeof language, "%04x%04x", translation->language, translation->code_page);
        std::printf("%s|%s|%s", argv[i], fixed(info->dwFileVersionMS, info->dwFileVersionLS).c_str(),
                    fixed(info->dwProductVersionMS, info->dwProductVersionLS).c_str());
        for (const char* name : {"FileVersion", "ProductVersion", "ProductName", "FileDescription",
                                 "InternalName", "OriginalFilename"}) {
            std::printf("|%s", text(block, language, name).c_str());
        }
        std::printf("\n");
    }
    return status;
}
