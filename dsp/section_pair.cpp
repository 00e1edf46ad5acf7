/*
 * Runs two biquad sections side by side over two channels, loading their state into locals and
 * writing it back through the pointers after the last sample.
 */
#include "dsp/section_pair.h"

namespace qx {

void RunSectionPair(float* l, float* r, int n, const SectionRef& p, const SectionRef& q) {
  if (n <= 0) return;
  // Interleaved, q would read the raw sample and its store would overwrite p's result.
  if (l == r) {
    // One buffer: the two sections one after the other.
    RunSection(l, n, p.b0, p.b1, p.b2, p.a1, p.a2, *p.x1, *p.x2, *p.y1, *p.y2);
    RunSection(r, n, q.b0, q.b1, q.b2, q.a1, q.a2, *q.x1, *q.x2, *q.y1, *q.y2);
    return;
  }
  const float pb0 = p.b0, pb1 = p.b1, pb2 = p.b2, pa1 = p.a1, pa2 = p.a2;
  const float qb0 = q.b0, qb1 = q.b1, qb2 = q.b2, qa1 = q.a1, qa2 = q.a2;
  // p and q need separate state words here: shared ones would be loaded twice and the later
  // write-back would win.
  float px1 = *p.x1, px2 = *p.x2, py1 = *p.y1, py2 = *p.y2;
  float qx1 = *q.x1, qx2 = *q.x2, qy1 = *q.y1, qy2 = *q.y2;
  for (int i = 0; i < n; ++i) {
    const float xl = l[i];
    const float xr = r[i];
    l[i] = StepSection(xl, pb0, pb1, pb2, pa1, pa2, px1, px2, py1, py2);
    r[i] = StepSection(xr, qb0, qb1, qb2, qa1, qa2, qx1, qx2, qy1, qy2);
  }
  *p.x1 = px1;
  *p.x2 = px2;
  *p.y1 = py1;
  *p.y2 = py2;
  *q.x1 = qx1;
  *q.x2 = qx2;
  *q.y1 = qy1;
  *q.y2 = qy2;
}

}  // namespace qx
