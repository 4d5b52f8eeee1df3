// Module loading by class name, and its errors.
#include "mx/host.h"
#include "test_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

std::string error_of(const char* box) {
    return creation_error(test_search_path(), box);
}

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
        EXPECT_NE(error_of(box).find(why), std::string::npos) << error_of(box);
    }
}

// A file with a module's name that is no module of this system.
TEST(Loader, FileThatIsNoModule) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("mx-loader-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (std::string("mxgarbage") + MX_MODULE_SUFFIX)) << "not a module\n";
    const std::string why = creation_error({dir.string()}, "mxgarbage");
    std::filesystem::remove_all(dir);
    EXPECT_NE(why.find("cannot load"), std::string::npos) << why;
    EXPECT_NE(why.find(std::string("mxgarbage") + MX_MODULE_SUFFIX), std::string::npos) << why;
}

// A class is looked for along the search path until its module is loaded;
// from then on it is known to the whole process, as in the real host.
TEST(Loader, SearchPathIsHonoured) {
    mx::Patch nowhere({"/nonexistent-folder"});
    EXPECT_THROW(nowhere.create("mxsearched"), mx::HostError);
    mx::Patch build({"/nonexistent-folder", MX_TEST_MODULE_DIR});
    EXPECT_NO_THROW(build.create("mxsearched"));
    EXPECT_NO_THROW(nowhere.create("mxsearched")); // loaded now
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
