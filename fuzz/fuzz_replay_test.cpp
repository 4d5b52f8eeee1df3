// Replays the kept fuzz inputs (the corpus and every input that once broke a
// bound) as ordinary tests, so a fixed crash stays fixed.
#include "fuzz_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(FuzzReplay, KeptInputsKeepEveryBound) {
    int replayed = 0;
    for (const char* dir : {MX_FUZZ_DIR "/corpus", MX_FUZZ_DIR "/regressions"}) {
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                            std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().string());
            mx::fuzz::run_session(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    RecordProperty("replayed", replayed);
}

} // namespace
