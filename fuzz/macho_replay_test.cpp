// Replays the kept inputs of the Mach-O reader's fuzzer (fuzz/macho-corpus)
// as an ordinary test: the seeds built by macho_seeds (well-formed images)
// are accepted, and no kept input breaks a bound.
#include "macho_fuzz_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(MachoFuzzReplay, KeptInputsKeepEveryBound) {
    for (const auto& entry : std::filesystem::directory_iterator(MX_FUZZ_DIR "/macho-corpus")) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        mx::macho::Plan plan;
        std::string why;
        const bool accepted = mx::fuzz::plan_fuzzed(bytes, plan, why);
        if (entry.path().filename().string().starts_with("seed-")) {
            EXPECT_TRUE(accepted) << why;
        }
        EXPECT_LT(why.size(), 200u);
    }
}

} // namespace
