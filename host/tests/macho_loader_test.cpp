// macOS bundles through the host's Mach-O loader on Linux (x86-64 or arm64): what it
// refuses, and why, before any bundle code runs; a universal file; the one
// key read from Info.plist (macho_reader_test.cpp reads it in detail); and an exception raised
// inside a host operation that a bundle called, which must never unwind through the bundle's code.
#include "mx/host.h"
#include "test_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// The error of loading a fixture bundle's class, or "loaded".
std::string load_error(const std::string& class_name) {
    const std::string error = creation_error({MX_MACHO_FIXTURE_DIR}, class_name);
    return error.empty() ? "loaded" : error;
}

#if defined(__aarch64__)
constexpr const char* this_machine = "arm64";
#else
constexpr const char* this_machine = "x86-64";
#endif

TEST(MachoLoader, RefusesWhatItCannotRunAndSaysWhy) {
    const std::pair<const char*, std::string> cases[] = {
#if !defined(__aarch64__)
        {"mxarm64", "built for arm64, not x86-64"},
#endif
        {"mxthird",
         std::string("universal file has no ") + this_machine + " code (it holds arm64_32)"},
        {"mxarm64e",
         std::string("universal file has no ") + this_machine + " code (it holds arm64e)"},
        {"mxunknown", "imports what this host does not provide: _mx_no_such_operation (flat "
                      "namespace), _mx_nor_this_one (flat namespace)"},
        {"mxtls", "uses thread-local storage"},
        {"mxdylib", "not a bundle (Mach-O file type 6)"},
        {"mxnoplist", "not a bundle: cannot read"},
    };
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        const std::string error = load_error(name);
        const std::string file = std::string(MX_MACHO_FIXTURE_DIR) + "/" + name + ".mxo";
        EXPECT_EQ(error.rfind("cannot load " + file + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

// The refused bundle's initialiser registers "mxunknown_ran" if it runs.
TEST(MachoLoader, NoBundleCodeRunsBeforeARefusal) {
    EXPECT_NE(load_error("mxunknown").find("_mx_no_such_operation"), std::string::npos);
    EXPECT_NE(load_error("mxunknown_ran").find("no external \"mxunknown_ran\""), std::string::npos);
}

TEST(MachoLoader, UniversalFileLoadsThisMachinesSlice) {
    EXPECT_EQ(mx::module_of_class("mxuniversal", {MX_MACHO_FIXTURE_DIR}),
              std::string(MX_MACHO_FIXTURE_DIR) + "/mxuniversal.mxo");
    EXPECT_EQ(load_error("mxuniversal"), "loaded");
}

// Loaded where this machine has an entry for each import: arm64 code on an
// arm64 host; a bundle calling vsnprintf, whose va_list means the same on
// both systems on x86-64 and is read as a Mac lays it out on arm64. The
// bundle registers its class under the name it formats through vsnprintf.
TEST(MachoLoader, LoadsWhatThisMachineRunsFaithfully) {
#if defined(__aarch64__)
    EXPECT_EQ(load_error("mxarm64"), "loaded");
#endif
    EXPECT_EQ(load_error("mxvariadic"), "loaded");
}

// Folders are searched in order; in each the Linux module comes first, then
// the bundle.
TEST(MachoLoader, LinuxModuleBeforeBundleInEachFolder) {
    const std::vector<std::string> path = {MX_TEST_BUNDLE_DIR, MX_MODULE_DIR};
    EXPECT_EQ(mx::module_of_class("tivok~", path), std::string(MX_TEST_BUNDLE_DIR) + "/tivok~.mxo");
    namespace fs = std::filesystem;
    const fs::path both = fs::temp_directory_path() / ("mx-both-" + std::to_string(getpid()));
    fs::create_directories(both);
    fs::copy_file(fs::path(MX_MODULE_DIR) / "selkin~.so", both / "selkin~.so");
    fs::copy(fs::path(MX_TEST_BUNDLE_DIR) / "selkin~.mxo", both / "selkin~.mxo",
             fs::copy_options::recursive);
    EXPECT_EQ(mx::module_of_class("selkin~", {both.string()}), (both / "selkin~.so").string());
    fs::remove_all(both);
}

// moirels's "bang" sends its lists from the bundle's code; a watcher that
// throws is reported on the console and the object goes on working.
TEST(MachoLoader, ExceptionInAHostOperationStaysOutOfTheBundle) {
    mx::Patch patch({MX_TEST_BUNDLE_DIR});
    mx::Object* obj = patch.create("moirels");
    int lists = 0;
    patch.on_message(obj, 0, [&](const mx::Message&) {
        if (++lists == 1) throw std::runtime_error("the watcher failed");
    });
    mx::console_clear();
    EXPECT_NO_THROW(patch.send(obj, 0, "bang"));
    bool reported = false;
    for (const mx::ConsoleLine& line : mx::console_lines())
        reported |= line.error && line.text == "outlet_list: the watcher failed";
    EXPECT_TRUE(reported);
    const int after_first = lists;
    EXPECT_GT(after_first, 1); // the other lists of that step were still sent
    EXPECT_NO_THROW(patch.send(obj, 0, "bang"));
    EXPECT_EQ(lists, 2 * after_first);
}

// The executable's name comes from the bundle's own Info.plist: it is a file
// name inside Contents/MacOS, never a path leading elsewhere.
TEST(MachoLoader, ExecutableNameIsNoPath) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mx-macho-" + std::to_string(getpid()));
    const std::filesystem::path contents = dir / "mxescape.mxo" / "Contents";
    std::filesystem::create_directories(contents / "MacOS");
    std::ofstream(contents / "Info.plist")
        << "<plist><dict><key>CFBundleExecutable</key><string>../../../mxuniversal.mxo/Contents/"
           "MacOS/mxuniversal</string></dict></plist>";
    const std::string why = creation_error({dir.string()}, "mxescape");
    std::filesystem::remove_all(dir);
    EXPECT_NE(why.find("is not a file name"), std::string::npos) << why;
}

} // namespace
