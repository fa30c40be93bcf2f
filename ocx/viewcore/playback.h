// Timer 1 of an imaging control: the step that composes the frames of a
// running playback and paints each composed frame into the window.
#pragma once

#include "viewcore.h"

#include <yx/yxplugin.h>

namespace yxview {

constexpr UINT_PTR kAnimationTimer = 1;
// the longest delay timer 1 waits, in milliseconds
constexpr uint32_t kMaxAnimationDelay = 32767;

class PlaybackHost {
public:
    // a frame was composed; changed is the target's changed rectangle
    virtual void PlaybackFrame(const RECT &changed) = 0;
    // the end of the list without looping: the host stops the animation
    virtual void PlaybackEnded() = 0;

protected:
    ~PlaybackHost() = default;
};

// One tick of timer 1: the timer is killed, the playback runs until it
// composes a frame or waits, and the timer is set again with its delay.
// With process false the playback only waits; while loading, the end of the
// list waits for the next frame. False when the playback ended (the host has
// stopped it and the timer stays off).
bool PlaybackStep(HWND wnd, HPLAYBACK pb, bool process, bool loading, bool loop, PlaybackHost &host);

// A file whose frames can play as they load: a GIF with the animation
// (loop) flag, or a movie format; AnimatesWhileLoading adds AutoAnimate.
bool AnimatedFile(const struct_file_information &info);
inline bool AnimatesWhileLoading(const struct_file_information &info, bool autoAnimate) {
    return autoAnimate && AnimatedFile(info);
}

// The changed rectangle of the target (the core's bitmap) painted into the
// window where the paint places the picture.
void PaintPlaybackFrame(ViewCore &core, const RECT &changed);

} // namespace yxview
