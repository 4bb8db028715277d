// The apex of a fan, the inner curve of a band, and single pieces of either.
#include "app/FanPieces.h"

CurvePoint FanApex(const TJwwEntSldC& c, const CurvePoint& start) {
  if (c.fl == 5) {
    const CurvePoint e = RimPoint(c.cx, c.cy, c.cr, c.he, c.ka, c.sa + c.da);
    return CurvePoint{(start.x + e.x) / 2, (start.y + e.y) / 2};
  }
  CurvePoint apex{c.cx, c.cy};
  if (c.fl == -1) TangentCorner(apex.x, apex.y, c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da);
  return apex;
}

double RingInnerFlattening(const TJwwEntSldD& ring, bool sgKind) {
  // An inner radius of 0 leaves the band formula without a divisor; the
  // inner curve is then a point anyway, so any finite flattening will do.
  if (!sgKind || ring.ri == 0) return ring.he;
  const double hi = (ring.cr * ring.he - ring.cr) / ring.ri + 1;
  return hi <= 1e-10 ? ring.he : hi;
}

TJwwEntSld3 FanTriangle(const TJwwEntSldC& c, int32_t divisions, int32_t i) {
  FanCursor fan;
  fan.Begin(c, divisions);
  // The rim points before are needed for the bits: the parameter is a sum.
  while (fan.Done() < i) fan.Skip();
  return fan.Next();
}

TJwwEntSld4 BandQuadrilateral(const TJwwEntSldD& r, bool sgKind, int32_t divisions, int32_t i) {
  BandCursor band;
  band.Begin(r, sgKind, divisions);
  while (band.Done() < i) band.Skip();
  return band.Next();
}
