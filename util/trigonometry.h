// Sine and cosine of Tamsu's own, for the corners of the fans and bands: the
// C runtimes' sin and cos differ in the last bit now and then (glibc, MinGW's
// on Windows), and a different last bit can change the answer's 15th digit.
// These give the same bits on every build.
#pragma once

/// sin(angle) correctly rounded: the double nearest to the exact value, for
/// every finite angle. Computed with IEEE double additions, subtractions and
/// multiplications and with integers only (the file is compiled without
/// contractions into fused multiply-adds), so every build that does double
/// arithmetic in SSE2 or an equivalent gets the same bits. NaN for an
/// infinite or NaN angle. Example: PortableSin(0x1p-30) == 0x1p-30.
double PortableSin(double angle);

/// cos(angle), as PortableSin. Example: PortableCos(0.0) == 1.0.
double PortableCos(double angle);

/// PortableSin(angle) and PortableCos(angle) with one argument reduction.
void PortableSinCos(double angle, double& sine, double& cosine);
