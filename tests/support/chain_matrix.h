// The chains an external's output through the host is compared on with its
// kernel driven directly: each width, separate and in-place vectors, and
// vector sizes 1, 7 and 64; the bit-for-bit comparison itself; and where the
// external is loaded from.
#pragma once

#include "mx/host.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace chain_matrix {

// The folders the external is loaded from: the build's modules, or, in a
// bundle test (built with MX_TEST_BUNDLE_DIR), the macOS bundles' folder alone,
// so that the same tables check the shipped bundles through the host's
// Mach-O loader and a missing bundle fails.
inline std::vector<std::string> search_path() {
#if defined(MX_TEST_BUNDLE_DIR)
    return {MX_TEST_BUNDLE_DIR};
#else
    return mx::default_search_path();
#endif
}

// The same for mxhost's command line ("-p DIR", or nothing). mxhost keeps
// its own folders behind it: a test checks with --list-modules which file
// served the class.
inline std::string mxhost_arguments() {
#if defined(MX_TEST_BUNDLE_DIR)
    return "-p '" MX_TEST_BUNDLE_DIR "'";
#else
    return "";
#endif
}

struct Chain {
    mx::ChainWidth width = mx::ChainWidth::Bits64;
    bool in_place = false;
    long vector_size = 64;

    mx::ChainConfig config(double sample_rate = 44100.0) const {
        return {width, sample_rate, vector_size, in_place};
    }
    friend void PrintTo(const Chain& c, std::ostream* os) {
        *os << (c.width == mx::ChainWidth::Bits32 ? "32-bit, " : "64-bit, ")
            << (c.in_place ? "in place, " : "separate, ") << c.vector_size;
    }
};

// Every chain of the given widths.
inline std::vector<Chain> chains(std::vector<mx::ChainWidth> widths = {mx::ChainWidth::Bits32,
                                                                       mx::ChainWidth::Bits64}) {
    std::vector<Chain> all;
    for (auto width : widths)
        for (bool in_place : {false, true})
            for (long vector_size : {1L, 7L, 64L})
                all.push_back({width, in_place, vector_size});
    return all;
}

// Test names: "bits32_in_place_7".
inline std::string name(const ::testing::TestParamInfo<Chain>& info) {
    const Chain& c = info.param;
    return std::string(c.width == mx::ChainWidth::Bits32 ? "bits32" : "bits64") +
           (c.in_place ? "_in_place_" : "_separate_") + std::to_string(c.vector_size);
}

// Every sample the same to the bit; the first that is not is named.
inline void expect_same_bits(const std::vector<double>& through_host,
                             const std::vector<double>& from_kernel) {
    ASSERT_EQ(through_host.size(), from_kernel.size());
    for (std::size_t i = 0; i < through_host.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(through_host[i]),
                  std::bit_cast<std::uint64_t>(from_kernel[i]))
            << "sample " << i << ": " << through_host[i] << " through the host, " << from_kernel[i]
            << " from the kernel";
}

} // namespace chain_matrix
