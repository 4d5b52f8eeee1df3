// Every example script gives the same console, printed output and recorded
// files when mxhost takes the classes from the macOS bundles (loaded by the
// host's Mach-O loader) as when it takes them from the Linux modules.
#include "chain_matrix.h"
#include "run_mxhost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::set<std::string> files_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(MxhostTest, ExamplesGiveTheSameThroughTheBundles) {
    const std::string bundles = chain_matrix::mxhost_arguments();
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MXHOST_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".mxs") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path());
        std::stringstream script;
        script << in.rdbuf();

        // Each class with a bundle is served by it.
        const MxhostResult served = run(script.str(), "--list-modules " + bundles);
        ASSERT_EQ(served.status, 0) << served.err;
        for (const std::string& line : served.out_lines()) {
            const std::string cls = line.substr(0, line.find('\t'));
            if (std::filesystem::exists(std::filesystem::path(MX_TEST_BUNDLE_DIR) /
                                        (cls + ".mxo"))) {
                EXPECT_EQ(line, cls + "\t" MX_TEST_BUNDLE_DIR "/" + cls + ".mxo");
            }
        }

        std::filesystem::remove_all(file("linux"));
        std::filesystem::remove_all(file("macos"));
        std::filesystem::create_directories(file("linux"));
        std::filesystem::create_directories(file("macos"));
        const MxhostResult linux_run = run(script.str(), "-o linux");
        const MxhostResult macos_run = run(script.str(), "-o macos " + bundles);
        ASSERT_EQ(linux_run.status, 0) << linux_run.err;
        EXPECT_EQ(macos_run.status, 0);
        EXPECT_EQ(macos_run.out, linux_run.out);
        EXPECT_EQ(macos_run.err, linux_run.err);

        const std::set<std::string> names = files_in(file("linux"));
        EXPECT_EQ(files_in(file("macos")), names);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            if (std::filesystem::path(name).extension() == ".wav") {
                // The header holds the time of writing: compare format and samples.
                const WavContents a = read_wav("linux/" + name), b = read_wav("macos/" + name);
                ASSERT_TRUE(a.ok && b.ok);
                EXPECT_EQ(b.format, a.format);
                EXPECT_EQ(b.sample_rate, a.sample_rate);
                EXPECT_EQ(b.channels, a.channels);
                chain_matrix::expect_same_bits(b.samples, a.samples);
            } else {
                EXPECT_EQ(slurp(file("macos/" + name)), slurp(file("linux/" + name)));
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 0) << "no example in " << MXHOST_EXAMPLES_DIR;
}

} // namespace
