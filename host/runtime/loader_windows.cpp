// Module loading with the Windows loader: "<class>.mxe64", a 64-bit DLL.
#include "loader_system.h"

#include <windows.h>

namespace mx::rt::module_system {

const char* const suffix = ".mxe64";
const char* const path_characters = "/\\:"; // separators and drive letters

namespace {

// The system's text for an error code, without its trailing line break.
std::string system_message(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    // Some texts have a place for the file name; the caller names it already.
    if (const auto at = out.find("%1"); at != std::string::npos) out.replace(at, 2, "the file");
    return out;
}

} // namespace

bool present(const std::filesystem::path& module) {
    std::error_code ec;
    return std::filesystem::is_regular_file(module, ec);
}

void* open(const std::filesystem::path& module, std::string& error) {
    // No message box for a module that cannot load: the error is returned.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryW(module.wstring().c_str());
    const DWORD code = GetLastError();
    SetErrorMode(previous);
    if (!handle) {
        if (code == ERROR_BAD_EXE_FORMAT)
            error = "not a 64-bit Windows DLL";
        else if (code == ERROR_MOD_NOT_FOUND)
            error = "a DLL it needs is missing";
        else
            error = "error " + std::to_string(code);
        const std::string text = system_message(code);
        if (!text.empty()) error += " (" + text + ")";
    }
    return handle;
}

void* entry(void* handle, const char* name) {
    FARPROC f = GetProcAddress(static_cast<HMODULE>(handle), name);
    return reinterpret_cast<void*>(f);
}

void close(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

std::filesystem::path library_folder() {
    static const char anchor = 0; // any address inside this DLL
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&anchor), &self))
        return {};
    std::wstring file(32768, L'\0'); // the longest path Windows has
    const DWORD n = GetModuleFileNameW(self, file.data(), static_cast<DWORD>(file.size()));
    if (n == 0 || n >= file.size()) return {};
    file.resize(n);
    return std::filesystem::path(file).parent_path();
}

} // namespace mx::rt::module_system
