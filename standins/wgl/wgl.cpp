// OpenGL rendering contexts on device contexts, over Mesa's off-screen
// renderer. A context bound to a DC renders into a 32-bit top-down DIB
// section of the DC's size that starts as a copy of the DC's pixels (so a
// picture drawn without clearing keeps what was there); the pixels go back
// into the DC when a single-buffered context is released or at SwapBuffers.
// Mesa draws into a buffer of its own and copies it out when flushed, so
// the DC's pixels are drawn into that buffer when a context is bound.
#include <yx/yxwgl.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <mutex>
#include <set>

namespace {

struct Context {
    OSMesaContext mesa = nullptr;
    bool doubleBuffered = false;
    bool used = false;       // made current once: it may own display lists
    bool current = false;    // current on some thread
    HDC dc = nullptr;        // the DC it is bound to while current
    HWND wnd = nullptr;
    // the buffer: a DIB section selected into a memory DC
    HDC mem = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    void *bits = nullptr;
    int width = 0, height = 0;
};

std::mutex g_mu;
std::set<Context *> g_live;
thread_local Context *t_current = nullptr;

Context *Live(HGLRC h) {
    auto *c = reinterpret_cast<Context *>(h);
    return g_live.count(c) ? c : nullptr;
}

OSMesaContext NewMesa(OSMesaContext share) { return OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, share); }

// The DC's drawing size: a window's client area, a memory DC's bitmap, or
// the device.
void DcSize(HDC dc, int *w, int *h) {
    *w = *h = 0;
    if (WindowFromDC(dc)) {
        RECT rc{}; // a fresh window DC's clip box is its client area
        if (GetClipBox(dc, &rc) != RGN_ERROR) *w = rc.right, *h = rc.bottom;
    } else if (HGDIOBJ bmp = GetCurrentObject(dc, OBJ_BITMAP)) {
        BITMAP bm{};
        if (GetObjectA(bmp, sizeof bm, &bm)) *w = bm.bmWidth, *h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    } else {
        *w = GetDeviceCaps(dc, HORZRES);
        *h = GetDeviceCaps(dc, VERTRES);
    }
    if (*w < 1) *w = 1;
    if (*h < 1) *h = 1;
}

void DropBuffer(Context &c) {
    if (c.mem) {
        SelectObject(c.mem, c.oldBitmap);
        DeleteDC(c.mem);
    }
    if (c.dib) DeleteObject(reinterpret_cast<HGDIOBJ>(c.dib));
    c.mem = nullptr, c.dib = nullptr, c.oldBitmap = nullptr, c.bits = nullptr;
    c.width = c.height = 0;
}

bool MakeBuffer(Context &c, int w, int h) {
    if (c.dib && c.width == w && c.height == h) return true;
    DropBuffer(c);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    c.dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &c.bits, nullptr, 0);
    c.mem = c.dib ? CreateCompatibleDC(nullptr) : nullptr;
    if (!c.dib || !c.mem || !c.bits) {
        DropBuffer(c);
        return false;
    }
    c.oldBitmap = SelectObject(c.mem, reinterpret_cast<HGDIOBJ>(c.dib));
    c.width = w, c.height = h;
    return true;
}

// Mesa's own buffer takes the DIB's pixels (rows top first); a context's
// first depth buffer starts far.
void LoadPixels(Context &c, bool fresh) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelZoom(1.0f, -1.0f);
    glWindowPos2i(0, c.height);
    glDrawPixels(c.width, c.height, GL_BGRA, GL_UNSIGNED_BYTE, c.bits);
    if (fresh) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glPopClientAttrib();
    glPopAttrib();
}

void WriteBack(Context &c) {
    glFinish();
    BitBlt(c.dc, 0, 0, c.width, c.height, c.mem, 0, 0, SRCCOPY);
}

// Releases the thread's current context from its DC.
void Unbind() {
    Context *c = t_current;
    if (!c) return;
    if (!c->doubleBuffered) WriteBack(*c);
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    c->current = false;
    c->dc = nullptr;
    c->wnd = nullptr;
    t_current = nullptr;
}

BOOL Swap(HDC dc) {
    Context *c = t_current;
    if (!c || !c->doubleBuffered) return FALSE;
    HWND wnd = WindowFromDC(dc);
    if (c->dc != dc && (!wnd || wnd != c->wnd)) return FALSE;
    glFinish();
    BitBlt(dc, 0, 0, c->width, c->height, c->mem, 0, 0, SRCCOPY);
    return TRUE;
}

struct RegisterSwap {
    RegisterSwap() { YxSetSwapBuffersHandler(Swap); }
    ~RegisterSwap() { YxSetSwapBuffersHandler(nullptr); }
} g_registerSwap;

} // namespace

YXPLAT_API HGLRC wglCreateContext(HDC hDC) {
    const int format = hDC ? GetPixelFormat(hDC) : 0;
    PIXELFORMATDESCRIPTOR pfd{};
    if (!format || !DescribePixelFormat(hDC, format, sizeof pfd, &pfd) || !(pfd.dwFlags & PFD_SUPPORT_OPENGL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto *c = new Context;
    c->mesa = NewMesa(nullptr);
    if (!c->mesa) {
        delete c;
        return nullptr;
    }
    c->doubleBuffered = (pfd.dwFlags & PFD_DOUBLEBUFFER) != 0;
    std::lock_guard<std::mutex> lock(g_mu);
    g_live.insert(c);
    return reinterpret_cast<HGLRC>(c);
}

YXPLAT_API BOOL wglDeleteContext(HGLRC hRC) {
    std::lock_guard<std::mutex> lock(g_mu);
    Context *c = Live(hRC);
    if (!c) return FALSE;
    if (c->current) {
        if (c != t_current) return FALSE; // current on another thread
        Unbind();
    }
    DropBuffer(*c);
    OSMesaDestroyContext(c->mesa);
    g_live.erase(c);
    delete c;
    return TRUE;
}

YXPLAT_API BOOL wglMakeCurrent(HDC hDC, HGLRC hRC) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!hRC) {
        Unbind();
        return TRUE;
    }
    Context *c = Live(hRC);
    if (!c || !hDC || (c->current && c != t_current) || !GetPixelFormat(hDC)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Unbind();
    int w, h;
    DcSize(hDC, &w, &h);
    if (!MakeBuffer(*c, w, h)) return FALSE;
    // start from what the DC shows
    BitBlt(c->mem, 0, 0, w, h, hDC, 0, 0, SRCCOPY);
    const bool fresh = !c->used;
    if (!OSMesaMakeCurrent(c->mesa, c->bits, GL_UNSIGNED_BYTE, w, h)) return FALSE;
    OSMesaPixelStore(OSMESA_Y_UP, 0); // rows top first, as the DIB keeps them
    LoadPixels(*c, fresh);
    c->current = c->used = true;
    c->dc = hDC;
    c->wnd = WindowFromDC(hDC);
    t_current = c;
    return TRUE;
}

YXPLAT_API HGLRC wglGetCurrentContext(void) { return reinterpret_cast<HGLRC>(t_current); }

YXPLAT_API HDC wglGetCurrentDC(void) { return t_current ? t_current->dc : nullptr; }

// Mesa shares lists only from creation on, so the second context is made
// again over the first's list space; it must not have been used yet.
YXPLAT_API BOOL wglShareLists(HGLRC hRC1, HGLRC hRC2) {
    std::lock_guard<std::mutex> lock(g_mu);
    Context *a = Live(hRC1), *b = Live(hRC2);
    if (!a || !b || a == b || b->used || b->current) return FALSE;
    OSMesaContext again = NewMesa(a->mesa);
    if (!again) return FALSE;
    OSMesaDestroyContext(b->mesa);
    b->mesa = again;
    return TRUE;
}
