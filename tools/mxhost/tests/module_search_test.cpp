// Where the runner finds externals when it is given no folder: the folder
// "externals" beside its own bin/ comes before the build's module folder, so
// a copied or unpacked runner uses the modules shipped with it.
#include "run_mxhost.h"

#include <cstdlib>
#include <fstream>

namespace {

// A runner copied into pkg/bin, with a file that is no module at
// pkg/externals/moirels.so: loading moirels must try that file (and fail
// naming it) rather than take the build's moirels.so, which also exists. The
// program itself is copied (another architecture's through its emulator).
TEST_F(MxhostTest, ModulesBesideTheRunnerComeFirst) {
    ASSERT_TRUE(module_built("moirels"));
    std::filesystem::create_directories(file("pkg/bin"));
    std::filesystem::create_directories(file("pkg/externals"));
    std::filesystem::copy_file(MXHOST_PROGRAM, file("pkg/bin/mxhost"));
    std::ofstream(file("pkg/externals/moirels.so")) << "not a module\n";
    std::ofstream(file("patch.mxs")) << "new g moirels\n";
    const std::string command = "cd '" + dir_.string() +
                                "' && env -i PATH=/usr/bin:/bin " MXHOST_EMULATOR " pkg/bin/mxhost patch.mxs "
                                ">out.txt 2>err.txt";
    EXPECT_NE(std::system(command.c_str()), 0);
    const std::string err = slurp(file("err.txt"));
    EXPECT_NE(err.find("cannot load " + file("pkg/externals/moirels.so").string()),
              std::string::npos)
        << err;
}

} // namespace
