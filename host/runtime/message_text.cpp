// Message-box text: parsing typed text into messages and printing them back.
#include "mx/host.h"
#include "shortest_decimal.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <sstream>

namespace mx {
namespace {

bool is_integer_text(const std::string& t) {
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

// "0.5", "2.", "-1e3", ".25": a float only when it has a digit and a point or
// an exponent, and nothing else; "nan" and "inf" stay symbols as in a patch.
bool parse_float_text(const std::string& t, double& out) {
    bool digit = false, point_or_exp = false;
    for (char ch : t) {
        if (ch >= '0' && ch <= '9')
            digit = true;
        else if (ch == '.' || ch == 'e' || ch == 'E')
            point_or_exp = true;
        else if (ch != '-' && ch != '+')
            return false;
    }
    if (!digit || !point_or_exp) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size();
}

Atom atom_from_text(const std::string& t) {
    if (is_integer_text(t)) {
        t_atom_long v = 0;
        const char* begin = t.c_str() + (t[0] == '+' ? 1 : 0);
        auto [ptr, ec] = std::from_chars(begin, t.c_str() + t.size(), v);
        if (ec == std::errc() && ptr == t.c_str() + t.size()) return Atom::of(v);
        return Atom::of(std::strtod(t.c_str(), nullptr)); // beyond 64 bits: a float
    }
    double f = 0.0;
    if (parse_float_text(t, f)) return Atom::of(f);
    return Atom::of(t);
}

} // namespace

std::string Atom::text() const {
    if (type == Type::Long) return std::to_string(l);
    if (type == Type::Symbol) return s;
    std::string out = rt::shortest_decimal(f);
    // Keep a float recognisable as one: "2" would read back as an int.
    if (out.find_first_of(".en") == std::string::npos) out += ".";
    return out;
}

std::string Message::text() const {
    std::string out;
    bool plain = (selector == "int" || selector == "float" || selector == "list") && !atoms.empty();
    if (!plain) out = selector;
    for (const Atom& a : atoms) {
        if (!out.empty()) out += ' ';
        out += a.text();
    }
    return out;
}

std::vector<Atom> parse_atoms(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<Atom> atoms;
    for (std::string token; in >> token;)
        atoms.push_back(atom_from_text(token));
    return atoms;
}

Message parse_message(std::string_view text) {
    std::vector<Atom> atoms = parse_atoms(text);
    Message m;
    if (atoms.empty()) {
        m.selector = "bang";
    } else if (atoms[0].type == Atom::Type::Symbol) {
        m.selector = atoms[0].s;
        m.atoms.assign(atoms.begin() + 1, atoms.end());
    } else if (atoms.size() == 1) {
        m.selector = atoms[0].type == Atom::Type::Long ? "int" : "float";
        m.atoms = atoms;
    } else {
        m.selector = "list";
        m.atoms = std::move(atoms);
    }
    return m;
}

} // namespace mx
