// The Max host's binding of the Mach-O loader: the executable's name read
// from Info.plist; the host's arm64 entries for its variadic operations; the
// files around the executable (links leading out of the bundle, named
// pipes). The images are the reader's small ones (macho/tests/mini_image.h).
#include "macho/host_imports.h"
#include "macho/info_plist.h"
#include "mini_image.h"
#include "test_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace mx::test;
using Bytes = std::vector<std::uint8_t>;

TEST(MachoInfoPlist, ReadsTheExecutableNameAsXml) {
    struct Plist {
        const char* name; // null: refused
        const char* why;
    };
    auto dict = [](const std::string& body) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
    };
    const std::string texts[] = {
        dict("<key>CFBundleExecutable</key>\n\t<string>tivok~</string>"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
        "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">"
        "<dict><key>CFBundleExecutable</key><string>selkin~</string></dict></plist>",
        dict("<key>CFBundleExecutable</key><string>a&amp;b&lt;&#47;</string>"),
        dict("<!-- <key>CFBundleExecutable</key><string>evil</string> -->"
             "<key>CFBundleExecutable</key><string>good</string>"),
        dict("<key>Nested</key><dict><key>CFBundleExecutable</key><string>evil</string></dict>"
             "<key>CFBundleExecutable</key><string>good</string>"),
        dict("<key>CFBundleName</key><string>x</string>"),
        dict("<!-- <key>CFBundleExecutable</key><string>evil</string> -->"),
        dict("<key>CFBundleExecutable</key><integer>1</integer>"),
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"evil\">]><plist><dict>"
        "<key>CFBundleExecutable</key><string>&e;</string></dict></plist>",
        "<plist><dict><key>CFBundleExecutable</key><string>x</string></dict>",
        "<dict><key>CFBundleExecutable</key><string>x</string></dict>",
        "bplist00\x01\x02",
    };
    const Plist expected[] = {
        {"tivok~", ""},
        {"selkin~", ""},
        {"a&b</", ""},
        {"good", ""},
        {"good", ""},
        {nullptr, "names no CFBundleExecutable"},
        {nullptr, "names no CFBundleExecutable"},
        {nullptr, "not followed by a string"},
        {nullptr, "declares an entity"},
        {nullptr, "not a well-formed XML property list (line 1"},
        {nullptr, "not a property list holding a dictionary"},
        {nullptr, "binary property list"},
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i]);
        std::string why;
        const auto name = mx::rt::macho::bundle_executable(texts[i], why);
        if (expected[i].name) {
            EXPECT_EQ(name, std::optional<std::string>(expected[i].name)) << why;
        } else {
            EXPECT_FALSE(name);
            EXPECT_NE(why.find(expected[i].why), std::string::npos) << why;
        }
    }
}

// Apple passes variadic arguments on the stack, Linux in registers: an arm64
// slice's variadic imports, and vsnprintf's va_list, are bound (on an arm64
// host) to entries that read Apple's layout, the host's for its operations
// and the loader's own for the C library's; one without such an entry is
// refused by name. The same imports from an x86-64 slice bind as they are.
TEST(MachoImports, Arm64VariadicImportsGetEntriesThatReadAppleLayout) {
    mx::macho::Image image;
    image.libraries = {"/usr/lib/libSystem.B.dylib"};
    const std::vector<mx::macho::Bind> binds = {{0, 0, "_memcpy", 1, 0, false},
                                                {0, 8, "_snprintf", 1, 0, false},
                                                {0, 16, "_class_new", -2, 0, false},
                                                {0, 24, "_vsnprintf", 1, 0, false}};
    std::string why;
    const mx::rt::macho::BundleImports imports(why);
    const mx::macho::ImportSources& sources = imports.sources();
    std::vector<std::uintptr_t> addresses;
    image.cputype = mo::cpu_type_x86_64;
    ASSERT_TRUE(mx::macho::resolve_imports(image, binds, sources, addresses, why)) << why;
    const std::vector<std::uintptr_t> plain = addresses;
    image.cputype = mo::cpu_type_arm64;
    const std::string refused = "calls functions whose arguments Apple's arm64 convention lays out "
                                "unlike this host's, with no entry here that reads them: ";
#if defined(__aarch64__)
    ASSERT_TRUE(mx::macho::resolve_imports(image, binds, sources, addresses, why)) << why;
    EXPECT_EQ(addresses[0], plain[0]);
    for (std::size_t i = 1; i < binds.size(); ++i)
        EXPECT_NE(addresses[i], plain[i]) << binds[i].symbol;
    // A host operation that differs, with no entry of the host's for it.
    mx::macho::ImportSources without_host_entries = sources;
    const mx::macho::CFunction no_entry[] = {{"_class_new", nullptr}};
    without_host_entries.apple_arm64 = no_entry;
    EXPECT_FALSE(mx::macho::resolve_imports(image, binds, without_host_entries, addresses, why));
    EXPECT_EQ(why, refused + "_class_new");
#else
    EXPECT_FALSE(mx::macho::resolve_imports(image, binds, sources, addresses, why));
    EXPECT_EQ(why, refused + "_class_new, _snprintf, _vsnprintf");
#endif
}

// Bundles on disk, holding the reader's small images.
class MachoBundleFiles : public ::testing::Test {
  protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mx-macho-files-" + std::to_string(getpid()));

    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // NAME.mxo with an Info.plist naming NAME; returns Contents/.
    std::filesystem::path bundle(const std::string& name) {
        const std::filesystem::path contents = dir / (name + ".mxo") / "Contents";
        std::filesystem::create_directories(contents / "MacOS");
        std::ofstream(contents / "Info.plist")
            << "<plist><dict><key>CFBundleExecutable</key><string>" << name
            << "</string></dict></plist>";
        return contents;
    }

    void write(const std::filesystem::path& file, const Bytes& bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    std::string error(const std::string& name) { return creation_error({dir.string()}, name); }
};

// The well-formed image loads and its ext_main runs (it registers nothing);
// with a bind left out it is refused before any of its code runs.
TEST_F(MachoBundleFiles, ABundleWithAnImportUnboundIsNotLoaded) {
    write(bundle("mxgood") / "MacOS" / "mxgood", build(good_spec()));
    EXPECT_NE(error("mxgood").find("did not register the class \"mxgood\""), std::string::npos)
        << error("mxgood");
    ImageSpec shape = good_spec();
    shape.bind.resize(23);
    shape.bind.push_back(0);
    write(bundle("mxunbound") / "MacOS" / "mxunbound", build(shape));
    const std::string why = error("mxunbound");
    EXPECT_NE(why.find("cannot load " + (dir / "mxunbound.mxo").generic_string() +
                       ": imports that its fixup information never binds"),
              std::string::npos)
        << why;
}

TEST_F(MachoBundleFiles, AnExecutableLinkedOutsideTheBundleIsRefused) {
    write(dir / "outside", build(good_spec()));
    std::filesystem::create_symlink(dir / "outside", bundle("mxlinked") / "MacOS" / "mxlinked");
    EXPECT_NE(error("mxlinked").find("is a symbolic link leading outside the bundle"),
              std::string::npos)
        << error("mxlinked");
    // A link to a file inside the bundle is followed.
    const std::filesystem::path contents = bundle("mxinner");
    write(contents / "inner", build(good_spec()));
    std::filesystem::create_symlink("../inner", contents / "MacOS" / "mxinner");
    EXPECT_NE(error("mxinner").find("did not register the class"), std::string::npos)
        << error("mxinner");
}

TEST_F(MachoBundleFiles, NamedPipesAreRefusedWithoutWaiting) {
    const std::filesystem::path contents = bundle("mxpipe");
    ASSERT_EQ(mkfifo((contents / "MacOS" / "mxpipe").c_str(), 0600), 0);
    EXPECT_NE(error("mxpipe").find("MacOS/mxpipe is a named pipe, not a file"), std::string::npos)
        << error("mxpipe");
    const std::filesystem::path plist = bundle("mxpipeplist") / "Info.plist";
    std::filesystem::remove(plist);
    ASSERT_EQ(mkfifo(plist.c_str(), 0600), 0);
    EXPECT_NE(error("mxpipeplist").find("Info.plist is a named pipe, not a file"),
              std::string::npos)
        << error("mxpipeplist");
}

} // namespace
