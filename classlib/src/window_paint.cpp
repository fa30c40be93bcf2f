// YBitmapWindow: the plain paint, the effect paint on one worker thread per
// window, the background, the paint settings, painting while a file loads
// and the progress paint of Picturize.
#include "window_internal.h"

#include <algorithm>
#include <utility>

using namespace yx::classlib;

namespace {

constexpr UINT_PTR kFrameTimer = 1;

RECT Inflated(RECT r, int n) {
    InflateRect(&r, n, n);
    return r;
}

} // namespace

// Answers kCanceled only while a worker is alive and a stop was requested. With no worker running,
// a leftover stop flag cancels nothing and the answer is 1.
int YBitmapWindow::StatusCallBack(int) { return IsPaintActive() && m_bStopRequest ? kCanceled : 1; }

// Polls with a zero timeout: WAIT_TIMEOUT means the thread has not ended. A finished worker whose
// handle is still open counts as inactive.
int YBitmapWindow::IsPaintActive() {
    return m_hPaintThread && WaitForSingleObject(m_hPaintThread, 0) == WAIT_TIMEOUT ? 1 : 0;
}

// Asks the worker to stop, waits without a time limit and then closes its handle. It must not run
// on the worker itself, which would wait for its own end.
void YBitmapWindow::EndPaintThread() {
    if (!m_hPaintThread) return;
    m_bStopRequest = 1;
    SetThreadPriority(m_hPaintThread, THREAD_PRIORITY_TIME_CRITICAL);
    // what the worker sends to windows of this thread is delivered meanwhile
    for (;;) {
        // WAIT_OBJECT_0 means the thread has ended, and one more means a sent message is waiting.
        // Other results, a failed wait included, also leave the loop.
        const DWORD r = MsgWaitForMultipleObjects(1, &m_hPaintThread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) break;
        MSG msg;
        // The peek removes nothing from the queue, but the call itself delivers pending sent
        // messages. Without it a worker blocked in SendMessage to this thread and this wait would
        // hold each other up forever.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(m_hPaintThread);
    m_hPaintThread = nullptr;
    m_dwPaintThreadId = 0;
    // Cleared only after the thread is gone. If it stayed set, the next worker would skip its
    // passes.
    m_bStopRequest = 0;
}

// Paints synchronously, since UpdateWindow sends WM_PAINT directly. Without a bitmap only the
// auto-paint flag counts; with one, the paint lock must also be zero and the client area not
// empty. A null pRect invalidates the whole client area.
void YBitmapWindow::Repaint(RECT *pRect) {
    if (!m_hWnd) return;
    if (m_bAutoPaint && !IsAllocated()) {
        InvalidateRect(m_hWnd, pRect, FALSE);
        UpdateWindow(m_hWnd);
        return;
    }
    if (!m_bAutoPaint || m_nPaintLock > 0 || !IsAllocated() || IsRectEmpty(&m_rcClient)) return;
    InvalidateRect(m_hWnd, pRect, FALSE);
    UpdateWindow(m_hWnd);
}

// Decides between the effect worker and a plain paint. An old worker is always ended first, so at
// most one draws into the window.
void YBitmapWindow::onPaint() {
    RECT update;
    if (!GetUpdateRect(m_hWnd, &update, FALSE)) return;
    HDC probe = GetDC(m_hWnd);
    RECT box{0, 0, 0, 0};
    // The clip box of a fresh window DC bounds the visible client area. Comparing the update
    // rectangle with it tells a full repaint from a partial one.
    GetClipBox(probe, &box);
    ReleaseDC(m_hWnd, probe);
    const bool full = IsRectEmpty(&update) || EqualRect(&update, &box);
    // Must be set before EndPaintThread, because the outgoing worker reads it last. A full repaint
    // will replace its picture, so it can skip its final plain paint; a partial one covers only a
    // part, so the worker still has to complete the image.
    m_bFinalPlainPaint = full && m_hPaintThread ? 0 : 1;
    EndPaintThread();
    // Effects need a full repaint and neither a drag nor a floater. Otherwise uncovering a corner
    // of the window would replay the whole transition.
    const bool effects = !m_bDragActive && !m_bFloater && full && (m_bPaintTransition || m_bPaintEffect);
    m_bStopRequest = 0;
    _EFXDLGPARM parameters{};
    parameters.uStructSize = sizeof parameters;
    if (YPaintEffect *effect = EffectObject()) effect->GetEffectParameters(&parameters);
    m_bEffectOnly = m_bPaintEffect && parameters.bTransparent ? 1 : 0;
    if (effects) {
        PAINTSTRUCT ps;
        // Nothing is drawn between these two calls. They validate the update region, as the worker
        // draws through GetDC, which does not, and WM_PAINT would keep coming.
        BeginPaint(m_hWnd, &ps);
        EndPaint(m_hWnd, &ps);
        m_bFinalPlainPaint = 1;
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        m_hPaintThread = CreateThread(nullptr, 0, PaintThreadCS, this, 0, &m_dwPaintThreadId);
        return;
    }
    PaintFast();
}

// Tries the gradient, or else the pattern, and falls back to a solid fill. A gradient that fails
// goes straight to the solid colour, even when patterns are enabled. The direct gradient and the
// pattern draw on the DC the effect object already holds, so the caller must have set it.
void YBitmapWindow::FillBackground(HDC hDC, bool bGradientDirect) {
    YPaintEffect *effect = EffectObject();
    const RECT client = m_rcClient;
    if (m_bDrawGradient && effect) {
        if (bGradientDirect) {
            if (effect->DrawGradient(const_cast<RECT *>(&client), m_uGradientStyle) == 1) return;
        } else {
            // The gradient is built off screen and copied in one step, so the clip region selected
            // into hDC applies to it and no partial gradient shows.
            HDC memory = CreateCompatibleDC(hDC);
            HBITMAP bitmap = CreateCompatibleBitmap(hDC, client.right, client.bottom);
            bool done = false;
            if (memory && bitmap) {
                HGDIOBJ old = SelectObject(memory, reinterpret_cast<HGDIOBJ>(bitmap));
                // SetDC hands back the previous DC. It is put back before the memory DC is
                // deleted, so the effect object is not left with a dead one.
                HDC kept = effect->SetDC(memory);
                RECT r = client;
                if (effect->DrawGradient(&r, m_uGradientStyle) == 1)
                    done = BitBlt(hDC, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY) != FALSE;
                effect->SetDC(kept);
                // A bitmap cannot be deleted properly while it is selected into a DC, so the old
                // one goes back first.
                SelectObject(memory, old);
            }
            if (bitmap) DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
            if (memory) DeleteDC(memory);
            if (done) return;
        }
    } else if (m_bDrawPattern && effect) {
        RECT r = client;
        if (effect->DrawPattern(&r, m_uPatternStyle) == 1) return;
    }
    HBRUSH brush = CreateSolidBrush(GetPatternBackColor());
    HGDIOBJ old = SelectObject(hDC, reinterpret_cast<HGDIOBJ>(brush));
    PatBlt(hDC, 0, 0, client.right, client.bottom, PATCOPY);
    SelectObject(hDC, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

// Paints one WM_PAINT on the calling thread: background, image or effect, OnDraw, then the floater
// on top. Paint and effect objects borrow the DC only until EndPaint.
void YBitmapWindow::PaintFast() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    // Grows the update rectangle by 3 pixels on each side: 10 to 20 becomes 7 to 23.
    m_rcClipDst = Inflated(ps.rcPaint, 3);
    YPaint *paint = PaintObject();
    YPaintEffect *effect = EffectObject();
    if (paint) paint->SetDC(dc);
    if (effect) effect->SetDC(dc);

    RECT dst = m_rcDst;
    // A destination with top below bottom gets its edges swapped in this copy only, so the size
    // test gets a positive height and m_rcDst keeps its orientation.
    if (dst.top > dst.bottom) std::swap(dst.top, dst.bottom);
    // True when the image is smaller than the client area in either direction. With a client of
    // 400 x 300 and an image of 400 x 200, 200 < 300 asks for a background.
    bool background = (dst.right - dst.left) < m_rcClient.right || (dst.bottom - dst.top) < m_rcClient.bottom;
    const RECT visible = VisibleRect();
    HRGN outside = CreateRectRgnIndirect(&m_rcClient);
    HRGN inside = CreateRectRgnIndirect(&visible);
    // What remains of the client area after taking out the visible image is the background.
    // Clipping to it keeps the fill from flashing over the image. An effect-only paint skips the
    // clip, because its transparent effect needs the background under the image too.
    if (CombineRgn(outside, outside, inside, RGN_DIFF) != NULLREGION) {
        background = true;
        if (!m_bEffectOnly) SelectClipRgn(dc, outside);
    }
    if (m_bEffectOnly) background = true;
    if (background) FillBackground(dc, false);
    // Removes the clip so that the image can be drawn. SelectClipRgn works on a copy of the
    // region, so both regions can be deleted here.
    SelectClipRgn(dc, nullptr);
    DeleteObject(reinterpret_cast<HGDIOBJ>(outside));
    DeleteObject(reinterpret_cast<HGDIOBJ>(inside));

    if (m_bEffectOnly) {
        // Pass 1 of 1 asks for the complete effect in a single step, as no worker is running to
        // play the passes.
        if (effect) effect->PaintBitmap(m_uPaintEffect, 1, 1, m_ulROP3);
    } else if (paint) {
        paint->PaintDC(m_ulROP3);
    }
    RECT painted = ps.rcPaint;
    OnDraw(dc, painted);
    DrawFloater(dc, 0, 1);
    EndPaint(m_hWnd, &ps);
    // The DC is no longer valid after EndPaint, so neither object may keep it.
    if (paint) paint->SetDC(nullptr);
    if (effect) effect->SetDC(nullptr);
    m_rcClipDst = m_rcClient;
    Send(YBWN_PAINTDONE, reinterpret_cast<LPARAM>(m_hWnd));
}

DWORD WINAPI YBitmapWindow::PaintThreadCS(void *pObject) {
    auto *self = static_cast<YBitmapWindow *>(pObject);
    // GDI batches calls per thread. A limit of 1 sends each call to the screen at once, so the
    // steps of an effect become visible as they are drawn.
    GdiSetBatchLimit(1);
    if (self->m_uFrameTimer && self->m_hWnd) {
        KillTimer(self->m_hWnd, kFrameTimer);
        self->m_uFrameTimer = 0;
    }
    self->PaintThread();
    if (self->m_bFloater && !self->m_uFrameTimer && self->m_uRgnFrameType == 1 && self->m_hWnd)
        self->m_uFrameTimer = SetTimer(self->m_hWnd, kFrameTimer, 100, nullptr);
    self->m_bStopRequest = 0;
    return 0;
}

// Runs on the worker: background, transition passes, effect passes, then the final plain paint. A
// stop request ends the passes but does not skip the cleanup or the last notification.
void YBitmapWindow::PaintThread() {
    HWND w = m_hWnd;
    if (!w) return;
    YPaint *paint = PaintObject();
    YPaintEffect *effect = EffectObject();
    // Both objects are needed. Returning here comes before any DC is taken or setting changed, so
    // there is nothing to undo.
    if (!paint || !effect) return;
    HDC dc = GetDC(w);
    effect->SetDC(dc);
    FillBackground(dc, true);
    // The previous states of both switches are kept and put back after the passes, before the
    // final plain paint.
    const UINT keptStatus = effect->EnableStatusCallBack(1);
    const UINT keptRedirect = EnableRedirectStatusCallBack(1);

    if (m_bPaintTransition) {
        RECT visible = VisibleRect();
        HDC tdc = GetDC(w);
        effect->SetDC(tdc);
        // The stop flag and the enable flag are read again before each pass, so either can end the
        // series early. Passes count from 1, while PaintNotification gets them from 0; its second
        // argument is 0 for transitions and 1 for effects.
        for (UINT pass = 1; pass <= m_uMaxTransitionPasses && !m_bStopRequest && m_bPaintTransition; ++pass) {
            PaintNotification(int(pass) - 1, 0);
            effect->PaintTransition(&visible, m_uTransition, m_uTransitionEffect, pass, m_uMaxTransitionPasses,
                                    SRCCOPY);
            // The record lives on this stack, so a receiver must not keep its address after
            // handling the notification.
            YBWPASSINFO info{w, this, pass, 0};
            Send(YBWN_PAINTPASS, reinterpret_cast<LPARAM>(&info));
        }
        ReleaseDC(w, tdc);
    }
    if (m_bPaintEffect && !m_bStopRequest) {
        m_rcClipDst = m_rcClient;
        HDC edc = GetDC(w);
        effect->SetDC(edc);
        for (UINT pass = 1; pass <= m_uMaxEffectPasses && !m_bStopRequest && m_bPaintEffect; ++pass) {
            PaintNotification(int(pass) - 1, 1);
            effect->PaintBitmap(m_uPaintEffect, pass, m_uMaxEffectPasses, m_ulROP3);
            YBWPASSINFO info{w, this, pass, 1};
            Send(YBWN_PAINTPASS, reinterpret_cast<LPARAM>(&info));
        }
        ReleaseDC(w, edc);
    }
    effect->EnableStatusCallBack(keptStatus);
    EnableRedirectStatusCallBack(keptRedirect);
    // Replaces the result of the passes with the plain image, unless a full repaint is about to do
    // so or the effect itself is the final picture.
    if (m_bFinalPlainPaint == 1 && !m_bEffectOnly) {
        // The worker may get here because it was told to stop. With the flag still set,
        // StatusCallBack would answer kCanceled during this paint as well.
        m_bStopRequest = 0;
        m_rcClipDst = m_rcClient;
        HDC pdc = GetDC(w);
        paint->SetDC(pdc);
        paint->PaintDC(m_ulROP3);
        RECT client = m_rcClient;
        OnDraw(pdc, client);
        paint->SetDC(nullptr);
        ReleaseDC(w, pdc);
    }
    effect->SetDC(nullptr);
    ReleaseDC(w, dc);
    // Sent after stopped runs too, so it marks the end of the worker's drawing, not that every
    // pass was shown.
    Send(YBWN_PAINTDONE, reinterpret_cast<LPARAM>(w));
}

// ---- settings -------------------------------------------------------------------------------

UINT YBitmapWindow::EnableDrawGradient(UINT u) { return std::exchange(m_bDrawGradient, u); }
UINT YBitmapWindow::IsDrawGradientEnabled() { return m_bDrawGradient; }
// The Enable functions here store the value and return the previous one, which lets a caller
// restore it. They do not repaint.
UINT YBitmapWindow::EnableDrawPattern(UINT u) { return std::exchange(m_bDrawPattern, u); }
UINT YBitmapWindow::IsDrawPatternEnabled() { return m_bDrawPattern; }
// A running worker reads this flag before each pass, so clearing it ends the effect after the
// current pass.
UINT YBitmapWindow::EnablePaintEffect(UINT u) { return std::exchange(m_bPaintEffect, u); }
UINT YBitmapWindow::IsPaintEffectEnabled() { return m_bPaintEffect; }
UINT YBitmapWindow::EnablePaintTransition(UINT u) { return std::exchange(m_bPaintTransition, u); }
UINT YBitmapWindow::IsPaintTransitionEnabled() { return m_bPaintTransition; }
UINT YBitmapWindow::EnablePaintWhileLoad(UINT u) { return std::exchange(m_bPaintWhileLoad, u); }
UINT YBitmapWindow::IsPaintWhileLoadEnabled() { return m_bPaintWhileLoad; }
// Returns the previous code. It applies to effects and plain paints; transitions and the rows
// shown while loading use SRCCOPY.
unsigned long YBitmapWindow::SetROP3(unsigned long ulROP) { return std::exchange(m_ulROP3, ulROP); }
unsigned long YBitmapWindow::GetROP3() { return m_ulROP3; }
UINT YBitmapWindow::GetPaintEffect() { return m_uPaintEffect; }
UINT YBitmapWindow::GetTransitionEffect() { return m_uTransitionEffect; }
UINT YBitmapWindow::GetTransition() { return m_uTransition; }
UINT YBitmapWindow::GetMaxEffectPasses() { return m_uMaxEffectPasses; }
UINT YBitmapWindow::GetMaxTransitionPasses() { return m_uMaxTransitionPasses; }
UINT YBitmapWindow::GetGradientStyle() { return m_uGradientStyle; }
UINT YBitmapWindow::GetPatternStyle() { return m_uPatternStyle; }

// Styles 0 to 7 are accepted. 8 or more is refused and the old style stays.
int YBitmapWindow::SetPatternStyle(UINT uStyle) {
    if (uStyle > 7) return Recorded(kInvalidParameters);
    m_uPatternStyle = uStyle;
    return Recorded(1);
}

// The pattern colours live in the effect object, not in the window. Without that object the
// setters report kClassNotReady and the getters return 0, which is also the value of black.
int YBitmapWindow::SetPatternForeColor(COLORREF crColor) {
    YPaintEffect *effect = EffectObject();
    return effect ? effect->SetForegroundColor(crColor) : Recorded(kClassNotReady);
}
COLORREF YBitmapWindow::GetPatternForeColor() {
    YPaintEffect *effect = EffectObject();
    return effect ? COLORREF(effect->GetForegroundColor()) : 0;
}
int YBitmapWindow::SetPatternBackColor(COLORREF crColor) {
    YPaintEffect *effect = EffectObject();
    return effect ? effect->SetBackgroundColor(crColor) : Recorded(kClassNotReady);
}
COLORREF YBitmapWindow::GetPatternBackColor() {
    YPaintEffect *effect = EffectObject();
    return effect ? COLORREF(effect->GetBackgroundColor()) : 0;
}

namespace {

// Brings a pass count into 1 to 64 by remainder, not by clamping: 64 stays 64, 65 gives 0 and so
// becomes 1, and 70 becomes 5.
UINT Passes(UINT u) {
    u %= 65;
    return u ? u : 1;
}

} // namespace

// The adjusted pass count is written back into the caller's structure. The window's own copies
// change only when the effect object accepts the parameters, so a refusal leaves the old effect
// and pass count in force.
int YBitmapWindow::SetEffectParameters(_EFXDLGPARM *p) {
    if (!p) return Recorded(kInvalidParameters);
    YPaintEffect *effect = EffectObject();
    if (!effect) return Recorded(kClassNotReady);
    p->uMaxPass = Passes(p->uMaxPass);
    const int status = effect->SetEffectParameters(p);
    if (status == 1) {
        m_uPaintEffect = p->uEffect;
        m_uMaxEffectPasses = p->uMaxPass;
    }
    return status;
}

int YBitmapWindow::GetEffectParameters(_EFXDLGPARM *p) {
    if (!p) return Recorded(kInvalidParameters);
    YPaintEffect *effect = EffectObject();
    if (!effect) return Recorded(kClassNotReady);
    const int status = effect->GetEffectParameters(p);
    // The window's own values replace whatever the effect object reported, even when its status is
    // a failure.
    p->uEffect = m_uPaintEffect;
    p->uMaxPass = m_uMaxEffectPasses;
    return status;
}

int YBitmapWindow::SetTransitionParameters(_TRANSDLGPARM *p) {
    if (!p) return Recorded(kInvalidParameters);
    YPaintEffect *effect = EffectObject();
    if (!effect) return Recorded(kClassNotReady);
    p->uMaxPass = Passes(p->uMaxPass);
    const int status = effect->SetTransitionParameters(p);
    // As with effects, the three window values change together and only after the effect object
    // has accepted them.
    if (status == 1) {
        m_uTransition = p->uStyle;
        m_uTransitionEffect = p->uEffect;
        m_uMaxTransitionPasses = p->uMaxPass;
    }
    return status;
}

int YBitmapWindow::GetTransitionParameters(_TRANSDLGPARM *p) {
    if (!p) return Recorded(kInvalidParameters);
    YPaintEffect *effect = EffectObject();
    if (!effect) return Recorded(kClassNotReady);
    const int status = effect->GetTransitionParameters(p);
    p->uStyle = m_uTransition;
    p->uEffect = m_uTransitionEffect;
    p->uMaxPass = m_uMaxTransitionPasses;
    return status;
}

int YBitmapWindow::SetGradientParameters(_GRADDLGPARM *p) {
    if (!p) return Recorded(kInvalidParameters);
    YPaintEffect *effect = EffectObject();
    if (!effect) return Recorded(kClassNotReady);
    const int status = effect->SetGradientParameters(p);
    if (status == 1) m_uGradientStyle = p->uStyle;
    return status;
}

int YBitmapWindow::GetGradientParameters(_GRADDLGPARM *p) {
    if (!p) return Recorded(kInvalidParameters);
    YPaintEffect *effect = EffectObject();
    if (!effect) return Recorded(kClassNotReady);
    const int status = effect->GetGradientParameters(p);
    p->uStyle = m_uGradientStyle;
    return status;
}

// Reads the current parameters, changes one field and writes all of them back, so the other
// settings survive. The size field is filled in before the structure is handed on.
int YBitmapWindow::SetPaintEffect(UINT uEffect) {
    _EFXDLGPARM p{};
    p.uStructSize = sizeof p;
    GetEffectParameters(&p);
    p.uEffect = uEffect;
    return SetEffectParameters(&p);
}

int YBitmapWindow::SetMaxEffectPasses(UINT uPasses) {
    _EFXDLGPARM p{};
    p.uStructSize = sizeof p;
    GetEffectParameters(&p);
    p.uMaxPass = uPasses;
    return SetEffectParameters(&p);
}

// Shared by the three transition setters: edit runs between reading and writing, so it sees the
// current values and needs to touch only its own field.
template <class Edit> static int EditTransition(YBitmapWindow *self, Edit edit) {
    _TRANSDLGPARM p{};
    p.uStructSize = sizeof p;
    self->GetTransitionParameters(&p);
    edit(p);
    return self->SetTransitionParameters(&p);
}

int YBitmapWindow::SetTransition(UINT u) {
    return EditTransition(this, [u](_TRANSDLGPARM &p) { p.uStyle = u; });
}
int YBitmapWindow::SetTransitionEffect(UINT u) {
    return EditTransition(this, [u](_TRANSDLGPARM &p) { p.uEffect = u; });
}
int YBitmapWindow::SetMaxTransitionPasses(UINT u) {
    return EditTransition(this, [u](_TRANSDLGPARM &p) { p.uMaxPass = u; });
}

int YBitmapWindow::SetGradientStyle(UINT uStyle) {
    // Stored before the effect object is asked, so the style holds even when that object is absent
    // or refuses it.
    m_uGradientStyle = uStyle;
    _GRADDLGPARM p{};
    p.uStructSize = sizeof p;
    GetGradientParameters(&p);
    p.uStyle = uStyle;
    return SetGradientParameters(&p);
}

int YBitmapWindow::SetDisplayMode(unsigned long ulMask, unsigned long ulValue) {
    const int status = YBitmapBase::SetDisplayMode(ulMask, ulValue);
    // The floater gets the window's complete resulting mode under a full mask, not just the
    // changed bits, so the two cannot drift apart. This has to follow the base call, which may
    // change what GetDisplayMode returns.
    m_Floater.YBitmapBase::SetDisplayMode(0xFFFFFFFFul, GetDisplayMode());
    if (status == 1) PaletteOrRepaint();
    return status;
}

// Sets the floater and the window alike and returns 1 whatever the base calls answer.
int YBitmapWindow::SetDefaultDithering(UINT uMethod) {
    m_Floater.YBitmapBase::SetDefaultDithering(uMethod);
    YBitmapBase::SetDefaultDithering(uMethod);
    return 1;
}

int YBitmapWindow::SetPaintContrast(int n) {
    m_Floater.YBitmapBase::SetPaintContrast(n);
    return YBitmapBase::SetPaintContrast(n);
}

int YBitmapWindow::SetPaintGamma(UINT u) {
    m_Floater.YBitmapBase::SetPaintGamma(u);
    return YBitmapBase::SetPaintGamma(u);
}

int YBitmapWindow::SetPaintIntensity(int n) {
    m_Floater.YBitmapBase::SetPaintIntensity(n);
    return YBitmapBase::SetPaintIntensity(n);
}

int YBitmapWindow::EnableLocalSettings(UINT uEnable) {
    m_Floater.YBitmapBase::EnableLocalSettings(uEnable);
    const int status = int(YBitmapBase::EnableLocalSettings(uEnable));
    PaletteOrRepaint();
    return status;
}

// ---- loading --------------------------------------------------------------------------------

int YBitmapWindow::Load(int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    // Painting during the load needs a window and the enabled flag. Otherwise the base class loads
    // the file without row callbacks from here.
    if (!m_hWnd || !m_bPaintWhileLoad)
        return YBitmap::Load(nBitsPerPixel, nOrder, pOption, pInfo);
    if (!_pY_LoadFile) return Recorded(kFileNotLoaded);
    // The worker draws from the bitmap that is about to be replaced, so it must be gone before the
    // engine starts.
    EndPaintThread();
    struct_YORL_Bitmap fresh;
    memset(&fresh, 0, sizeof fresh);
    m_bRowsInstalled = 0;
    const int status =
        _pY_LoadFile(m_szFileName, &fresh, nBitsPerPixel, nOrder, 3, PaintWhileLoadCS, this, pOption, pInfo);
    // Frees the row buffer here as well, because a failed or canceled load may never deliver the
    // last row, where the callback frees it.
    m_RowBuffer.Free();
    if (m_bRowsInstalled) {
        // the object shows the engine's image since the first rows; the
        // finished record (or nothing, when the load failed and the engine
        // freed it) is what it keeps
        ++m_nPaintLock;
        memset(&m_Bitmap, 0, sizeof m_Bitmap);
        // With the lock raised, Repaint does nothing for an allocated bitmap, so the image is not
        // drawn before ReapplyZoom has run.
        if (status == 1) SetHandle(&fresh, 0);
        --m_nPaintLock;
        m_bRowsInstalled = 0;
        if (status == 1) {
            ReapplyZoom(0);
            Repaint(nullptr);
        }
    } else if (status == 1) {
        SetHandle(&fresh, 1);
    }
    return Recorded(status);
}

int YBitmapWindow::Load(int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) {
    _LOADFILEOPTION options;
    memset(&options, 0, sizeof options);
    if (_pY_GetDefaultLoadFileOption) _pY_GetDefaultLoadFileOption(&options);
    // Set after the defaults are fetched, so they cannot overwrite the requested page.
    options.PageNumber = nPage;
    return Load(nBitsPerPixel, nOrder, &options, pInfo);
}

int YBitmapWindow::Load(char *pszFile, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
                        struct_file_information *pInfo) {
    return YBitmapBase::Load(pszFile, nBitsPerPixel, nOrder, pOption, pInfo);
}

int YBitmapWindow::Load(char *pszFile, int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) {
    return YBitmapBase::Load(pszFile, nBitsPerPixel, nOrder, nPage, pInfo);
}

int YBitmapWindow::PaintWhileLoadCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows,
                                    uint32_t uFlags, int nRow, int nRows, void *pUserData) {
    auto *self = static_cast<YBitmapWindow *>(pUserData);
    // The engine knows the object only as a raw pointer. It is checked against the live bitmaps
    // before use, and a dead one is passed over with 1, the same answer as for handled rows.
    if (!IsLiveBitmap(self)) return 1;
    return self->PaintWhileLoadCallBack(pInfo, pBitmap, static_cast<BYTE *>(pRows), uFlags, nRow, nRows);
}

int YBitmapWindow::PaintWhileLoadCallBack(struct_file_information *, struct_YORL_Bitmap *pBitmap, BYTE *pRows,
                                          UINT uFlags, int nRow, int nLines) {
    if (!pBitmap || !pRows || nLines <= 0) return 1;
    // The image is installed once, on the first row of the first pass. Later passes of an
    // interlaced file find m_bRowsInstalled set and only draw.
    if ((uFlags & READ_FIRST_PASS) && (uFlags & READ_FIRST_ROW) && !m_bRowsInstalled) {
        struct_YORL_Bitmap copy = *pBitmap;
        ++m_nPaintLock;
        SetHandle(&copy, 1);
        --m_nPaintLock;
        m_bRowsInstalled = 1;
        // The zoom is worked out again for the new image before its first rows are drawn, as they
        // go to the destination this sets.
        ReapplyZoom(0);
    }
    // expanded straight from the engine's rows: runs are shorter than rows
    uint32_t flags = uFlags;
    // PlainRows gets a copy of the flags that it can change. The last-row test below still reads
    // the values the engine passed.
    if (PlainRows(*pBitmap, pRows, nLines, &flags, m_RowBuffer) == 1 && m_hWnd) {
        if (YPaint *paint = PaintObject()) {
            HDC dc = GetDC(m_hWnd);
            paint->SetDC(dc);
            const RECT kept = m_rcClipDst;
            // Opens the clip to the whole client area for these rows, then puts the old one back,
            // so a narrow clip from an earlier paint does not cut them off.
            m_rcClipDst = m_rcClient;
            paint->PaintDCBuffer(m_RowBuffer, nRow, nLines, SRCCOPY);
            m_rcClipDst = kept;
            paint->SetDC(nullptr);
            ReleaseDC(m_hWnd, dc);
        }
    }
    // An interlaced file reaches its last row once per pass, so both flags are needed to recognise
    // the true end. Only then is the whole image repainted.
    if ((uFlags & READ_LAST_ROW) && (uFlags & READ_LAST_PASS)) {
        m_RowBuffer.Free();
        Repaint(nullptr);
    }
    return 1;
}

// Called with a finished tile: handles waiting messages, then draws the tile at its place in the
// window. kCanceled reports that the user pressed Escape; 1 means carry on.
int YBitmapWindow::PicturizeCallBack(struct_YORL_Bitmap *pTile, int nLeft, int nTop) {
    if (m_bEscape) {
        // The flag is used up here, so one key press does not cancel the next operation as well.
        m_bEscape = 0;
        Repaint(nullptr);
        return kCanceled;
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Has to come before the input filter, which covers WM_KEYDOWN and would drop the key.
        // Escape for another window does not cancel; it is discarded like other input.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && msg.hwnd == m_hWnd) {
            Repaint(nullptr);
            return kCanceled;
        }
        const UINT m = msg.message;
        // Keyboard, mouse, hit-test and cursor messages are dropped, so the user cannot start
        // something else in the middle of the operation. Others, such as WM_PAINT and timers, are
        // dispatched and keep the windows alive.
        const bool input = (m >= 0x20 && m <= 0x21) || m == 0x84 || (m >= 0xA0 && m <= 0xA9) ||
                           (m >= 0x100 && m <= 0x107) || (m >= 0x200 && m <= 0x209);
        if (input) {
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // With a floater or no tile there is nothing to draw, but the operation goes on.
    if (m_bFloater || !pTile || !m_hWnd) return 1;
    struct_YORL_Bitmap copy = *pTile;
    YBitmapBase tile;
    tile.SetHandle(&copy, 0);
    const double sx = ViewScaleX();
    const double sy = ViewScaleY();
    RECT r;
    // Image position times view scale, cut to whole pixels, then moved by the image's origin. With
    // left 10, width 5, scale 1.5 and origin 100, the edges are 15 and 15 + 7 = 22, which end up
    // at 115 and 122.
    r.left = LONG(nLeft * sx);
    r.top = LONG(nTop * sy);
    r.right = r.left + LONG(pTile->nWidth * sx);
    r.bottom = r.top + LONG(pTile->nHeight * sy);
    OffsetRect(&r, m_rcDst.left, m_rcDst.top);
    tile.SetDstRect(&r);
    // Destination and clip are the same rectangle, so the paint stays within this tile and leaves
    // its neighbours alone.
    tile.SetClipDstRect(&r);
    HDC dc = GetDC(m_hWnd);
    tile.CreatePaintPalette(dc);
    YPaint painter(&tile, dc);
    painter.PaintDC(SRCCOPY);
    ReleaseDC(m_hWnd, dc);
    // the tile belongs to the operation: forget it without freeing
    tile.SetHandle(nullptr, 0);
    return 1;
}
