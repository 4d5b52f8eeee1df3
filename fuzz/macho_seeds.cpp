// Writes the Mach-O fuzzer's seed images into a folder (fuzz/macho-corpus):
// the small well-formed bundle of the reader's tests, one with a __PAGEZERO
// segment, and both wrapped as a universal file.
// usage: macho_seeds OUTDIR
#include "mini_image.h"

#include <fstream>
#include <string>

namespace {

void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> universal(const std::vector<std::uint8_t>& slice) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : {0xcafebabeu, 1u, mx::macho::cpu_type_x86_64, 3u, 0x1000u,
                            static_cast<std::uint32_t>(slice.size()), 12u})
        mx::test::put(out, __builtin_bswap32(v));
    out.resize(0x1000, 0);
    mx::test::put_bytes(out, slice.data(), slice.size());
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    using namespace mx::test;
    const auto good = build(good_spec());
    ImageSpec zero = good_spec();
    zero.segments.insert(zero.segments.begin(),
                         SegmentSpec{"__PAGEZERO", 0, 0x1000, 0, 0, 0, 0, {}});
    zero.rebase[1] = 0x22;
    zero.bind[11] = 0x72;
    write(dir + "/seed-bundle", good);
    write(dir + "/seed-pagezero", build(zero));
    write(dir + "/seed-universal", universal(good));
    return 0;
}
