// The item classes the DICOM control hands values out in: elements and the
// module view, the four dictionary rows, the four structured value slots and
// the image description. An item made by a client through its ProgID holds
// nothing: its getters answer 0 or an empty text, its setters change nothing.
#include "dicom.h"

#include <cstring>

namespace yxdicom {

namespace {

// Both parameters share one T, so the getters must cast to the exact COM type. The casts keep the
// bits: a 32-bit length of 0xFFFFFFFF reaches the client as -1.
template <class T> HRESULT Put(T *p, T v) {
    if (!p) return E_POINTER;
    *p = v;
    return S_OK;
}

// The BSTR is newly allocated for each call and belongs to the caller. A null result from Wide is
// reported as lack of memory.
HRESULT PutText(BSTR *p, const std::string &s) {
    if (!p) return E_POINTER;
    *p = Wide(s.c_str());
    return *p ? S_OK : E_OUTOFMEMORY;
}

// Building a std::string from a null pointer is undefined, so a null name in a dictionary row
// becomes an empty text here.
std::string Copy(const char *s) { return s ? s : ""; }

// The base of an item: its own interface and IDispatch.
template <class Itf> class Item : public YxComObjectRoot, public YxComDispatchImpl<Itf> {
public:
    static constexpr bool kAggregatable = false;
    explicit Item(IUnknown *outer) : YxComObjectRoot(outer) {}
    YX_COM_IUNKNOWN

protected:
    // IDispatch and the item's own interface are answered with the same pointer, as the interface
    // derives from IDispatch. An unknown IID gives null. No reference is taken here.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == *Itf::TypeData.guid) return static_cast<Itf *>(this);
        return nullptr;
    }
};


// Turns a new item into the interface pointer a client receives. The query's reference is the one
// passed on, and InnerRelease gives up the one from creation. After a failed query that release
// lets the item go and null is returned. A null item passes straight through, so factories need
// not test for it.
template <class Itf, class T> Itf *Handed(T *item) {
    if (!item) return nullptr;
    Itf *out = nullptr;
    if (FAILED(item->InnerQueryInterface(*Itf::TypeData.guid, reinterpret_cast<void **>(&out)))) out = nullptr;
    item->InnerRelease();
    return out;
}

// ---- elements and modules ---------------------------------------------------------

class ElementItem final : public Item<IDICOMDSElement> {
public:
    explicit ElementItem(IUnknown *outer) : Item(outer) {}
    // These values are copied by NewElementItem and do not follow later changes to the element.
    // Only token leads back to it, and it is 0 for an empty item.
    uint32_t tag = 0, length = 0;
    uint16_t vr = 0;
    LONG token = 0;
    HRESULT get_Tag(LONG *p) override { return Put(p, static_cast<LONG>(tag)); }
    HRESULT get_VR(SHORT *p) override { return Put(p, static_cast<SHORT>(vr)); }
    HRESULT get_Length(LONG *p) override { return Put(p, static_cast<LONG>(length)); }
    HRESULT get_hElement(LONG *p) override { return Put(p, token); }
};

// The module number and count are a snapshot from creation, while get_Element reads the current
// view. The two can therefore differ once elements have been added or removed.
class ModuleItem final : public Item<IDICOMDSModule> {
public:
    explicit ModuleItem(IUnknown *outer) : Item(outer) {}
    uint32_t module = 0, count = 0;
    // The shared pointer keeps the life record in memory, not the data set itself. Alive() must be
    // asked before moduleToken or ds is used, as the methods below do.
    std::shared_ptr<DataSetLife> life;
    HRESULT get_Module(LONG *p) override { return Put(p, static_cast<LONG>(module)); }
    HRESULT get_ElementCount(LONG *p) override { return Put(p, static_cast<LONG>(count)); }
    HRESULT get_hModule(LONG *p) override { return Put(p, life && life->Alive() ? life->moduleToken : 0); }
    // the view as the engine holds it now, while the control keeps its data set
    HRESULT get_Element(LONG index, IDICOMDSElement **p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        // S_FALSE with a null item means there is no such slot or the data set is gone. The index
        // is tested against the fixed view size, not against the count.
        if (!life || !life->Alive() || index < 0 || index >= DICOM_MODULE_VIEW_SIZE) return S_FALSE;
        // The view is looked up by token on every call instead of being kept as a pointer, so a
        // token that no longer resolves ends in S_FALSE.
        auto *view = static_cast<DICOMMODULE *>(YxComPointerLookup(kTokenModule, life->moduleToken));
        if (!view) return S_FALSE;
        // A slot past nCount still gives S_OK, with an empty item. With nCount 3, index 2 reads
        // pElements[2], while index 3, if inside the view size, leaves e null and the item's tag
        // is 0.
        DICOMELEMENT *e = static_cast<uint32_t>(index) < view->nCount ? view->pElements[index] : nullptr;
        // The view may still list an element that has left the data set. This test must come
        // before NewElementItem, which reads the element's fields.
        if (e && !Y_DicomExistsElement(life->ds, e)) e = nullptr;
        *p = NewElementItem(e, e ? life->ElementToken(e) : 0);
        return *p ? S_OK : E_OUTOFMEMORY;
    }
};

// ---- dictionary rows ------------------------------------------------------------------

class VRItem final : public Item<IDICOMVRItem> {
public:
    explicit VRItem(IUnknown *outer) : Item(outer) {}
    // NewVRItem copies the whole row, name included, so the item keeps no pointer into the table.
    uint16_t code = 0, restrict = 0, unit = 0;
    uint32_t length = 0;
    std::string name;
    HRESULT get_Code(SHORT *p) override { return Put(p, static_cast<SHORT>(code)); }
    HRESULT get_Name(BSTR *p) override { return PutText(p, name); }
    HRESULT get_Length(LONG *p) override { return Put(p, static_cast<LONG>(length)); }
    HRESULT get_Restrict(SHORT *p) override { return Put(p, static_cast<SHORT>(restrict)); }
    HRESULT get_UnitSize(SHORT *p) override { return Put(p, static_cast<SHORT>(unit)); }
};

class UIDItem final : public Item<IDICOMUIDItem> {
public:
    explicit UIDItem(IUnknown *outer) : Item(outer) {}
    std::string code, name;
    uint32_t type = 0;
    // A borrowed pointer into the shared table, not owned here. It is used only by put_Type and
    // only after Y_DicomExistsUID has confirmed it. The texts and the type are copies, so reading
    // them never touches the row.
    DICOMUID *row = nullptr;
    HRESULT get_Code(BSTR *p) override { return PutText(p, code); }
    HRESULT get_Name(BSTR *p) override { return PutText(p, name); }
    HRESULT get_Type(LONG *p) override { return Put(p, static_cast<LONG>(type)); }
    // writes the shared row too, while it is still a row of the table
    HRESULT put_Type(LONG v) override {
        // The check comes before the write because the row may have been deleted since the item
        // was made. An empty item ends here as well, with S_FALSE and nothing changed.
        if (!row || !Y_DicomExistsUID(row)) return S_FALSE;
        row->nType = static_cast<uint32_t>(v);
        // The item's own copy is updated with the row, since get_Type answers from the copy. Other
        // items made earlier from the same row keep their old type.
        type = static_cast<uint32_t>(v);
        return S_OK;
    }
};

// A read-only copy of one tag row; a later change to the table does not show in it.
class TagItem final : public Item<IYorlDICOMTag> {
public:
    explicit TagItem(IUnknown *outer) : Item(outer) {}
    uint32_t code = 0, mask = 0, minVM = 0, maxVM = 0, divideVM = 0;
    uint16_t vr = 0;
    std::string name;
    // Codes are unsigned inside and signed outside. The item tag 0xFFFEE000 comes out as -73728,
    // so a client must compare bits and not order.
    HRESULT get_Code(LONG *p) override { return Put(p, static_cast<LONG>(code)); }
    HRESULT get_Mask(LONG *p) override { return Put(p, static_cast<LONG>(mask)); }
    HRESULT get_Name(BSTR *p) override { return PutText(p, name); }
    HRESULT get_VR(SHORT *p) override { return Put(p, static_cast<SHORT>(vr)); }
    HRESULT get_MinVM(LONG *p) override { return Put(p, static_cast<LONG>(minVM)); }
    HRESULT get_MaxVM(LONG *p) override { return Put(p, static_cast<LONG>(maxVM)); }
    HRESULT get_DivideVM(LONG *p) override { return Put(p, static_cast<LONG>(divideVM)); }
};

// Besides copies of the row's fields, this item owns a pointer token, and its destructor is what
// ends that token.
class IODItem final : public Item<IDICOMIODItem> {
public:
    explicit IODItem(IUnknown *outer) : Item(outer) {}
    ~IODItem() override {
        // A handle read through get_hIOD is good only while the item lives, since the token is
        // revoked here. An item without a row has token 0 and nothing to revoke.
        if (token) YxComPointerRevoke(token);
    }
    uint32_t code = 0;
    uint8_t type = 0;
    uint16_t usage = 0;
    std::string name, description;
    LONG token = 0;
    HRESULT get_Code(LONG *p) override { return Put(p, static_cast<LONG>(code)); }
    HRESULT get_Name(BSTR *p) override { return PutText(p, name); }
    HRESULT get_Type(SHORT *p) override { return Put(p, static_cast<SHORT>(type)); }
    HRESULT get_Usage(SHORT *p) override { return Put(p, static_cast<SHORT>(usage)); }
    HRESULT get_Description(BSTR *p) override { return PutText(p, description); }
    HRESULT get_hIOD(LONG *p) override { return Put(p, token); }
};

// ---- value slots ---------------------------------------------------------------------

// A slot of one of the control's record arrays, as long as the array is the
// one the item was made from; afterwards S_FALSE and nothing touched.
template <class Itf, class R> class SlotItem : public Item<Itf> {
public:
    explicit SlotItem(IUnknown *outer) : Item<Itf>(outer) {}
    // Shared with the control, so the array object stays in memory for as long as an item refers
    // to it, even if the control has dropped it.
    SharedArray<R> array;
    size_t slot = 0;
    // The array's generation at the time of binding. If the item was bound at 4 and the array now
    // says 5, the slot holds other data and Slot refuses it.
    uint64_t generation = 0;

protected:
    // null for an item without a slot (S_OK) or a stale one (S_FALSE)
    R *Slot(HRESULT *hr) {
        *hr = S_OK;
        if (!array) return nullptr;
        // Both tests are needed: the generation catches an array that was refilled, and the size
        // test keeps the index inside the slots there are now.
        if (array->generation != generation || slot >= array->slots.size()) {
            *hr = S_FALSE;
            return nullptr;
        }
        // The pointer leads into the array's storage. Get and Set use it at once and do not keep
        // it, because a later change to the slots may move them.
        return &array->slots[slot];
    }
    // The field is chosen by a member pointer, so one body serves every record type. The slot is
    // checked before p, so a stale item answers S_FALSE even for a null p.
    template <class F, class T> HRESULT Get(F R::*field, T *p) {
        HRESULT hr;
        R *r = Slot(&hr);
        if (!r) return hr;
        if (!p) return E_POINTER;
        *p = static_cast<T>(r->*field);
        return S_OK;
    }
    // Writes straight into the shared array, so the control and other items bound to the same slot
    // see the new value at once. The value is cast to the field's type and not checked for range:
    // a month of 13 is stored as given.
    template <class F, class T> HRESULT Set(F R::*field, T v) {
        HRESULT hr;
        R *r = Slot(&hr);
        if (!r) return hr;
        r->*field = static_cast<F>(v);
        return S_OK;
    }
};

class AgeItem final : public SlotItem<IAGEVALUEItem, VALUEAGE> {
public:
    explicit AgeItem(IUnknown *outer) : SlotItem(outer) {}
    HRESULT get_Number(SHORT *p) override { return Get(&VALUEAGE::nNumber, p); }
    HRESULT put_Number(SHORT v) override { return Set(&VALUEAGE::nNumber, v); }
    HRESULT get_Reference(SHORT *p) override { return Get(&VALUEAGE::nUnit, p); }
    // Only the low byte is kept, so 0x0159 is stored as 0x59 and a negative SHORT cannot spread
    // its sign bits into the field.
    HRESULT put_Reference(SHORT v) override { return Set(&VALUEAGE::nUnit, v & 0xFF); }
};

class DateItem final : public SlotItem<IDATEVALUEItem, VALUEDATE> {
public:
    explicit DateItem(IUnknown *outer) : SlotItem(outer) {}
    HRESULT get_Year(SHORT *p) override { return Get(&VALUEDATE::nYear, p); }
    HRESULT put_Year(SHORT v) override { return Set(&VALUEDATE::nYear, v); }
    HRESULT get_Month(SHORT *p) override { return Get(&VALUEDATE::nMonth, p); }
    HRESULT put_Month(SHORT v) override { return Set(&VALUEDATE::nMonth, v); }
    HRESULT get_Day(SHORT *p) override { return Get(&VALUEDATE::nDay, p); }
    HRESULT put_Day(SHORT v) override { return Set(&VALUEDATE::nDay, v); }
};

// The record mixes SHORT properties with a LONG for the fractions, so Get and Set deduce the outer
// type separately from the field type.
class TimeItem final : public SlotItem<ITIMEVALUEItem, VALUETIME> {
public:
    explicit TimeItem(IUnknown *outer) : SlotItem(outer) {}
    HRESULT get_Hours(SHORT *p) override { return Get(&VALUETIME::nHours, p); }
    HRESULT put_Hours(SHORT v) override { return Set(&VALUETIME::nHours, v); }
    HRESULT get_Minutes(SHORT *p) override { return Get(&VALUETIME::nMinutes, p); }
    HRESULT put_Minutes(SHORT v) override { return Set(&VALUETIME::nMinutes, v); }
    HRESULT get_Seconds(SHORT *p) override { return Get(&VALUETIME::nSeconds, p); }
    HRESULT put_Seconds(SHORT v) override { return Set(&VALUETIME::nSeconds, v); }
    HRESULT get_Fractions(LONG *p) override { return Get(&VALUETIME::nFractions, p); }
    HRESULT put_Fractions(LONG v) override { return Set(&VALUETIME::nFractions, v); }
};

// Date, time and offset sit in a single record of their own, separate from the arrays behind
// DateItem and TimeItem. Each setter changes one field and leaves the rest of the record alone.
class DateTimeItem final : public SlotItem<IDATETIMEVALUEItem, VALUEDATETIME> {
public:
    explicit DateTimeItem(IUnknown *outer) : SlotItem(outer) {}
    HRESULT get_Year(SHORT *p) override { return Get(&VALUEDATETIME::nYear, p); }
    HRESULT put_Year(SHORT v) override { return Set(&VALUEDATETIME::nYear, v); }
    HRESULT get_Month(SHORT *p) override { return Get(&VALUEDATETIME::nMonth, p); }
    HRESULT put_Month(SHORT v) override { return Set(&VALUEDATETIME::nMonth, v); }
    HRESULT get_Day(SHORT *p) override { return Get(&VALUEDATETIME::nDay, p); }
    HRESULT put_Day(SHORT v) override { return Set(&VALUEDATETIME::nDay, v); }
    HRESULT get_Hours(SHORT *p) override { return Get(&VALUEDATETIME::nHours, p); }
    HRESULT put_Hours(SHORT v) override { return Set(&VALUEDATETIME::nHours, v); }
    HRESULT get_Minutes(SHORT *p) override { return Get(&VALUEDATETIME::nMinutes, p); }
    HRESULT put_Minutes(SHORT v) override { return Set(&VALUEDATETIME::nMinutes, v); }
    HRESULT get_Seconds(SHORT *p) override { return Get(&VALUEDATETIME::nSeconds, p); }
    HRESULT put_Seconds(SHORT v) override { return Set(&VALUEDATETIME::nSeconds, v); }
    HRESULT get_Fractions(LONG *p) override { return Get(&VALUEDATETIME::nFractions, p); }
    HRESULT put_Fractions(LONG v) override { return Set(&VALUEDATETIME::nFractions, v); }
    HRESULT get_Offset(LONG *p) override { return Get(&VALUEDATETIME::nOffset, p); }
    HRESULT put_Offset(LONG v) override { return Set(&VALUEDATETIME::nOffset, v); }
};

// ---- the image description ------------------------------------------------------------

class ImageInfoItem final : public Item<IDICOMImageInfo> {
public:
    explicit ImageInfoItem(IUnknown *outer) : Item(outer) {}
    // Zeroed at the start, so an item made through its ProgID answers 0 and false until
    // NewImageInfo copies a description in.
    DICOMIMAGE info{};
// The name serves as both property and field: YX_INFO_LONG(Rows) becomes get_Rows and returns
// info.Rows. Because of override, a name the interface does not declare fails to compile.
#define YX_INFO_LONG(Name) \
    HRESULT get_##Name(LONG *p) override { return Put(p, static_cast<LONG>(info.Name)); }
// Flags are mapped and not cast, because VARIANT_TRUE is -1: a field holding 1 must come out as
// -1.
#define YX_INFO_BOOL(Name) \
    HRESULT get_##Name(VARIANT_BOOL *p) override { return Put(p, info.Name ? VARIANT_TRUE : VARIANT_FALSE); }
    YX_INFO_LONG(Compression)
    YX_INFO_LONG(Photometric)
    YX_INFO_LONG(Rows)
    YX_INFO_LONG(Columns)
    YX_INFO_LONG(BitsAllocated)
    YX_INFO_LONG(BitsStored)
    YX_INFO_LONG(HighBit)
    YX_INFO_LONG(PixelRepresentation)
    YX_INFO_LONG(PlanarConfiguration)
    YX_INFO_LONG(ResolutionX)
    YX_INFO_LONG(ResolutionY)
    YX_INFO_LONG(SmallestImagePixelValue)
    YX_INFO_BOOL(SmallestImagePixelValueFlag)
    YX_INFO_LONG(LargestImagePixelValue)
    YX_INFO_BOOL(LargestImagePixelValueFlag)
    YX_INFO_LONG(RedEntries)
    YX_INFO_LONG(RedFirst)
    YX_INFO_LONG(RedBits)
    YX_INFO_LONG(GreenEntries)
    YX_INFO_LONG(GreenFirst)
    YX_INFO_LONG(GreenBits)
    YX_INFO_LONG(BlueEntries)
    YX_INFO_LONG(BlueFirst)
    YX_INFO_LONG(BlueBits)
    YX_INFO_LONG(PaletteEntries)
    YX_INFO_LONG(PaletteFirst)
    YX_INFO_LONG(BitsPerPixel)
    YX_INFO_BOOL(Gray)
    YX_INFO_LONG(Frames)
    YX_INFO_LONG(SamplesPerPixel)
#undef YX_INFO_LONG
#undef YX_INFO_BOOL
    HRESULT get_PhotometricString(BSTR *p) override {
        // The field may be filled to its last byte with no terminator. The extra zeroed byte
        // guarantees one, and a shorter text ends at its own first zero.
        char text[sizeof info.PhotometricString + 1] = {};
        std::memcpy(text, info.PhotometricString, sizeof info.PhotometricString);
        return PutText(p, text);
    }
};

// Returns null instead of throwing when memory runs out, so no C++ exception from this allocation
// crosses the COM boundary. The factories below test for null before they fill the item.
template <class T> T *Make() { return new (std::nothrow) T(nullptr); }

} // namespace

// The records are shared with the engine by layout, so a change in packing or field type stops the
// build here instead of shifting fields at run time.
static_assert(sizeof(VALUEAGE) == 4 && sizeof(VALUEDATE) == 6 && sizeof(VALUETIME) == 12 &&
                  sizeof(VALUEDATETIME) == 20,
              "the packed value records");

// These functions serve the class table in module.cpp and make items with their default members.
// The New functions further down make the filled ones for the control.
HRESULT CreateElementItem(IUnknown *o, const IID &i, void **p) { return YxComCreate<ElementItem>(o, i, p); }
HRESULT CreateModuleItem(IUnknown *o, const IID &i, void **p) { return YxComCreate<ModuleItem>(o, i, p); }
HRESULT CreateVRItem(IUnknown *o, const IID &i, void **p) { return YxComCreate<VRItem>(o, i, p); }
HRESULT CreateUIDItem(IUnknown *o, const IID &i, void **p) { return YxComCreate<UIDItem>(o, i, p); }
HRESULT CreateTagItem(IUnknown *o, const IID &i, void **p) { return YxComCreate<TagItem>(o, i, p); }
HRESULT CreateIODItem(IUnknown *o, const IID &i, void **p) { return YxComCreate<IODItem>(o, i, p); }
HRESULT CreateAgeItem(IUnknown *o, const IID &i, void **p) { return YxComCreate<AgeItem>(o, i, p); }
HRESULT CreateDateItem(IUnknown *o, const IID &i, void **p) { return YxComCreate<DateItem>(o, i, p); }
HRESULT CreateTimeItem(IUnknown *o, const IID &i, void **p) { return YxComCreate<TimeItem>(o, i, p); }
HRESULT CreateDateTimeItem(IUnknown *o, const IID &i, void **p) { return YxComCreate<DateTimeItem>(o, i, p); }
HRESULT CreateImageInfo(IUnknown *o, const IID &i, void **p) { return YxComCreate<ImageInfoItem>(o, i, p); }

// A null element gives an empty item, not a null result. Null comes back only when the item could
// not be made, which is why get_Element treats it as lack of memory.
IDICOMDSElement *NewElementItem(const DICOMELEMENT *e, LONG token) {
    auto *it = Make<ElementItem>();
    if (it && e) {
        it->tag = e->nTag;
        it->vr = e->nVR;
        it->length = e->nLength;
        it->token = token;
    }
    return Handed<IDICOMDSElement>(it);
}

IDICOMDSModule *NewModuleItem(const DICOMMODULE *view, std::shared_ptr<DataSetLife> life) {
    auto *it = Make<ModuleItem>();
    if (it && view) {
        it->module = view->nModule;
        it->count = view->nCount;
        // The life is taken over only together with a view. Without one the item stays detached,
        // get_hModule gives 0 and get_Element gives S_FALSE.
        it->life = std::move(life);
    }
    return Handed<IDICOMDSModule>(it);
}

IDICOMVRItem *NewVRItem(const DICOMVR *row) {
    auto *it = Make<VRItem>();
    if (it && row) {
        it->code = row->nCode;
        it->name = Copy(row->pszName);
        it->length = row->nLength;
        it->restrict = row->nRestrict;
        it->unit = row->nUnitSize;
    }
    return Handed<IDICOMVRItem>(it);
}

// The row is taken without const because the item keeps the pointer and put_Type writes through
// it.
IDICOMUIDItem *NewUIDItem(DICOMUID *row) {
    auto *it = Make<UIDItem>();
    if (it && row) {
        it->code = Copy(row->pszUID);
        it->name = Copy(row->pszName);
        it->type = row->nType;
        it->row = row;
    }
    return Handed<IDICOMUIDItem>(it);
}

IYorlDICOMTag *NewTagItem(const DICOMTAG *row) {
    auto *it = Make<TagItem>();
    if (it && row) {
        it->code = row->nCode;
        it->mask = row->nMask;
        it->name = Copy(row->pszName);
        it->vr = row->nVR;
        it->minVM = row->nMinVM;
        it->maxVM = row->nMaxVM;
        it->divideVM = row->nDivideVM;
    }
    return Handed<IYorlDICOMTag>(it);
}

IDICOMIODItem *NewIODItem(const DICOMIOD *row) {
    auto *it = Make<IODItem>();
    if (it && row) {
        it->code = row->nCode;
        it->name = Copy(row->pszName);
        it->type = row->nType;
        it->usage = row->nUsage;
        it->description = Copy(row->pszDescription);
        // Registered last and only for a real row. The const_cast is there because the token table
        // takes a plain pointer; this item itself never writes to the row.
        it->token = YxComPointerToken(kTokenIOD, const_cast<DICOMIOD *>(row));
    }
    return Handed<IDICOMIODItem>(it);
}

// Ties a new item to one slot of the array as it stands now. The array must not be null when the
// item exists. A null item is passed on untouched, so the calls can be nested.
template <class T, class R> static T *BindSlot(T *it, SharedArray<R> array, size_t slot) {
    if (it) {
        // The generation has to be read before the move, which leaves the local array pointer
        // empty.
        it->generation = array->generation;
        it->array = std::move(array);
        it->slot = slot;
    }
    return it;
}

// The four value factories run the same chain: make, bind, hand out. A failed allocation travels
// through as null and is returned as such.
IAGEVALUEItem *NewAgeItem(SharedArray<VALUEAGE> a, size_t s) {
    return Handed<IAGEVALUEItem>(BindSlot(Make<AgeItem>(), std::move(a), s));
}
IDATEVALUEItem *NewDateItem(SharedArray<VALUEDATE> a, size_t s) {
    return Handed<IDATEVALUEItem>(BindSlot(Make<DateItem>(), std::move(a), s));
}
ITIMEVALUEItem *NewTimeItem(SharedArray<VALUETIME> a, size_t s) {
    return Handed<ITIMEVALUEItem>(BindSlot(Make<TimeItem>(), std::move(a), s));
}
IDATETIMEVALUEItem *NewDateTimeItem(SharedArray<VALUEDATETIME> a, size_t s) {
    return Handed<IDATETIMEVALUEItem>(BindSlot(Make<DateTimeItem>(), std::move(a), s));
}

IDICOMImageInfo *NewImageInfo(const DICOMIMAGE &info) {
    auto *it = Make<ImageInfoItem>();
    // The description is copied whole, so the caller's record may change or vanish afterwards.
    if (it) it->info = info;
    return Handed<IDICOMImageInfo>(it);
}

} // namespace yxdicom
