// Undoes mx_pd_names.h, for the bridge alone: after this, the host's names
// are the bridge names (mxpd_symbol, mxpd_gensym, ...) and m_pd.h can be
// included with Pd's own meaning of gensym, t_symbol, A_FLOAT and the rest.
// Not guarded: it undoes the mapping wherever it is included.
#undef gensym
#undef class_new
#undef class_addmethod
#undef class_register
#undef class_dspinit
#undef object_alloc
#undef object_post
#undef outlet_new
#undef intout
#undef outlet_int
#undef outlet_list
#undef intin
#undef floatin
#undef proxy_getinlet
#undef atom_setlong
#undef atom_gettype
#undef atom_getlong
#undef atom_getfloat
#undef object_method_direct_getmethod
#undef object_method_direct_getobject
#undef object_method_imp
#undef z_dsp_setup
#undef z_dsp_free
#undef sys_getsr
#undef dsp_addv
#undef dsp_add
#undef t_symbol
#undef t_class
#undef t_object
#undef t_atom
#undef t_signal
#undef t_int
#undef t_sample
#undef t_perfroutine
#undef word
#undef A_FLOAT
#undef A_DEFFLOAT
#undef A_DEFSYM
#undef A_GIMME
#undef A_CANT
