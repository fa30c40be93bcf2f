// The few X client calls the presenter makes, declared here and bound at
// first use from libX11.so.6 (and libXext.so.6 for shared-memory images):
// a process that never presents never loads them.
#pragma once

#include <cstdint>
#include <type_traits>

namespace yx::plat::x11 {

using XID = unsigned long;
using Window = XID;
using Cursor = XID;
using Atom = unsigned long;
using Time = unsigned long;
using KeySym = XID;
using Bool = int;
// Opaque here: the library's header macros read this struct directly, so the function forms such
// as XDefaultScreen and XConnectionNumber are bound instead.
struct Display;
struct GCRec;
using GC = GCRec *;

// The library fills these structs or reads them by offset, so member order and types must stay as
// they are; only the names are free. A channel mask gives its place in a pixel: 0xFF0000 puts red
// in bits 16 to 23.
struct Visual {
    void *extData;
    unsigned long visualId;
    int cls;
    unsigned long redMask, greenMask, blueMask;
    int bitsPerRgb;
    int mapEntries;
};

// XCreateWindow reads only the members whose CW bit is in its value mask. With CWOverrideRedirect
// | CWEventMask (0x200 + 0x800 = 0xA00) it takes overrideRedirect and eventMask and ignores the
// rest.
struct SetWindowAttributes {
    XID backgroundPixmap;
    unsigned long backgroundPixel;
    XID borderPixmap;
    unsigned long borderPixel;
    int bitGravity, winGravity, backingStore;
    unsigned long backingPlanes, backingPixel;
    Bool saveUnder;
    long eventMask, doNotPropagateMask;
    Bool overrideRedirect;
    XID colormap;
    Cursor cursor;
};

// The leading members of an image; the rest belongs to the library.
struct Image {
    // Use this only through pointers the library returns: an object declared or copied here would
    // lack the trailing members the library relies on.
    int width, height, xoffset, format;
    // XCreateImage keeps this pointer without copying the pixels, and XFree on the image releases
    // the structure alone, so the pixel memory needs its own release.
    char *data;
    // Rows may be padded, so step from row to row by bytesPerLine, not by width times the pixel
    // size.
    int byteOrder, bitmapUnit, bitmapBitOrder, bitmapPad, depth, bytesPerLine, bitsPerPixel;
};

// Channels run from 0 to 65535, so an 8-bit value is scaled by 257: 255 becomes 65535.
struct Color {
    unsigned long pixel;
    unsigned short red, green, blue;
    char flags, pad;
};

// XShmCreateImage stores a pointer to this in the image, so it must outlive the image. shmid,
// shmaddr and readOnly are set before XShmAttach, which fills in shmseg.
struct ShmSegmentInfo {
    unsigned long shmseg;
    int shmid;
    char *shmaddr;
    Bool readOnly;
};

struct AnyEvent {
    int type;
    unsigned long serial;
    Bool sendEvent;
    Display *display;
    Window window;
};
// Button, motion and key events share this form (button, keycode or is_hint).
struct InputEvent {
    int type;
    unsigned long serial;
    Bool sendEvent;
    Display *display;
    Window window, root, subwindow;
    Time time;
    int x, y, xRoot, yRoot;
    // The state just before the event: pressing button 1 alone arrives without Button1Mask, and
    // its release arrives with it.
    unsigned int state;
    unsigned int detail;
    Bool sameScreen;
};
// EnterNotify and LeaveNotify.
struct CrossingEvent {
    int type;
    unsigned long serial;
    Bool sendEvent;
    Display *display;
    Window window, root, subwindow;
    Time time;
    int x, y, xRoot, yRoot;
    // These two push state behind sameScreen and focus, so a crossing event read as an InputEvent
    // gives a wrong state.
    int mode, detail;
    Bool sameScreen, focus;
    unsigned int state;
};
struct ConfigureEvent {
    int type;
    unsigned long serial;
    Bool sendEvent;
    Display *display;
    // The first one sits where AnyEvent has its window; the second is the window that was
    // configured.
    Window event, window;
    int x, y, width, height, borderWidth;
    Window above;
    Bool overrideRedirect;
};
struct ExposeEvent {
    int type;
    unsigned long serial;
    Bool sendEvent;
    Display *display;
    Window window;
    // count is how many Expose events for this window still follow at least; 0 marks the last of a
    // run.
    int x, y, width, height, count;
};
// Handed to the error handler, not read from the queue. display comes before serial, so AnyEvent
// does not fit it.
struct ErrorEvent {
    int type;
    Display *display;
    XID resourceId;
    unsigned long serial;
    unsigned char errorCode, requestCode, minorCode;
};
union Event {
    // Shares its offset with the type of every member, so it is read first to choose which member
    // is valid.
    int type;
    AnyEvent any;
    InputEvent input;
    CrossingEvent crossing;
    ConfigureEvent configure;
    ExposeEvent expose;
    // Keeps the union at the library's full event size, 192 bytes with 8-byte longs. XNextEvent
    // writes a whole event, so a smaller union would be overrun.
    long pad[24];
};

namespace names {
enum : int {
    KeyPress = 2, KeyRelease = 3, ButtonPress = 4, ButtonRelease = 5, MotionNotify = 6, EnterNotify = 7,
    LeaveNotify = 8, FocusIn = 9, FocusOut = 10, Expose = 12, ConfigureNotify = 22
};
// Mask bits are not event codes shifted: KeyPress is code 2 but bit 0, and ConfigureNotify (22) is
// selected by StructureNotifyMask, bit 17.
enum : long {
    KeyPressMask = 1L << 0, KeyReleaseMask = 1L << 1, ButtonPressMask = 1L << 2, ButtonReleaseMask = 1L << 3,
    EnterWindowMask = 1L << 4, LeaveWindowMask = 1L << 5, PointerMotionMask = 1L << 6, ExposureMask = 1L << 15,
    StructureNotifyMask = 1L << 17, FocusChangeMask = 1L << 21
};
enum : unsigned long { CWBackPixmap = 1, CWBorderPixel = 8, CWOverrideRedirect = 1 << 9, CWEventMask = 1 << 11 };
// Bits of an event's state, combined freely: dragging with button 1 and Shift held gives 0x100 + 1
// = 0x101.
enum : unsigned int { ShiftMask = 1, ControlMask = 4, Mod1Mask = 8, Button1Mask = 1 << 8, Button2Mask = 1 << 9, Button3Mask = 1 << 10 };
constexpr int GrabModeAsync = 1;
constexpr int TrueColor = 4, ZPixmap = 2, InputOutput = 1, RevertToParent = 2;
} // namespace names
using namespace names;

using ErrorHandler = int (*)(Display *, ErrorEvent *);
using IOErrorHandler = int (*)(Display *);
using IOErrorExitHandler = void (*)(Display *, void *);

// libX11
#define YX_X11_CALLS(X) \
    X(XOpenDisplay, Display *(const char *)) \
    X(XCloseDisplay, int(Display *)) \
    X(XDefaultScreen, int(Display *)) \
    X(XDefaultVisual, Visual *(Display *, int)) \
    X(XDefaultDepth, int(Display *, int)) \
    X(XDisplayWidth, int(Display *, int)) \
    X(XDisplayHeight, int(Display *, int)) \
    X(XRootWindow, Window(Display *, int)) \
    X(XDefaultGC, GC(Display *, int)) \
    X(XConnectionNumber, int(Display *)) \
    X(XImageByteOrder, int(Display *)) \
    X(XCreateWindow, Window(Display *, Window, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual *, \
                            unsigned long, SetWindowAttributes *)) \
    X(XDestroyWindow, int(Display *, Window)) \
    X(XMapRaised, int(Display *, Window)) \
    X(XRaiseWindow, int(Display *, Window)) \
    X(XMoveResizeWindow, int(Display *, Window, int, int, unsigned, unsigned)) \
    X(XStoreName, int(Display *, Window, const char *)) \
    X(XPending, int(Display *)) \
    X(XNextEvent, int(Display *, Event *)) \
    X(XFlush, int(Display *)) \
    X(XSync, int(Display *, Bool)) \
    X(XCreateImage, Image *(Display *, Visual *, unsigned, int, int, char *, unsigned, unsigned, int, int)) \
    X(XPutImage, int(Display *, XID, GC, Image *, int, int, int, int, unsigned, unsigned)) \
    X(XFree, int(void *)) \
    X(XLookupString, int(InputEvent *, char *, int, KeySym *, void *)) \
    X(XSetErrorHandler, ErrorHandler(ErrorHandler)) \
    X(XSetIOErrorHandler, IOErrorHandler(IOErrorHandler)) \
    X(XCreateFontCursor, Cursor(Display *, unsigned)) \
    X(XDefineCursor, int(Display *, Window, Cursor)) \
    X(XSetInputFocus, int(Display *, Window, int, Time)) \
    X(XGrabPointer, int(Display *, Window, Bool, unsigned, int, int, Window, Cursor, Time)) \
    X(XUngrabPointer, int(Display *, Time)) \
    X(XCreateBitmapFromData, XID(Display *, XID, const char *, unsigned, unsigned)) \
    X(XCreatePixmapCursor, Cursor(Display *, XID, XID, Color *, Color *, unsigned, unsigned)) \
    X(XFreePixmap, int(Display *, XID)) \
    X(XFreeCursor, int(Display *, Cursor))
// libXext: shared-memory images
#define YX_XSHM_CALLS(X) \
    X(XShmQueryExtension, Bool(Display *)) \
    X(XShmCreateImage, Image *(Display *, Visual *, unsigned, int, char *, ShmSegmentInfo *, unsigned, unsigned)) \
    X(XShmAttach, Bool(Display *, ShmSegmentInfo *)) \
    X(XShmDetach, Bool(Display *, ShmSegmentInfo *)) \
    X(XShmPutImage, Bool(Display *, XID, GC, Image *, int, int, int, int, unsigned, unsigned, Bool))

// Every pointer starts null, so ok must be true before a libX11 call is made through the table,
// and shm before an XShm one.
struct Library {
    bool ok = false;  // every libX11 call bound
    // Says only that the functions exist; whether the display supports them is a separate question
    // for XShmQueryExtension.
    bool shm = false; // and the shared-memory ones
// Turns each list entry into a typed member: X(XFlush, int(Display *)) becomes a null int
// (*)(Display *) named XFlush. The signature is unchecked against the library, so a wrong one
// compiles and fails at the call.
#define YX_X_MEMBER(n, sig) std::add_pointer_t<sig> n = nullptr;
    YX_X11_CALLS(YX_X_MEMBER)
    YX_XSHM_CALLS(YX_X_MEMBER)
#undef YX_X_MEMBER
    // newer libraries only: lets a lost connection return instead of exiting
    void (*XSetIOErrorExitHandler)(Display *, IOErrorExitHandler, void *) = nullptr;
};

// Loaded and bound once, at the first call.
const Library &X();

} // namespace yx::plat::x11
