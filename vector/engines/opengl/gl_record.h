// The OpenGL view engine's 84-byte record (the kernel keeps its address in
// the drawing).
#pragma once

#include <yx/yxveckernel.h>
#include <yx/yxwgl.h>

#include <cstdint>

#pragma pack(push, 1)
struct GlEngine {
    uint32_t nSize;   // 84
    uint32_t dwFlags; // bit 0: double-buffered window
    HGLRC hContext;
    HWND hWnd;
    int32_t nList;
    _VECTORPOINT Centre;
    double Extent[3];
    double Unit;
};
#pragma pack(pop)
