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

// Pd's variadic functions, as the file names them ("_post"): Apple's arm64
// convention passes their arguments unlike Linux's (pd_apple_arm64.h).
std::span<const std::string_view> variadic_functions();

} // namespace mx::pd_macho
