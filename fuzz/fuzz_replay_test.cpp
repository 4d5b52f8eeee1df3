// Replays the kept fuzz inputs (each object's corpus and every input that
// once broke a bound) as ordinary tests, so a fixed crash stays fixed. An
// object's inputs sit in folders named after its target (the class without
// "~"): fuzz/corpus/TARGET and fuzz/regressions/TARGET.
#include "fuzz_harness.h"
#include "mx_objects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string target_of(std::string box_class) {
    if (!box_class.empty() && box_class.back() == '~') box_class.pop_back();
    return box_class;
}

class FuzzReplay : public testing::TestWithParam<const char*> {};

TEST_P(FuzzReplay, KeptInputsKeepEveryBound) {
    const std::string box_class = GetParam();
    int replayed = 0;
    for (const char* kind : {"/corpus/", "/regressions/"}) {
        const std::filesystem::path dir = MX_FUZZ_DIR + std::string(kind) + target_of(box_class);
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                            std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().string());
            mx::fuzz::run_session(box_class, bytes.data(), bytes.size());
            ++replayed;
        }
    }
    RecordProperty("replayed", replayed);
}

// A kept input names its object by its folder; a folder of no object would
// be replayed by nothing.
TEST(FuzzReplayFolders, EveryFolderIsAnObjects) {
    for (const char* kind : {"/corpus", "/regressions"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(MX_FUZZ_DIR + std::string(kind))) {
            bool known = false;
            for (const char* box_class : mx_object_classes)
                known = known || entry.path().filename() == target_of(box_class);
            EXPECT_TRUE(entry.is_directory() && known)
                << entry.path() << " is not the folder of an object of objects.txt";
        }
    }
}

std::string test_name(const testing::TestParamInfo<const char*>& info) {
    return target_of(info.param);
}

INSTANTIATE_TEST_SUITE_P(Objects, FuzzReplay, testing::ValuesIn(mx_object_classes), test_name);

} // namespace
