/* The OpenGL binding to device contexts (wgl calls), over Mesa's off-screen
 * renderer: a context renders into a buffer of the DC's size that starts
 * with the DC's pixels and goes back into the DC when the context is
 * released from it (single-buffered formats) or at SwapBuffers. */
#ifndef YX_WGL_H
#define YX_WGL_H

#include <yx/yxplatform.h>

typedef struct YxHGLRC__ *HGLRC;

/* A context for the pixel format set on the DC; null when none is set. */
YXPLAT_API HGLRC wglCreateContext(HDC hDC);
YXPLAT_API BOOL wglDeleteContext(HGLRC hRC);
/* Null context: the calling thread's current context is released. */
YXPLAT_API BOOL wglMakeCurrent(HDC hDC, HGLRC hRC);
YXPLAT_API HGLRC wglGetCurrentContext(void);
YXPLAT_API HDC wglGetCurrentDC(void);
/* hRC2, which must have no display lists yet, shares hRC1's lists. */
YXPLAT_API BOOL wglShareLists(HGLRC hRC1, HGLRC hRC2);

#endif
