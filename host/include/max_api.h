// The host interface: everything an external may call on the host, and the
// types the host hands to it. Externals include this header and the standard
// library, nothing else. On Linux the operations resolve, when a module is
// loaded, from two host libraries: the object library (symbols, classes,
// messages, inlets, outlets, console) and the audio library (signal objects
// and signal chains).
//
// This header is the one list of host operations: each is declared on a line
// that begins with MX_API or MX_AUDIO_API, and everything that lists them
// (the builds, their checks, the Pd bridge's renaming) reads them from here
// through host/list_operations.sh.
#pragma once

#include <atomic>
#include <cstdint>

// ---- per system ----
// MX_EXPORT marks a module's entry point. MX_API marks an operation of the
// object library, MX_AUDIO_API one of the audio library: exported by the
// library that defines it, imported from it by everyone else. A module that
// carries the operations itself (the Pd build: MX_OPERATIONS_IN_MODULE)
// neither imports nor exports them.
#if defined(MX_OPERATIONS_IN_MODULE)
#define MX_EXPORT extern "C"
#define MX_API
#define MX_AUDIO_API
#elif defined(_WIN32)
#define MX_EXPORT extern "C" __declspec(dllexport)
#if defined(MX_BUILDING_MAXAPI)
#define MX_API __declspec(dllexport)
#else
#define MX_API __declspec(dllimport)
#endif
#if defined(MX_BUILDING_MAXAUDIO)
#define MX_AUDIO_API __declspec(dllexport)
#else
#define MX_AUDIO_API __declspec(dllimport)
#endif
#else
#define MX_EXPORT extern "C" __attribute__((visibility("default")))
#define MX_API __attribute__((visibility("default")))
#define MX_AUDIO_API __attribute__((visibility("default")))
#endif
// ---- end per system ----

extern "C" {

typedef std::int64_t t_atom_long; // the host's integer
typedef double t_atom_float;      // the host's float, as methods receive it
typedef std::intptr_t t_int;      // one word of a 32-bit chain's argument list
typedef long t_max_err;
typedef float t_sample; // a sample of the 32-bit chain

// A generic function pointer. Methods are stored as this type and called by
// the host through their exact type; see MX_METHOD below.
typedef void (*method)(void);

enum { MAX_ERR_NONE = 0, MAX_ERR_GENERIC = -1 };

// Argument type codes of class_new and class_addmethod.
enum e_max_atomtypes {
    A_NOTHING = 0,  // ends a list; alone: no arguments
    A_LONG = 1,     // a t_atom_long
    A_FLOAT = 2,    // a double
    A_SYM = 3,      // a t_symbol*
    A_OBJ = 4,      // an object (not used in messages)
    A_DEFLONG = 5,  // an optional t_atom_long, 0 when absent
    A_DEFFLOAT = 6, // an optional double, 0 when absent
    A_DEFSYM = 7,   // an optional t_symbol*, the empty symbol when absent
    A_GIMME = 8,    // the selector, the atom count and the atoms
    A_CANT = 9      // called by the host only, with arguments of its own
};

// Directions of an "assist" request.
enum { ASSIST_INLET = 1, ASSIST_OUTLET = 2 };
// Size of the text buffer that an "assist" method writes into.
enum { ASSIST_STRING_MAXSIZE = 512 };

struct t_symbol {
    const char* s_name;
};

struct t_class;        // opaque: made by class_new
struct mx_host_object; // opaque: the host's bookkeeping for one object

// The plain object header: first member of every object record.
struct t_object {
    t_class* o_class;
    mx_host_object* o_host;
};

// The signal-object header: first member of every signal object's record.
// The host sets z_disabled from its own thread; perform routines read it.
struct t_pxobject {
    t_object z_ob;
    long z_in; // number of signal inlets
    std::atomic<long> z_disabled;
};

union word {
    t_atom_long w_long;
    t_atom_float w_float;
    t_symbol* w_sym;
    t_object* w_obj;
};

struct t_atom {
    short a_type;
    union word a_w;
};

// One signal of a 32-bit chain, as "dsp" receives it.
struct t_signal {
    long s_n;        // samples per vector
    t_sample* s_vec; // the vector
    float s_sr;      // sample rate
};

typedef t_int* (*t_perfroutine)(t_int* args);
typedef void (*t_perfroutine64)(t_object* x, t_object* dsp64, double** ins, long numins,
                                double** outs, long numouts, long sampleframes, long flags,
                                void* userparam);
// What a 64-bit chain answers to "dsp_add64".
typedef void (*t_dsp_add64)(t_object* chain, t_object* x, t_perfroutine64 f, long flags,
                            void* userparam);

// Exact types with which the host calls the methods it owns (type code A_CANT),
// with the record first. MX_METHOD adapts a method written for the record type.
//   "dsp":    void (void* x, t_signal** sp, short* count)
//   "dsp64":  void (void* x, t_object* dsp64, short* count, double samplerate,
//                   long maxvectorsize, long flags)
//   "assist": void (void* x, void* box, long direction, long index, char* text)
// Message methods: A_LONG/A_DEFLONG t_atom_long, A_FLOAT/A_DEFFLOAT double,
// A_SYM/A_DEFSYM t_symbol*, A_GIMME (t_symbol* s, long argc, t_atom* argv).
// Constructors take the same arguments without the record and return the record.
// A free routine is called as void (void* x).

// ---- object library ----
MX_API t_symbol* gensym(const char* text);
MX_API t_class* class_new(const char* name, method mnew, method mfree, long size, method mmenu,
                          int type, ...);
MX_API t_max_err class_addmethod(t_class* c, method m, const char* name, ...);
MX_API t_max_err class_register(t_symbol* name_space, t_class* c);
MX_API void* object_alloc(t_class* c);
MX_API void object_post(t_object* x, const char* format, ...)
#if !defined(_WIN32)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
MX_API void* outlet_new(void* x, const char* type);
MX_API void* intout(void* x);
MX_API void* outlet_int(void* outlet, t_atom_long n);
MX_API void* outlet_list(void* outlet, t_symbol* s, short argc, t_atom* argv);
MX_API void* intin(void* x, short n);
MX_API void* floatin(void* x, short n);
MX_API long proxy_getinlet(t_object* x);
MX_API t_max_err atom_setlong(t_atom* a, t_atom_long n);
MX_API long atom_gettype(const t_atom* a);
MX_API t_atom_long atom_getlong(const t_atom* a);
MX_API t_atom_float atom_getfloat(const t_atom* a);
MX_API method object_method_direct_getmethod(t_object* x, t_symbol* sym);
MX_API void* object_method_direct_getobject(t_object* x, t_symbol* sym);
MX_API void* object_method_imp(void* x, void* sym, void* p1, void* p2, void* p3, void* p4, void* p5,
                               void* p6, void* p7, void* p8);

// ---- audio library ----
MX_AUDIO_API void class_dspinit(t_class* c);
MX_AUDIO_API void z_dsp_setup(t_pxobject* x, long nsignals);
MX_AUDIO_API void z_dsp_free(void* x);
MX_AUDIO_API float sys_getsr(void);
// Appends f to the 32-bit chain being built, with its n argument words. Each
// argument after n is one word, a pointer or a t_int (pass counts and sizes
// as t_int), which the perform routine reads back from its t_int array.
MX_AUDIO_API void dsp_add(t_perfroutine f, int n, ...);

} // extern "C"

// The two ways of adding a 64-bit perform routine to the chain object that
// "dsp64" receives; `x` is the object's record. A chain that has no
// "dsp_add64" is reported on the console and nothing is added.
//
// By message: the chain object is sent "dsp_add64" (the host reports a
// message it does not understand).
inline void dsp_add64_by_message(t_object* dsp64, void* x, t_perfroutine64 f, long flags = 0,
                                 void* user = nullptr) {
    object_method_imp(dsp64, gensym("dsp_add64"), x, reinterpret_cast<void*>(f),
                      reinterpret_cast<void*>(static_cast<t_int>(flags)), user, nullptr, nullptr,
                      nullptr, nullptr);
}

// By lookup: the chain's "dsp_add64" method and the object that takes it are
// looked up, then called directly.
inline void dsp_add64_by_lookup(t_object* dsp64, void* x, t_perfroutine64 f, long flags = 0,
                                void* user = nullptr) {
    t_symbol* name = gensym("dsp_add64");
    const method add = object_method_direct_getmethod(dsp64, name);
    auto* chain = static_cast<t_object*>(object_method_direct_getobject(dsp64, name));
    if (!add || !chain) {
        object_post(static_cast<t_object*>(x),
                    "the 64-bit signal chain has no dsp_add64; not added to it");
        return;
    }
    reinterpret_cast<t_dsp_add64>(add)(chain, static_cast<t_object*>(x), f, flags, user);
}

// Adaptors that let an external write its methods, constructor and 64-bit
// perform routine with its own record type, while the host calls them through
// the exact function types above.
namespace mx_detail {
template <auto F> struct method_thunk;
template <class T, class... A, void (*F)(T*, A...)> struct method_thunk<F> {
    static void call(void* x, A... a) { F(static_cast<T*>(x), a...); }
};
template <auto F> struct new_thunk;
template <class R, class... A, R* (*F)(A...)> struct new_thunk<F> {
    static void* call(A... a) { return F(a...); }
};
template <auto F> struct perform64_thunk;
template <class T, void (*F)(T*, t_object*, double**, long, double**, long, long, long, void*)>
struct perform64_thunk<F> {
    static void call(t_object* x, t_object* dsp64, double** ins, long numins, double** outs,
                     long numouts, long frames, long flags, void* user) {
        F(reinterpret_cast<T*>(x), dsp64, ins, numins, outs, numouts, frames, flags, user);
    }
};
} // namespace mx_detail

#define MX_METHOD(f) reinterpret_cast<method>(&mx_detail::method_thunk<&(f)>::call)
#define MX_NEW(f) reinterpret_cast<method>(&mx_detail::new_thunk<&(f)>::call)
#define MX_PERFORM64(f) (&mx_detail::perform64_thunk<&(f)>::call)
