#pragma once

// Which builds of the chain this compiler target gets. On x86 the chain and the drive's
// tanh are compiled three times (the baseline, AVX2, and AVX2 with AVX-512's registers)
// and one is chosen at run time; those builds use x86 intrinsics and target attributes, so
// they exist only where the target is x86. Every other processor compiles the portable
// build alone, which gives the same bits.
//
// KORVA_PORTABLE_CHAIN_ONLY leaves the x86 builds out on x86 as well, so the portable build
// can be run and compared on the machine where the x86 builds run.
#if (defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)) \
    && ! defined(KORVA_PORTABLE_CHAIN_ONLY)
 #define KORVA_X86_CHAIN_BUILDS 1
#else
 #define KORVA_X86_CHAIN_BUILDS 0
#endif
