// Where the host tests look for modules: the test modules' own folder, then
// the product's.
#pragma once

#include "mx/host.h"

#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> test_search_path() {
    return {MX_TEST_MODULE_DIR, MX_MODULE_DIR};
}

// The error of making the box `box` with modules from `search_path`, or
// empty when it is made.
inline std::string creation_error(const std::vector<std::string>& search_path,
                                  std::string_view box) {
    mx::Patch patch{search_path};
    try {
        patch.create(box);
    } catch (const mx::HostError& e) {
        return e.what();
    }
    return "";
}
