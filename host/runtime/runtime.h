// The host runtime's own records: classes, objects with their inlets and
// outlets, the console and the sample rate. Shared by the object library, the
// audio library and the C++ API; externals never see this header.
#pragma once

#include "host_class.h"
#include "max_api.h"
#include "mx/host.h"
#include "object_model.h"
#include "object_ports.h"

#include <atomic>
#include <cstdarg>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mx::rt {

// Classes and their methods are the shared object model's: rt::Class is
// model::Class, and the t_class externals hold is the same record
// (host_class.h).
using model::Class;
using model::MethodEntry;
// Inlets and their kinds, and the rules for making them, are shared too.
using model::InletKind;

struct Cord {
    Object* dst = nullptr;
    int inlet = 0;
};

struct Outlet {
    Object* owner = nullptr;
    bool signal = false;
    std::vector<Cord> cords;
    std::vector<std::function<void(const Message&)>> watchers;
};

} // namespace mx::rt

// The opaque types of the host interface, as the host defines them.
struct mx_host_object {};

namespace mx {

struct Object : mx_host_object {
    t_object* record = nullptr; // the external's record, allocated by object_alloc
    rt::Class* cls = nullptr;
    model::Inlets inlets{model::InletKind::Left};     // by inlet number
    std::vector<std::unique_ptr<rt::Outlet>> outlets; // left to right
    long current_inlet = 0;                           // what proxy_getinlet answers
    long signal_inlets = 0;                           // set by z_dsp_setup

    t_pxobject* px() const { return reinterpret_cast<t_pxobject*>(record); }
};

Object* object_of(const void* record);

namespace rt {

// The one symbol for a name, made on first use; symbols live as long as the process.
using model::intern;

// Console. Lines are kept in order; the sink, when set, sees each one too.
void console_post(bool error, std::string text);
void console_postv(t_object* x, const char* format, va_list args);
// object_post with its arguments as a va_list.
void object_post_v(t_object* x, const char* format, va_list args);
void console_error(const Object* obj, const std::string& text);

// Classes typed into boxes ("box" name space), by name.
Class* find_box_class(const std::string& name);
void register_box_class(Class* c);

// Finds the class typed into a box, loading its module from the search path
// the first time. Throws HostError naming what is missing.
Class* load_class(const std::string& name, const std::vector<std::string>& search_path);
// Notes which module registered a box class: the one whose entry point is
// running on this thread, or none (the program's own class).
void note_registered_class(const std::string& name);

// The host's current sample rate (what sys_getsr answers).
double host_sample_rate();

// Message dispatch: converts the atoms as the host converts and calls the
// bound method. Returns false (and posts an error) when the message is refused.
bool dispatch(Object* obj, int inlet, const Message& m);
// Calls a constructor with the creation arguments converted to its type
// codes; `made` is the object object_alloc made for it, if any (the caller
// frees it unless the result is Made). Posts why an argument cannot convert.
model::Constructed construct(Class* c, const std::vector<Atom>& args, Object*& made);

// Chain building hooks used by the audio library.
void chain_add32(t_perfroutine f, int n, void** words);
// What dsp_add does, with its words in a va_list (each read as a t_int);
// never throws.
void dsp_add_v(t_perfroutine f, int n, va_list words);
// Gives a signal object its n signal inlets (what z_dsp_setup does).
void object_dsp_setup(t_pxobject* x, long nsignals);

// The chain object that "dsp64" receives answers one method, "dsp_add64"
// (chain.cpp defines model::is_chain_object and model::chain_dsp_add64).

void free_object(Object* obj);

} // namespace rt
} // namespace mx
