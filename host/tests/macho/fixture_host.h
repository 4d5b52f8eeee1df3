// The few host operations the fixture bundles call, declared here: the
// fixtures are built without the host's header or any system header.
#pragma once

extern "C" {
struct t_symbol;
struct t_class;
t_symbol* gensym(const char*);
t_class* class_new(const char*, void (*)(), void (*)(), long, void (*)(), int, ...);
long class_register(t_symbol*, t_class*);
void* object_alloc(t_class*);
}
