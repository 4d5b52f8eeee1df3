// The one thing the loader reads from a bundle's Contents/Info.plist: the
// name of its executable (CFBundleExecutable), in the XML property-list form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mx::rt::macho {

// The CFBundleExecutable string of an XML property list, entities decoded;
// nullopt with the reason when it is absent or the text is not such a list.
std::optional<std::string> bundle_executable(std::string_view plist, std::string& why);

} // namespace mx::rt::macho
