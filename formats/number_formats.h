// The number texts of the exchange files: every number of a panel SVG and
// every real of a STEP file goes through these. Both append to `out` and use
// stack buffers only.
#pragma once

#include <string>

namespace kolvo::formats {

// SVG form: plain decimal, the shortest digits rounded half up at the 10^-7
// digit to at most six fractional digits, trailing zeros and a bare point
// dropped (1/3 -> "0.333333", 2.9999999 -> "3"). Whole numbers are written as
// integers, saturating at the int64 range (1e19 -> "9223372036854775807"); both
// zeros are "0", but a negative value that rounds to zero keeps its sign
// ("-0"). Non-finite values: "NaN", "Infinity", "-Infinity".
void write_svg_number(std::string& out, double value);

// STEP (ISO 10303-21) real: always a decimal point; positional for exponents
// -3 to 6 ("0.001", "1234567.0"), otherwise d.ddd with 'E' ("1.0E7", "2.5E-5").
// Every significant digit is kept. Both zeros are "0.0". Non-finite values are
// written "NaN", "Infinity", "-Infinity", which no STEP reader accepts: the
// STEP writer refuses a model that holds one.
void write_step_real(std::string& out, double value);

}  // namespace kolvo::formats
