// The 3D view engine, through the kernel: the scene of rectangles and
// polygons built at attach, the camera placed from the drawing's extents,
// faces under the engine's perspective against ghostscript.
#include "../engines/direct3d/dx_record.h"
#include "engine_view.h"
#include "gs_render.h"

#include <yx/yxd3drm.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// own namespace: the tests of a program are compiled as one unit
namespace dxengine_test {

using namespace vt;

namespace {

constexpr int W = kViewW, H = kViewH;

struct DxView : EngineView {
    int Attach() { return Y_VecAttachToWindow(wnd, &d, VECTOR_ENGINE_DIRECTX, 0); }
    const DxEngine *Record() { return static_cast<const DxEngine *>(d->pEngine); }
};

// A colour byte after the engine's / 256 and the renderer's rounding.
int Byte(int c) { return static_cast<int>(std::lround(c / 256.0 * 255.0)); }
uint32_t DxSeen(COLORREF c) {
    return static_cast<uint32_t>(Byte(c & 0xFF) << 16 | Byte((c >> 8) & 0xFF) << 8 | Byte((c >> 16) & 0xFF));
}

_VECTOROBJECT AddPolygon(_VECTORHANDLE *h, std::vector<_VECTORPOINT> pts, COLORREF brush) {
    _VECTORCURVECLOSED c = Polygon(pts, 2, Pen(0), Brush(brush));
    _VECTOROBJECT o{};
    EXPECT_EQ(Y_VecAddObject(h, nullptr, VECTOR_POLYGON, &c, &o), YX_OK);
    return o;
}

std::vector<uint32_t> Ghostscript(const std::string &body) { return RunGhostscript(body, W, H); }

} // namespace

TEST_F(DxView, FacesUnderThePerspectiveAgainstGhostscript) {
    const std::vector<_VECTORPOINT> tri = {P(20, 70), P(60, 70), P(40, 110)}, tri2 = {P(70, 60), P(90, 110), P(110, 60)};
    AddPolygon(&d, tri, 0xC00000);
    AddPolygon(&d, tri2, 0x00A000);
    _VECTORRECTANGLE r = Rect(P(100, 10), P(150, 40), Pen(0), Brush(0x00C0C0));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    _VECTORLINE l = Line(P(10, 10), P(70, 40), Pen(0x0000C0)); // not a face
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_LINE, &l, nullptr), YX_OK);
    ASSERT_EQ(Attach(), YX_OK);
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->nSize, 44u);
    EXPECT_EQ(Record()->pMesh->GetFaceCount(), 3);
    EXPECT_FALSE(d->bLocked); // this engine does not lock
    const std::vector<uint32_t> mine = Realize();

    // camera at -m / tan(0.785) with m = 2 x 160; the field is half the
    // larger side at distance 1
    const double dist = 320.0 / std::tan(0.785f), hx = 0.5, hy = 0.5 * H / W;
    std::string ps;
    auto pt = [&](const _VECTORPOINT &p, const char *op) {
        char b[96];
        std::snprintf(b, sizeof b, "%.4f %.4f %s\n", W / 2.0 + (p.x - 80) / dist / hx * W / 2,
                      H / 2.0 + (p.y - 60) / dist / hy * H / 2, op);
        ps += b;
    };
    auto fill = [&](const std::vector<_VECTORPOINT> &p, COLORREF c) {
        for (size_t i = 0; i < p.size(); ++i) pt(p[i], i ? "lineto" : "moveto");
        char b[80];
        const uint32_t s = DxSeen(c);
        std::snprintf(b, sizeof b, "closepath %g %g %g setrgbcolor fill\n", (s >> 16) / 255.0, ((s >> 8) & 0xFF) / 255.0,
                      (s & 0xFF) / 255.0);
        ps += b;
    };
    fill(tri, 0xC00000);
    fill(tri2, 0x00A000);
    fill({P(100, 10), P(100, 40), P(150, 40), P(150, 10)}, 0x00C0C0);
    char bg[80];
    std::snprintf(bg, sizeof bg, "%g %g %g setrgbcolor clippath fill\n", Byte(255) / 255.0, Byte(255) / 255.0,
                  Byte(255) / 255.0);
    const std::vector<uint32_t> gs = Ghostscript(bg + ps);
    // interiors equal, edges within a pixel
    int bad = 0;
    for (int y = 1; y + 1 < H; ++y)
        for (int x = 1; x + 1 < W; ++x) {
            const uint32_t v = mine[y * W + x];
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = gs[(y + dy) * W + x + dx] == v;
            bad += !near;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(mine[0], DxSeen(0xFFFFFF));
}

TEST_F(DxView, CameraFromTheExtentsAndViewportChanges) {
    const _VECTORPOINT lo = P(0, 0, 0), hi = P(10, 4, 0);
    ASSERT_EQ(Y_VecSetParallelogram(&d, &lo, &hi), YX_OK);
    ASSERT_EQ(Attach(), YX_OK);
    D3DVALUE m[4][4];
    ASSERT_EQ(Record()->pCamera->GetTransform(m), D3DRM_OK);
    EXPECT_FLOAT_EQ(m[3][2], -20.0f / std::tan(0.785f));
    EXPECT_EQ(Record()->pViewport->GetBack(), 5000.0f);
    // nothing drawn: only the background
    const std::vector<uint32_t> px = Realize();
    for (uint32_t p : px) ASSERT_EQ(p, DxSeen(0xFFFFFF));
    // the same size and a zero width change nothing
    IDirect3DRMDevice *device = Record()->pDevice;
    const RECT same{0, 0, W, H}, zero{0, 0, 0, 50}, other{0, 0, 80, 60};
    EXPECT_EQ(Y_VecSetViewport(&d, &same), YX_OK);
    EXPECT_EQ(Y_VecSetViewport(&d, &zero), YX_OK);
    EXPECT_EQ(Record()->pDevice, device);
    EXPECT_EQ(Record()->pViewport->GetBack(), 5000.0f);
    // another size remakes the device, keeping its quality
    Record()->pDevice->SetQuality(D3DRMSHADE_FLAT | D3DRMFILL_WIREFRAME);
    EXPECT_EQ(Y_VecSetViewport(&d, &other), YX_OK);
    EXPECT_EQ(Record()->pDevice->GetWidth(), 80u);
    EXPECT_EQ(Record()->pDevice->GetQuality(), static_cast<DWORD>(D3DRMSHADE_FLAT | D3DRMFILL_WIREFRAME));
    EXPECT_EQ(Record()->pViewport->GetBack(), 400.0f);
    EXPECT_EQ(Record()->pDevice->GetDither(), FALSE);
}

TEST_F(DxView, PaintSetsQualityAndTheFrameFromTheDrawing) {
    AddPolygon(&d, {P(20, 20), P(140, 20), P(80, 110)}, 0xC00000);
    ASSERT_EQ(Attach(), YX_OK);
    struct Case {
        int lights, mode;
        DWORD quality;
    };
    const Case cases[] = {{0, VECTOR_POLYGON_FILL, D3DRMSHADE_FLAT | D3DRMLIGHT_OFF | D3DRMFILL_SOLID},
                          {1, VECTOR_POLYGON_LINE, D3DRMSHADE_GOURAUD | D3DRMLIGHT_ON | D3DRMFILL_WIREFRAME},
                          {0, VECTOR_POLYGON_POINT, D3DRMSHADE_FLAT | D3DRMLIGHT_OFF | D3DRMFILL_POINTS},
                          {1, VECTOR_POLYGON_FILL_RASTER_ALWAYS, D3DRMSHADE_GOURAUD | D3DRMLIGHT_ON | D3DRMFILL_SOLID}};
    for (const Case &c : cases) {
        ASSERT_EQ(Y_VecSetUseLights(&d, c.lights), YX_OK);
        ASSERT_EQ(Y_VecSetPolygonMode(&d, c.mode), YX_OK);
        EXPECT_EQ(Y_VecPaint(nullptr, &d, 0), YX_OK);
        EXPECT_EQ(Record()->pDevice->GetQuality(), c.quality) << c.mode;
    }
    // the frame: each step is combined before the last, so a point is
    // moved first (z negated), then scaled, then turned about z, y and x:
    // the translation row comes out turned by the quarter turn about z
    const _VECTORPOINT rot = P(0, 0, 90), move = P(1, 2, 3);
    ASSERT_EQ(Y_VecSetRotation(&d, &rot, nullptr, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_VecSetTranslation(&d, &move, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_VecPaint(nullptr, &d, 0), YX_OK);
    D3DVALUE m[4][4];
    ASSERT_EQ(Record()->pFrame->GetTransform(m), D3DRM_OK);
    EXPECT_NEAR(m[3][0], -2, 1e-5);
    EXPECT_NEAR(m[3][1], 1, 1e-5);
    EXPECT_NEAR(m[3][2], -3, 1e-5);
    // counter-clockwise: x goes to y
    EXPECT_NEAR(m[0][1], 1, 1e-5);
    EXPECT_NEAR(m[0][0], 0, 1e-5);
}

TEST(DxEngine, EightBitScreensAreRefused) {
    YxTestSetScreen(8, 640, 480, nullptr, 0);
    Drawing d;
    const int status = Y_VecAttachToWindow(nullptr, &d, VECTOR_ENGINE_DIRECTX, 0);
    const void *record = d->pEngine;
    const int engine = Y_VecGetEngine(&d);
    YxTestSetScreen(32, 0, 0, nullptr, 0);
    EXPECT_EQ(status, YX_ERR_VEC_INVALID_ENGINE);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(engine, VECTOR_ENGINE_GDI);
}

// A rectangle whose corners differ in z: its last two corners take the
// second point's z, so under the perspective the right edge, nearer the
// camera, comes out taller than the left one.
TEST_F(DxView, RectangleCornersTakeTheirPointsDepth) {
    _VECTORRECTANGLE r = Rect(P(40, 30, 0), P(120, 90, 60), Pen(0), Brush(0x0000C0));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    ASSERT_EQ(Attach(), YX_OK);
    const std::vector<uint32_t> px = Realize();
    const uint32_t background = DxSeen(0xFFFFFF);
    auto column = [&](int x) {
        int n = 0;
        for (int y = 0; y < H; ++y) n += px[y * W + x] != background;
        return n;
    };
    int left = -1, right = -1;
    for (int x = 0; x < W; ++x)
        if (column(x) > 0) {
            if (left < 0) left = x;
            right = x;
        }
    ASSERT_GE(left, 0);
    EXPECT_GT(column(right - 1), column(left + 1) + 4) << column(left + 1) << " " << column(right - 1);
}

} // namespace dxengine_test
