#pragma once

// Marks a hot loop of the audio thread to be built twice: once for any x86-64 processor and once
// for processors with AVX, chosen once when the program loads. The AVX build does the same
// arithmetic in the same order (no fused multiply-add), so both give identical results; it
// only needs fewer instructions, since its operations take three operands and wider vectors.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELMORA_SIMD_KERNEL __attribute__((target_clones("avx", "default")))
#else
#define VELMORA_SIMD_KERNEL
#endif
