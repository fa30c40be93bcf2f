// The engine settings of the calling thread that a load or a probe takes
// from the image control for its span.
#pragma once

#include "Yorlvcl.h"

#include <cstring>

namespace yorlvcl {

/* The calling thread's engine settings a load takes from the control, put
 * back when the load ends, also when a handler raises. */
struct LoadEnvironmentScope {
  explicit LoadEnvironmentScope(TYORLImage &c) {
    std::memset(&pdf, 0, sizeof pdf);
    pdf.uStructSize = sizeof pdf;
    Y_GetPDFOptions(&pdf, sizeof pdf);
    Y_SetPDFOptions(&c.pdf_);
    mode = Y_2DGetViewMode();
    Y_2DSetViewMode(c.raster_mode_);
    Y_2DGetViewport(&vw, &vh);
    Y_2DSetViewport(c.raster_w_, c.raster_h_);
    Y_GetWMFResolution(&wmf);
    Y_SetWMFResolution(c.WMFResolution);
  }
  ~LoadEnvironmentScope() { Restore(); }
  void Restore() {
    if (restored) return;
    restored = true;
    Y_SetPDFOptions(&pdf);
    Y_2DSetViewMode(mode);
    Y_2DSetViewport(vw, vh);
    Y_SetWMFResolution(wmf);
  }
  FILEPDFOPTIONS pdf;
  int mode = 0, vw = 0, vh = 0, wmf = 0;
  bool restored = false;
};

/* The control heads the status chain and owns the thread's load-information
 * callback for the span of one load. */
struct LoadRoad {
  explicit LoadRoad(TYORLImage &c, bool info_callback) : control(c), with_info(info_callback) {
    prev_head = TYORLImage::StatusChainHead();
    c.prev_status_control_ = prev_head;
    TYORLImage::SetChainHead(&c);
    if (with_info) prev_info = Y_SetLoadInfoCallback(&TYORLImage::LoadInfoCB, &c);
  }
  ~LoadRoad() {
    TYORLImage::SetChainHead(prev_head);
    if (with_info) Y_SetLoadInfoCallback(prev_info, nullptr);
  }
  TYORLImage &control;
  bool with_info;
  TYORLImage *prev_head = nullptr;
  LOADINFOCALLBACK prev_info = nullptr;
};

}  // namespace yorlvcl
