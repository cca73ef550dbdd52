// Integer kernels: prime factors by trial division, and the greatest common
// divisor of integer-valued doubles.
#pragma once

#include <cstdint>

namespace oxe {

// The prime factors of n in ascending order, repeated by multiplicity,
// written to out (room for 32; may be null); answers their number (0 for n
// = 0 and n = 1). Candidates 2, 3, then 5, 7, 11, 13, ... (multiples of 3
// skipped) while d^2 <= n.
int FactorInteger(uint32_t n, uint32_t* out);

// gcd(|a|, |b|) of finite integer-valued doubles by Euclid's algorithm (exact
// at any magnitude); gcd(0, b) = |b|.
double GcdOfIntegers(double a, double b);

}  // namespace oxe
