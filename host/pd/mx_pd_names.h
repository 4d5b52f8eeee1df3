// The Pd build of an external: the host's operation and type names that Pd
// also defines (or might) become bridge names, so that an external compiled
// for Pd calls the bridge and never one of Pd's own functions. Included by
// max_api.h when MX_PD_BRIDGE is defined; mx_pd_unnames.h undoes every line.
#pragma once

// operations
#define gensym mxpd_gensym
#define class_new mxpd_class_new
#define class_addmethod mxpd_class_addmethod
#define class_register mxpd_class_register
#define class_dspinit mxpd_class_dspinit
#define object_alloc mxpd_object_alloc
#define object_post mxpd_object_post
#define outlet_new mxpd_outlet_new
#define intout mxpd_intout
#define outlet_int mxpd_outlet_int
#define outlet_list mxpd_outlet_list
#define intin mxpd_intin
#define floatin mxpd_floatin
#define proxy_getinlet mxpd_proxy_getinlet
#define atom_setlong mxpd_atom_setlong
#define atom_gettype mxpd_atom_gettype
#define atom_getlong mxpd_atom_getlong
#define atom_getfloat mxpd_atom_getfloat
#define object_method_direct_getmethod mxpd_object_method_direct_getmethod
#define object_method_direct_getobject mxpd_object_method_direct_getobject
#define object_method_imp mxpd_object_method_imp
#define z_dsp_setup mxpd_z_dsp_setup
#define z_dsp_free mxpd_z_dsp_free
#define sys_getsr mxpd_sys_getsr
#define dsp_addv mxpd_dsp_addv
#define dsp_add mxpd_dsp_add

// types
#define t_symbol mxpd_symbol
#define t_class mxpd_class
#define t_object mxpd_object
#define t_atom mxpd_atom
#define t_signal mxpd_signal
#define t_int mxpd_int
#define t_sample mxpd_sample
#define t_perfroutine mxpd_perfroutine
#define word mxpd_word

// argument type codes
#define A_FLOAT MXPD_A_FLOAT
#define A_DEFFLOAT MXPD_A_DEFFLOAT
#define A_DEFSYM MXPD_A_DEFSYM
#define A_GIMME MXPD_A_GIMME
#define A_CANT MXPD_A_CANT
