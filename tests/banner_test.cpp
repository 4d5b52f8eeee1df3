// Each external posts its banner once when its module is loaded, however many
// objects are made from it. Each class declared in objects.txt runs in a fresh
// mxhost process, so that its module is loaded there for the first time: three
// objects show what one shows. The banners this project knows are checked
// word for word (duvane~ posts none).
#include "mx_objects.h"
#include "run_mxhost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct KnownBanner {
    const char* class_name;
    const char* second_box_arguments;
    std::vector<std::string> console; // everything the console shows
};

const KnownBanner known_banners[] = {
    {"duvane~", "1000 0.5", {}},
    {"moirels", "3", {"console: moirels by tobrin"}},
    {"tivok~", "2", {"console: tivok~ (back in the game, zorq!)"}},
    {"selkin~", "4", {"console: selkin~ oct. 2021"}},
};

const KnownBanner* known_banner(const std::string& class_name) {
    for (const KnownBanner& k : known_banners)
        if (class_name == k.class_name) return &k;
    return nullptr;
}

using BannerOncePerLoad = MxhostParamTest<const char*>;

TEST_P(BannerOncePerLoad, ThreeObjectsOneBanner) {
    const std::string name = GetParam();
    ASSERT_TRUE(module_built(name));
    const KnownBanner* known = known_banner(name);
    std::vector<std::string> expected;
    if (known) {
        expected = known->console;
    } else {
        const MxhostResult one = run("new a " + name + "\n");
        ASSERT_EQ(one.status, 0) << one.err;
        expected = one.out_lines();
    }
    const std::string second = known ? std::string(" ") + known->second_box_arguments : "";
    const MxhostResult r =
        run("new a " + name + "\nnew b " + name + second + "\nnew c " + name + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out_lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(Classes, BannerOncePerLoad, ::testing::ValuesIn(mx_object_classes),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                             std::string name = param_info.param;
                             for (char& c : name)
                                 if (c == '~' || c == '.') c = '_';
                             return name;
                         });

} // namespace
