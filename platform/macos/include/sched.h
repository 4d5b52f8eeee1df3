/*
 * Declares only sched_yield, guarded against repeated inclusion, between MX_C_BEGIN and MX_C_END.
 */
#ifndef MX_DARWIN_SCHED_H
#define MX_DARWIN_SCHED_H
#include "_mx_darwin.h"
MX_C_BEGIN
int sched_yield(void);
MX_C_END
#endif
