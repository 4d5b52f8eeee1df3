// Bringing a planned image (plan.h) into this process: its segments mapped,
// its fixups applied, each segment given its final protection (code is never
// writable once it can run), then its initialisers run. The image stays
// mapped for the life of the process.
#pragma once

#include "plan.h"

#include <cstdint>
#include <string>

namespace mx::macho {

// False with the reason when it cannot be mapped; nothing of its code has
// run then. On success `slide` is what to add to an address of the file
// (an entry point of the plan) to reach it in memory.
bool map_plan(const Plan& plan, std::uintptr_t& slide, std::string& why);

} // namespace mx::macho
