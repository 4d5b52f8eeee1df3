/*
 * Declares the POSIX thread types and calls that libc++'s threading header names, with records
 * laid out as Darwin's. Every lock, condition, once and attribute record is a long signature
 * followed by opaque bytes. sched.h and time.h are included for the timespec that timed waits
 * take.
 */
#ifndef MX_DARWIN_PTHREAD_H
#define MX_DARWIN_PTHREAD_H
/* The opaque record sizes of Darwin x86-64; these sources create no threads
   or locks, but libc++'s threading header names the types. */
#include "_mx_darwin.h"
#include <sched.h>
#include <time.h>
MX_C_BEGIN
typedef struct _opaque_pthread_t* pthread_t;
typedef unsigned long pthread_key_t;
/* The opaque byte counts make each record as large as Darwin's own, so structures that embed one
   keep Darwin's layout. */
typedef struct { long sig; char opaque[56]; } pthread_mutex_t;
typedef struct { long sig; char opaque[8]; } pthread_mutexattr_t;
typedef struct { long sig; char opaque[40]; } pthread_cond_t;
typedef struct { long sig; char opaque[8]; } pthread_condattr_t;
typedef struct { long sig; char opaque[8]; } pthread_once_t;
typedef struct { long sig; char opaque[56]; } pthread_attr_t;
typedef struct { long sig; char opaque[192]; } pthread_rwlock_t;
/* Static initialisers set sig to a signature word that differs for each record kind and zero the
   opaque bytes. */
#define PTHREAD_MUTEX_INITIALIZER {0x32AAABA7, {0}}
#define PTHREAD_COND_INITIALIZER {0x3CB0B1BB, {0}}
#define PTHREAD_ONCE_INIT {0x30B1BCBA, {0}}
/* Type value passed to pthread_mutexattr_settype for a mutex that its owning thread may lock
   again. */
#define PTHREAD_MUTEX_RECURSIVE 2
int pthread_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t* a);
int pthread_mutex_destroy(pthread_mutex_t* m);
int pthread_mutex_lock(pthread_mutex_t* m);
int pthread_mutex_trylock(pthread_mutex_t* m);
int pthread_mutex_unlock(pthread_mutex_t* m);
int pthread_mutexattr_init(pthread_mutexattr_t* a);
int pthread_mutexattr_settype(pthread_mutexattr_t* a, int type);
int pthread_mutexattr_destroy(pthread_mutexattr_t* a);
int pthread_cond_init(pthread_cond_t* c, const pthread_condattr_t* a);
int pthread_cond_destroy(pthread_cond_t* c);
int pthread_cond_signal(pthread_cond_t* c);
int pthread_cond_broadcast(pthread_cond_t* c);
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m);
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t);
int pthread_once(pthread_once_t* o, void (*f)(void));
pthread_t pthread_self(void);
int pthread_equal(pthread_t a, pthread_t b);
int pthread_create(pthread_t* t, const pthread_attr_t* a, void* (*f)(void*), void* arg);
int pthread_join(pthread_t t, void** result);
int pthread_detach(pthread_t t);
int pthread_key_create(pthread_key_t* k, void (*destructor)(void*));
int pthread_key_delete(pthread_key_t k);
void* pthread_getspecific(pthread_key_t k);
int pthread_setspecific(pthread_key_t k, const void* value);
MX_C_END
#endif
