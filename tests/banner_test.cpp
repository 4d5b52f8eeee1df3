// Each external posts its banner once when its module is loaded, however many
// objects are made from it (duvane~ posts none). Each class runs in a fresh
// mxhost process, so that its module is loaded there for the first time.
#include "run_mxhost.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct BannerCase {
    const char* class_name;
    const char* second_box_arguments;
    std::vector<std::string> console; // everything the console shows
    friend void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.class_name; }
};

const BannerCase banner_cases[] = {
    {"duvane~", "1000 0.5", {}},
    {"moirels", "3", {"console: moirels by tobrin"}},
    {"tivok~", "2", {"console: tivok~ (back in the game, zorq!)"}},
    {"selkin~", "4", {"console: selkin~ oct. 2021"}},
};

using BannerOncePerLoad = MxhostParamTest<BannerCase>;

TEST_P(BannerOncePerLoad, ThreeObjectsOneBanner) {
    const BannerCase& c = GetParam();
    ASSERT_TRUE(module_built(c.class_name));
    const std::string name = c.class_name;
    const MxhostResult r = run("new a " + name + "\nnew b " + name + " " + c.second_box_arguments +
                               "\nnew c " + name + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out_lines(), c.console);
}

INSTANTIATE_TEST_SUITE_P(Classes, BannerOncePerLoad, ::testing::ValuesIn(banner_cases),
                         [](const ::testing::TestParamInfo<BannerCase>& param_info) {
                             std::string name = param_info.param.class_name;
                             if (name.back() == '~') name.back() = '_';
                             return name;
                         });

} // namespace
