// A bundle that registers the class MX_CLASS, with no method: the universal
// and the arm64-only fixtures. Declares the few host operations it calls
// itself; no header of the host or the system is needed.
extern "C" {
struct t_symbol;
struct t_class;
t_symbol* gensym(const char*);
t_class* class_new(const char*, void (*)(), void (*)(), long, void (*)(), int, ...);
long class_register(t_symbol*, t_class*);
void* object_alloc(t_class*);

static t_class* the_class;

static void* make() {
    return object_alloc(the_class);
}

__attribute__((visibility("default"))) void ext_main() {
    the_class = class_new(MX_CLASS, reinterpret_cast<void (*)()>(&make), nullptr, 16, nullptr, 0);
    class_register(gensym("box"), the_class);
}
}
