// Where the runner finds the externals that ship with it: the folder
// "externals" beside the folder that holds the program (bin/mxhost and
// externals/ side by side, in the build folder and in an unpacked package
// alike), so a copied or unpacked runner needs no path settings.
#pragma once

#include <optional>
#include <string>

namespace mxhost {

// That folder, when the program's own path is known and the folder exists.
std::optional<std::string> modules_beside_program();

} // namespace mxhost
