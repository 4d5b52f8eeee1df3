// The runtime's class type: the shared object model's class record as it is
// (the shared class_new makes these; object_model.cpp includes this header).
#pragma once

#include "object_model.h"

struct t_class : mx::model::Class {};
