// The Max host's binding of the Mach-O loader: what a bundle may import (the
// host's object and audio operations, then the C library allow-list; on
// arm64 the host's entries that read Apple's layout of variadic arguments)
// and which entry points it calls.
#pragma once

#include "macho/imports.h"
#include "macho/plan.h"

#include <string>
#include <string_view>
#include <vector>

namespace mx::rt::macho {

// The host's operation tables in the loader's terms: libmaxapi's object
// operations (the libraries "MaxAPI" and the host program) and libmaxaudio's
// audio operations ("MaxAudioAPI", "MaxAudio"). Holds what its sources()
// point at, so it is neither copied nor moved.
class BundleImports {
  public:
    // `audio_why` says why the audio operations are missing, when they are.
    explicit BundleImports(std::string& audio_why);
    BundleImports(const BundleImports&) = delete;
    BundleImports& operator=(const BundleImports&) = delete;

    const mx::macho::ImportSources& sources() const { return sources_; }

  private:
    std::vector<mx::macho::HostFunction> object_, audio_;
    mx::macho::HostLibrary libraries_[2];
    mx::macho::ImportSources sources_;
};

// The Max host's plan: its imports, entry points ext_main then main.
bool plan_load(mx::macho::Bytes file, mx::macho::Plan& plan, std::string& why);

} // namespace mx::rt::macho
