#include "program_folder.h"

#include <filesystem>
#include <system_error>

namespace mxhost {

std::optional<std::string> modules_beside_program() {
#ifdef _WIN32
    // The Windows runner is tried from its own folder: it is given -p there.
    return std::nullopt;
#else
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return std::nullopt;
    fs::path dir = program.parent_path().parent_path() / "externals";
    if (!fs::is_directory(dir, ec)) return std::nullopt;
    return dir.string();
#endif
}

} // namespace mxhost
