// Whether this build compiles the library's hand-written x86 paths: intrinsics, functions
// with x86 target attributes and the processor's feature detection. On by default on x86;
// off elsewhere and when the build defines REGDESC_PORTABLE (CMake option of that name),
// which leaves the plain loops that give the same bits on any processor.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && !defined(REGDESC_PORTABLE)
#define REGDESC_X86_PATHS 1
#else
#define REGDESC_X86_PATHS 0
#endif
