// What both hosts keep of an object's inlets and outlets, and the rules the
// host operations follow in making them and in reaching their methods: one
// place for intin/floatin, z_dsp_setup, outlet order, "inN"/"ftN", the line
// object_post prints, and the hand-over of the object object_alloc made to
// the code that called the constructor. Each host keeps its own inlet and
// outlet records around these and posts the refusals on its own console.
#pragma once

#include "arguments.h"
#include "object_model.h"

#include <cstdarg>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mx::model {

enum class InletKind { Missing, Left, Signal, Int, Float };

// An object's inlets by number. Every object has its left inlet (0); the
// others exist once intin, floatin or z_dsp_setup makes them. Each kind
// lives in an allocation of its own: its address is the handle intin and
// floatin return, and a later inlet that grows the list leaves it where it
// is. (Not a std::deque: a Mac's libc++ would have the Pd modules import
// __cxa_rethrow for it.)
class Inlets {
  public:
    explicit Inlets(InletKind left) { kinds_.push_back(std::make_unique<InletKind>(left)); }
    std::size_t size() const { return kinds_.size(); }
    InletKind& operator[](std::size_t i) { return *kinds_[i]; }
    const InletKind& operator[](std::size_t i) const { return *kinds_[i]; }
    // Adds Missing inlets up to n in all; never removes one.
    void grow_to(std::size_t n) {
        while (kinds_.size() < n)
            kinds_.push_back(std::make_unique<InletKind>(InletKind::Missing));
    }

  private:
    std::vector<std::unique_ptr<InletKind>> kinds_;
};

inline bool inlet_exists(const Inlets& inlets, long inlet) {
    return inlet >= 0 && static_cast<std::size_t>(inlet) < inlets.size() &&
           inlets[static_cast<std::size_t>(inlet)] != InletKind::Missing;
}

// intin / floatin: inlet n takes numbers of `kind` (Int or Float). `open` is
// false once the host can add no inlet (the Pd bridge, after the
// constructor). The inlet's entry, which is the operation's handle, or null
// with the refusal in `why`.
InletKind* add_number_inlet(Inlets& inlets, short n, InletKind kind, bool open, std::string& why);

// z_dsp_setup: inlets 0 to n-1 take signals (0 being the left inlet). False,
// with the refusal in `why`, for a negative count or a closed object.
bool add_signal_inlets(Inlets& inlets, long n, bool open, std::string& why);

// The method a number at a number inlet reaches: "inN" at an intin inlet,
// "ftN" at a floatin inlet. Null, with the refusal in `why`, when the inlet
// takes no numbers or the class has no such method.
const MethodEntry* number_inlet_method(const Class& c, const Inlets& inlets, long inlet,
                                       std::string& why);

// The refusal of anything but a number at a number inlet.
std::string numbers_only(long inlet, const std::string& message_text);

// outlet_new / intout: each new outlet is placed left of those made before.
template <class Outlet>
Outlet* add_outlet(std::vector<std::unique_ptr<Outlet>>& outlets, std::unique_ptr<Outlet> out) {
    Outlet* handle = out.get();
    outlets.insert(outlets.begin(), std::move(out));
    return handle;
}

// object_post's line: "<class>: <text>" (the text alone without an object),
// the text cut at 1023 bytes.
std::string post_line(const t_object* x, const char* format, va_list args);

// ---- the object a constructor makes ----

// object_alloc hands over the host's bookkeeping of the object it made.
void hand_over_allocated(void* host);
void* take_allocated();
// Where the hand-over keeps it: each host's own (defined by each host). Our
// runtime keeps one per thread, so constructors on two threads do not mix
// their objects; Pd makes objects on its one message thread only, and a
// plain variable keeps its modules free of thread-local storage, which a
// macOS module could only have from the system's loader.
void*& allocated_slot();

enum class Constructed {
    Made,            // the object is the one object_alloc made
    NotConverted,    // an argument did not convert (or no constructor): `why` says
    NoObject,        // the constructor returned no record
    NotItsOwnRecord, // it returned a record object_alloc did not make for it
};

// Calls the class's constructor with the atoms and takes the object
// object_alloc made during the call. `made` is that object (null when none
// was made): on anything but Made the host releases it.
template <class Host, class A>
Constructed construct_object(const Class& c, std::span<const A> atoms, Host*& made,
                             std::string& why) {
    take_allocated();
    void* record = nullptr;
    const bool converted = construct(c, atoms, &record, why);
    made = static_cast<Host*>(take_allocated());
    if (!converted) return Constructed::NotConverted;
    if (!record) return Constructed::NoObject;
    if (!made || made->record != record) return Constructed::NotItsOwnRecord;
    return Constructed::Made;
}

// ---- the chain object's one method ----

// The chain object that "dsp64" receives, and what its "dsp_add64" does:
// each host's own (defined by each host).
bool is_chain_object(const t_object* x);
void chain_dsp_add64(t_object* chain, t_object* x, t_perfroutine64 f, long flags, void* user);

} // namespace mx::model
