// Built with the program's own resource script as Nivora.exe: reads back its
// version resource, its icon and the DPI awareness its manifest gave it, and
// compares them with what the program must carry. Exits non-zero on a mismatch.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "version.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int g_failures = 0;

void check(bool ok, const char* what, const std::string& detail)
{
    if (!ok) {
        ++g_failures;
    }
    std::printf("%-4s %-34s %s\n", ok ? "ok" : "FAIL", what, detail.c_str());
}

std::string utf8(const wchar_t* s)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) {
        return {};
    }
    std::string out(static_cast<std::size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::string version_string(const std::vector<char>& block, const char* name)
{
    const std::wstring key = L"\\StringFileInfo\\080404b0\\" + std::wstring(name, name + std::strlen(name));
    void* value = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &len) || value == nullptr) {
        return "<missing>";
    }
    return utf8(static_cast<const wchar_t*>(value));
}

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bit_count;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

}  // namespace

int main()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);

    // ---- version resource
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(self, &ignored);
    std::vector<char> block(size);
    const bool have = size > 0 && GetFileVersionInfoW(self, 0, size, block.data());
    check(have, "version resource", have ? "present" : "missing");
    if (have) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT len = 0;
        VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &len);
        if (fixed != nullptr) {
            char numbers[64];
            std::snprintf(numbers, sizeof numbers, "%u.%u.%u.%u", unsigned{HIWORD(fixed->dwFileVersionMS)},
                          unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
                          unsigned{LOWORD(fixed->dwFileVersionLS)});
            check(std::string(numbers) == APP_VERSION && fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
                      fixed->dwProductVersionLS == fixed->dwFileVersionLS,
                  "fixed file and product version", numbers);
            check(fixed->dwFileType == VFT_APP, "file type", fixed->dwFileType == VFT_APP ? "application" : "other");
        } else {
            check(false, "fixed file info", "missing");
        }
        WORD* translation = nullptr;
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len);
        char lang[32] = "<missing>";
        if (translation != nullptr && len >= 4) {
            std::snprintf(lang, sizeof lang, "0x%04X 0x%04X", translation[0], translation[1]);
        }
        check(std::string(lang) == "0x0804 0x04B0", "language and code page", lang);

        struct Field {
            const char* name;
            std::string want;
        };
        const Field fields[] = {{"FileVersion", APP_VERSION},  {"ProductVersion", APP_VERSION},
                                {"FileDescription", "Nivora"}, {"ProductName", "Nivora"},
                                {"InternalName", "nivora"},    {"OriginalFilename", "Nivora.exe"}};
        for (const auto& f : fields) {
            const std::string got = version_string(block, f.name);
            check(got == f.want, f.name, got);
        }
    }

    // ---- icon: the first icon group holds every size of assets/Nivora.ico
    HMODULE self_module = GetModuleHandleW(nullptr);
    HRSRC group = FindResourceW(self_module, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
    std::string sizes;
    if (group != nullptr) {
        const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(self_module, group)));
        const WORD count = data != nullptr ? *reinterpret_cast<const WORD*>(data + 4) : 0;
        const auto* entries = reinterpret_cast<const GroupIconEntry*>(data + 6);
        for (WORD i = 0; i < count; ++i) {
            sizes += (sizes.empty() ? "" : " ") + std::to_string(entries[i].width == 0 ? 256 : entries[i].width);
        }
    }
    // The sizes Explorer and the taskbar ask for at 100 % to 200 %.
    bool all_sizes = true;
    for (const char* size : {"16", "32", "48", "256"}) {
        all_sizes = all_sizes && (" " + sizes + " ").find(std::string(" ") + size + " ") != std::string::npos;
    }
    check(all_sizes, "icon group 1", sizes.empty() ? "missing" : "sizes " + sizes);
    HICON icon = static_cast<HICON>(LoadImageW(self_module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
    check(icon != nullptr, "LoadImage icon 32x32", icon != nullptr ? "loaded" : "failed");
    const UINT shell_icons = ExtractIconExW(self, -1, nullptr, nullptr, 0);
    check(shell_icons >= 1, "ExtractIconEx", std::to_string(shell_icons) + " icon(s) in the file");

    // ---- DPI awareness from the manifest
    using GetAwareness = HRESULT(WINAPI*)(HANDLE, int*);
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    auto get = shcore != nullptr ? reinterpret_cast<GetAwareness>(
                                       reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetProcessDpiAwareness")))
                                 : nullptr;
    int awareness = -1;
    if (get != nullptr) {
        get(nullptr, &awareness);
    }
    check(awareness == 2, "DPI awareness from the manifest",
          awareness == 2 ? "per-monitor" : "level " + std::to_string(awareness));

    std::printf("%s: %d failed\n", g_failures == 0 ? "resources passed" : "resources FAILED", g_failures);
    return g_failures == 0 ? 0 : 1;
}
