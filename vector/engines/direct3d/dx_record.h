// The 3D view engine's record (the kernel keeps its address in the drawing);
// pointer fields at their natural alignment, the size field holds 44.
#pragma once

#include <yx/yxd3drm.h>

#include <cstdint>

struct DxEngine {
    uint32_t nSize; // 44
    HWND hWnd;
    IDirect3DRM *pRM;
    IDirectDrawClipper *pClipper;
    IDirect3DRMDevice *pDevice;
    IDirect3DRMFrame *pScene;
    IDirect3DRMFrame *pCamera;
    IDirect3DRMViewport *pViewport;
    IDirect3DRMMeshBuilder *pMesh;
    IDirect3DRMFrame *pFrame;
    IDirect3DRMLight *pAmbient;
};
