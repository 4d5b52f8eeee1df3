// The bridge's class type: the shared object model's class record and its
// Pd class (the shared class_new makes these; object_model.cpp includes this
// header). Written with the host's names, which the Pd build renames: this
// is mxpd_class.
#pragma once

#include "object_model.h"

struct _class; // Pd's class (Pd's t_class)

struct t_class : mx::model::Class {
    bool main_signal_inlet = false; // Pd's left inlet takes signals
    bool float_ready = false;       // the Pd class has its float method
    _class* pd = nullptr;
};
