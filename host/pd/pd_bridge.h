// The Pd bridge: the host operations of max_api.h implemented on Pd's API, so
// that an external runs unchanged inside Pure Data. Each external's Pd module
// links its own copy. The object model (classes, method lookup, argument
// conversion, allocation) is the host layer's shared one (host/model); the
// bridge keeps what is Pd's:
//   pd_objects.cpp     Pd classes and objects, inlets, outlets, messages
//   pd_signals.cpp     the signal chain: "dsp" on Pd's signal vectors
//   pd_operations.cpp  the host operations externals call
//
// How the host's model maps onto Pd:
// - An object is a Pd object (Box) holding a pointer to the host's
//   bookkeeping (mx_host_object), which owns the external's record.
// - Inlets and outlets are collected while the constructor runs and made in
//   Pd afterwards: Pd places them in creation order, the host by inlet number
//   and with each new outlet left of the earlier ones.
// - Messages are converted as the host converts (Pd numbers are floats) and
//   dispatched to the external's methods by selector.
// - The left signal inlet is Pd's main signal inlet. Further signal inlets
//   are Pd signal inlets; Pd keeps a number sent to one of them as the
//   inlet's value, which the bridge reads at the start of every block and
//   hands to the "float" method, as the host does at once.
// - "dsp" runs the external's 32-bit "dsp" method on Pd's signal vectors; an
//   external with only "dsp64" runs its 64-bit perform routines on buffers
//   of doubles, converted at the edges of every block. In Pd64 (a build with
//   PD_FLOATSIZE=64) every external runs its "dsp64" method, on doubles
//   copied from and to Pd's vectors of doubles, unrounded.
//
// The host's names are renamed in the Pd build (mxpd_symbol, mxpd_gensym,
// MXPD_A_FLOAT, ...: see mx_pd_names.h); below the host headers, the plain
// names are Pd's.
#pragma once

#include "arguments.h"
#include "host_class.h"
#include "max_api.h"
#include "object_model.h"
#include "object_ports.h"
#include "operation_boundary.h"

#include "mx_pd_unnames.h"

#include <m_pd.h>

#include <cstdarg>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

static_assert(std::is_same_v<mxpd_int, t_int>, "a chain word is the same integer in both hosts");
// Pd's samples are the 32-bit chain's floats; Pd64's are doubles, which only
// the 64-bit chain reads (pd_signals.cpp).
static_assert(PD_FLOATSIZE == 64 || std::is_same_v<mxpd_sample, t_sample>,
              "Pd's samples are 32-bit floats");
static_assert(PD_FLOATSIZE == 32 || std::is_same_v<double, t_sample>, "Pd64's samples are doubles");

namespace mxpd {

using mx::model::InletKind;

struct OutletRecord {
    bool signal = false;
    t_outlet* pd = nullptr; // made once the constructor has returned
};

// A Pd object that receives the messages of one number inlet.
struct Proxy {
    t_pd pd;
    mx_host_object* host;
    long inlet;
};

// The Pd object of an external.
struct Box {
    t_object ob;
    t_float main_signal_value; // Pd's value of an unconnected left signal inlet: stays 0
    mx_host_object* host;
};

struct Step64 {
    t_perfroutine64 perform = nullptr;
    mxpd_object* x = nullptr;
    long flags = 0;
    void* user = nullptr;
};

// A signal inlet past the left one: Pd's value for it and the inlet number.
struct ValueInlet {
    t_float* value = nullptr;
    long inlet = 0;
};

} // namespace mxpd

struct mx_host_object {
    mxpd::Box* box = nullptr;
    mxpd_class* cls = nullptr;
    mxpd_object* record = nullptr;
    bool constructed = false;
    t_glist* canvas = nullptr; // the canvas whose cords reach this object
    mx::model::Inlets inlets{mx::model::InletKind::Left};
    std::vector<mxpd::Proxy*> proxies;
    std::vector<std::unique_ptr<mxpd::OutletRecord>> outlets; // left to right
    long current_inlet = 0;
    long signal_inlets = 0;

    // Signal chain state, set up by the "dsp" method; the vectors keep their
    // memory from one build to the next.
    mxpd_object chain{};      // the chain object handed to "dsp64"
    int counted_build = -1;   // the chain build that counted `cords`
    std::vector<short> cords; // signal cords reaching each inlet
    std::vector<mxpd::ValueInlet> value_inlets;
    const mx::model::MethodEntry* value_method = nullptr; // takes numbers sent to signal inlets
    std::vector<t_sample*> silent; // Pd's vectors of unconnected signal inlets
    long n = 0;
    std::vector<double> buffers64;
    std::vector<double*> ins64, outs64;
    std::vector<t_sample*> pd_ins, pd_outs; // null input: unconnected, reads zeros
    std::vector<mxpd::Step64> steps;
};

namespace mxpd {

using mx::model::MethodEntry;

// ---- objects and messages (pd_objects.cpp) ----

mx_host_object* host_of(const void* record);
void report_error(const mx_host_object* h, const std::string& text);

// Registers the class under its name and makes its Pd class.
bool make_pd_class(mxpd_class* c);
mxpd_class* find_class(const char* name);
// Allocates an object of the class in Pd; the constructor's object_alloc.
mx_host_object* allocate(mxpd_class* c);

// Calls a method with the atoms (host atoms or Pd's); false, with a console
// line, when they do not convert.
bool call_method(mx_host_object* h, const MethodEntry& entry, std::span<const mxpd_atom> atoms);

OutletRecord* make_outlet(void* x, bool signal);
void* make_number_inlet(void* x, short n, InletKind kind);

// ---- the signal chain (pd_signals.cpp) ----

// The chain object handed to "dsp64", and its one method.
bool is_chain(const mxpd_object* x);
void init_chain(mx_host_object* h);
void chain_dsp_add64(mxpd_object* chain, mxpd_object* x, t_perfroutine64 f, long flags, void* user);
// What dsp_add does while an object's "dsp" method runs: its n words from
// `words`, each read as a t_int.
bool add_perform32(mxpd_perfroutine f, int n, va_list words);
// The value a signal inlet past the left one holds while no number has
// arrived since the last block.
t_float no_value();
// Pd's "dsp" method of every signal class.
void box_dsp(Box* b, t_signal** sp);

} // namespace mxpd
