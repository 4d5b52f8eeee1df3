// Module loading by class name, and its errors.
#include "mx/host.h"
#include "test_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

TEST(Loader, ErrorsNameWhatIsMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"nosuch~", "no external \"nosuch~\""},
        {"../nosuch~", "is not a class name"}, // a class name never reaches outside the path
        {"..", "is not a class name"},
        {"mxwrongclass", "did not register the class \"mxwrongclass\""},
        {"mxnoentry", "has no entry point"},
        {"", "empty object box"},
#if defined(_WIN32)
        {"..\\nosuch~", "is not a class name"},
        {"c:nosuch~", "is not a class name"},
#endif
    };
    for (const auto& [box, why] : cases) {
        SCOPED_TRACE(box);
        const std::string error = creation_error(test_search_path(), box);
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

// With no path given, the host looks in the folder "externals" beside its own
// library's folder, which in a build is the build's module folder. The
// library holds no build folder of its own: a packaged copy looks beside
// itself only.
TEST(Loader, DefaultPathIsBesideTheHostLibrary) {
    const std::vector<std::string> path = mx::default_search_path();
    ASSERT_EQ(path.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(path[0], MX_MODULE_DIR)) << path[0];
}

// A fresh folder holding a file with a module's name that is no module of
// this system: loading it fails every time, so a test can look along the
// search path as often as it runs.
std::filesystem::path folder_with_broken_module(const std::string& name, const char* tag) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("mx-loader-" + std::string(tag) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (name + MX_MODULE_SUFFIX)) << "not a module\n";
    return dir;
}

TEST(Loader, FileThatIsNoModule) {
    const std::filesystem::path dir = folder_with_broken_module("mxgarbage", "garbage");
    const std::string why = creation_error({dir.string()}, "mxgarbage");
    std::filesystem::remove_all(dir);
    EXPECT_NE(why.find("cannot load"), std::string::npos) << why;
    EXPECT_NE(why.find(std::string("mxgarbage") + MX_MODULE_SUFFIX), std::string::npos) << why;
}

// The search path is looked along in order, past folders that do not exist,
// and the first module file found is the one loaded.
TEST(Loader, SearchPathIsHonouredInOrder) {
    const std::filesystem::path first = folder_with_broken_module("mxbroken", "first");
    const std::filesystem::path second = folder_with_broken_module("mxbroken", "second");
    const std::string missing = "/nonexistent-folder";
    const std::string first_why =
        creation_error({missing, first.string(), second.string()}, "mxbroken");
    const std::string second_why =
        creation_error({missing, second.string(), first.string()}, "mxbroken");
    const std::string nowhere_why = creation_error({missing}, "mxbroken");
    std::filesystem::remove_all(first);
    std::filesystem::remove_all(second);
    EXPECT_NE(first_why.find("cannot load " + (first / "mxbroken").generic_string()),
              std::string::npos)
        << first_why;
    EXPECT_NE(second_why.find("cannot load " + (second / "mxbroken").generic_string()),
              std::string::npos)
        << second_why;
    EXPECT_NE(nowhere_why.find("no external \"mxbroken\""), std::string::npos) << nowhere_why;
}

// A class found along one patch's search path is known to the whole process
// from then on, as in the real host: a patch whose path leads nowhere makes it too.
TEST(Loader, LoadedClassesAreKnownToEveryPatch) {
    mx::Patch build({"/nonexistent-folder", MX_TEST_MODULE_DIR});
    EXPECT_NO_THROW(build.create("mxsearched"));
    mx::Patch nowhere({"/nonexistent-folder"});
    EXPECT_NO_THROW(nowhere.create("mxsearched"));
}

// The test modules are not where every host looks: only the tests find them.
TEST(Loader, TestModulesAreNotOnTheDefaultPath) {
    mx::Patch product;
    for (const char* test_only : {"mxnoentry", "mxwrongclass"}) {
        SCOPED_TRACE(test_only);
        try {
            product.create(test_only);
            ADD_FAILURE() << "made";
        } catch (const mx::HostError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("no external \"") + test_only),
                      std::string::npos)
                << e.what();
        }
    }
}

} // namespace
