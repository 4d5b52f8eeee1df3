// Binding a file's imports. A file names each import's library by ordinal
// (one of the host's libraries, the system library, the host program) or
// leaves it to a flat-namespace lookup among everything the host offers.
#include "imports.h"
#include "apple_arm64_c_library.h"
#include "c_library.h"
#include "format.h"
#include "shown.h"

#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace mx::macho {
namespace {

void* find(std::span<const HostFunction> table, std::string_view symbol) {
    if (!symbol.starts_with('_')) return nullptr; // C names carry one underscore
    symbol.remove_prefix(1);
    for (const HostFunction& f : table)
        if (symbol == f.name) return f.address;
    return nullptr;
}

void* find_c(std::string_view symbol) {
    for (const CFunction& f : c_library())
        if (symbol == f.name) return f.address;
    return nullptr;
}

// What a library ordinal stands for, for lookups and messages: one of the
// host's libraries, the C library, any of the host's names (flat namespace)
// or nothing this host offers.
struct Source {
    enum Kind { Library, CLibrary, AnyHost, None } kind = None;
    const HostLibrary* library = nullptr;
};

const HostLibrary* library_named(const ImportSources& sources, std::string_view name) {
    for (const HostLibrary& library : sources.libraries)
        for (std::string_view n : library.names)
            if (n == name) return &library;
    return nullptr;
}

const HostLibrary* host_program(const ImportSources& sources) {
    for (const HostLibrary& library : sources.libraries)
        if (library.host_program) return &library;
    return nullptr;
}

Source source_of(const Image& image, const ImportSources& sources, int ordinal,
                 std::string& library) {
    if (ordinal == ordinal_flat_lookup || ordinal == ordinal_weak_lookup) {
        library = "flat namespace";
        return {Source::AnyHost};
    }
    if (ordinal == ordinal_main_executable) {
        library = "the host program";
        const HostLibrary* found = host_program(sources);
        return {found ? Source::Library : Source::None, found};
    }
    if (ordinal <= 0 || static_cast<std::size_t>(ordinal) > image.libraries.size()) {
        library = ordinal == ordinal_self ? "the bundle itself"
                                          : "library number " + std::to_string(ordinal);
        return {Source::None};
    }
    library = library_short_name(image.libraries[static_cast<std::size_t>(ordinal) - 1]);
    if (library == "libSystem") return {Source::CLibrary};
    const HostLibrary* found = library_named(sources, library);
    return {found ? Source::Library : Source::None, found};
}

void* lookup(Source source, const ImportSources& sources, std::string_view symbol) {
    switch (source.kind) {
    case Source::Library:
        return find(source.library->functions, symbol);
    case Source::CLibrary:
        return find_c(symbol);
    case Source::AnyHost:
        for (const HostLibrary& library : sources.libraries)
            if (void* p = find(library.functions, symbol)) return p;
        if (sources.more)
            if (void* p = sources.more(symbol)) return p;
        return find_c(symbol);
    case Source::None:
        return nullptr;
    }
    return nullptr;
}

// Bound directly, an import whose arguments Apple's arm64 convention lays
// out unlike Linux's would read garbage: an arm64 slice gets the entry that
// reads Apple's layout (the host's, or the loader's own for the C library),
// and one importing such a name without an entry is refused by name. True
// when the import is such a one, with its entry (or null) in `entry`.
bool differs_on_arm64(const ImportSources& sources, std::string_view symbol, void*& entry) {
    for (std::span<const CFunction> table : {sources.apple_arm64, apple_arm64_c_library()})
        for (const CFunction& f : table)
            if (symbol == f.name) {
                entry = f.address;
                return true;
            }
    return false;
}

constexpr std::size_t most_named = 8;

// "what: a, b, c and 4 more": the first names of a list (in order) and how
// many it holds, in a message of bounded length.
template <class Names>
std::string name_list(std::string what, const Names& first, std::size_t count) {
    std::size_t named = 0;
    for (const auto& n : first) {
        if (named == most_named) break;
        what += (named++ == 0 ? "" : ", ") + n;
    }
    if (count > named) what += " and " + std::to_string(count - named) + " more";
    return what;
}

std::string name_list(std::string what, const std::set<std::string>& names) {
    return name_list(std::move(what), names, names.size());
}

// The first few names in order and how many were added: what a refusal
// prints, without a copy of every name of a file that holds millions. A
// name added again is counted again unless it is among the few kept.
class FewNames {
  public:
    void add(std::string_view name) {
        // Past the last of a full list, a name is only counted.
        if (first_.size() == most_named && name > *first_.rbegin()) {
            ++count_;
            return;
        }
        if (!first_.insert(name).second) return;
        ++count_;
        if (first_.size() > most_named) first_.erase(std::prev(first_.end()));
    }
    bool empty() const { return count_ == 0; }
    std::string list(std::string what) const {
        std::vector<std::string> names;
        for (std::string_view n : first_)
            names.push_back(shown(n));
        return name_list(std::move(what), names, count_);
    }

  private:
    std::set<std::string_view> first_; // inside the file's bytes
    std::size_t count_ = 0;
};

} // namespace

bool check_every_import_bound(const Image& image, const std::vector<Bind>& binds,
                              std::string& why) {
    std::unordered_set<std::string_view> bound_names;
    std::unordered_map<std::uint64_t, std::string_view> bound_words; // file address -> symbol
    for (const Bind& b : binds) {
        bound_names.insert(b.symbol);
        bound_words.emplace(image.segments[b.segment].vmaddr + b.offset, b.symbol);
    }
    FewNames unbound;
    for (const Symbol& s : image.symbols)
        if (is_import(s) && !bound_names.count(s.name)) unbound.add(s.name);
    for (const ImportSlot& slot : image.import_slots) {
        const auto it = bound_words.find(slot.vmaddr);
        // A slot's symbol is an import: one that no bind names was counted above.
        if ((it == bound_words.end() || it->second != slot.symbol) &&
            bound_names.count(slot.symbol))
            unbound.add(slot.symbol);
    }
    if (unbound.empty()) return true;
    why = unbound.list("imports that its fixup information never binds (the file is damaged): ");
    return false;
}

bool resolve_imports(const Image& image, const std::vector<Bind>& binds,
                     const ImportSources& sources, std::vector<std::uintptr_t>& addresses,
                     std::string& why) {
    addresses.clear();
    addresses.reserve(binds.size());
    std::set<std::string> missing, unfaithful; // sorted, each once
    for (const Bind& bind : binds) {
        std::string library;
        const Source source = source_of(image, sources, bind.ordinal, library);
        void* address = lookup(source, sources, bind.symbol);
        void* entry = nullptr;
        if (address && image.cputype == cpu_type_arm64 &&
            differs_on_arm64(sources, bind.symbol, entry)) {
            address = entry;
            if (!address) {
                unfaithful.insert(shown(bind.symbol));
                continue;
            }
        }
        if (!address && !bind.weak_import)
            missing.insert(shown(bind.symbol) + " (" + shown(library) + ")");
        addresses.push_back(address ? reinterpret_cast<std::uintptr_t>(address) +
                                          static_cast<std::uintptr_t>(bind.addend)
                                    : 0);
    }
    if (!unfaithful.empty()) {
        why = name_list("calls functions whose arguments Apple's arm64 convention lays out unlike "
                        "this host's, with no entry here that reads them: ",
                        unfaithful);
        return false;
    }
    if (missing.empty()) return true;
    why = name_list("imports what this host does not provide: ", missing);
    return false;
}

} // namespace mx::macho
