/*
 * Drives a playback from timer ticks and paints its frames. PlaybackStep advances the playback and
 * reports a composed frame or the end through PlaybackHost, then arms the timer for the next tick.
 * PaintPlaybackFrame draws the changed part of the core's bitmap with the core's rectangles,
 * palette and paint settings.
 */
#include "playback.h"

#include <yx/yxeffects.h>
#include <yx/yxplugin.h>

#include <algorithm>

namespace yxview {

bool AnimatedFile(const struct_file_information &info) {
    switch (info.Format) {
    case FILE_GIF: return (info.Flags & FILEINFO_ANIMATION) != 0;
    case FILE_AVI:
    case FILE_FLI:
    case FILE_ANI:
    case FILE_FLC: return true;
    default: return false;
    }
}

bool PlaybackStep(HWND wnd, HPLAYBACK pb, bool process, bool loading, bool loop, PlaybackHost &host) {
    // Killed before the null test, so a call without a playback leaves the timer off yet returns
    // true.
    if (wnd) KillTimer(wnd, kAnimationTimer);
    if (!pb) return true;
    uint32_t state = 0;
    Y_GetPlaybackState(pb, &state);
    if (process && !(loading && state == PLAYBACK_STATE_END)) {
        // a playback without frames ends at once each round: bounded
        for (int rounds = 0; rounds < 4096; ++rounds) {
            Y_ProcessPlayback(pb, &state);
            if (state == PLAYBACK_STATE_WAITLINES || state == PLAYBACK_STATE_WAITDELAY ||
                state == PLAYBACK_STATE_WAITINPUTDELAY)
                break;
            if (state == PLAYBACK_STATE_RENDERED) {
                RECT changed{};
                Y_GetPlaybackUpdateRect(pb, &changed, TRUE);
                host.PlaybackFrame(changed);
                // Runs after the host has handled the frame, and moves the playback on before the
                // delay is read below.
                Y_ProcessPlayback(pb, &state);
                break;
            }
            if (state == PLAYBACK_STATE_WAITINPUT) {
                // nobody answers a wait for input
                Y_CancelPlaybackWait(pb);
                continue;
            }
            if (state == PLAYBACK_STATE_END) {
                if (loading) break;
                if (loop) continue;
                host.PlaybackEnded();
                // Leaves before SetTimer, so the timer killed above stays off.
                return false;
            }
        }
    }
    uint32_t delay = 0;
    Y_GetPlaybackDelay(pb, &delay);
    // A delay of 60000 is cut to 32767.
    if (wnd) SetTimer(wnd, kAnimationTimer, std::min(delay, kMaxAnimationDelay), nullptr);
    return true;
}

void PaintPlaybackFrame(ViewCore &core, const RECT &changed) {
    HWND wnd = core.Host().ViewWindow();
    struct_YORL_Bitmap *target = core.Bitmap();
    if (!wnd || !target) return;
    HDC dc = GetDC(wnd);
    if (!dc) return;
    HPALETTE old = nullptr;
    if (core.palette) {
        old = SelectPalette(dc, core.palette, core.f.ForePalette ? FALSE : TRUE);
        RealizePalette(dc);
    }
    core.ApplyPaintSettings();
    const int f = core.frameWidth;
    RECT dst = core.rect[kDst], clip = core.rect[kDstClip];
    OffsetRect(&dst, f, f);
    OffsetRect(&clip, f, f);
    const SIZE in = core.InnerClientSize();
    const RECT area{f, f, f + in.cx, f + in.cy};
    // Keeps painting off the frame: with f = 2 and an inner size of 300 by 200, the area is 2, 2,
    // 302, 202.
    IntersectRect(&clip, &clip, &area);
    RECT src = core.rect[kSrc], srcClip = core.rect[kSrcClip];
    Y_RectToBitmap(target, 0, &src);
    Y_RectToBitmap(target, 0, &srcClip);
    // The changed rectangle is in bitmap coordinates, so srcClip has to be converted first. Only
    // the clip shrinks; src and dst stay whole, which keeps the scale and position of the picture.
    IntersectRect(&srcClip, &srcClip, &changed);
    const auto rop = static_cast<uint32_t>(core.f.PaintROP3);
    if (target->uFlags & 0x80)
        core.Efx().paintBitmap(dc, target, &src, &srcClip, &dst, &clip, EFX_EFFECT_NONE, 1, 0, 1, 1, TRUE,
                               target->crTransparency, 0, 0, rop);
    else
        Y_PaintDC(dc, target, &src, &srcClip, &dst, &clip, rop);
    core.Host().ViewFramePainted();
    core.RestorePaintSettings();
    // The previous palette goes back before the DC is released.
    if (core.palette) SelectPalette(dc, old, TRUE);
    ReleaseDC(wnd, dc);
}

} // namespace yxview
