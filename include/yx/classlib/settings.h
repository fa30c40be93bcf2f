// YBitmapSettings: the calling thread's display mode and default dithering,
// as the display library and the kernel keep them.
#ifndef YX_CLASSLIB_SETTINGS_H
#define YX_CLASSLIB_SETTINGS_H

#include <yx/classlib/base.h>

class YXCL_API YBitmapSettings : public YBase {
public:
    // The thread's display mode, or -1040 without the display library.
    static unsigned long GetDisplayMode();
    // Sets the bits under the mask to the value's; 1 or -1040.
    static int SetDisplayMode(unsigned long ulMask, unsigned long ulValue);
    // The kernel's default dithering of the thread; its status.
    static int DefaultDithering(UINT uMethod);
    // The last method DefaultDithering set on this thread (the kernel's 7
    // before any): the kernel does not report the one it replaces.
    static UINT GetLastDefaultDithering();
};

#endif
