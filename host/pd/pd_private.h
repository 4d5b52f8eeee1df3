// Pd's private API: what the bridge and mxmacho use of Pd beyond its public
// header m_pd.h, in this one file. These are Pd's internal headers (m_imp.h,
// g_canvas.h, s_stuff.h) and one function no header declares
// (ugen_getsortno), which Pd may change in any release. Checked against Pd
// 0.51.4 (the oldest Pd the library names), 0.53.1 (the Pd of the tests) and
// 0.55.2: in Debian 11's, 12's and 13's puredata-dev headers the
// declarations used here, loader_t and struct _glist up to gl_list are the
// same, and each of those Pd programs exports every function used here.
#pragma once

#include <m_pd.h>
extern "C" { // these headers declare C functions without saying so to C++
#include <m_imp.h>
#include <s_stuff.h>
}
#include <g_canvas.h>

// Pd's count of signal chain builds, one more for each (d_ugen.c; exported
// by Pd, not declared in its headers).
extern "C" int ugen_getsortno(void);

namespace mxpd::pd_private {

// A number that changes with each build of Pd's signal chain.
inline int chain_build() {
    return ugen_getsortno();
}

// Calls visit(destination, inlet number) for each signal cord that leaves
// an object of the canvas (its objects' list: g_canvas.h's gl_list; the
// cords: m_imp.h's outlet traversal).
template <class Visit> void for_each_signal_cord(const t_glist* canvas, Visit&& visit) {
    for (t_gobj* g = canvas->gl_list; g; g = g->g_next) {
        t_object* source = pd_checkobject(&g->g_pd);
        if (!source) continue;
        for (int out = 0, n_out = obj_noutlets(source); out < n_out; ++out) {
            if (!obj_issignaloutlet(source, out)) continue;
            t_outlet* outlet = nullptr;
            t_outconnect* next = obj_starttraverseoutlet(source, &outlet, out);
            while (next) {
                t_object* destination = nullptr;
                t_inlet* inlet = nullptr;
                int which = 0;
                next = obj_nexttraverseoutlet(next, &destination, &inlet, &which);
                visit(destination, which);
            }
        }
    }
}

// How many signal inlets and outlets Pd gave the object.
inline int signal_inlets(const t_object* x) {
    return obj_nsiginlets(x);
}
inline int signal_outlets(const t_object* x) {
    return obj_nsigoutlets(x);
}

// Where Pd keeps the number sent to the object's signal inlet `inlet`, or
// null when that inlet keeps none.
inline t_float* signal_inlet_value(const t_object* x, int inlet) {
    return obj_findsignalscalar(x, inlet);
}

// Pd's loader interface (s_stuff.h): Pd asks each loader added here, after
// its own, for a class it cannot find, with the folder to look in.
using Loader = int (*)(t_canvas* canvas, const char* class_name, const char* folder);
inline void add_loader(Loader loader) {
    sys_register_loader(loader);
}

} // namespace mxpd::pd_private
