// The layer, group and object wrappers: every member asks the kernel
// afresh through the control's drawing and caches nothing of the item.
#include "wrappers.h"

#include "convert.h"
#include "handover.h"
#include "vectorlink.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace yxvector {

// Fills a fixed 41-byte name field. Longer names are cut to 40 bytes, and the memset guarantees
// the terminating zero as well as clearing what remained of a longer former name.
void PutName(char (&out)[41], BSTR name) {
    const std::string s = yxcom::AnsiText(name);
    std::memset(out, 0, sizeof out);
    std::memcpy(out, s.data(), s.size() < 40 ? s.size() : 40);
}

namespace {

// Widens byte by byte without a code page: byte 0xE9 becomes U+00E9. The cast through unsigned
// char matters, since a signed char would extend to 0xFFE9. A null pointer gives an empty BSTR,
// and the caller owns the result.
BSTR Wide(const char *s) {
    std::u16string w;
    for (size_t i = 0; s && s[i]; ++i) w += static_cast<char16_t>(static_cast<unsigned char>(s[i]));
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

VARIANT_BOOL Bool(long v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

// What every wrapper shares: the control's token, EnableMethodErrors as it
// was when the wrapper was made, and its own class as the error source.
template <class Base> class Wrapper : public YxComObjectRoot, public Base {
public:
    // These wrappers are not offered for aggregation; Make accordingly passes a null outer.
    static constexpr bool kAggregatable = false;
    Wrapper(IUnknown *outer, const CLSID *clsid, const IID *iid) : YxComObjectRoot(outer), m_clsid(clsid), m_iid(iid) {}
    YX_COM_IUNKNOWN

    void Bind(CYorlVector *ctl) {
        // A token is kept in place of a pointer, because a script can hold a wrapper longer than
        // the control lives. Each member turns the token back into a control and has to handle
        // null.
        m_ctl = ctl->SelfToken();
        // A snapshot: switching EnableMethodErrors on the control later does not change wrappers
        // that already exist.
        m_errors = ctl->MethodErrors();
    }
    // Answers for members that have no implementation, with status -16. Property members pass true
    // as the force argument, so their failure is raised even when method errors are switched off.
    HRESULT Unbuilt(bool property, SHORT *code) override { return Report(-16, code, property); }

protected:
    // Base is reached by an explicit cast because the class also derives from YxComObjectRoot, and
    // the two bases have different addresses. Other interfaces get null.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == *m_iid) return static_cast<Base *>(this);
        return nullptr;
    }
    CYorlVector *Control() const { return CYorlVector::FromToken(m_ctl); }
    // Common exit that turns a kernel status into an HRESULT and, for methods, a return code.
    // Properties have no code to hand back and pass null, so a local takes its place.
    HRESULT Report(int status, SHORT *pRet, bool force = false) {
        SHORT ignored = 0;
        const yxcom::MethodErrorSource src{m_errors, m_clsid, m_iid};
        return yxcom::ReturnMethodError(src, status, pRet ? pRet : &ignored, force);
    }

    LONG m_ctl = 0;
    VARIANT_BOOL m_errors = VARIANT_TRUE;
    // Class and interface of the concrete wrapper, named as the source of an error. They point at
    // global constants, so nothing is freed.
    const CLSID *m_clsid;
    const IID *m_iid;
};

// ---- layers and groups -----------------------------------------------------------

// The members layers and groups share: a reference, and every field through
// get-descriptor, change, set, free.
template <class Ref, class Desc> struct Kernel {
    // Read and change take a descriptor the caller has sized through nSize. What get fills in is
    // given back through free, whether or not a change followed.
    int (*get)(_VECTORHANDLE *, const Ref *, Desc *);
    int (*set)(_VECTORHANDLE *, const Ref *, Desc *);
    int (*free)(Desc *);
    int (*remove)(_VECTORHANDLE *, const Ref *);
    int (*empty)(_VECTORHANDLE *, const Ref *);
    int (*enumerate)(_VECTORHANDLE *, const Ref *, VECTORENUMOBJECTSPROC, void *, uint32_t);
};

// Implements the common members once for layers and groups; the kernel table decides which
// functions are called. Members of Wrapper are reached through this-> because the base depends on
// a template parameter and would not be found otherwise.
template <class Base, class Ref, class Desc> class Described : public Wrapper<Base> {
public:
    using K = Kernel<Ref, Desc>;
    Described(IUnknown *outer, const CLSID *clsid, const IID *iid, const K &k) : Wrapper<Base>(outer, clsid, iid), m_k(k) {}
    // Names the item by index. NewLayer and NewGroup overwrite this initial value with the
    // reference of the real item.
    Ref ref{8, 0};

    // the identifier stays after the item went, not after the control did
    HRESULT get_ID(LONG *p) override {
        if (!p) return E_POINTER;
        if (!this->Control()) return this->Report(-13, nullptr);
        *p = ref.nIndex;
        return S_OK;
    }
    HRESULT get_Name(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        // The name is copied into a new BSTR inside the reader, since the descriptor is released
        // as soon as the reader returns.
        return Read([&](const Desc &d) { *p = Wide(d.szName); });
    }
    HRESULT put_Name(BSTR v) override { return Change([&](Desc &d) { PutName(d.szName, v); }); }
    HRESULT get_UserTag(LONG *p) override {
        if (!p) return E_POINTER;
        return Read([&](const Desc &d) { *p = d.nUserTag; });
    }
    HRESULT put_UserTag(LONG v) override { return Change([&](Desc &d) { d.nUserTag = v; }); }
    HRESULT Delete(SHORT *pRet) override { return Call(pRet, [&](_VECTORHANDLE *h) { return m_k.remove(h, &ref); }); }
    HRESULT Empty(SHORT *pRet) override { return Call(pRet, [&](_VECTORHANDLE *h) { return m_k.empty(h, &ref); }); }
    // VectorObjects once per object, through the control's own callback
    HRESULT EnumObjects(SHORT nFlag, SHORT *pRet) override {
        CYorlVector *ctl = this->Control();
        if (!ctl) return this->Report(-13, pRet);
        // The flag goes through uint16_t so that it is not sign-extended: -1 reaches the kernel as
        // 65535, not as 0xFFFFFFFF.
        return this->Report(m_k.enumerate(ctl->Drawing(), &ref, &EnumObjectCB, ctl, static_cast<uint16_t>(nFlag)),
                            pRet);
    }

protected:
    // Runs one kernel function on the control's drawing and reports its status. If the control is
    // gone, f is not called and -13 is reported.
    template <class F> HRESULT Call(SHORT *pRet, F f) {
        CYorlVector *ctl = this->Control();
        return this->Report(ctl ? f(ctl->Drawing()) : -13, pRet);
    }
    // Fetches a new descriptor and lets f copy what it needs. f runs only on status 1, so the
    // caller's output stays as it was after a failure. It must not keep pointers into the
    // descriptor.
    template <class F> HRESULT Read(F f) {
        CYorlVector *ctl = this->Control();
        if (!ctl) return this->Report(-13, nullptr);
        // Zeroed first, so the free call below finds empty fields if get failed before filling
        // any.
        Desc d{};
        d.nSize = sizeof d;
        const int status = m_k.get(ctl->Drawing(), &ref, &d);
        if (status == 1) f(d);
        m_k.free(&d);
        return this->Report(status, nullptr);
    }
    // 1 in *written when the kernel took the change
    template <class F> HRESULT Change(F f, bool *written = nullptr) {
        if (written) *written = false;
        CYorlVector *ctl = this->Control();
        if (!ctl) return this->Report(-13, nullptr);
        Desc d{};
        d.nSize = sizeof d;
        // The current descriptor is read first because set writes all of it back. Starting from an
        // empty one would wipe the fields f does not touch.
        int status = m_k.get(ctl->Drawing(), &ref, &d);
        if (status == 1) {
            f(d);
            status = m_k.set(ctl->Drawing(), &ref, &d);
        }
        // Released after set, which still needs the contents, and also when get or set failed.
        m_k.free(&d);
        if (written) *written = status == 1;
        return this->Report(status, nullptr);
    }

private:
    const K &m_k;
};

using LayerBase = Described<IYorlVectorLayerUnbuilt, _VECTORLAYER, _VECTORLAYERDESC>;
// Entries must follow the member order of Kernel. get and set share one signature, as do remove
// and empty, so swapping such a pair would compile and then do the wrong thing.
const LayerBase::K kLayerKernel = {&Y_VecGetLayer,    &Y_VecSetLayer,   &Y_VecFreeLayer,
                                   &Y_VecDeleteLayer, &Y_VecEmptyLayer, &Y_VecEnumObjectsInLayer};

class LayerWrapper final : public LayerBase {
public:
    explicit LayerWrapper(IUnknown *outer) : LayerBase(outer, &CLSID_YorlVectorLayer, &IID_IYorlVectorLayer, kLayerKernel) {}

    HRESULT get_Visible(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        return Read([&](const _VECTORLAYERDESC &d) { *p = Bool(d.bVisible); });
    }
    // shown or hidden at once: the refresh step, then the repaint
    HRESULT put_Visible(VARIANT_BOOL v) override {
        bool written = false;
        const HRESULT hr = Change([&](_VECTORLAYERDESC &d) { d.bVisible = static_cast<SHORT>(v); }, &written);
        // The control is looked up again, since Change resolves it for itself and does not pass it
        // out. Nothing is repainted when the kernel refused the change.
        CYorlVector *ctl = Control();
        if (written && ctl) ctl->RefreshAndRepaint();
        return hr;
    }
    HRESULT get_Locked(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        return Read([&](const _VECTORLAYERDESC &d) { *p = Bool(d.bLocked); });
    }
    HRESULT put_Locked(VARIANT_BOOL v) override {
        return Change([&](_VECTORLAYERDESC &d) { d.bLocked = static_cast<SHORT>(v); });
    }
    HRESULT SetActive(SHORT *pRet) override {
        // The lambda passes the status through, so the method's return code is the kernel's own.
        return Call(pRet, [&](_VECTORHANDLE *h) { return Y_VecSetActiveLayer(h, &ref); });
    }
};

using GroupBase = Described<IYorlVectorGroupUnbuilt, _VECTORGROUP, _VECTORGROUPDESC>;
// As with the layer table, the order must match Kernel; functions with equal signatures would be
// mixed up without a compiler error.
const GroupBase::K kGroupKernel = {&Y_VecGetGroup,    &Y_VecSetGroup,   &Y_VecFreeGroup,
                                   &Y_VecDeleteGroup, &Y_VecEmptyGroup, &Y_VecEnumObjectsInGroup};

class GroupWrapper final : public GroupBase {
public:
    explicit GroupWrapper(IUnknown *outer) : GroupBase(outer, &CLSID_YorlVectorGroup, &IID_IYorlVectorGroup, kGroupKernel) {}

    HRESULT DeleteClones(LONG nFlags, SHORT *pRet) override {
        // Goes through Call, so a vanished control is reported the same way as for the shared
        // members. The signed flag value is passed on with its bits unchanged.
        return Call(pRet,
                    [&](_VECTORHANDLE *h) { return Y_VecDeleteGroupClones(h, &ref, static_cast<uint32_t>(nFlags)); });
    }
};

// ---- objects ---------------------------------------------------------------------

// One record of each kernel kind; the packed records are reached by name.
struct Records {
    // Each record begins with a _VECTOROBJECT; Head and the constructor depend on that when they
    // treat a record's address as that of its head.
    _VECTORVERTEX vertex;
    _VECTORLINE line;
    _VECTORRECTANGLE rect;
    _VECTORCURVEOPENED open;
    _VECTORCURVECLOSED closed;
    _VECTORELLIPSE ellipse;
    _VECTORCIRCLE circle;
    _VECTORARC arc;
    _VECTORELLIPTICALARC earc;
    _VECTORPIE pie;
    _VECTORPOLYDRAW poly;
    _VECTORTEXT text;
    _VECTORRASTER raster;
    _VECTORSTOCK stock;
    _VECTORCLONE clone;
};

// Default pen for new objects: solid, one unit wide, black.
void InitPen(_VECTORPEN &p) {
    p.nSize = 20;
    p.LogPen.lopnStyle = VECTOR_PS_SOLID;
    p.LogPen.lopnWidth.x = 1;
    p.LogPen.lopnWidth.y = 0;
    p.LogPen.lopnColor = 0;
}
// Default brush for new objects: solid black with no hatch.
void InitBrush(_VECTORBRUSH &b) {
    b.nSize = 16;
    b.LogBrush.lbStyle = VECTOR_BS_SOLID;
    b.LogBrush.lbColor = 0;
    b.LogBrush.lbHatch = 0;
}

// Tells how a kind stores its points: one inside the record, two inside the record, or a list of
// any length held by the wrapper.
enum PointShape { kOnePoint, kTwoPoints, kList };

// Kinds not listed fall into the one-point group. A new kind with more points must be added here,
// or PointAt and get_PointCount will treat it as having one.
PointShape ShapeOf(int kind) {
    switch (kind) {
    case VECTOR_LINE: case VECTOR_RECTANGLE: case VECTOR_RASTER: case VECTOR_STOCK: return kTwoPoints;
    case VECTOR_POLYLINE: case VECTOR_POLYBEZIER: case VECTOR_POLYGON: case VECTOR_POLYDRAW: return kList;
    default: return kOnePoint;
    }
}

// Edits one drawing object through a private copy of its record. Getters load the record and read
// a field; setters load, change and store it. A fresh object has no counterpart in the drawing
// yet, so loading and storing do nothing and the edits pile up in the record until Insert or
// InsertInGroup.
class ObjectWrapper final : public Wrapper<IYorlVectorObjectUnbuilt> {
public:
    explicit ObjectWrapper(IUnknown *outer) : Wrapper(outer, &CLSID_YorlVectorObject, &IID_IYorlVectorObject) {
        // Zeroed before the templates are written, so pointers and counts that no template sets
        // start as null and 0.
        std::memset(&m_rec, 0, sizeof m_rec);
        static const int kinds[] = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17};
        // Prepares every record up front, because the kind is not known until Set. Pen and brush
        // are set up only where the kind has one, which is what the null checks are for.
        for (int k : kinds) {
            _VECTOROBJECT head{};
            Y_VecInitObject(&head);
            head.nType = k;
            std::memcpy(Record(k), &head, sizeof head);
            if (_VECTORPEN *p = Pen(k)) InitPen(*p);
            if (_VECTORBRUSH *b = Brush(k)) InitBrush(*b);
        }
        std::strcpy(m_rec.text.Font.LogFont.lfFaceName, "Arial");
        m_rec.text.Font.nSize = 64;
        m_rec.raster.Bitmap.nSize = 160;
        std::memset(&m_bitmap, 0, sizeof m_bitmap);
        m_desc = _VECTOROBJECT{};
    }
    ~ObjectWrapper() override {
        // The token refers to m_desc inside this object, so it must be withdrawn before that
        // memory goes away.
        if (m_token) YxComPointerRevoke(m_token);
        // The lowest bit of uFlags marks a bitmap that holds data. An empty one is not passed to
        // the free function.
        if (m_bitmap.uFlags & 1) Y_FreeBitmap(&m_bitmap);
    }

    // Binds the wrapper to an object, or to a kind when fresh is true. It must run before any
    // other member, because Kind, and through it the choice of record, comes from m_desc.
    void Set(const _VECTOROBJECT &desc, bool fresh) {
        m_desc = desc;
        m_desc.nSize = sizeof m_desc;
        // Only the head of the record is replaced below. The default pen, brush and font written
        // by the constructor stay in place behind it.
        m_fresh = fresh;
        // a new object starts from its template with the kind asked for
        std::memcpy(Head(), &m_desc, sizeof m_desc);
        if (m_desc.nType == VECTOR_POLYBEZIER) m_rec.open.Object.nType = VECTOR_POLYBEZIER;
        if (m_desc.nType == VECTOR_CHORD) m_rec.pie.Object.nType = VECTOR_CHORD;
    }

    // ---- identity, state and placement
    HRESULT get_Selected(VARIANT_BOOL *p) override { return FlagGet(p, VECTOR_OBJECT_SELECTED, &Y_VecIsObjectSelected); }
    HRESULT put_Selected(VARIANT_BOOL v) override { return FlagPut(v, VECTOR_OBJECT_SELECTED, &Y_VecSelectObject); }
    HRESULT get_Hidden(VARIANT_BOOL *p) override { return FlagGet(p, VECTOR_OBJECT_HIDDEN, &Y_VecIsObjectHidden); }
    HRESULT put_Hidden(VARIANT_BOOL v) override { return FlagPut(v, VECTOR_OBJECT_HIDDEN, &Y_VecHideObject); }
    HRESULT IsInsideRect(DOUBLE l, DOUBLE t, DOUBLE w, DOUBLE h, VARIANT_BOOL *pRet) override {
        if (!pRet) return E_POINTER;
        *pRet = VARIANT_FALSE;
        CYorlVector *ctl = Control();
        if (!ctl || m_fresh) return Report(-13, nullptr);
        // The rectangle grows outwards to whole units: l = 1.5 and w = 2.2 give left 1 and right
        // ceil(3.7) = 4. For non-negative coordinates no part of the requested area is lost by
        // rounding.
        const RECT r{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(std::ceil(l + w)),
                     static_cast<LONG>(std::ceil(t + h))};
        *pRet = Bool(Y_VecIsObjectInsideRect(ctl->Drawing(), &m_desc, &r, 0));
        return S_OK;
    }
    HRESULT IsInsideParallelogram(DOUBLE x1, DOUBLE y1, DOUBLE z1, DOUBLE x2, DOUBLE y2, DOUBLE z2,
                                  VARIANT_BOOL *pRet) override {
        if (!pRet) return E_POINTER;
        *pRet = VARIANT_FALSE;
        CYorlVector *ctl = Control();
        if (!ctl || m_fresh) return Report(-13, nullptr);
        // The two points are built from the caller's coordinates without rounding, unlike in
        // IsInsideRect, because this kernel call takes doubles.
        const _VECTORPOINT a{x1, y1, z1, 0}, b{x2, y2, z2, 0};
        *pRet = Bool(Y_VecIsObjectInsideParallelogram(ctl->Drawing(), &m_desc, &a, &b, 0));
        return S_OK;
    }
    HRESULT get_Type(tagVectorObjectType *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            if (!m_fresh) *p = static_cast<tagVectorObjectType>(Head()->nType);
            return 1;
        });
    }
    HRESULT get_ID(LONG *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            if (!m_fresh) *p = Head()->nIndex;
            return 1;
        });
    }
    HRESULT get_UserTag(LONG *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            *p = static_cast<LONG>(Head()->dwUserData);
            return 1;
        });
    }
    HRESULT put_UserTag(LONG v) override {
        return Put([&] {
            // The tag is kept as unsigned in the head and cast both ways, so a negative value
            // comes back unchanged.
            Head()->dwUserData = static_cast<uint32_t>(v);
            return 1;
        });
    }
    HRESULT get_ROP(tagVectorROPCode *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            *p = static_cast<tagVectorROPCode>(Head()->nROP);
            return 1;
        });
    }
    HRESULT put_ROP(tagVectorROPCode v) override {
        // Checked before Load, so a code outside the range neither reads nor alters the object.
        // Both end values are accepted.
        if (v < VECTOR_R2_BLACK || v > VECTOR_R2_WHITE) return Report(-13, nullptr);
        return Put([&] {
            Head()->nROP = v;
            return 1;
        });
    }
    HRESULT Delete(SHORT *pRet) override {
        CYorlVector *ctl = Control();
        if (!ctl || m_fresh) return Report(-13, pRet);
        return Report(Y_VecDeleteObject(ctl->Drawing(), &m_desc, 0), pRet);
    }
    // a new object's descriptor names nothing in the drawing yet
    HRESULT Explode(SHORT *pRet) override {
        CYorlVector *ctl = Control();
        if (!ctl || m_fresh) return Report(-13, pRet);
        return Report(Y_VecExplodeObject(ctl->Drawing(), &m_desc, 0), pRet);
    }
    HRESULT Insert(LONG nLayerIndex, SHORT *pRet) override {
        CYorlVector *ctl = Control();
        // Only a fresh object can be inserted. After a success m_fresh is false, so a second call
        // on the same wrapper reports -13 and adds nothing.
        if (!ctl || !m_fresh) return Report(-13, pRet);
        _VECTORLAYER layer{8, 0};
        _VECTORHANDLE *h = ctl->Drawing();
        // Index -1 stands for the active layer; any other value is looked up by index. A failed
        // lookup becomes the method's result and nothing is added.
        int status = nLayerIndex == -1 ? Y_VecGetActiveLayer(h, &layer) : Y_VecGetLayerByIndex(h, nLayerIndex, &layer);
        if (status == 1) {
            // Needed because edits to a fresh object end in Store, which returns before it
            // refreshes these pointers. Without this call the record could carry the address of a
            // string or list that has since been reallocated.
            PointAtCopies();
            _VECTOROBJECT out{};
            out.nSize = sizeof out;
            status = Y_VecAddObject(h, &layer, Kind(), Record(Kind()), &out);
            if (status == 1) {
                // From here on the wrapper names the inserted object, and each later access loads
                // it from the drawing. After a failure both members stay as they were, so the
                // caller may try again.
                m_desc = out;
                m_fresh = false;
            }
        }
        return Report(status, pRet);
    }
    HRESULT InsertInGroup(LONG nGroupIndex, SHORT *pRet) override {
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13, pRet);
        _VECTORGROUP group{8, 0};
        _VECTORHANDLE *h = ctl->Drawing();
        // The group must exist already; there is no counterpart to the -1 that Insert accepts for
        // the active layer.
        int status = Y_VecGetGroupByIndex(h, nGroupIndex, &group);
        if (status == 1) {
            // For the same reason as in Insert: the record must point at the current text, points
            // or DLL name before the kernel reads it.
            PointAtCopies();
            _VECTOROBJECT out{};
            out.nSize = sizeof out;
            status = Y_VecAddObjectToGroup(h, &group, Kind(), Record(Kind()), &out);
            if (status == 1) {
                m_desc = out;
                m_fresh = false;
            }
        }
        return Report(status, pRet);
    }
    // a token of the wrapper's descriptor, revoked when the wrapper goes
    HRESULT get_hObject(LONG *p) override {
        if (!p) return E_POINTER;
        if (!Control() || m_fresh) return Report(-13, nullptr);
        // Created on first use and then returned again, so repeated reads give the same value. It
        // names m_desc by address, which works because that member stays put for the wrapper's
        // lifetime.
        if (!m_token) m_token = YxComPointerToken(yxcom::kTokenVecObject, &m_desc);
        *p = m_token;
        return S_OK;
    }
    // Both placement members share one helper, which refuses a fresh object since it lies in no
    // layer or group.
    HRESULT get_Layer(LONG *p) override { return PlacedField(p, true); }
    HRESULT get_Group(LONG *p) override { return PlacedField(p, false); }

    // ---- points
    HRESULT get_PointCount(LONG *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            const int k = Kind();
            *p = ShapeOf(k) == kList ? static_cast<LONG>(m_points.size()) : ShapeOf(k) == kTwoPoints ? 2 : 1;
            return 1;
        });
    }
    HRESULT put_PointCount(LONG v) override {
        // The number of points can be set only before insertion. Testing v <= 0 first also keeps a
        // negative value from turning into a huge size_t below.
        if (!Control() || !m_fresh || v <= 0) return Report(-13, nullptr);
        try {
            // Discards points set earlier: afterwards all coordinates and types are zero. Both
            // lists get the same length, which the index checks for points and point types rely
            // on.
            m_points.assign(static_cast<size_t>(v), _VECTORPOINT{});
            m_types.assign(static_cast<size_t>(v), 0);
        } catch (...) {
            // Running out of memory is turned into a status here, as no C++ exception may leave a
            // COM method.
            return Report(-1, nullptr);
        }
        PointAtCopies();
        return S_OK;
    }
    // The three coordinates differ only in the axis number given to the helper: 0 for x, 1 for y,
    // 2 for z.
    HRESULT get_X(LONG i, DOUBLE *p) override { return Coord(i, 0, p); }
    HRESULT put_X(LONG i, DOUBLE v) override { return CoordPut(i, 0, v); }
    HRESULT get_Y(LONG i, DOUBLE *p) override { return Coord(i, 1, p); }
    HRESULT put_Y(LONG i, DOUBLE v) override { return CoordPut(i, 1, v); }
    HRESULT get_Z(LONG i, DOUBLE *p) override { return Coord(i, 2, p); }
    HRESULT put_Z(LONG i, DOUBLE v) override { return CoordPut(i, 2, v); }
    HRESULT get_PointType(LONG i, tagVectorPointType *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            // Two failures are kept apart: -506 when the kind has no point types at all, and -13
            // when the index is outside the list.
            if (Kind() != VECTOR_POLYDRAW) return -506;
            if (i < 0 || static_cast<size_t>(i) >= m_types.size()) return -13;
            *p = static_cast<tagVectorPointType>(m_types[static_cast<size_t>(i)]);
            return 1;
        });
    }
    HRESULT put_PointType(LONG i, tagVectorPointType v) override {
        return Put([&] {
            if (Kind() != VECTOR_POLYDRAW) return -506;
            if (i < 0 || static_cast<size_t>(i) >= m_types.size()) return -13;
            m_types[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
            return 1;
        });
    }

    // ---- drawing attributes
    HRESULT get_PenStyle(tagVectorPenStyles *p) override {
        // Pen, brush and font members pass a small lambda to a helper. The helper does the
        // loading, the kind check and the storing, so the lambda only has to name the field and
        // its type.
        return PenGet(p, [](const _VECTORPEN &pen) { return static_cast<tagVectorPenStyles>(pen.LogPen.lopnStyle); });
    }
    HRESULT put_PenStyle(tagVectorPenStyles v) override {
        return PenPut([&](_VECTORPEN &pen) { pen.LogPen.lopnStyle = static_cast<UINT>(v); });
    }
    HRESULT get_PenWidth(LONG *p) override {
        return PenGet(p, [](const _VECTORPEN &pen) { return static_cast<LONG>(pen.LogPen.lopnWidth.x); });
    }
    HRESULT put_PenWidth(LONG v) override { return PenPut([&](_VECTORPEN &pen) { pen.LogPen.lopnWidth.x = v; }); }
    HRESULT get_PenColor(OLE_COLOR *p) override {
        return PenGet(p, [](const _VECTORPEN &pen) { return static_cast<OLE_COLOR>(pen.LogPen.lopnColor); });
    }
    HRESULT put_PenColor(OLE_COLOR v) override {
        COLORREF c = 0;
        // Translated before the object is loaded, so an invalid colour leaves it untouched. Only
        // the resolved RGB is stored, so a system colour does not read back as one.
        if (FAILED(OleTranslateColor(v, nullptr, &c))) return Report(-13, nullptr);
        return PenPut([&](_VECTORPEN &pen) { pen.LogPen.lopnColor = c; });
    }
    HRESULT get_BrushStyle(tagVectorBrushStyles *p) override {
        return BrushGet(p,
                        [](const _VECTORBRUSH &b) { return static_cast<tagVectorBrushStyles>(b.LogBrush.lbStyle); });
    }
    HRESULT put_BrushStyle(tagVectorBrushStyles v) override {
        return BrushPut([&](_VECTORBRUSH &b) { b.LogBrush.lbStyle = static_cast<UINT>(v); });
    }
    HRESULT get_BrushColor(OLE_COLOR *p) override {
        return BrushGet(p, [](const _VECTORBRUSH &b) { return static_cast<OLE_COLOR>(b.LogBrush.lbColor); });
    }
    HRESULT put_BrushColor(OLE_COLOR v) override {
        COLORREF c = 0;
        // As for the pen: the colour is resolved once, and later changes to the system colours do
        // not reach the object.
        if (FAILED(OleTranslateColor(v, nullptr, &c))) return Report(-13, nullptr);
        return BrushPut([&](_VECTORBRUSH &b) { b.LogBrush.lbColor = c; });
    }
    HRESULT get_BrushHatch(tagVectorBrushHatchStyles *p) override {
        return BrushGet(
            p, [](const _VECTORBRUSH &b) { return static_cast<tagVectorBrushHatchStyles>(b.LogBrush.lbHatch); });
    }
    HRESULT put_BrushHatch(tagVectorBrushHatchStyles v) override {
        return BrushPut([&](_VECTORBRUSH &b) { b.LogBrush.lbHatch = static_cast<ULONG_PTR>(v); });
    }
    HRESULT get_PolyFillMode(SHORT *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            // The fill mode lives in the closed-curve record, which VECTOR_POLYGON alone uses
            // here, so every other kind is refused with -506.
            if (Kind() != VECTOR_POLYGON) return -506;
            *p = static_cast<SHORT>(m_rec.closed.PolyFillMode);
            return 1;
        });
    }
    HRESULT put_PolyFillMode(SHORT v) override {
        return Put([&] {
            if (Kind() != VECTOR_POLYGON) return -506;
            m_rec.closed.PolyFillMode = v;
            return 1;
        });
    }
    // The flag picks X or Y. Ellipses and elliptical arcs keep two radii; circles, arcs, pies and
    // chords have one, which both properties then share.
    HRESULT get_RadiusX(DOUBLE *p) override { return DoubleGet(p, &ObjectWrapper::Radius, true); }
    HRESULT put_RadiusX(DOUBLE v) override { return DoublePut(v, &ObjectWrapper::Radius, true); }
    HRESULT get_RadiusY(DOUBLE *p) override { return DoubleGet(p, &ObjectWrapper::Radius, false); }
    HRESULT put_RadiusY(DOUBLE v) override { return DoublePut(v, &ObjectWrapper::Radius, false); }
    // The flag picks the start or the sweep angle; kinds without angles report -506.
    HRESULT get_StartAngle(DOUBLE *p) override { return DoubleGet(p, &ObjectWrapper::Angle, true); }
    HRESULT put_StartAngle(DOUBLE v) override { return DoublePut(v, &ObjectWrapper::Angle, true); }
    HRESULT get_SweepAngle(DOUBLE *p) override { return DoubleGet(p, &ObjectWrapper::Angle, false); }
    HRESULT put_SweepAngle(DOUBLE v) override { return DoublePut(v, &ObjectWrapper::Angle, false); }

    // ---- text
    HRESULT get_Text(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return Get([&] {
            if (Kind() != VECTOR_TEXT) return -506;
            *p = Wide(m_text.c_str());
            return 1;
        });
    }
    HRESULT put_Text(BSTR v) override {
        return Put([&] {
            if (Kind() != VECTOR_TEXT) return -506;
            // Null and empty strings are refused, so the text of an object cannot be cleared
            // through this property.
            if (!v || !v[0]) return -13;
            // The new string may sit at another address than the one in the record. Store, or
            // Insert for a fresh object, sets the record's pointer again.
            m_text = yxcom::AnsiText(v);
            return 1;
        });
    }
    HRESULT get_Flags(LONG *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            // Text and clone objects each have a flags field of their own, and this one property
            // serves both according to the kind.
            if (Kind() == VECTOR_TEXT) *p = m_rec.text.Flags;
            else if (Kind() == VECTOR_CLONE) *p = m_rec.clone.Flags;
            else return -506;
            return 1;
        });
    }
    HRESULT put_Flags(LONG v) override {
        return Put([&] {
            if (Kind() == VECTOR_TEXT) m_rec.text.Flags = v;
            else if (Kind() == VECTOR_CLONE) m_rec.clone.Flags = v;
            else return -506;
            return 1;
        });
    }
    // The flag selects height or width in the text record. These are doubles outside the LOGFONT,
    // separate from FontHeight and FontWidth below.
    HRESULT get_CharHeight(DOUBLE *p) override { return DoubleGet(p, &ObjectWrapper::CharSize, true); }
    HRESULT put_CharHeight(DOUBLE v) override { return DoublePut(v, &ObjectWrapper::CharSize, true); }
    HRESULT get_CharWidth(DOUBLE *p) override { return DoubleGet(p, &ObjectWrapper::CharSize, false); }
    HRESULT put_CharWidth(DOUBLE v) override { return DoublePut(v, &ObjectWrapper::CharSize, false); }
    HRESULT get_FontHeight(LONG *p) override { return FontGet(p, [](const LOGFONTA &f) { return f.lfHeight; }); }
    HRESULT put_FontHeight(LONG v) override { return FontPut([&](LOGFONTA &f) { f.lfHeight = v; }); }
    HRESULT get_FontWidth(LONG *p) override { return FontGet(p, [](const LOGFONTA &f) { return f.lfWidth; }); }
    HRESULT put_FontWidth(LONG v) override { return FontPut([&](LOGFONTA &f) { f.lfWidth = v; }); }
    HRESULT get_FontEscapement(LONG *p) override {
        return FontGet(p, [](const LOGFONTA &f) { return f.lfEscapement; });
    }
    HRESULT put_FontEscapement(LONG v) override { return FontPut([&](LOGFONTA &f) { f.lfEscapement = v; }); }
    HRESULT get_FontOrientation(LONG *p) override {
        return FontGet(p, [](const LOGFONTA &f) { return f.lfOrientation; });
    }
    HRESULT put_FontOrientation(LONG v) override { return FontPut([&](LOGFONTA &f) { f.lfOrientation = v; }); }
    HRESULT get_FontWeight(LONG *p) override { return FontGet(p, [](const LOGFONTA &f) { return f.lfWeight; }); }
    HRESULT put_FontWeight(LONG v) override { return FontPut([&](LOGFONTA &f) { f.lfWeight = v; }); }
    HRESULT get_FontItalic(VARIANT_BOOL *p) override {
        // Any nonzero byte reads as VARIANT_TRUE.
        return FontGet(p, [](const LOGFONTA &f) { return Bool(f.lfItalic); });
    }
    HRESULT put_FontItalic(VARIANT_BOOL v) override {
        // VARIANT_TRUE is -1 and becomes the byte 255, which is nonzero and so reads back as
        // VARIANT_TRUE.
        return FontPut([&](LOGFONTA &f) { f.lfItalic = static_cast<BYTE>(v); });
    }
    HRESULT get_FontUnderline(VARIANT_BOOL *p) override {
        return FontGet(p, [](const LOGFONTA &f) { return Bool(f.lfUnderline); });
    }
    HRESULT put_FontUnderline(VARIANT_BOOL v) override {
        return FontPut([&](LOGFONTA &f) { f.lfUnderline = static_cast<BYTE>(v); });
    }
    HRESULT get_FontStrikeOut(VARIANT_BOOL *p) override {
        return FontGet(p, [](const LOGFONTA &f) { return Bool(f.lfStrikeOut); });
    }
    HRESULT put_FontStrikeOut(VARIANT_BOOL v) override {
        return FontPut([&](LOGFONTA &f) { f.lfStrikeOut = static_cast<BYTE>(v); });
    }
    HRESULT get_FontCharSet(SHORT *p) override {
        return FontGet(p, [](const LOGFONTA &f) { return static_cast<SHORT>(f.lfCharSet); });
    }
    HRESULT put_FontCharSet(SHORT v) override {
        // LOGFONT holds this as one byte, so only the low eight bits are kept: 256 would be stored
        // as 0. The precision, quality and pitch setters below narrow in the same way.
        return FontPut([&](LOGFONTA &f) { f.lfCharSet = static_cast<BYTE>(v); });
    }
    HRESULT get_FontOutPrecision(SHORT *p) override {
        return FontGet(p, [](const LOGFONTA &f) { return static_cast<SHORT>(f.lfOutPrecision); });
    }
    HRESULT put_FontOutPrecision(SHORT v) override {
        return FontPut([&](LOGFONTA &f) { f.lfOutPrecision = static_cast<BYTE>(v); });
    }
    HRESULT get_FontClipPrecision(SHORT *p) override {
        return FontGet(p, [](const LOGFONTA &f) { return static_cast<SHORT>(f.lfClipPrecision); });
    }
    HRESULT put_FontClipPrecision(SHORT v) override {
        return FontPut([&](LOGFONTA &f) { f.lfClipPrecision = static_cast<BYTE>(v); });
    }
    HRESULT get_FontQuality(SHORT *p) override {
        return FontGet(p, [](const LOGFONTA &f) { return static_cast<SHORT>(f.lfQuality); });
    }
    HRESULT put_FontQuality(SHORT v) override {
        return FontPut([&](LOGFONTA &f) { f.lfQuality = static_cast<BYTE>(v); });
    }
    HRESULT get_FontPitchAndFamily(SHORT *p) override {
        return FontGet(p, [](const LOGFONTA &f) { return static_cast<SHORT>(f.lfPitchAndFamily); });
    }
    HRESULT put_FontPitchAndFamily(SHORT v) override {
        return FontPut([&](LOGFONTA &f) { f.lfPitchAndFamily = static_cast<BYTE>(v); });
    }
    HRESULT get_FontFaceName(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return Get([&] {
            if (Kind() != VECTOR_TEXT) return -506;
            // One byte longer than the 32 copied, so the string ends even if the font record fills
            // its whole field.
            char face[33] = {};
            std::memcpy(face, m_rec.text.Font.LogFont.lfFaceName, 32);
            *p = Wide(face);
            return 1;
        });
    }
    HRESULT put_FontFaceName(BSTR v) override {
        return Put([&] {
            if (Kind() != VECTOR_TEXT) return -506;
            if (!v) return -13;
            const std::string s = yxcom::AnsiText(v);
            std::memset(m_rec.text.Font.LogFont.lfFaceName, 0, 32);
            // At most 31 bytes go into the 32-byte field. The memset before it supplies the
            // terminator and removes the tail of a longer former name.
            std::memcpy(m_rec.text.Font.LogFont.lfFaceName, s.data(), s.size() < 31 ? s.size() : 31);
            return 1;
        });
    }

    // ---- raster, stock and clone
    // The block names the wrapper's own copy of the bitmap, owned until the
    // next access or the wrapper's end.
    HRESULT get_Bitmap(LONG *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            if (Kind() != VECTOR_RASTER) return -506;
            *p = 0;
            // A raster without a bitmap is no error: the call succeeds and returns 0.
            if (!(m_bitmap.uFlags & 1)) return 1;
            // The block is built from m_bitmap, which Get has just refreshed, so the value handed
            // out describes the picture now in the drawing.
            if (!m_block.Valid() || !m_block.BuildHandOver(&m_bitmap, nullptr, nullptr, 0)) return -1;
            *p = m_block.Value();
            return 1;
        });
    }
    HRESULT put_Bitmap(LONG v) override {
        // Checks run from cheap to costly and each has its own status: no control, null handle,
        // wrong kind, then a block that does not open or holds no bitmap. Nothing has been changed
        // up to that point.
        if (!Control()) return Report(-13, nullptr);
        if (!v) return Report(-2, nullptr);
        if (Kind() != VECTOR_RASTER) return Report(-506, nullptr);
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(v, &view) != 1 || !view.Bitmap()) return Report(-2, nullptr);
        // opened: from here a failure is raised whatever EnableMethodErrors says
        if (!(view.Bitmap()->uFlags & 1)) return Report(-2, nullptr, true);
        // Loading has to come before the copy: for an object in the drawing Load refills m_bitmap,
        // which would overwrite the new picture.
        const int loaded = Load();
        if (loaded != 1) return Report(loaded, nullptr);
        if (m_bitmap.uFlags & 1) Y_FreeBitmap(&m_bitmap);
        // Cleared after the free, so a failed copy does not leave released data behind for the
        // destructor to free a second time.
        std::memset(&m_bitmap, 0, sizeof m_bitmap);
        int status = Y_CopyBitmap(&m_bitmap, view.Bitmap());
        if (status != 1) return Report(status, nullptr, true);
        // Store puts m_bitmap into the record and writes it to the drawing. For a fresh object it
        // does nothing, and Insert does that step later.
        return Report(Store(), nullptr);
    }
    HRESULT get_StockID(LONG *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            if (Kind() != VECTOR_STOCK) return -506;
            *p = m_rec.stock.StockID;
            return 1;
        });
    }
    HRESULT put_StockID(LONG v) override {
        return Put([&] {
            if (Kind() != VECTOR_STOCK) return -506;
            m_rec.stock.StockID = v;
            return 1;
        });
    }
    HRESULT get_hDllInst(LONG *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            if (Kind() != VECTOR_STOCK) return -506;
            *p = static_cast<LONG>(reinterpret_cast<intptr_t>(m_rec.stock.hDllInst));
            return 1;
        });
    }
    HRESULT put_hDllInst(LONG v) override {
        return Put([&] {
            if (Kind() != VECTOR_STOCK) return -506;
            m_rec.stock.hDllInst = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(v));
            return 1;
        });
    }
    HRESULT get_DllName(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return Get([&] {
            if (Kind() != VECTOR_STOCK) return -506;
            *p = Wide(m_dll.c_str());
            return 1;
        });
    }
    HRESULT put_DllName(BSTR v) override {
        return Put([&] {
            if (Kind() != VECTOR_STOCK) return -506;
            // An empty name is refused just like null, so a stock object's DLL name can be
            // replaced but not cleared here.
            if (!v || !v[0]) return -13;
            m_dll = yxcom::AnsiText(v);
            return 1;
        });
    }
    // Scale and rotation are both stored as points in the clone record. The boolean chooses scale
    // over rotation, and the number chooses the axis.
    HRESULT get_ScaleX(DOUBLE *p) override { return CloneGet(p, true, 0); }
    HRESULT put_ScaleX(DOUBLE v) override { return ClonePut(v, true, 0); }
    HRESULT get_ScaleY(DOUBLE *p) override { return CloneGet(p, true, 1); }
    HRESULT put_ScaleY(DOUBLE v) override { return ClonePut(v, true, 1); }
    HRESULT get_ScaleZ(DOUBLE *p) override { return CloneGet(p, true, 2); }
    HRESULT put_ScaleZ(DOUBLE v) override { return ClonePut(v, true, 2); }
    HRESULT get_RotationX(DOUBLE *p) override { return CloneGet(p, false, 0); }
    HRESULT put_RotationX(DOUBLE v) override { return ClonePut(v, false, 0); }
    HRESULT get_RotationY(DOUBLE *p) override { return CloneGet(p, false, 1); }
    HRESULT put_RotationY(DOUBLE v) override { return ClonePut(v, false, 1); }
    HRESULT get_RotationZ(DOUBLE *p) override { return CloneGet(p, false, 2); }
    HRESULT put_RotationZ(DOUBLE v) override { return ClonePut(v, false, 2); }
    HRESULT get_CloneGroup(LONG *p) override {
        if (!p) return E_POINTER;
        return Get([&] {
            if (Kind() != VECTOR_CLONE) return -506;
            *p = m_rec.clone.Group.nIndex;
            return 1;
        });
    }
    HRESULT put_CloneGroup(LONG v) override {
        return Put([&] {
            if (Kind() != VECTOR_CLONE) return -506;
            // Not checked for null, since Load has just resolved the same token within this call
            // and would have ended it with -13.
            CYorlVector *ctl = Control();
            const _VECTORGROUP g{8, v};
            _VECTORGROUPDESC d{};
            d.nSize = sizeof d;
            // Reading the group's descriptor serves only to prove that the group exists. The
            // kernel's own status is returned if it does not, and the clone keeps its former
            // group.
            const int status = Y_VecGetGroup(ctl->Drawing(), &g, &d);
            Y_VecFreeGroup(&d);
            if (status != 1) return status;
            m_rec.clone.Group = g;
            return 1;
        });
    }

private:
    // Comes from the descriptor and not from a record head, because the kind must be known before
    // the right record can be chosen.
    int Kind() const { return m_desc.nType; }
    // Maps a kind to its record. Polylines share one with Beziers, and pies with chords, as their
    // fields are the same. Anything not named, VECTOR_CLONE included, ends at the clone record, so
    // a new kind needs its own case.
    void *Record(int kind) {
        switch (kind) {
        case VECTOR_VERTEX: return &m_rec.vertex;
        case VECTOR_LINE: return &m_rec.line;
        case VECTOR_RECTANGLE: return &m_rec.rect;
        case VECTOR_POLYLINE: case VECTOR_POLYBEZIER: return &m_rec.open;
        case VECTOR_POLYGON: return &m_rec.closed;
        case VECTOR_ELLIPSE: return &m_rec.ellipse;
        case VECTOR_CIRCLE: return &m_rec.circle;
        case VECTOR_ARC: return &m_rec.arc;
        case VECTOR_ELLIPTICALARC: return &m_rec.earc;
        case VECTOR_PIE: case VECTOR_CHORD: return &m_rec.pie;
        case VECTOR_POLYDRAW: return &m_rec.poly;
        case VECTOR_TEXT: return &m_rec.text;
        case VECTOR_RASTER: return &m_rec.raster;
        case VECTOR_STOCK: return &m_rec.stock;
        default: return &m_rec.clone;
        }
    }
    // Valid because each record starts with its _VECTOROBJECT. The result depends on the current
    // kind and should not be kept across Set.
    _VECTOROBJECT *Head() { return static_cast<_VECTOROBJECT *>(Record(Kind())); }
    // Null means the kind has no pen, as with rasters; PenGet and PenPut turn that into -506.
    _VECTORPEN *Pen(int kind) {
        switch (kind) {
        case VECTOR_VERTEX: return &m_rec.vertex.Pen;
        case VECTOR_LINE: return &m_rec.line.Pen;
        case VECTOR_RECTANGLE: return &m_rec.rect.Pen;
        case VECTOR_POLYLINE: case VECTOR_POLYBEZIER: return &m_rec.open.Pen;
        case VECTOR_POLYGON: return &m_rec.closed.Pen;
        case VECTOR_ELLIPSE: return &m_rec.ellipse.Pen;
        case VECTOR_CIRCLE: return &m_rec.circle.Pen;
        case VECTOR_ARC: return &m_rec.arc.Pen;
        case VECTOR_ELLIPTICALARC: return &m_rec.earc.Pen;
        case VECTOR_PIE: case VECTOR_CHORD: return &m_rec.pie.Pen;
        case VECTOR_POLYDRAW: return &m_rec.poly.Pen;
        case VECTOR_TEXT: return &m_rec.text.Pen;
        case VECTOR_STOCK: return &m_rec.stock.Pen;
        case VECTOR_CLONE: return &m_rec.clone.Pen;
        default: return nullptr;
        }
    }
    // Null for kinds without a filled area, such as lines, polylines and arcs. BrushGet and
    // BrushPut report -506 then.
    _VECTORBRUSH *Brush(int kind) {
        switch (kind) {
        case VECTOR_RECTANGLE: return &m_rec.rect.Brush;
        case VECTOR_POLYGON: return &m_rec.closed.Brush;
        case VECTOR_ELLIPSE: return &m_rec.ellipse.Brush;
        case VECTOR_CIRCLE: return &m_rec.circle.Brush;
        case VECTOR_PIE: case VECTOR_CHORD: return &m_rec.pie.Brush;
        case VECTOR_POLYDRAW: return &m_rec.poly.Brush;
        case VECTOR_TEXT: return &m_rec.text.Brush;
        case VECTOR_STOCK: return &m_rec.stock.Brush;
        case VECTOR_CLONE: return &m_rec.clone.Brush;
        default: return nullptr;
        }
    }
    // the point of an index as the kind has them, or null with the status
    _VECTORPOINT *PointAt(LONG i, bool put, int *status) {
        *status = -13;
        // Negative indexes are ruled out for all shapes here, so the later casts to size_t and the
        // array accesses need only an upper check.
        if (i < 0) return nullptr;
        const int k = Kind();
        switch (ShapeOf(k)) {
        case kList:
            if (static_cast<size_t>(i) >= m_points.size()) return nullptr;
            *status = 1;
            return &m_points[static_cast<size_t>(i)];
        case kTwoPoints:
            if (i > 1) return nullptr;
            *status = 1;
            switch (k) {
            case VECTOR_LINE: return &m_rec.line.Point[i];
            case VECTOR_RECTANGLE: return &m_rec.rect.Point[i];
            case VECTOR_RASTER: return &m_rec.raster.Point[i];
            default: return &m_rec.stock.Point[i];
            }
        default:
            // Reading a one-point kind needs index 0, while writing accepts any non-negative index
            // and changes that single point.
            if (i != 0 && !put) return nullptr;
            *status = 1;
            switch (k) {
            case VECTOR_VERTEX: return &m_rec.vertex.Point;
            case VECTOR_ELLIPSE: return &m_rec.ellipse.Point;
            case VECTOR_CIRCLE: return &m_rec.circle.Point;
            case VECTOR_ARC: return &m_rec.arc.Point;
            case VECTOR_ELLIPTICALARC: return &m_rec.earc.Point;
            case VECTOR_PIE: case VECTOR_CHORD: return &m_rec.pie.Point;
            case VECTOR_TEXT: return &m_rec.text.Point;
            default: return &m_rec.clone.Point;
            }
        }
    }
    static double Axis(const _VECTORPOINT &pt, int axis) { return axis == 0 ? pt.x : axis == 1 ? pt.y : pt.z; }

    // Load: the object's record from the kernel (a new object keeps its
    // template), its variable parts copied into the wrapper and the kernel's
    // data released at once; the record then points at the copies.
    int Load() {
        CYorlVector *ctl = Control();
        if (!ctl) return -13;
        // The record of a fresh object is the sole copy of its settings, and there is nothing in
        // the drawing to read over it.
        if (m_fresh) return 1;
        const int k = Kind();
        void *rec = Record(k);
        int status = Y_VecGetObject(ctl->Drawing(), &m_desc, k, rec);
        if (status != 1) return status;
        try {
            switch (k) {
            case VECTOR_POLYLINE: case VECTOR_POLYBEZIER: CopyPoints(m_rec.open.Point, m_rec.open.PointCount, nullptr); break;
            case VECTOR_POLYGON: CopyPoints(m_rec.closed.Point, m_rec.closed.PointCount, nullptr); break;
            case VECTOR_POLYDRAW: CopyPoints(m_rec.poly.Point, m_rec.poly.PointCount, m_rec.poly.PointType); break;
            // Copied while the kernel's data is still valid. A null pointer becomes an empty
            // string, which PointAtCopies turns back into null.
            case VECTOR_TEXT: m_text = m_rec.text.Text ? m_rec.text.Text : ""; break;
            case VECTOR_STOCK: m_dll = m_rec.stock.DllName ? m_rec.stock.DllName : ""; break;
            case VECTOR_RASTER: {
                // The previous copy is freed before the struct is overwritten; every access to a
                // raster would leak a bitmap otherwise.
                if (m_bitmap.uFlags & 1) Y_FreeBitmap(&m_bitmap);
                std::memset(&m_bitmap, 0, sizeof m_bitmap);
                struct_YORL_Bitmap src = m_rec.raster.Bitmap.Bitmap;
                if (src.uFlags & 1) status = Y_CopyBitmap(&m_bitmap, &src);
                break;
            }
            default: break;
            }
        } catch (...) {
            // A failed allocation is only noted here, so that the kernel's data is still released
            // below before the status goes back.
            status = -1;
        }
        // The order matters: the kernel must free its own pointers, so this has to happen before
        // PointAtCopies replaces them with addresses that belong to the wrapper.
        Y_VecFreeObject(k, rec);
        PointAtCopies();
        return status;
    }
    // Replaces both lists. Kinds without point types get zeros, which keeps m_types as long as
    // m_points.
    void CopyPoints(const _VECTORPOINT *pts, int32_t n, const uint8_t *types) {
        // A null list or a count that is not positive is treated as zero points, making the range
        // below empty.
        if (!pts || n <= 0) n = 0;
        m_points.assign(pts, pts + n);
        if (types) m_types.assign(types, types + n);
        else m_types.assign(static_cast<size_t>(n), 0);
    }
    // the record's variable parts point at the wrapper's copies
    void PointAtCopies() {
        const int k = Kind();
        _VECTORPOINT *pts = m_points.empty() ? nullptr : m_points.data();
        const int32_t n = static_cast<int32_t>(m_points.size());
        switch (k) {
        case VECTOR_POLYLINE: case VECTOR_POLYBEZIER: m_rec.open.Point = pts; m_rec.open.PointCount = n; break;
        case VECTOR_POLYGON: m_rec.closed.Point = pts; m_rec.closed.PointCount = n; break;
        case VECTOR_POLYDRAW:
            m_rec.poly.Point = pts;
            m_rec.poly.PointCount = n;
            m_rec.poly.PointType = m_types.empty() ? nullptr : m_types.data();
            break;
        case VECTOR_TEXT: m_rec.text.Text = m_text.empty() ? nullptr : &m_text[0]; break;
        case VECTOR_STOCK: m_rec.stock.DllName = m_dll.empty() ? nullptr : &m_dll[0]; break;
        // A plain struct copy for the kernel to read. m_bitmap remains the owner, and the wrapper
        // frees the bitmap through that member alone.
        case VECTOR_RASTER: m_rec.raster.Bitmap.Bitmap = m_bitmap; break;
        default: break;
        }
    }
    // Store: the whole record back into the drawing, and a repaint.
    int Store() {
        // A fresh object reports success here, which lets its setters complete normally while the
        // change stays in the record.
        if (m_fresh) return 1;
        CYorlVector *ctl = Control();
        if (!ctl) return -13;
        // The edit since Load may have reallocated a string, so the pointers set there can be out
        // of date.
        PointAtCopies();
        const int status = Y_VecSetObject(ctl->Drawing(), &m_desc, Kind(), Record(Kind()));
        // Repaints only after the kernel accepted the record, so a refused change causes no
        // needless drawing.
        if (status == 1) ctl->Repaint();
        return status;
    }

    // Loads, then lets f read from the record. f returns 1 or an error status and is skipped if
    // loading failed, so it can rely on a current record and a living control.
    template <class F> HRESULT Get(F f) {
        int status = Load();
        if (status == 1) status = f();
        return Report(status, nullptr);
    }
    // Read, change, write back. If f returns anything but 1 nothing is stored, and the next Load
    // restores the record of an inserted object. The whole record is written each time, so f must
    // alter only its own field.
    template <class F> HRESULT Put(F f) {
        int status = Load();
        if (status == 1) status = f();
        if (status == 1) status = Store();
        return Report(status, nullptr);
    }
    HRESULT FlagGet(VARIANT_BOOL *p, uint32_t bit, int (*ask)(_VECTORHANDLE *, const _VECTOROBJECT *)) {
        if (!p) return E_POINTER;
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13, nullptr);
        *p = m_fresh ? Bool(Head()->dwFlags & bit) : Bool(ask(ctl->Drawing(), &m_desc));
        return S_OK;
    }
    HRESULT FlagPut(VARIANT_BOOL v, uint32_t bit, int (*set)(_VECTORHANDLE *, _VECTOROBJECT *, int)) {
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13, nullptr);
        if (!m_fresh) {
            set(ctl->Drawing(), &m_desc, v);
            return S_OK;
        }
        // The bits set here travel in the record's head and reach the kernel when the object is
        // inserted.
        if (v) Head()->dwFlags |= bit;
        else Head()->dwFlags &= ~bit;
        return S_OK;
    }
    HRESULT PlacedField(LONG *p, bool layer) {
        if (!p) return E_POINTER;
        // Tested before Get because loading a fresh object succeeds, and its meaningless placement
        // would then be returned as valid.
        if (!Control() || m_fresh) return Report(-13, nullptr);
        return Get([&] {
            *p = layer ? Head()->nLayerIndex : Head()->nGroupIndex;
            return 1;
        });
    }
    HRESULT Coord(LONG i, int axis, DOUBLE *p) {
        if (!p) return E_POINTER;
        return Get([&] {
            int status = 0;
            const _VECTORPOINT *pt = PointAt(i, false, &status);
            // *p is written only for a valid index; otherwise the status from PointAt becomes the
            // result.
            if (pt) *p = Axis(*pt, axis);
            return status;
        });
    }
    HRESULT CoordPut(LONG i, int axis, double v) {
        return Put([&] {
            int status = 0;
            // The returned address lies in the wrapper's point list or in its record, so writing
            // through it is enough for Store to pick up the change.
            _VECTORPOINT *pt = PointAt(i, true, &status);
            if (!pt) return status;
            if (axis == 0) pt->x = v;
            else if (axis == 1) pt->y = v;
            else pt->z = v;
            return 1;
        });
    }
    template <class T, class F> HRESULT PenGet(T *p, F read) {
        if (!p) return E_POINTER;
        return Get([&] {
            // Looked up inside the lambda, after Load, so it refers to the record that was just
            // refreshed.
            const _VECTORPEN *pen = Pen(Kind());
            if (!pen) return -506;
            *p = read(*pen);
            return 1;
        });
    }
    template <class F> HRESULT PenPut(F write) {
        return Put([&] {
            _VECTORPEN *pen = Pen(Kind());
            if (!pen) return -506;
            write(*pen);
            return 1;
        });
    }
    template <class T, class F> HRESULT BrushGet(T *p, F read) {
        if (!p) return E_POINTER;
        return Get([&] {
            const _VECTORBRUSH *b = Brush(Kind());
            if (!b) return -506;
            *p = read(*b);
            return 1;
        });
    }
    template <class F> HRESULT BrushPut(F write) {
        return Put([&] {
            _VECTORBRUSH *b = Brush(Kind());
            // Returning here keeps Put from storing, so the object is not rewritten or repainted
            // for a kind without a brush.
            if (!b) return -506;
            write(*b);
            return 1;
        });
    }
    template <class T, class F> HRESULT FontGet(T *p, F read) {
        if (!p) return E_POINTER;
        return Get([&] {
            // Only the text record contains a font. The check comes first because the other kinds
            // never fill that record.
            if (Kind() != VECTOR_TEXT) return -506;
            *p = read(m_rec.text.Font.LogFont);
            return 1;
        });
    }
    template <class F> HRESULT FontPut(F write) {
        return Put([&] {
            if (Kind() != VECTOR_TEXT) return -506;
            write(m_rec.text.Font.LogFont);
            return 1;
        });
    }
    // The double fields by kind: a reader-writer answering false for a kind
    // without the field.
    using DoubleField = bool (ObjectWrapper::*)(bool first, double *get, const double *put);
    // Reads or writes one radius depending on which pointer is non-null. Each field passes through
    // a local double, because the records are packed and a reference cannot be bound to a packed
    // field. A pure read simply stores the same value again.
    bool Radius(bool x, double *get, const double *put) {
        auto rw = [&](auto &field) {
            if (get) *get = field;
            if (put) field = *put;
        };
        switch (Kind()) {
        case VECTOR_ELLIPSE:
            if (x) { double v = m_rec.ellipse.RadiusX; rw(v); m_rec.ellipse.RadiusX = v; }
            else { double v = m_rec.ellipse.RadiusY; rw(v); m_rec.ellipse.RadiusY = v; }
            return true;
        case VECTOR_ELLIPTICALARC:
            if (x) { double v = m_rec.earc.RadiusX; rw(v); m_rec.earc.RadiusX = v; }
            else { double v = m_rec.earc.RadiusY; rw(v); m_rec.earc.RadiusY = v; }
            return true;
        // x is ignored from here on, as these kinds have a single radius. Setting RadiusY to 5 on
        // a circle makes RadiusX 5 as well.
        case VECTOR_CIRCLE: { double v = m_rec.circle.Radius; rw(v); m_rec.circle.Radius = v; return true; }
        case VECTOR_ARC: { double v = m_rec.arc.Radius; rw(v); m_rec.arc.Radius = v; return true; }
        case VECTOR_PIE: case VECTOR_CHORD: { double v = m_rec.pie.Radius; rw(v); m_rec.pie.Radius = v; return true; }
        default: return false;
        }
    }
    bool Angle(bool start, double *get, const double *put) {
        double v = 0;
        switch (Kind()) {
        case VECTOR_ARC: v = start ? m_rec.arc.StartAngle : m_rec.arc.SweepAngle; break;
        case VECTOR_ELLIPTICALARC: v = start ? m_rec.earc.StartAngle : m_rec.earc.SweepAngle; break;
        case VECTOR_PIE: case VECTOR_CHORD: v = start ? m_rec.pie.StartAngle : m_rec.pie.SweepAngle; break;
        // Kinds without angles leave here, so the default branch of the second switch can be
        // reached only by pies and chords.
        default: return false;
        }
        if (get) *get = v;
        if (!put) return true;
        switch (Kind()) {
        case VECTOR_ARC: (start ? m_rec.arc.StartAngle : m_rec.arc.SweepAngle) = *put; break;
        case VECTOR_ELLIPTICALARC: (start ? m_rec.earc.StartAngle : m_rec.earc.SweepAngle) = *put; break;
        default: (start ? m_rec.pie.StartAngle : m_rec.pie.SweepAngle) = *put; break;
        }
        return true;
    }
    bool CharSize(bool height, double *get, const double *put) {
        if (Kind() != VECTOR_TEXT) return false;
        if (get) *get = height ? m_rec.text.CharHeight : m_rec.text.CharWidth;
        if (put) (height ? m_rec.text.CharHeight : m_rec.text.CharWidth) = *put;
        return true;
    }
    HRESULT DoubleGet(DOUBLE *p, DoubleField f, bool first) {
        if (!p) return E_POINTER;
        return Get([&] {
            double v = 0;
            // Called with a null put pointer, so the field is read but not changed. *p stays
            // untouched when the kind lacks the field.
            if (!(this->*f)(first, &v, nullptr)) return -506;
            *p = v;
            return 1;
        });
    }
    HRESULT DoublePut(double v, DoubleField f, bool first) {
        // The value goes in as the put pointer with get null. A false answer becomes -506, which
        // stops Put before it stores.
        return Put([&] { return (this->*f)(first, nullptr, &v) ? 1 : -506; });
    }
    HRESULT CloneGet(DOUBLE *p, bool scale, int axis) {
        if (!p) return E_POINTER;
        return Get([&] {
            // Unlike the other numeric getters, this one also sets the output to 0 when the kind
            // is wrong, in addition to reporting -506.
            if (Kind() != VECTOR_CLONE) {
                *p = 0;
                return -506;
            }
            *p = Axis(scale ? m_rec.clone.Scale : m_rec.clone.Rotation, axis);
            return 1;
        });
    }
    HRESULT ClonePut(double v, bool scale, int axis) {
        return Put([&] {
            if (Kind() != VECTOR_CLONE) return -506;
            _VECTORPOINT &pt = scale ? m_rec.clone.Scale : m_rec.clone.Rotation;
            if (axis == 0) pt.x = v;
            else if (axis == 1) pt.y = v;
            else pt.z = v;
            return 1;
        });
    }

    // Holds a record for every kind, though just the one matching Kind() is used. The others keep
    // their templates.
    Records m_rec;
    // Identifies the object to the kernel and gives the kind. Its address is what the hObject
    // token stands for.
    _VECTOROBJECT m_desc;
    // True until the object has been added to a drawing; it decides whether the record or the
    // drawing holds the valid state.
    bool m_fresh = false;
    // The wrapper's own storage for the points of list kinds; the record points into it.
    std::vector<_VECTORPOINT> m_points;
    // One entry per point, kept as long as m_points. Its contents matter for VECTOR_POLYDRAW
    // alone.
    std::vector<uint8_t> m_types;
    std::string m_text, m_dll;
    // Owned by the wrapper while the lowest bit of uFlags is set, and freed before each
    // replacement and in the destructor.
    struct_YORL_Bitmap m_bitmap;
    // Backs the value returned by get_Bitmap, so that value is of use no longer than this wrapper
    // exists.
    yxcom::HandOverBlock m_block;
    // 0 until get_hObject is first asked; the destructor revokes any other value.
    LONG m_token = 0;
};

// Gives null when the allocation fails instead of throwing, which the callers below test for.
template <class T> T *Make() { return new (std::nothrow) T(nullptr); }

} // namespace

// Bind must come before the wrapper is handed out, since every member looks the control up through
// the token it stores. Null means out of memory.
IYorlVectorLayer *NewLayer(CYorlVector *ctl, const _VECTORLAYER &ref) {
    LayerWrapper *w = Make<LayerWrapper>();
    if (!w) return nullptr;
    w->Bind(ctl);
    w->ref = ref;
    return w;
}

IYorlVectorGroup *NewGroup(CYorlVector *ctl, const _VECTORGROUP &ref) {
    GroupWrapper *w = Make<GroupWrapper>();
    if (!w) return nullptr;
    w->Bind(ctl);
    // The reference is copied, so the caller's variable may go out of scope.
    w->ref = ref;
    return w;
}

IYorlVectorObject *NewObject(CYorlVector *ctl, const _VECTOROBJECT &desc, bool fresh) {
    ObjectWrapper *w = Make<ObjectWrapper>();
    if (!w) return nullptr;
    w->Bind(ctl);
    // With fresh true, desc supplies mainly the kind and the wrapper waits for Insert; with false
    // it names an object already in the drawing.
    w->Set(desc, fresh);
    return w;
}

// These three create a wrapper by class for a requested interface. Unlike NewLayer, NewGroup and
// NewObject, they are given no control or item to attach it to.
HRESULT CreateLayerWrapper(IUnknown *o, const IID &i, void **p) { return YxComCreate<LayerWrapper>(o, i, p); }
HRESULT CreateGroupWrapper(IUnknown *o, const IID &i, void **p) { return YxComCreate<GroupWrapper>(o, i, p); }
HRESULT CreateObjectWrapper(IUnknown *o, const IID &i, void **p) { return YxComCreate<ObjectWrapper>(o, i, p); }

} // namespace yxvector
