// Compares a recording that Pd wrote (a 32-bit float WAV file, from an array
// through soundfiler) with mxhost's recording of the same scenario (a text
// file, one %.17g value a line): every sample of the WAV file must equal, bit
// for bit, the mxhost value rounded to a 32-bit float.
// usage: pd_compare PD.wav MXHOST.txt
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

// The samples of a mono 32-bit float WAV file; false with the reason.
bool read_float_wav(const std::string& path, std::vector<float>& out, std::string& why) {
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
            format_ok = is_float && channels == 1 && bits == 32;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format_ok) {
                why = "not a mono 32-bit float WAV file";
                return false;
            }
            out.resize(size / 4);
            for (std::size_t i = 0; i < out.size(); ++i) {
                const std::uint32_t bits = read_u32(bytes.data() + body + 4 * i);
                std::memcpy(&out[i], &bits, sizeof bits);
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
    std::vector<float> pd;
    std::string why;
    if (!read_float_wav(argv[1], pd, why)) {
        std::cerr << argv[1] << ": " << why << "\n";
        return 1;
    }
    std::ifstream text(argv[2]);
    std::vector<double> mx;
    for (double v; text >> v;)
        mx.push_back(v);
    if (pd.empty() || mx.size() < pd.size()) {
        std::cerr << "Pd recorded " << pd.size() << " samples, mxhost " << mx.size() << "\n";
        return 1;
    }
    for (std::size_t i = 0; i < pd.size(); ++i) {
        const float expected = static_cast<float>(mx[i]);
        if (std::memcmp(&expected, &pd[i], sizeof expected) != 0) {
            std::fprintf(stderr, "sample %zu: Pd %.9g, mxhost %.9g\n", i,
                         static_cast<double>(pd[i]), static_cast<double>(expected));
            return 1;
        }
    }
    std::printf("%zu samples equal\n", pd.size());
    return 0;
}
