// The generated tables of host operations: each name reaches the operation
// that the host library exports under that name, and the audio library's
// table reaches the object library once the audio library is loaded.
#include "host_operations.h"
#if defined(__linux__) && defined(__x86_64__)
#include "host_operations_registry.h"
#endif

#include <gtest/gtest.h>

#include <set>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

void* exported(const char* library, const char* name) {
#if defined(_WIN32)
    HMODULE module = GetModuleHandleA(library);
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
#else
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    void* address = handle ? dlsym(handle, name) : nullptr;
    if (handle) dlclose(handle);
    return address;
#endif
}

struct Library {
    std::span<const mx::rt::HostOperation> (*table)();
    const char* file;
};

TEST(HostOperations, EachNameReachesTheOperationItsLibraryExports) {
#if defined(_WIN32)
    const Library libraries[] = {{mx::rt::object_operations, "MaxAPI.dll"},
                                 {mx::rt::audio_operations, "MaxAudio.dll"}};
#else
    const Library libraries[] = {{mx::rt::object_operations, "libmaxapi.so"},
                                 {mx::rt::audio_operations, "libmaxaudio.so"}};
#endif
    std::set<std::string> names;
    for (const Library& library : libraries) {
        ASSERT_FALSE(library.table().empty()) << library.file;
        for (const mx::rt::HostOperation& op : library.table()) {
            SCOPED_TRACE(op.name);
            EXPECT_TRUE(names.insert(op.name).second) << "listed twice";
            EXPECT_NE(op.address, nullptr);
            EXPECT_EQ(op.address, exported(library.file, op.name));
        }
    }
    EXPECT_TRUE(names.count("gensym") && names.count("dsp_add"));
}

#if defined(__linux__) && defined(__x86_64__)
// The bundle loader, in the object library, finds the audio library's table
// through the registration the audio library makes as it loads.
TEST(HostOperations, TheAudioLibraryRegistersItsTableWithTheObjectLibrary) {
    std::string why;
    const auto registered = mx::rt::registered_audio_operations(why);
    EXPECT_EQ(why, "");
    const auto own = mx::rt::audio_operations();
    EXPECT_EQ(registered.data(), own.data());
    EXPECT_EQ(registered.size(), own.size());
}
#endif

} // namespace
