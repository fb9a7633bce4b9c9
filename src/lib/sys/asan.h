// The address sanitizer's marks, in the builds that have it: GCC says so
// with __SANITIZE_ADDRESS__, clang (the fuzz build) only through
// __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define FM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FM_ASAN 1
#endif
#endif

#ifdef FM_ASAN
#include <sanitizer/asan_interface.h>
#define FM_MEM_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define FM_MEM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define FM_MEM_POISON(p, n) ((void)(p), (void)(n))
#define FM_MEM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
