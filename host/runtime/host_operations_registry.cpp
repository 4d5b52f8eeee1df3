// The audio library's operation table as the object library sees it. A
// program that loads a bundle without having loaded the audio library (it
// need not link it) gets it loaded from beside the object library.
#include "host_operations_registry.h"

#include <atomic>
#include <dlfcn.h>
#include <filesystem>

namespace mx::rt {
namespace {

std::atomic<OperationTable> g_audio_table{nullptr};

} // namespace

void register_audio_operations(OperationTable table) {
    g_audio_table.store(table);
}

std::span<const HostOperation> registered_audio_operations(std::string& why) {
    if (OperationTable table = g_audio_table.load()) return table();
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&register_audio_operations), &self) == 0 ||
        !self.dli_fname) {
        why = "cannot find the object library's folder to load the audio library from";
        return {};
    }
    // The file this library was loaded from, with links resolved and made
    // absolute (the system may record it relative to the folder the program
    // started in): the audio library beside it is the one of the same build.
    std::error_code ec;
    const std::filesystem::path self_file = std::filesystem::canonical(self.dli_fname, ec);
    if (ec) {
        why = "cannot find the object library's folder to load the audio library from (" +
              std::string(self.dli_fname) + ": " + ec.message() + ")";
        return {};
    }
    const std::filesystem::path audio = self_file.parent_path() / "libmaxaudio.so";
    // Loading it runs its registration; it stays loaded. A library of that
    // path already loaded is the one returned.
    if (!dlopen(audio.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
        const char* error = dlerror();
        why = "the audio library " + audio.generic_string() +
              " could not be loaded: " + (error ? error : "unknown error");
        return {};
    }
    if (OperationTable table = g_audio_table.load()) return table();
    why = "the audio library " + audio.generic_string() + " registered no operations";
    return {};
}

} // namespace mx::rt
