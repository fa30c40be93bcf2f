// The C++ class library (libyxclasslib.so): classes over the toolkit's C
// libraries, which it binds at run time (YBase::LoadLibraries).
#ifndef YX_YXCLASSLIB_H
#define YX_YXCLASSLIB_H

#ifndef __cplusplus
#error "<yx/yxclasslib.h> is a C++ header; C calls the toolkit's libraries through their own headers"
#endif

#include <yx/classlib/defs.h>
#include <yx/classlib/base.h>
#include <yx/classlib/cells.h>
#include <yx/classlib/dictionary.h>
#include <yx/classlib/registry.h>
#include <yx/classlib/buffer.h>
#include <yx/classlib/settings.h>
#include <yx/classlib/bitmap.h>
#include <yx/classlib/bitmaplist.h>
#include <yx/classlib/paint.h>
#include <yx/classlib/painteffect.h>
#include <yx/classlib/playback.h>
#include <yx/classlib/file.h>
#include <yx/classlib/ybitmap.h>
#include <yx/classlib/dialog.h>
#include <yx/classlib/multimedia.h>
#include <yx/classlib/region.h>
#include <yx/classlib/window.h>
#include <yx/classlib/vector.h>
#include <yx/classlib/annotation.h>
#include <yx/classlib/anntoolbar.h>
#include <yx/classlib/annwindow.h>
#include <yx/classlib/vectorwindow.h>
#include <yx/classlib/capture.h>
#include <yx/classlib/animwindow.h>
#include <yx/classlib/accessory.h>
#include <yx/classlib/inet.h>

#endif
