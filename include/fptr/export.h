#pragma once
// FPTR_API marks what libfptr exports; everything else in the library is hidden.
#if defined(_WIN32)
#define FPTR_API
#else
#define FPTR_API __attribute__((visibility("default")))
#endif
