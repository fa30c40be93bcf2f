// Small builders shared by the vector kernel's tests.
#ifndef YX_VEC_TESTKIT_H
#define YX_VEC_TESTKIT_H

#include <yx/yxplatform.h>
#include <yx/yxveckernel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vt {

// A memory DC over a top-down 32-bit DIB section of w x h.
struct DibSurface {
    int w, h;
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    // The bitmap the DC was created with. It has to be selected back before clean-up, because GDI
    // does not delete a bitmap that is still selected into a DC.
    HGDIOBJ old = nullptr;
    uint32_t *bits = nullptr;
    DibSurface(int width, int height) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A negative height asks for a top-down bitmap, with row 0 first in memory. At() counts
        // its rows from there.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel the rows need no padding, so one row is exactly w entries of bits.
        bi.bmiHeader.biBitCount = 32;
        void *p = nullptr;
        // The pixel memory belongs to the bitmap: bits is valid until DeleteObject and must not be
        // freed by itself.
        bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t *>(p);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
    }
    ~DibSurface() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    }
    // A copy would hold the same handles, and both destructors would delete them.
    DibSurface(const DibSurface &) = delete;
    DibSurface &operator=(const DibSurface &) = delete;
    // Does not check x and y. With w = 10, the pixel (3, 2) is entry 23. Red is in the high byte
    // here but in the low byte of a COLORREF, so a pen of 0xFF0000 reads back as 0x0000FF.
    uint32_t At(int x, int y) const { return bits[static_cast<size_t>(y) * w + x] & 0xFFFFFF; } // 0x00RRGGBB
};

// A drawing freed at the end of the test.
struct Drawing {
    _VECTORHANDLE h;
    Drawing() { Y_VecInit(&h); }
    // Takes off the drawing's lock and then each layer's before freeing, so a test may end with
    // either still set. The callback goes first because setting layers and freeing could otherwise
    // raise events into a log that no longer exists.
    ~Drawing() {
        h.pfnCallback = nullptr; // a log declared later is gone already
        h.bLocked = 0;
        for (int32_t i = 0; i < h.Layers.nCount; ++i) {
            _VECTORLAYERDESC d;
            const _VECTORLAYER l{8, i};
            if (Y_VecGetLayer(&h, &l, &d) == YX_OK && d.bLocked) {
                d.bLocked = 0;
                Y_VecSetLayer(&h, &l, &d);
            }
        }
        Y_VecFree(&h);
    }
    // Lets a test pass &d wherever the kernel takes a handle. The address of the Drawing itself
    // then needs std::addressof.
    _VECTORHANDLE *operator&() { return &h; }
    _VECTORHANDLE *operator->() { return &h; }
};

inline _VECTORPOINT P(double x, double y, double z = 0) { return _VECTORPOINT{x, y, z, 0}; }

// The width goes into lopnWidth.x alone; y stays 0. The nSize values in these builders are written
// as numbers, so a change to a descriptor's layout has to be followed here by hand.
inline _VECTORPEN Pen(COLORREF c = 0, int width = 1, int style = VECTOR_PS_SOLID) {
    _VECTORPEN p{};
    p.nSize = 20;
    p.LogPen.lopnStyle = static_cast<UINT>(style);
    p.LogPen.lopnWidth.x = width;
    p.LogPen.lopnColor = c;
    return p;
}

inline _VECTORBRUSH Brush(COLORREF c = 0xFFFFFF, int style = VECTOR_BS_SOLID) {
    _VECTORBRUSH b{};
    b.nSize = 16;
    b.LogBrush.lbStyle = static_cast<UINT>(style);
    b.LogBrush.lbColor = c;
    return b;
}

inline _VECTOROBJECT Head(int type, int size) {
    _VECTOROBJECT o;
    // Must come before the two assignments: o is not zeroed on declaration, and initialising later
    // could overwrite the type and size.
    Y_VecInitObject(&o);
    o.nType = type;
    o.nSize = size;
    return o;
}

inline _VECTORLINE Line(_VECTORPOINT a, _VECTORPOINT b, _VECTORPEN pen = Pen()) {
    _VECTORLINE l{};
    l.Object = Head(VECTOR_LINE, 108);
    l.Point[0] = a;
    l.Point[1] = b;
    l.Pen = pen;
    return l;
}

inline _VECTORRECTANGLE Rect(_VECTORPOINT a, _VECTORPOINT b, _VECTORPEN pen = Pen(), _VECTORBRUSH br = Brush()) {
    _VECTORRECTANGLE r{};
    r.Object = Head(VECTOR_RECTANGLE, 124);
    r.Point[0] = a;
    r.Point[1] = b;
    r.Pen = pen;
    r.Brush = br;
    return r;
}

// The descriptor borrows the points: pts must outlive it and must not grow meanwhile, as that may
// move its storage. Taking a non-const reference keeps temporaries out. The same applies to
// Polygon and PolyDraw.
inline _VECTORCURVEOPENED Curve(int type, std::vector<_VECTORPOINT> &pts, _VECTORPEN pen = Pen()) {
    _VECTORCURVEOPENED c{};
    c.Object = Head(type, 60);
    c.Point = pts.data();
    c.PointCount = static_cast<int32_t>(pts.size());
    c.Pen = pen;
    return c;
}

inline _VECTORCURVECLOSED Polygon(std::vector<_VECTORPOINT> &pts, int fill = 2, _VECTORPEN pen = Pen(),
                                  _VECTORBRUSH br = Brush()) {
    _VECTORCURVECLOSED c{};
    c.Object = Head(VECTOR_POLYGON, 80);
    c.Point = pts.data();
    c.PointCount = static_cast<int32_t>(pts.size());
    c.Pen = pen;
    c.Brush = br;
    c.PolyFillMode = fill;
    return c;
}

// The count comes from pts alone, so types must have at least as many entries.
inline _VECTORPOLYDRAW PolyDraw(std::vector<_VECTORPOINT> &pts, std::vector<uint8_t> &types) {
    _VECTORPOLYDRAW d{};
    d.Object = Head(VECTOR_POLYDRAW, 80);
    d.Point = pts.data();
    d.PointCount = static_cast<int32_t>(pts.size());
    d.PointType = types.data();
    d.Pen = Pen();
    d.Brush = Brush();
    return d;
}

inline _VECTORLAYERDESC LayerDesc(const char *name, int visible = 1, int locked = 0, int tag = 0) {
    _VECTORLAYERDESC d{};
    d.nSize = 57;
    // Copies at most 40 characters, so longer names are cut. Shorter ones end properly because the
    // rest is filled with zeros.
    std::strncpy(d.szName, name, 40);
    d.bVisible = visible;
    d.bLocked = locked;
    d.nUserTag = tag;
    return d;
}

inline _VECTORGROUPDESC GroupDesc(const char *name, int tag = 0) {
    _VECTORGROUPDESC d{};
    d.nSize = 49;
    std::strncpy(d.szName, name, 40);
    d.nUserTag = tag;
    return d;
}

// Adds a layer and makes it active; its reference.
inline _VECTORLAYER ActiveLayer(_VECTORHANDLE *h, const char *name = "L") {
    _VECTORLAYERDESC d = LayerDesc(name);
    _VECTORLAYER l{};
    // The flag lets a test call this twice with the default name; the second layer may then carry
    // a name other than the one asked for.
    EXPECT_EQ(Y_VecAddLayer(h, &d, &l, VECTOR_FLAGS_RENAME_DUPLICATES), YX_OK);
    EXPECT_EQ(Y_VecSetActiveLayer(h, &l), YX_OK);
    return l;
}

// A null layer means the active one, so ActiveLayer() has to come first unless l is given.
inline _VECTOROBJECT AddLine(_VECTORHANDLE *h, _VECTORPOINT a, _VECTORPOINT b, const _VECTORLAYER *l = nullptr) {
    _VECTORLINE d = Line(a, b);
    _VECTOROBJECT o{};
    EXPECT_EQ(Y_VecAddObject(h, l, VECTOR_LINE, &d, &o), YX_OK);
    return o;
}

// References of every walked object.
inline std::vector<_VECTOROBJECT> Objects(_VECTORHANDLE *h, uint32_t flags = 0) {
    std::vector<_VECTOROBJECT> all;
    Y_VecEnumObjects(
        h,
        [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
            // Copies the reference, so the list stays usable once the walk is over.
            static_cast<std::vector<_VECTOROBJECT> *>(u)->push_back(*o);
            return 1;
        },
        &all, flags);
    return all;
}

// Types in walking order. A clone is listed as a clone here, unlike in a raw enumeration, which
// lists its members.
inline std::vector<int> Types(_VECTORHANDLE *h) {
    std::vector<int> t;
    for (const auto &o : Objects(h)) t.push_back(o.nType);
    return t;
}

// Live vertices of the pool with their use counts.
inline std::vector<_VECTORPOINT> Vertices(const _VECTORHANDLE *h) {
    std::vector<_VECTORPOINT> v;
    const _VECTORARRAY &a = h->Geometry.Vertices;
    for (int32_t i = 0; i < a.nCount; ++i) {
        auto *p = static_cast<_VECTORPOINT *>(Y_VecArrayGet(&a, i));
        uint32_t w;
        // A free slot is marked by the array's guard value in its first four bytes. They are
        // copied out because reading a double through an integer pointer is not allowed in C++.
        std::memcpy(&w, p, 4);
        if (w != a.dwGuard) v.push_back(*p);
    }
    return v;
}

// Every event with its depth.
struct Seen {
    // The names differ from the event's: phase is its nStatus (before or after), and status is its
    // nErrorCode.
    int code, phase, depth, status;
    uint32_t flags;
};
struct EventLog {
    std::vector<Seen> seen;
    std::function<int(const _VECTOREVENT &, int depth)> answer; // before-phase answers
    // Registers the address of this log, so it must not be moved or copied elsewhere while
    // attached, and must live as long as events can arrive.
    void Attach(_VECTORHANDLE *h) { Y_VecSetEventCallback(h, Callback, this, nullptr, nullptr); }
    static int Callback(_VECTORHANDLE *, uint32_t depth, _VECTOREVENT *e, void *u) {
        auto *log = static_cast<EventLog *>(u);
        log->seen.push_back({e->nEvent, e->nStatus, static_cast<int>(depth), e->nErrorCode, e->dwFlags});
        // The event is recorded before answer is asked, so a refused step is in the log too. Other
        // phases, and a log without an answer, return 1.
        if (e->nStatus == VECTOREVENT_STATUS_BEFORE && log->answer) return log->answer(*e, static_cast<int>(depth));
        return 1;
    }
    // Event codes in order of arrival; a negative phase takes them all.
    std::vector<int> Codes(int phase = -1) const {
        std::vector<int> c;
        for (const auto &s : seen)
            if (phase < 0 || s.phase == phase) c.push_back(s.code);
        return c;
    }
};

} // namespace vt

#endif
