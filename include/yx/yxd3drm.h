/* A small retained-mode 3D interface in the manner of Direct3D Retained
 * Mode: frames in a tree carrying transformations, lights and meshes of
 * coloured faces, a device drawing into a window through a clipper, and a
 * viewport seen from a camera frame. Frames use row vectors (a point p
 * becomes p x M) in a left-handed space: the camera looks along +z with +y
 * up. Scenes are drawn through Mesa's off-screen renderer.
 *
 * Objects are reference counted (Release frees at zero); methods answer
 * D3DRM_OK or an error. Faces are drawn from both sides. */
#ifndef YX_D3DRM_H
#define YX_D3DRM_H

#include <yx/yxplatform.h>


typedef float D3DVALUE;
#define D3DRM_OK 0
#define D3DRMERR_BADVALUE ((HRESULT)0x88760316)
#define D3DRMERR_BADOBJECT ((HRESULT)0x88760327)
#define D3DRMERR_FAILED ((HRESULT)0x80004005)

/* how a new transformation meets a frame's own */
#define D3DRMCOMBINE_REPLACE 0
#define D3DRMCOMBINE_BEFORE 1
#define D3DRMCOMBINE_AFTER 2

#define D3DRMLIGHT_AMBIENT 0
#define D3DRMLIGHT_POINT 1

/* quality: shade (mask 7), lighting (mask 0x38), fill (mask 0x1C0) */
#define D3DRMSHADE_FLAT 0
#define D3DRMSHADE_GOURAUD 1
#define D3DRMLIGHT_OFF 0
#define D3DRMLIGHT_ON 8
#define D3DRMFILL_POINTS 0
#define D3DRMFILL_WIREFRAME 0x40
#define D3DRMFILL_SOLID 0x80
typedef DWORD D3DRMRENDERQUALITY;

#ifdef __cplusplus

struct IYxRMObject {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IYxRMObject() = default;
};

struct IDirectDrawClipper : IYxRMObject {
    virtual HRESULT SetHWnd(DWORD dwFlags, HWND hWnd) = 0;
};

struct IDirect3DRMLight : IYxRMObject {
    virtual HRESULT SetColorRGB(D3DVALUE r, D3DVALUE g, D3DVALUE b) = 0;
};

struct IDirect3DRMFace : IYxRMObject {
    virtual HRESULT AddVertex(D3DVALUE x, D3DVALUE y, D3DVALUE z) = 0;
    virtual HRESULT SetColorRGB(D3DVALUE r, D3DVALUE g, D3DVALUE b) = 0;
};

struct IDirect3DRMMeshBuilder : IYxRMObject {
    virtual HRESULT CreateFace(IDirect3DRMFace **ppFace) = 0;
    virtual HRESULT AddFace(IDirect3DRMFace *pFace) = 0;
    virtual int GetFaceCount() = 0;
};

struct IDirect3DRMFrame : IYxRMObject {
    virtual HRESULT AddLight(IDirect3DRMLight *pLight) = 0;
    virtual HRESULT AddVisual(IDirect3DRMMeshBuilder *pVisual) = 0;
    /* relative to the reference frame (null: the scene) */
    virtual HRESULT SetPosition(IDirect3DRMFrame *pRef, D3DVALUE x, D3DVALUE y, D3DVALUE z) = 0;
    virtual HRESULT SetRotation(IDirect3DRMFrame *pRef, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) = 0;
    virtual HRESULT AddRotation(int combine, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) = 0;
    virtual HRESULT AddScale(int combine, D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) = 0;
    virtual HRESULT AddTranslation(int combine, D3DVALUE x, D3DVALUE y, D3DVALUE z) = 0;
    virtual HRESULT SetSceneBackgroundRGB(D3DVALUE r, D3DVALUE g, D3DVALUE b) = 0;
    virtual HRESULT Move(D3DVALUE delta) = 0;
    /* the frame's own transformation, row-major, row vectors */
    virtual HRESULT GetTransform(D3DVALUE m[4][4]) = 0;
};

struct IDirect3DRMDevice : IYxRMObject {
    virtual HRESULT SetQuality(D3DRMRENDERQUALITY q) = 0;
    virtual D3DRMRENDERQUALITY GetQuality() = 0;
    virtual HRESULT SetShades(DWORD n) = 0;
    virtual DWORD GetShades() = 0;
    virtual HRESULT SetDither(BOOL b) = 0;
    virtual BOOL GetDither() = 0;
    virtual HRESULT SetTextureQuality(DWORD q) = 0;
    virtual DWORD GetTextureQuality() = 0;
    virtual DWORD GetWidth() = 0;
    virtual DWORD GetHeight() = 0;
    /* shows what the viewports rendered in the clipper's window */
    virtual HRESULT Update() = 0;
};

struct IDirect3DRMViewport : IYxRMObject {
    virtual HRESULT SetBack(D3DVALUE back) = 0;
    virtual D3DVALUE GetBack() = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT Render(IDirect3DRMFrame *pScene) = 0;
    virtual DWORD GetWidth() = 0;
    virtual DWORD GetHeight() = 0;
};

struct IDirect3DRM : IYxRMObject {
    /* a parent of null makes a root (a scene) */
    virtual HRESULT CreateFrame(IDirect3DRMFrame *pParent, IDirect3DRMFrame **ppFrame) = 0;
    virtual HRESULT CreateLightRGB(int type, D3DVALUE r, D3DVALUE g, D3DVALUE b, IDirect3DRMLight **ppLight) = 0;
    virtual HRESULT CreateMeshBuilder(IDirect3DRMMeshBuilder **ppMesh) = 0;
    virtual HRESULT CreateDeviceFromClipper(IDirectDrawClipper *pClipper, const void *pGuid, int width, int height,
                                            IDirect3DRMDevice **ppDevice) = 0;
    /* the front plane at 1, the field (half the view's larger side at the
     * front plane) 0.5, the back plane 100 until SetBack */
    virtual HRESULT CreateViewport(IDirect3DRMDevice *pDevice, IDirect3DRMFrame *pCamera, DWORD x, DWORD y,
                                   DWORD width, DWORD height, IDirect3DRMViewport **ppViewport) = 0;
    virtual HRESULT SetDefaultTextureColors(DWORD n) = 0;
    virtual HRESULT SetDefaultTextureShades(DWORD n) = 0;
};

YX_EXTERN_C YX_EXPORT HRESULT Direct3DRMCreate(IDirect3DRM **ppRM);
YX_EXTERN_C YX_EXPORT HRESULT DirectDrawCreateClipper(DWORD dwFlags, IDirectDrawClipper **ppClipper, void *pOuter);

#endif

#endif
