// Compares a recording that Pd wrote (a 32-bit float WAV file, from an array
// through soundfiler; Pd64 writes 64-bit ones) with mxhost's recording of the
// same scenario (a text file, one %.17g value a line): every sample of the
// WAV file must equal, bit for bit, the mxhost value rounded to a 32-bit
// float, or the mxhost value itself in a 64-bit file.
// usage: pd_compare PD.wav MXHOST.txt
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::uint32_t read_u32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
std::uint16_t read_u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// A mono float WAV file's samples, each as its bits, and their size.
struct FloatWav {
    int bits = 0; // 32 or 64
    std::vector<std::uint64_t> samples;
};

// The samples of a mono 32- or 64-bit float WAV file; false with the reason.
bool read_float_wav(const std::string& path, FloatWav& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        why = "not a WAV file";
        return false;
    }
    bool format_ok = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const unsigned char* chunk = bytes.data() + at;
        const std::size_t size = read_u32(chunk + 4);
        const std::size_t body = at + 8;
        if (body + size > bytes.size()) break;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            const std::uint16_t tag = read_u16(chunk + 8);
            const std::uint16_t channels = read_u16(chunk + 10);
            const std::uint16_t bits = read_u16(chunk + 22);
            // 3: IEEE float; 0xFFFE: extensible, whose sub-format then says float.
            const bool is_float =
                tag == 3 || (tag == 0xFFFE && size >= 26 && read_u16(chunk + 8 + 24) == 3);
            format_ok = is_float && channels == 1 && (bits == 32 || bits == 64);
            out.bits = bits;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format_ok) {
                why = "not a mono 32- or 64-bit float WAV file";
                return false;
            }
            const std::size_t width = static_cast<std::size_t>(out.bits) / 8;
            out.samples.resize(size / width);
            for (std::size_t i = 0; i < out.samples.size(); ++i) {
                const unsigned char* p = bytes.data() + body + width * i;
                std::uint64_t value = read_u32(p);
                if (width == 8) value |= std::uint64_t{read_u32(p + 4)} << 32;
                out.samples[i] = value;
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    why = "no sample data";
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: pd_compare PD.wav MXHOST.txt\n";
        return 2;
    }
    FloatWav pd;
    std::string why;
    if (!read_float_wav(argv[1], pd, why)) {
        std::cerr << argv[1] << ": " << why << "\n";
        return 1;
    }
    std::ifstream text(argv[2]);
    std::vector<double> mx;
    for (double v; text >> v;)
        mx.push_back(v);
    if (pd.samples.empty() || mx.size() < pd.samples.size()) {
        std::cerr << "Pd recorded " << pd.samples.size() << " samples, mxhost " << mx.size()
                  << "\n";
        return 1;
    }
    for (std::size_t i = 0; i < pd.samples.size(); ++i) {
        const std::uint64_t expected =
            pd.bits == 64 ? std::bit_cast<std::uint64_t>(mx[i])
                          : std::bit_cast<std::uint32_t>(static_cast<float>(mx[i]));
        if (expected != pd.samples[i]) {
            const double got = pd.bits == 64 ? std::bit_cast<double>(pd.samples[i])
                                             : static_cast<double>(std::bit_cast<float>(
                                                   static_cast<std::uint32_t>(pd.samples[i])));
            std::fprintf(stderr, "sample %zu: Pd %.17g, mxhost %.17g (%d-bit)\n", i, got, mx[i],
                         pd.bits);
            return 1;
        }
    }
    std::printf("%zu samples equal (%d-bit)\n", pd.samples.size(), pd.bits);
    return 0;
}
