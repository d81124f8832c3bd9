// Arithmetic as the program's run time does it: extended-precision intermediates
// (plat::Extended, the same on every machine), rounding halves to even, and errors
// instead of silent wrap-around or NaN.
#pragma once

#include <cstdint>

#include "platform/extended.h"

namespace plat {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Beyond the 64-bit range (or NaN): EInvalidOp.
int64_t Round64(Extended v);
// As Round64, then ERangeError when the result does not fit 32 bits.
int32_t RoundInt32(Extended v);
// Toward zero; EInvalidOp beyond 64 bits, ERangeError beyond 32 bits.
int32_t TruncInt32(Extended v);

// a / b with the floating-point errors raised: EZeroDivide for x/0, EInvalidOp for 0/0,
// EOverflow when the quotient is not finite.
Extended Divide(Extended a, Extended b);

// Stores an extended value into a double; EOverflow when it does not fit.
double ToDouble(Extended v);

}  // namespace plat
