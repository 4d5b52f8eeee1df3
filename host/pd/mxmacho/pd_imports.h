// What a macOS Pd module may import besides the C library allow-list: Pd's
// own API (the names m_pd.h declares, taken from Pd in this process) and the
// C++ runtime the modules link on a Mac (the names of libc++'s link stub).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mx::pd_macho {

// The address for an import named as the file names it ("_post"), or null
// when it is neither of Pd's API nor of the C++ runtime's list.
void* pd_import(std::string_view symbol);

// Why a refusal `why` that names Pd's functions handing out what macOS lays
// out unlike Linux (sys_fopen's FILE) names them, or "". Pd's sys_open is
// provided with Darwin's open flags translated.
std::string platform_layout_problem(const std::string& why);

// Why C++ runtime names cannot be provided, or "".
const std::string& cxx_runtime_problem();

// The imports whose arguments Apple's arm64 convention passes unlike
// Linux's: Pd's variadic functions (the loader adds the C library's). An
// arm64 slice gets an entry for each (pd_apple_arm64.h) or is refused by
// name.
std::span<const std::string_view> differ_on_arm64();

} // namespace mx::pd_macho
