#!/usr/bin/env bash
# The one reader of platforms.txt: checks every line, derives what follows
# from its fields, and prints what is asked. The build runs it too
# (host/pd/platforms.cmake), so the scripts and the build cannot read the
# table differently.
#   scripts/platforms.sh                   every platform's name, in order
#   scripts/platforms.sh --cross           the names of those built by a
#                                          cross build (a toolchain file)
#   scripts/platforms.sh --released        the names of the cross-built ones
#                                          whose modules are run in a Pd
#                                          before release ("tried" begins
#                                          with "run") and whose modules
#                                          share the one library folder:
#                                          which "all" means in scripts/pd.sh
#                                          and pd-test.sh. A line whose
#                                          module files an earlier line's
#                                          have the name of (the same system
#                                          and extension: Pd names ARMv6 and
#                                          ARMv7 modules alike, .l_arm) ships
#                                          in an archive of its own
#   scripts/platforms.sh --get NAME FIELD  one field of one platform: a field
#       of the table (triplet debian emulator toolchain floats deken users
#       tried) or a derived one:
#         system      linux, darwin or windows
#         cpu         Pd's name of the processor (amd64, arm64, arm, fat...)
#         extension   the 32-bit modules' file extension, the one that Pd
#                     0.51 to 0.53 try first: .l_amd64, .l_arm64, .l_arm,
#                     .d_fat, .m_amd64 (.pd_linux, .pd_darwin, .dll where Pd
#                     has no name for the processor). Pd 0.54 and later try
#                     their own name first (.linux-amd64-32.so) and then
#                     this one, so the 32-bit modules ship under this name
#                     alone: one set of files that every Pd from 0.51 loads
#         extension_64 the double-precision (Pd64) modules' file extension,
#                     Pd 0.54's name of system, processor and float size:
#                     .linux-amd64-64.so, .linux-armv7-64.so,
#                     .darwin-fat-64.so, .windows-amd64-64.dll (deken's
#                     processor; "fat" for a file of two). A Pd64 tries no
#                     other name
#         tags        deken's tags, space-separated: Linux-amd64-32 ...
#         user_folder the folder under the user's home where that system's
#                     Pd looks for the user's externals (deken installs there)
#         qemu        the qemu-user program for its processor, "-" none
#         elf_machine the ELF header's machine number of its processor, "-"
#   scripts/platforms.sh --fields          every field of every platform, for
#       the build: one line each, fields separated by "|", in the order
#       name triplet debian emulator toolchain floats deken users tried
#       system cpu extension tags user_folder qemu elf_machine extension_64
#   scripts/platforms.sh --for-elf MACHINE the platform whose processor has
#       that ELF machine number (the first such line)
#   scripts/platforms.sh --pd-cpu PROCESSOR  Pd's name of a processor as a
#       compiler or CMake names it (x86_64: amd64, aarch64: arm64, armv7l:
#       arm, ...), the same rule that derives the cpu field from a triplet
#   scripts/platforms.sh --markdown        the table for the READMEs (users'
#       name, files, deken tags, how far it is tried)
# Fails, naming the line, on a line it cannot read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=names name="" field="" machine=""
case "${1:-}" in
  "") ;;
  --cross) mode=cross ;;
  --released) mode=released ;;
  --fields) mode=fields ;;
  --get) mode=get name=${2:?--get NAME FIELD} field=${3:?--get NAME FIELD} ;;
  --for-elf) mode=elf machine=${2:?--for-elf MACHINE} ;;
  --markdown) mode=markdown ;;
  --pd-cpu) mode=pdcpu machine=${2:?--pd-cpu PROCESSOR} ;;
  *) echo "platforms.sh: unknown option \"$1\"" >&2; exit 2 ;;
esac
awk -F'|' -v mode=$mode -v want="$name" -v field="$field" -v machine="$machine" -v root="$root" '
  function fail(text) { printf "platforms.txt:%d: %s\n", NR, text > "/dev/stderr"; bad = 1; exit 1 }
  function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
  function exists(path) { return system("test -f \"" path "\"") == 0 }
  # Pd names of processors, by the first part of a compiler triplet.
  function pd_cpu(t, c) {
    c = t; sub(/-.*/, "", c)
    if (c == "x86_64" || c == "amd64" || c == "AMD64") return "amd64"
    if (c == "aarch64" || c == "arm64") return "arm64"
    if (c ~ /^arm/) return "arm"
    if (c ~ /^i[3-6]86$/) return "i386"
    if (c == "riscv64") return "riscv64"
    fail("no Pd name for the processor of \"" t "\"")
  }
  function elf_of(cpu) {
    if (cpu == "amd64") return 62
    if (cpu == "arm64") return 183
    if (cpu == "arm") return 40
    if (cpu == "i386") return 3
    if (cpu == "riscv64") return 243
    return "-"
  }
  function qemu_of(cpu) {
    if (cpu == "arm64") return "qemu-aarch64"
    if (cpu == "arm") return "qemu-arm"
    if (cpu == "riscv64") return "qemu-riscv64"
    if (cpu == "i386") return "qemu-i386"
    return "-"
  }
  BEGIN { if (mode == "pdcpu") { print pd_cpu(machine); done = 1; exit } }
  BEGIN { n_fields = split("name triplet debian emulator toolchain floats deken users tried system cpu extension tags user_folder qemu elf_machine extension_64", names, " ") }
  { sub(/#.*/, "") }
  $0 ~ /^[ \t]*$/ { next }
  {
    if (NF != 9) fail("expected 9 fields separated by \"|\", found " NF)
    # The build reads each line as a CMake list, for which ";" separates.
    if ($0 ~ /;/) fail("a \";\" in a field (the build would read it as two)")
    for (i = 1; i <= 9; i++) f[names[i]] = trim($i)
    if (f["name"] !~ /^[a-z0-9][a-z0-9-]*$/) fail("\"" f["name"] "\" is not a platform name (lower-case letters, digits and -)")
    if (f["name"] in seen) fail("a second line for \"" f["name"] "\"")
    seen[f["name"]] = 1
    n = split(f["triplet"], triplets, ",")
    system_name = ""
    cpu = ""
    for (i = 1; i <= n; i++) {
      t = triplets[i]
      if (t ~ /-linux-/) s = "linux"
      else if (t ~ /-apple-/) s = "darwin"
      else if (t ~ /-mingw32$/) s = "windows"
      else fail("no system in the triplet \"" t "\" (linux, apple or mingw32)")
      if (system_name != "" && s != system_name) fail("the triplets name two systems")
      system_name = s
      cpu = pd_cpu(t)
    }
    if (n > 2) fail("at most two triplets (a universal file of two processors)")
    if (n == 2) { if (system_name != "darwin") fail("only a macOS file holds two processors"); cpu = "fat" }
    f["system"] = system_name
    f["cpu"] = cpu
    if (f["emulator"] !~ /^(-|qemu-user|wine|mxmacho)$/) fail("emulator \"" f["emulator"] "\" is none of: - qemu-user wine mxmacho")
    if (f["toolchain"] != "-" && !exists(root "/" f["toolchain"])) fail("no toolchain file " f["toolchain"])
    if (f["debian"] !~ /^(-|[a-z0-9]+)$/) fail("\"" f["debian"] "\" is not a Debian architecture")
    if (f["tried"] !~ /^(run|built)/) fail("tried \"" f["tried"] "\" begins with neither \"run\" (a Pd runs its modules) nor \"built\" (they are built and checked as files)")
    if (f["floats"] !~ /^(32|64)(,(32|64))?$/) fail("floats \"" f["floats"] "\" is not 32, 64 or both")
    # Pd 0.51 to 0.53 try these first; every later Pd still finds them.
    if (system_name == "linux")
      f["extension"] = cpu ~ /^(amd64|arm64|arm|i386)$/ ? ".l_" cpu : ".pd_linux"
    else if (system_name == "darwin")
      f["extension"] = cpu ~ /^(fat|amd64|arm64)$/ ? ".d_" cpu : ".pd_darwin"
    else
      f["extension"] = cpu ~ /^(amd64|i386)$/ ? ".m_" cpu : ".dll"
    # Pd 0.54 and later: .system-cpu-floatsize, then .so (.dll on Windows).
    f["extension_64"] = "." system_name "-" (n == 2 ? "fat" : f["deken"]) "-64" (system_name == "windows" ? ".dll" : ".so")
    # deken: System-cpu-floatsize, one tag per processor and float size.
    label = system_name == "linux" ? "Linux" : system_name == "darwin" ? "Darwin" : "Windows"
    m = split(f["deken"], cpus, ",")
    if (m != n) fail("deken names " m " processors, the triplet " n)
    split(f["floats"], floats, ",")
    tags = ""
    for (j = 1; j in floats; j++)
      for (i = 1; i <= m; i++) tags = tags (tags == "" ? "" : " ") label "-" cpus[i] "-" floats[j]
    f["tags"] = tags
    f["user_folder"] = system_name == "linux" ? ".local/lib/pd/extra" : system_name == "darwin" ? "Library/Pd" : "AppData/Roaming/Pd"
    f["qemu"] = f["emulator"] == "qemu-user" ? qemu_of(cpu) : "-"
    if (f["emulator"] == "qemu-user" && f["qemu"] == "-") fail("no qemu-user program for " cpu)
    f["elf_machine"] = system_name == "linux" ? elf_of(cpu) : "-"
    file_kind = system_name f["extension"]
    shares_files = file_kind in kinds
    kinds[file_kind] = 1
    count++
    if (mode == "names") out[++shown] = f["name"]
    else if (mode == "cross") { if (f["toolchain"] != "-") out[++shown] = f["name"] }
    else if (mode == "released") { if (f["toolchain"] != "-" && f["tried"] ~ /^run/ && !shares_files) out[++shown] = f["name"] }
    else if (mode == "markdown") {
      if (shown == 0) { out[++shown] = "| platform | files | deken tags | tried before release |"; out[++shown] = "|---|---|---|---|" }
      tag_list = f["tags"]; gsub(/ /, "`, `", tag_list)
      files = ""
      for (j = 1; j in floats; j++) files = files (files == "" ? "" : ", ") "`*" (floats[j] == 32 ? f["extension"] : f["extension_64"]) "`"
      out[++shown] = "| " f["users"] " | " files " | `" tag_list "` | " f["tried"] " |"
    }
    else if (mode == "elf") { if (f["elf_machine"] == machine && !found) { out[++shown] = f["name"]; found = 1 } }
    else if (mode == "get") {
      if (f["name"] == want) {
        if (!(field in f)) { printf "platforms.sh: no field \"%s\" (one of:", field > "/dev/stderr"; for (i = 1; i <= n_fields; i++) printf " %s", names[i] > "/dev/stderr"; print ")" > "/dev/stderr"; bad = 1; exit 2 }
        out[++shown] = f[field]; found = 1
      }
    } else {
      line = f[names[1]]
      for (i = 2; i <= n_fields; i++) line = line "|" f[names[i]]
      out[++shown] = line
    }
  }
  END {
    if (done || bad) exit bad
    if (count == 0) { print "platforms.txt declares no platform" > "/dev/stderr"; exit 1 }
    if (mode == "get" && !found) { print "platforms.sh: no platform \"" want "\" in platforms.txt" > "/dev/stderr"; exit 2 }
    if (mode == "elf" && !found) { print "platforms.sh: no platform for ELF machine " machine > "/dev/stderr"; exit 2 }
    for (i = 1; i <= shown; i++) print out[i]
  }
' "$root/platforms.txt"
