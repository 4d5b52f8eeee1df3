// Runs the real mxhost binary on a script in a fresh folder of its own and
// reads back what it wrote: exit status, standard output and error, files.
// The one way the tests launch mxhost (library mxhost_test_support).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A whole file's bytes (empty when it cannot be read).
std::string slurp(const std::filesystem::path& p);

struct MxhostResult {
    int status = -1;
    std::string out;
    std::string err;
    // The lines of standard output, for exact comparisons.
    std::vector<std::string> out_lines() const;
};

struct WavContents {
    bool ok = false;
    int sample_rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<double> samples;
};

class MxhostTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `script` to patch.mxs in the test's folder and runs
    // "mxhost ARGS patch.mxs" there (or feeds the script on standard input
    // with "mxhost ARGS -").
    // `script_name` names the file given to mxhost (patch.mxs is always written).
    MxhostResult run(const std::string& script, const std::string& args = "",
                     bool via_stdin = false, const std::string& script_name = "patch.mxs");

    std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    // One number per line, as "record ... FILE.txt" writes them.
    std::vector<double> read_txt(const std::string& name) const;
    WavContents read_wav(const std::string& name) const;

    // Whether an external's module is built; a test that needs it asserts
    // this, so that a missing module fails the test rather than skipping it.
    static ::testing::AssertionResult module_built(const std::string& class_name);

    std::filesystem::path dir_;
    // How mxhost's environment is set: by default MXHOST_PATH is the test
    // modules' folder (no host looks there unless told to).
    std::string env_ = "env MXHOST_PATH='" MX_TEST_MODULE_DIR "'";
};

// The same, for parameterised tests.
template <class Param>
class MxhostParamTest : public MxhostTest, public ::testing::WithParamInterface<Param> {};
