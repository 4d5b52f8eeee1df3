# The platforms the Pd library is built for. Each has the file extension that
# Pd (0.51 and later) tries first for a module of its system and processor,
# so that every platform's modules share one library folder and each Pd picks
# its own; and the tags deken reads from an archive's name (the last number
# is Pd's float size: 32 bits).
#   platform     extension  deken tags
set(MX_PD_PLATFORMS linux-amd64 linux-arm64 linux-arm macos windows)
set(MX_PD_EXTENSION_linux-amd64 .l_amd64)
set(MX_PD_TAGS_linux-amd64 Linux-amd64-32)
set(MX_PD_EXTENSION_linux-arm64 .l_arm64)
set(MX_PD_TAGS_linux-arm64 Linux-arm64-32)
set(MX_PD_EXTENSION_linux-arm .l_arm)
set(MX_PD_TAGS_linux-arm Linux-armv7-32)
# One universal file holds both processors' code.
set(MX_PD_EXTENSION_macos .d_fat)
set(MX_PD_TAGS_macos Darwin-amd64-32 Darwin-arm64-32)
set(MX_PD_EXTENSION_windows .m_amd64)
set(MX_PD_TAGS_windows Windows-amd64-32)
# The folder, under the user's home, where each platform's Pd looks for the
# user's externals first (Windows: %AppData%\Pd), as deken installs there.
set(MX_PD_USER_EXTRA_linux-amd64 .local/lib/pd/extra)
set(MX_PD_USER_EXTRA_linux-arm64 .local/lib/pd/extra)
set(MX_PD_USER_EXTRA_linux-arm .local/lib/pd/extra)
set(MX_PD_USER_EXTRA_macos Library/Pd)
set(MX_PD_USER_EXTRA_windows AppData/Roaming/Pd)
# The users' names of the platforms, and how far this project tries each
# platform's modules before release (the library's README shows both).
set(MX_PD_USERS_linux-amd64 "Linux, 64-bit PC (x86-64)")
set(MX_PD_TRIED_linux-amd64 "run: every Pd test, in Debian's Pd 0.53.1")
set(MX_PD_USERS_linux-arm64 "Linux, 64-bit ARM (Raspberry Pi OS 64-bit)")
set(MX_PD_TRIED_linux-arm64 "run: every Pd test, in Debian's Pd 0.53.1 for arm64 (emulated)")
set(MX_PD_USERS_linux-arm "Linux, 32-bit ARM, hard float (Raspberry Pi OS 32-bit)")
set(MX_PD_TRIED_linux-arm "run: every Pd test, in Debian's Pd 0.53.1 for armhf (emulated)")
set(MX_PD_USERS_macos "macOS 10.13+ on Intel, 11+ on Apple silicon (one universal file)")
set(MX_PD_TRIED_macos
    "run in Linux's Pd 0.53.1 through mxmacho: every Pd test, the x86-64 code in Debian's Pd, the arm64 code in Debian's Pd for arm64 (emulated)")
set(MX_PD_USERS_windows "Windows, 64-bit (x86-64)")
set(MX_PD_TRIED_windows "run: every Pd test, in Pd 0.53.1 for Windows (built from Debian's source) under wine")

# mx_pd_this_platform(OUT): the platform this build makes modules for.
function(mx_pd_this_platform out)
  set(cpu ${CMAKE_SYSTEM_PROCESSOR})
  if(APPLE)
    set(platform macos)
  elseif(WIN32 AND cpu MATCHES "^(x86_64|AMD64|amd64)$")
    set(platform windows)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND cpu MATCHES "^(x86_64|amd64)$")
    set(platform linux-amd64)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND cpu MATCHES "^(aarch64|arm64)$")
    set(platform linux-arm64)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND cpu MATCHES "^arm")
    set(platform linux-arm)
  else()
    message(FATAL_ERROR "The Pd library has no build for ${CMAKE_SYSTEM_NAME} on ${cpu} "
                        "(it is built for: ${MX_PD_PLATFORMS})")
  endif()
  set(${out} ${platform} PARENT_SCOPE)
endfunction()
