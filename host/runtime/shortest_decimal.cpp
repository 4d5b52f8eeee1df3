// The digits come from the C library's correctly rounded %e: the fewest
// digits that read back as the value are found by trying each precision,
// and at that precision the correctly rounded digits are the closest to the
// value, as to_chars chooses among texts of the same length.
#include "shortest_decimal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mx::rt {
namespace {

struct Decimal {
    std::string digits; // without a point, no leading zero: "15" for 1.5e3
    int exponent = 0;   // of the first digit
};

Decimal shortest_digits(double magnitude) {
    char text[40];
    for (int precision = 0;; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision, magnitude);
        if (std::strtod(text, nullptr) == magnitude || precision == 16) break;
    }
    Decimal d;
    const char* c = text;
    for (; *c != 'e'; ++c)
        if (*c != '.') d.digits += *c;
    d.exponent = std::atoi(c + 1);
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

std::string with_exponent(const Decimal& d) {
    std::string out = d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    const int e = d.exponent < 0 ? -d.exponent : d.exponent;
    out += d.exponent < 0 ? "e-" : "e+";
    if (e < 10) out += '0';
    return out + std::to_string(e);
}

// A whole number is written exactly, as to_chars writes it, not as its
// shortest digits padded with zeros (73076382404110368, not ...370): of the
// same length, so the choice of form is the same.
std::string plain(const Decimal& d, double magnitude) {
    const int count = static_cast<int>(d.digits.size());
    if (d.exponent < 0)
        return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
    if (d.exponent >= count - 1) {
        std::string exact(static_cast<std::size_t>(d.exponent + 2), '\0');
        std::snprintf(exact.data(), exact.size(), "%.0f", magnitude);
        exact.pop_back();
        return exact;
    }
    const auto point = static_cast<std::size_t>(d.exponent + 1);
    return d.digits.substr(0, point) + "." + d.digits.substr(point);
}

} // namespace

std::string shortest_decimal(double value) {
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return sign + "nan";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0.0) return sign + "0";
    const double magnitude = std::fabs(value);
    const Decimal d = shortest_digits(magnitude);
    std::string a = plain(d, magnitude), b = with_exponent(d);
    return sign + (b.size() < a.size() ? b : a);
}

} // namespace mx::rt
