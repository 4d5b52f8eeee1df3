// Where the host tests look for modules: the test modules' own folder, then
// the product's.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> test_search_path() {
    return {MX_TEST_MODULE_DIR, MX_MODULE_DIR};
}
