// The 3D view engine: a retained scene of the drawing's rectangles and
// polygons is built once when a window is attached; every paint sets the
// render quality, lights, the drawing frame's transformation and the
// background from the drawing's settings and renders the scene into the
// window.
#include <yx/yxd3drm.h>
#include <yx/yxveckernel.h>

#include "../visible_objects.h"
#include "dx_record.h"
#include "export_guard.h"

#include <cmath>
#include <cstring>

namespace {

// Draws through Direct3D Retained Mode with one DxEngine record per attached window.
// Y_VecEngineCreate opens a device on the window, lets BuildScene gather the shapes into one mesh
// through FaceOfObject and AddFace, and only then makes the viewport, which needs the camera from
// that scene. Later calls reach the record through the drawing with RecordOf and read settings,
// not shapes, so a changed shape does not show until the engine is created again. Depth is negated
// both in the mesh and in the transformations of Paint, and the two must stay in step.
constexpr double kRadians = 3.14159265358979323846 / 180;

// Null for a null drawing or one attached to another engine, whose pEngine is not a DxEngine; the
// exported calls test the result before using it.
DxEngine *RecordOf(_VECTORHANDLE *h) {
    return h && h->nEngine == VECTOR_ENGINE_DIRECTX ? static_cast<DxEngine *>(h->pEngine) : nullptr;
}

// Takes the pointer by reference and clears it, so a second Drop of the same field does nothing
// and a half-filled record can be released.
template <class T> void Drop(T *&p) {
    if (p) p->Release();
    p = nullptr;
}

// Dependents go before what they were made from: the viewport before its device, the device before
// its clipper, pRM last. The block is movable and locked, so its handle is found again from the
// address before it is unlocked and freed.
void FreeRecord(DxEngine *e) {
    Drop(e->pAmbient);
    Drop(e->pFrame);
    Drop(e->pMesh);
    Drop(e->pViewport);
    Drop(e->pCamera);
    Drop(e->pScene);
    Drop(e->pDevice);
    Drop(e->pClipper);
    Drop(e->pRM);
    HGLOBAL mem = GlobalHandle(e);
    GlobalUnlock(mem);
    GlobalFree(mem);
}

// The window's client size: a fresh window DC's clip box.
bool ClientSize(HWND wnd, int *w, int *h) {
    HDC dc = GetDC(wnd);
    if (!dc) return false;
    RECT rc{};
    // Client coordinates start at 0, 0, so right and bottom serve as width and height. An empty
    // box makes the function fail, and no device is then asked for.
    const bool ok = GetClipBox(dc, &rc) != RGN_ERROR;
    ReleaseDC(wnd, dc);
    *w = rc.right, *h = rc.bottom;
    return ok && *w > 0 && *h > 0;
}

// The user pointer of the enumeration. Subtracting origin from each vertex puts the drawing's
// origin at 0, 0, 0 of the mesh.
struct Builder {
    DxEngine *e;
    _VECTORPOINT origin;
};

// Adds one face to the shared mesh. The minus turns the depth axis round: with the origin at z 10,
// a point at z 25 gets -15.
int AddFace(Builder &b, const _VECTORPOINT *p, int n, const _VECTORPEN &pen, const _VECTORBRUSH &brush) {
    IDirect3DRMFace *face = nullptr;
    if (b.e->pMesh->CreateFace(&face) != D3DRM_OK) return YX_ERR_NO_MEMORY;
    const _VECTORPOINT &o = b.origin;
    for (int i = 0; i < n; ++i)
        face->AddVertex(static_cast<D3DVALUE>(p[i].x - o.x), static_cast<D3DVALUE>(p[i].y - o.y),
                        static_cast<D3DVALUE>(-(p[i].z - o.z)));
    // A hollow brush has no colour to show, so the face takes the pen's.
    const COLORREF c = brush.LogBrush.lbStyle == VECTOR_BS_NULL ? pen.LogPen.lopnColor : brush.LogBrush.lbColor;
    face->SetColorRGB((c & 0xFF) / 256.0f, ((c >> 8) & 0xFF) / 256.0f, ((c >> 16) & 0xFF) / 256.0f);
    b.e->pMesh->AddFace(face);
    // The mesh holds its own reference once the face is added, so the local one is given up.
    face->Release();
    return YX_OK;
}

// Other types than the two below add nothing and still report YX_OK. A fetched record is freed
// even when its face could not be made.
int FaceOfObject(_VECTORHANDLE *h, _VECTOROBJECT *o, void *user) {
    Builder &b = *static_cast<Builder *>(user);
    if (o->nType == VECTOR_RECTANGLE) {
        _VECTORRECTANGLE r;
        std::memset(&r, 0, sizeof r);
        int status = Y_VecGetObject(h, o, VECTOR_RECTANGLE, &r);
        if (status != YX_OK) return status;
        const _VECTORPOINT a = r.Point[0], c = r.Point[1];
        // The first two corners take the first point's z and the last two the second's. Points (0,
        // 0, 0) and (10, 5, 4) give (0, 0, 0), (0, 5, 0), (10, 5, 4), (10, 0, 4), a plane tilted
        // along x.
        const _VECTORPOINT corners[4] = {{a.x, a.y, a.z, 0}, {a.x, c.y, a.z, 0}, {c.x, c.y, c.z, 0}, {c.x, a.y, c.z, 0}};
        status = AddFace(b, corners, 4, r.Pen, r.Brush);
        Y_VecFreeObject(VECTOR_RECTANGLE, &r);
        return status;
    }
    if (o->nType == VECTOR_POLYGON) {
        _VECTORCURVECLOSED c;
        std::memset(&c, 0, sizeof c);
        int status = Y_VecGetObject(h, o, VECTOR_POLYGON, &c);
        if (status != YX_OK) return status;
        status = c.Point && c.PointCount > 0 ? AddFace(b, c.Point, c.PointCount, c.Pen, c.Brush) : YX_OK;
        Y_VecFreeObject(VECTOR_POLYGON, &c);
        return status;
    }
    return YX_OK;
}

// Works in dependency order: scene frame, lights, drawing frame and mesh, shapes, camera. It
// returns at the first failure without undoing anything, because Y_VecEngineCreate then releases
// the whole record.
int BuildScene(DxEngine *e, _VECTORHANDLE *h) {
    IDirect3DRM *rm = e->pRM;
    Drop(e->pAmbient);
    if (rm->CreateFrame(nullptr, &e->pScene) != D3DRM_OK ||
        rm->CreateLightRGB(D3DRMLIGHT_AMBIENT, 0.1f, 0.1f, 0.1f, &e->pAmbient) != D3DRM_OK ||
        e->pScene->AddLight(e->pAmbient) != D3DRM_OK)
        return YX_ERR_NO_MEMORY;
    // the point light in a frame of a frame at the scene's origin; the
    // scene keeps them
    IDirect3DRMFrame *outer = nullptr, *inner = nullptr;
    IDirect3DRMLight *point = nullptr;
    bool ok = rm->CreateFrame(e->pScene, &outer) == D3DRM_OK && rm->CreateFrame(outer, &inner) == D3DRM_OK &&
              inner->SetPosition(outer, 0, 0, 0) == D3DRM_OK && outer->SetPosition(e->pScene, 0, 0, 0) == D3DRM_OK &&
              rm->CreateLightRGB(D3DRMLIGHT_POINT, 0.9f, 0.8f, 0.7f, &point) == D3DRM_OK &&
              inner->AddLight(point) == D3DRM_OK;
    // These go on success and failure alike; Drop passes over the ones that were never made.
    Drop(point);
    Drop(inner);
    Drop(outer);
    if (!ok) return YX_ERR_NO_MEMORY;
    Drop(e->pMesh);
    // The zero rotation gives the frame no spin, so the Move call of each paint does not turn the
    // drawing.
    if (rm->CreateFrame(e->pScene, &e->pFrame) != D3DRM_OK ||
        e->pFrame->SetRotation(e->pScene, 0, 0, 0, 0) != D3DRM_OK || rm->CreateMeshBuilder(&e->pMesh) != D3DRM_OK)
        return YX_ERR_NO_MEMORY;
    Builder b{e, {}};
    Y_VecGetOrigin(h, &b.origin);
    const int status = yx::vecengine::EnumVisibleObjects(h, FaceOfObject, &b);
    if (status != YX_OK) return status;
    if (e->pFrame->AddVisual(e->pMesh) != D3DRM_OK || e->pFrame->SetPosition(e->pScene, 0, 0, 0) != D3DRM_OK)
        return YX_ERR_NO_MEMORY;
    _VECTORPOINT lo{}, hi{};
    Y_VecGetParallelogram(h, &lo, &hi);
    // The camera stands back by about twice the largest extent, since the tangent of 0.785 is
    // close to 1. Extents of 10, 20 and 5 give m = 40 and a camera at z of about -40.
    float m = static_cast<float>(2 * (hi.x - lo.x));
    m = std::fmax(m, static_cast<float>(2 * (hi.y - lo.y)));
    m = std::fmax(m, static_cast<float>(2 * (hi.z - lo.z)));
    if (rm->CreateFrame(e->pScene, &e->pCamera) != D3DRM_OK ||
        e->pCamera->SetPosition(e->pScene, 0, 0, -m / std::tan(0.785f)) != D3DRM_OK)
        return YX_ERR_NO_MEMORY;
    return YX_OK;
}

int Paint(DxEngine *e, _VECTORHANDLE *h) {
    IDirect3DRMDevice *dev = e->pDevice;
    // Quality is one word of three bit groups: shading in bits 0 to 2, light in 3 to 5, fill in 6
    // to 8. Each step clears and sets its own group and reads the word back, so the others are
    // kept.
    DWORD q = dev->GetQuality();
    const bool lights = Y_VecGetUseLights(h) != 0;
    q = (q & ~0x38u) | (lights ? D3DRMLIGHT_ON : D3DRMLIGHT_OFF);
    dev->SetQuality(q);
    q = dev->GetQuality();
    const int mode = Y_VecGetPolygonMode(h);
    q = (q & ~0x1C0u) | (mode == VECTOR_POLYGON_POINT ? D3DRMFILL_POINTS
                         : mode == VECTOR_POLYGON_LINE ? D3DRMFILL_WIREFRAME
                                                       : D3DRMFILL_SOLID);
    dev->SetQuality(q);
    q = dev->GetQuality();
    q = (q & ~7u) | (lights ? D3DRMSHADE_GOURAUD : D3DRMSHADE_FLAT);
    dev->SetQuality(q);
    const COLORREF a = Y_VecGetAmbientColor(h);
    e->pAmbient->SetColorRGB((a & 0xFF) / 256.0f, ((a >> 8) & 0xFF) / 256.0f, ((a >> 16) & 0xFF) / 256.0f);
    _VECTORPOINT rot{}, scale{}, move{};
    Y_VecGetRotation(h, &rot);
    Y_VecGetScale(h, &scale);
    Y_VecGetTranslation(h, &move);
    IDirect3DRMFrame *f = e->pFrame;
    auto rad = [](double deg) { return static_cast<D3DVALUE>(deg * kRadians); };
    // The first call replaces the frame's matrix, otherwise every paint would add to the one
    // before. The later calls each go in front of the matrix so far, so their order is part of the
    // result. The x and y angles are negated and z is not, which is what a mirrored z axis
    // requires.
    f->AddRotation(D3DRMCOMBINE_REPLACE, 1, 0, 0, -rad(rot.x));
    f->AddRotation(D3DRMCOMBINE_BEFORE, 0, 1, 0, -rad(rot.y));
    f->AddRotation(D3DRMCOMBINE_BEFORE, 0, 0, 1, rad(rot.z));
    f->AddScale(D3DRMCOMBINE_BEFORE, static_cast<D3DVALUE>(scale.x), static_cast<D3DVALUE>(scale.y),
                static_cast<D3DVALUE>(scale.z));
    f->AddTranslation(D3DRMCOMBINE_BEFORE, static_cast<D3DVALUE>(move.x), static_cast<D3DVALUE>(move.y),
                      static_cast<D3DVALUE>(-move.z));
    const COLORREF bg = Y_VecGetBackgroundColor(h);
    // Set before the viewport is cleared, since Clear fills it with this colour.
    e->pScene->SetSceneBackgroundRGB((bg & 0xFF) / 256.0f, ((bg >> 8) & 0xFF) / 256.0f, ((bg >> 16) & 0xFF) / 256.0f);
    _VECTORCAMERA cam{};
    cam.nSize = 60;
    Y_VecGetCamera(h, &cam);
    f->AddRotation(D3DRMCOMBINE_BEFORE, 1, 0, 0, -rad(cam.Phi));
    f->AddRotation(D3DRMCOMBINE_BEFORE, 0, 0, 1, rad(cam.Theta));
    if (e->pScene->Move(1.0f) != D3DRM_OK || e->pViewport->Clear() != D3DRM_OK ||
        e->pViewport->Render(e->pScene) != D3DRM_OK || dev->Update() != D3DRM_OK)
        return YX_ERR_NO_MEMORY;
    return YX_OK;
}

} // namespace

extern "C" YX_EXPORT BOOL DllMain(void *, DWORD, void *) { return TRUE; }

YX_API void *Y_VecEngineCreate(HWND hWnd, _VECTORHANDLE *pVector, uint32_t, int *pStatus) try {
    auto fail = [&](int status) -> void * {
        if (pStatus) *pStatus = status;
        return nullptr;
    };
    HDC dc = GetDC(hWnd);
    if (!dc) return fail(YX_ERR_NO_MEMORY);
    const int depth = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(hWnd, dc);
    // Palette displays are refused before anything is allocated, so there is nothing to release.
    if (depth == 8) return fail(YX_ERR_VEC_INVALID_ENGINE);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DxEngine));
    auto *e = mem ? static_cast<DxEngine *>(GlobalLock(mem)) : nullptr;
    if (!e) {
        if (mem) GlobalFree(mem);
        return fail(YX_ERR_NO_MEMORY);
    }
    // The field is a fixed 44, eleven fields of four bytes. With eight-byte pointers the structure
    // is larger, so the allocation goes by sizeof.
    e->nSize = 44;
    e->hWnd = hWnd;
    int w = 0, h = 0;
    // Each step uses the result of an earlier one, and the chain stops at the first failure,
    // including a null drawing.
    bool ok = pVector && Direct3DRMCreate(&e->pRM) == D3DRM_OK &&
              DirectDrawCreateClipper(0, &e->pClipper, nullptr) == D3DRM_OK &&
              e->pClipper->SetHWnd(0, hWnd) == D3DRM_OK && ClientSize(hWnd, &w, &h) &&
              e->pRM->CreateDeviceFromClipper(e->pClipper, nullptr, w, h, &e->pDevice) == D3DRM_OK &&
              e->pDevice->SetQuality(D3DRMSHADE_GOURAUD | D3DRMLIGHT_ON | D3DRMFILL_SOLID) == D3DRM_OK;
    if (ok) {
        const bool sixteen = depth == 16;
        e->pDevice->SetShades(sixteen ? 32 : 256);
        e->pRM->SetDefaultTextureColors(64);
        e->pRM->SetDefaultTextureShades(sixteen ? 32 : 256);
        e->pDevice->SetDither(FALSE);
    }
    int status = ok ? BuildScene(e, pVector) : YX_ERR_NO_MEMORY;
    if (status == YX_OK &&
        (e->pRM->CreateViewport(e->pDevice, e->pCamera, 0, 0, e->pDevice->GetWidth(), e->pDevice->GetHeight(),
                                &e->pViewport) != D3DRM_OK ||
         e->pViewport->SetBack(5000.0f) != D3DRM_OK))
        status = YX_ERR_NO_MEMORY;
    if (status != YX_OK) {
        FreeRecord(e);
        return fail(status);
    }
    if (pStatus) *pStatus = YX_OK;
    return e;
} YX_CATCH(nullptr)

YX_API int Y_VecEngineFree(void *pRecord) try {
    if (pRecord) FreeRecord(static_cast<DxEngine *>(pRecord));
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecEngineSetViewport(_VECTORHANDLE *pVector, const RECT *pViewport) try {
    DxEngine *e = RecordOf(pVector);
    if (!e || !pViewport) return YX_OK;
    // Right and bottom are read as width and height, as the copy in Y_VecEngineRealize also does.
    // A zero size changes nothing and counts as success.
    const int w = pViewport->right, h = pViewport->bottom;
    if (w == 0 || h == 0) return YX_OK;
    if (!e->pViewport || !e->pDevice) return YX_ERR_NO_MEMORY;
    if (static_cast<int>(e->pViewport->GetWidth()) == w && static_cast<int>(e->pViewport->GetHeight()) == h)
        return YX_OK;
    if (w < 0 || h < 0) return YX_ERR_NO_MEMORY;
    // A device has a fixed size, so a new one is made. Its settings are read before the old one
    // goes and put back afterwards; scene and camera stay.
    const BOOL dither = e->pDevice->GetDither();
    const DWORD quality = e->pDevice->GetQuality(), texture = e->pDevice->GetTextureQuality(),
                shades = e->pDevice->GetShades();
    Drop(e->pViewport);
    Drop(e->pDevice);
    if (e->pRM->CreateDeviceFromClipper(e->pClipper, nullptr, w, h, &e->pDevice) != D3DRM_OK)
        return YX_ERR_NO_MEMORY;
    e->pDevice->SetDither(dither);
    e->pDevice->SetQuality(quality);
    e->pDevice->SetTextureQuality(texture);
    e->pDevice->SetShades(shades);
    if (e->pRM->CreateViewport(e->pDevice, e->pCamera, 0, 0, e->pDevice->GetWidth(), e->pDevice->GetHeight(),
                               &e->pViewport) != D3DRM_OK ||
        e->pViewport->SetBack(400.0f) != D3DRM_OK)
        return YX_ERR_NO_MEMORY;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecEnginePaint(HDC, _VECTORHANDLE *pVector, int) try {
    DxEngine *e = RecordOf(pVector);
    // The viewport is tested as well because a failed resize can leave the record without one.
    if (!e || !e->pViewport) return YX_ERR_NO_MEMORY;
    return Paint(e, pVector);
} YX_CATCH(-1)

YX_API int Y_VecEngineRealize(HDC hDC, _VECTORHANDLE *pVector, int, int bErase) try {
    DxEngine *e = RecordOf(pVector);
    if (!e || !e->hWnd) return YX_ERR_PARAMETER;
    if (!e->pViewport) return YX_ERR_NO_MEMORY;
    // The scene is rendered into the window first and its pixels are then copied one to one, so
    // the output has the window's resolution.
    int status = Paint(e, pVector);
    if (status != YX_OK) return status;
    HDC wdc = GetDC(e->hWnd);
    if (!wdc) return YX_ERR_NO_MEMORY;
    RECT vp{};
    Y_VecGetViewport(pVector, &vp);
    if (bErase) {
        HBRUSH b = CreateSolidBrush(Y_VecGetBackgroundColor(pVector));
        FillRect(hDC, &vp, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    BitBlt(hDC, vp.left, vp.top, vp.right, vp.bottom, wdc, vp.left, vp.top, SRCCOPY);
    ReleaseDC(e->hWnd, wdc);
    return YX_OK;
} YX_CATCH(-1)

YX_API HDC Y_VecEngineGetDC(_VECTORHANDLE *pVector) try {
    DxEngine *e = RecordOf(pVector);
    return e ? GetDC(e->hWnd) : nullptr;
} YX_CATCH(0)

YX_API int Y_VecEngineReleaseDC(_VECTORHANDLE *pVector, HDC hDC) try {
    DxEngine *e = RecordOf(pVector);
    return e ? ReleaseDC(e->hWnd, hDC) : 0;
} YX_CATCH(-1)
