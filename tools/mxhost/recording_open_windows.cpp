// A recording's file on Windows. Names are UTF-8 in a script and become the
// system's UTF-16 file names, so a name means the same file on every system.
// Device names (NUL, CON, COM1, ...) are refused in every part of a name: the
// system would hand over the device instead of a file. The file is opened
// once and checked to be a file on disk before anything is written.
#include "recording_open.h"

#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <string_view>
#include <vector>
#include <windows.h>

namespace mxhost {
namespace {

namespace fs = std::filesystem;

// The UTF-16 form of UTF-8 text; false for bytes that are not UTF-8.
bool widen(const std::string& text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0) return false;
    wide.resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n) ==
           n;
}

// The UTF-8 form of a UTF-16 file name, for messages.
std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
    return text;
}

std::string system_message(DWORD error) {
    switch (error) {
    case ERROR_FILENAME_EXCED_RANGE:
        return "the name is too long for the file system";
    case ERROR_ACCESS_DENIED:
        return "access is denied (is it a folder or a read-only file?)";
    case ERROR_PATH_NOT_FOUND:
        return "a folder on its way cannot be made";
    default:
        return "Windows error " + std::to_string(error);
    }
}

} // namespace

void close_output_descriptor(int fd) {
    ::_close(fd);
}

OutputFile open_output_file(const std::string& folder, const std::string& name) {
    std::wstring wide_name;
    if (!widen(name, wide_name)) throw cannot_record(name, "the name is not UTF-8 text");
    const fs::path relative(wide_name);
    if (relative.has_root_path())
        throw cannot_record(name, "give a name inside the output folder, not an absolute path");
    const fs::path normal = relative.lexically_normal();
    for (const fs::path& part : normal) {
        const std::string text = narrow(part.native());
        if (text == "..") throw cannot_record(name, "it leads outside the output folder " + folder);
        if (windows_device_name(text))
            throw cannot_record(name, "\"" + text +
                                          "\" names a Windows device, not a file: choose "
                                          "another name");
    }

    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    const fs::path path = base / normal;
    fs::create_directories(path.parent_path(), ec);
    // A folder link (a junction) on the way must not lead out.
    const fs::path real = fs::weakly_canonical(path, ec);
    auto [end_of_base, end_of_real] =
        std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (ec || end_of_base != base.end() || real == base)
        throw cannot_record(name, "it leads outside the output folder " + folder);

    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw cannot_record(name, system_message(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        throw cannot_record(name, "it is not a regular file");
    }
    // Text mode, as the C runtime writes text files here (CR LF line ends).
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        throw cannot_record(name, "no file descriptor is left for it");
    }
    const FileIdentity identity{info.dwVolumeSerialNumber,
                                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    std::string shown = narrow(normal.native());
    if (folder != ".") shown = folder + "/" + shown;
    return OutputFile(fd, identity, shown);
}

// A lock on one byte far beyond any recording's data: it keeps a second
// runner out without stopping anyone from reading the samples.
void lock_output_file(const OutputFile& file, const std::string& name) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.fd()));
    OVERLAPPED far_byte{};
    far_byte.OffsetHigh = 0x40000000;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &far_byte))
        throw cannot_record(name, "another program is recording into " + file.path() +
                                      " (another runner with the same output?)");
}

void empty_output_file(const OutputFile& file) {
    if (::_chsize(file.fd(), 0) != 0)
        throw RecordingError("cannot write " + file.path() + ": the file cannot be emptied");
}

} // namespace mxhost
