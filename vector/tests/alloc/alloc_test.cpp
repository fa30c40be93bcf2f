// The vector kernel's main call families with the n-th allocation made to
// fail in turn: every call answers a status, no exception leaves it, and the
// same call works as before afterwards.
#include <yx/yxveckernel.h>

#include "fail_alloc.h"
#include "vec_testkit.h"

#include <functional>
#include <vector>

namespace {

using vt::P;

// A drawing with a layer, a line, a rectangle and a polygon: the status of
// its making.
int MakeScene(_VECTORHANDLE *h) {
    const RECT vp{0, 0, 160, 120};
    int st = Y_VecSetViewport(h, &vp);
    const _VECTORPOINT lo = P(0, 0), hi = P(160, 120);
    if (st == 1) st = Y_VecSetParallelogram(h, &lo, &hi);
    _VECTORLAYERDESC d = vt::LayerDesc("L");
    _VECTORLAYER l{};
    if (st == 1) st = Y_VecAddLayer(h, &d, &l, VECTOR_FLAGS_RENAME_DUPLICATES);
    if (st == 1) st = Y_VecSetActiveLayer(h, &l);
    _VECTORLINE line = vt::Line(P(5, 5), P(150, 100), vt::Pen(0x0000C0, 3));
    _VECTORRECTANGLE rect = vt::Rect(P(20, 20), P(90, 70));
    // made once, in the first (plain) call: only the library's allocations fail
    static std::vector<_VECTORPOINT> pts{P(30, 90), P(120, 10), P(140, 110), P(60, 60)};
    _VECTORCURVECLOSED poly = vt::Polygon(pts);
    if (st == 1) st = Y_VecAddObject(h, &l, VECTOR_LINE, &line, nullptr);
    if (st == 1) st = Y_VecAddObject(h, &l, VECTOR_RECTANGLE, &rect, nullptr);
    if (st == 1) st = Y_VecAddObject(h, &l, VECTOR_POLYGON, &poly, nullptr);
    return st;
}

std::function<long()> On(std::function<int(_VECTORHANDLE *)> op) {
    return [op] {
        vt::Drawing d;
        const int st = MakeScene(&d);
        return st != 1 ? st : op(&d);
    };
}

TEST(VectorKernelUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 160, 120);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    const RECT dst{0, 0, 160, 120};
    yx::test::RunUnderFailures({
        {"make a drawing", On([](_VECTORHANDLE *) { return 1; })},
        {"copy", On([](_VECTORHANDLE *h) {
             vt::Drawing copy;
             return Y_VecCopy(&copy, h, 0);
         })},
        {"paint", On([dc, dst](_VECTORHANDLE *h) {
             return Y_VecPaintDC(dc, h, 160, 120, nullptr, nullptr, &dst, nullptr, 1);
         })},
        {"hit test", On([](_VECTORHANDLE *h) {
             const POINT at{50, 40};
             _VECTOROBJECT o{};
             const int st = Y_VecHitTest(h, &at, &o);
             return st < 0 ? st : 1;
         })},
        {"metafile round trip", On([dc](_VECTORHANDLE *h) {
             HENHMETAFILE emf = Y_VecConvertToEMF(dc, h, nullptr);
             if (!emf) return -1;
             vt::Drawing back;
             const int st = Y_VecConvertFromEMF(dc, &back, emf);
             DeleteEnhMetaFile(emf);
             return st;
         })},
    });
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    DeleteDC(dc);
}

} // namespace
