// The DICOM data-set control: one data set of the DICOM engine, a cursor
// into its element tree, typed value arrays, frames as bitmaps, and the
// engine's process-wide dictionaries, each with the item objects that hand
// them out.
#pragma once

// the type library first: the engine's header defines its constants as macros
#include "yxcomdicom_unbuilt.h"

#include <yx/yxcomctl.h>
#include <yx/yxdic.h>

#include "ctlframe.h"
#include "dicomlink.h"

#include <memory>
#include <string>
#include <vector>

// The engine calls these back with the control as user data.
YX_EXTERN_C YX_EXPORT int ConformanceDSCallback(DICOMELEMENT *element, unsigned short flags, void *user);
// (the engine's FILEREADCALLBACK and FILESAVECALLBACK)
YX_EXTERN_C YX_EXPORT int LoadCallBack(struct_file_information *info, struct_YORL_Bitmap *bitmap, void *rows,
                                       uint32_t flags, int row, int lines, void *user);
// Row and count are unsigned here but int in LoadCallBack; the body converts them so that both
// report through the same OnProgress.
YX_EXTERN_C YX_EXPORT int SaveCallBack(struct_YORL_Bitmap *bitmap, void *rows, uint32_t row, uint32_t lines, void *user);

namespace yxdicom {

// The token kinds of what crosses the interface as a long.
constexpr DWORD kTokenDataSet = yxcom::kTokenDicomDataSet;
// Each lookup names a kind together with the number, so a data set's token and an element's token
// are asked for separately.
constexpr DWORD kTokenElement = yxcom::kTokenDicomElement;
constexpr DWORD kTokenModule = yxcom::kTokenDicomModule;
constexpr DWORD kTokenIOD = yxcom::kTokenDicomRow;

// The extern here is needed for sharing, because a const at namespace scope is otherwise private
// to its source.
extern const CLSID CLSID_YorlDICOMProp;
extern const yxctl::ControlClass kControlClass;

// One data set of a control while it lives: the tokens handed out for it
// and its elements, all revoked when the control frees or empties it. Items
// share it, so they see the end.
struct DataSetLife {
    // Owned by this record and freed in End; nothing else may free it. Null means the data set was
    // never made or has ended.
    HDICOMDS ds = nullptr;
    // 0 until get_hDicomDS first hands the data set out.
    LONG dsToken = 0;
    // Kept apart from the element tokens but revoked together with them, as a module is a view of
    // the same tree.
    LONG moduleToken = 0;
    // The tokens that ElementToken gave out since the last revocation. The list grows with each
    // one until RevokeElements empties it.
    std::vector<LONG> tokens;
    bool Alive() const { return ds != nullptr; }
    // Returns 0 when there is no element or no data set. A token from here must not be kept past a
    // change that revokes them.
    LONG ElementToken(DICOMELEMENT *e);
    // the element of a token, still in this data set's tree, or null
    DICOMELEMENT *Element(LONG token) const;
    // For a data set that lives on with a new tree, as after InitDS, LoadDS or ResetDS; dsToken
    // stays valid.
    void RevokeElements();
    // The struct has no destructor that frees the data set, so its owner has to call this. A
    // second call finds nothing left to do.
    void End();
};

// Replaces a value array with n slots (none for n of 0 or less); false when
// the memory is not there, leaving it empty. A count whose slots would take
// more than a value may hold is refused so, without asking for the memory.
template <class T> bool ResizeSlots(std::vector<T> &v, long n) {
    // The old slots are given up before new ones are asked for, so both need not fit in memory
    // together. Old values do not carry over: the resize below starts from an empty vector and
    // fills it with zeroed slots.
    v.clear();
    v.shrink_to_fit();
    if (n <= 0) return true;
    // Dividing the limit instead of multiplying the count cannot overflow: for 8-byte slots the
    // largest count allowed is an eighth of the limit. The cast is sound because n is positive
    // here.
    if (static_cast<unsigned long>(n) > ELEMENT_VALUE_BYTES_MAX / sizeof(T)) return false;
    try {
        v.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
        // A resize that fails for memory leaves the vector as it was, which is empty at this
        // point.
        return false;
    }
    return true;
}

// A typed array of the control with a generation, so that an item bound
// to a slot notices that the array was replaced.
template <class T> struct SlotArray {
    std::vector<T> slots;
    // An item can compare the number it remembered with this one. A difference means its slot
    // index belongs to an array that is gone, even if the new array is just as long.
    uint64_t generation = 0;
    bool Resize(long n) {
        // Raised before the resize and whatever its outcome, because the old slots are lost even
        // when the new count is refused.
        ++generation;
        return ResizeSlots(slots, n);
    }
};
// Shared ownership lets an item keep the array, and so its generation, after the control itself is
// gone.
template <class T> using SharedArray = std::shared_ptr<SlotArray<T>>;

// Most members work on the data set in m_life through the cursor m_current. Element values pass
// through the typed arrays, images through m_bitmap and m_list, and the dictionaries through a
// current row each. Members that free or rebuild the data set first check Busy, then forget the
// cursor, and then call the engine; keep that order in new ones.
class CYorlDICOM final : public YxComControl, public IYorlDICOMUnbuilt {
public:
    static constexpr bool kAggregatable = false;
    explicit CYorlDICOM(IUnknown *outer);
    YX_COM_IUNKNOWN

    HRESULT Unbuilt(bool property, SHORT *code) override;

    // ---- the data set and its life -------------------------------------------
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override;
    // Decides whether a failed method returns an error HRESULT or S_OK with the code in its short
    // result.
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override;
    HRESULT get_EnableConformanceStatus(VARIANT_BOOL *p) override;
    // Its value is the answer OnConformance gives the engine after each event, so a handler can
    // change it during the test.
    HRESULT put_EnableConformanceStatus(VARIANT_BOOL v) override;
    HRESULT get_EnableProgressEvent(VARIANT_BOOL *p) override;
    // Clearing this inside a progress event makes OnProgress return -100; clearing it beforehand
    // merely silences the events.
    HRESULT put_EnableProgressEvent(VARIANT_BOOL v) override;
    HRESULT get_IncludeVolatile(VARIANT_BOOL *p) override;
    HRESULT put_IncludeVolatile(VARIANT_BOOL v) override;
    HRESULT get_DSTempPath(BSTR *p) override;
    // More than a setter: at run time it replaces the data set and drops the images. It is refused
    // while an engine call is on the stack.
    HRESULT put_DSTempPath(BSTR v) override;
    HRESULT get_Preamble(BSTR *p) override;
    // Stores the text and its byte form in the control; the data set changes when SetDSPreamble is
    // called.
    HRESULT put_Preamble(BSTR v) override;
    // Reads the data set's preamble into the Preamble property, replacing what was set there.
    HRESULT GetDSPreamble() override;
    HRESULT SetDSPreamble() override;
    HRESULT InitDS(LONG lClass, SHORT nFlags) override;
    // Creates a data set when there is none, and in doing so resets DSTempPath to empty.
    HRESULT LoadDS(BSTR name, SHORT nFlags, SHORT *pRet) override;
    HRESULT SaveDS(BSTR name, SHORT nFlags, SHORT *pRet) override;
    HRESULT ResetDS() override;
    HRESULT ConformanceTestDS(VARIANT_BOOL *pRet) override;
    // Fills InfoClass and InfoFlags. Those two return the last values read here, so they do not
    // follow a later load or reset by themselves.
    HRESULT GetInfoDS() override;
    HRESULT get_InfoClass(LONG *p) override;
    HRESULT get_InfoFlags(SHORT *p) override;
    HRESULT get_hDicomDS(LONG *p) override;
    // Copies the contents of the data set that the token names, so the two controls stay
    // independent. Passing 0 gives an empty data set, and the control's own token changes nothing.
    HRESULT put_hDicomDS(LONG v) override;
    HRESULT SaveExtDS(LONG hDS, BSTR name, SHORT nFlags, SHORT *pRet) override;
    // Copies from the source element, or with 0 without naming one, to the place of this control's
    // current element.
    HRESULT InsertDS(LONG hDS, LONG hSrcElement, SHORT *pRet) override;

    // ---- the element tree, modules, keys and command sets ----------------------
    HRESULT get_CurrentElement(IDICOMDSElement **p) override;
    HRESULT put_CurrentElement(SHORT v) override;
    HRESULT SetCurrentElement(LONG hElement, VARIANT_BOOL *pRet) override;
    HRESULT InsertElement(VARIANT_BOOL bChild, LONG lTag, SHORT nVR, VARIANT_BOOL bSequence, LONG lIndex,
                          SHORT *pRet) override;
    HRESULT DeleteElement(SHORT *pRet) override;
    HRESULT MoveRootElement(SHORT *pRet) override;
    HRESULT MoveParentElement(SHORT *pRet) override;
    HRESULT MoveChildElement(SHORT *pRet) override;
    HRESULT MoveFirstElement(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT MoveLastElement(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT MovePrevElement(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT MoveNextElement(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT GetElementLevel(LONG *pRet) override;
    HRESULT FindFirstElement(LONG lTag, VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT FindLastElement(LONG lTag, VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT FindPrevElement(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT FindNextElement(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT InsertModule(LONG lModule, VARIANT_BOOL bOptional, SHORT *pRet) override;
    HRESULT DeleteModule(LONG lModule, SHORT *pRet) override;
    HRESULT get_CurrentModule(IDICOMDSModule **p) override;
    HRESULT put_CurrentModule(SHORT v) override;
    HRESULT GetModuleCount(LONG *pRet) override;
    HRESULT FindModule(LONG lModule, SHORT *pRet) override;
    HRESULT FindIndexModule(LONG lIndex, SHORT *pRet) override;
    HRESULT InsertKey(BSTR key, VARIANT_BOOL bOptional, SHORT *pRet) override;
    HRESULT DeleteKey(SHORT *pRet) override;
    HRESULT MoveRootKey(SHORT *pRet) override;
    HRESULT MoveParentKey(SHORT *pRet) override;
    HRESULT MoveChildKey(SHORT *pRet) override;
    HRESULT MoveFirstKey(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT MoveLastKey(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT MovePrevKey(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT MoveNextKey(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT FindFirstKey(BSTR key, VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT FindLastKey(BSTR key, VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT FindPrevKey(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT FindNextKey(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT GetKeyValue(BSTR *pRet) override;
    HRESULT InitCS(SHORT nCommand, VARIANT_BOOL bRequest) override;
    HRESULT GetInfoCS() override;
    HRESULT get_InfoCommand(SHORT *p) override;
    HRESULT get_InfoRequest(VARIANT_BOOL *p) override;
    HRESULT SetCommandSet(LONG hDS, SHORT *pRet) override;

    // ---- element values ---------------------------------------------------------
    HRESULT get_BinaryValues(LONG i, SHORT *p) override;
    HRESULT put_BinaryValues(LONG i, SHORT v) override;
    HRESULT get_BinaryValueCount(LONG *p) override;
    HRESULT put_BinaryValueCount(LONG n) override;
    HRESULT get_CharValues(LONG i, SHORT *p) override;
    HRESULT put_CharValues(LONG i, SHORT v) override;
    HRESULT get_CharValueCount(LONG *p) override;
    HRESULT put_CharValueCount(LONG n) override;
    HRESULT get_ShortValues(LONG i, SHORT *p) override;
    HRESULT put_ShortValues(LONG i, SHORT v) override;
    HRESULT get_ShortValueCount(LONG *p) override;
    HRESULT put_ShortValueCount(LONG n) override;
    HRESULT get_LongValues(LONG i, LONG *p) override;
    HRESULT put_LongValues(LONG i, LONG v) override;
    HRESULT get_LongValueCount(LONG *p) override;
    HRESULT put_LongValueCount(LONG n) override;
    HRESULT get_FloatValues(LONG i, FLOAT *p) override;
    HRESULT put_FloatValues(LONG i, FLOAT v) override;
    HRESULT get_FloatValueCount(LONG *p) override;
    HRESULT put_FloatValueCount(LONG n) override;
    HRESULT get_DoubleValues(LONG i, DOUBLE *p) override;
    HRESULT put_DoubleValues(LONG i, DOUBLE v) override;
    HRESULT get_DoubleValueCount(LONG *p) override;
    HRESULT put_DoubleValueCount(LONG n) override;
    HRESULT get_StringValues(LONG i, BSTR *p) override;
    HRESULT put_StringValues(LONG i, BSTR v) override;
    HRESULT get_StringValueCount(LONG *p) override;
    HRESULT put_StringValueCount(LONG n) override;
    // Age, date, time and date-time values have no put by index: the getter returns an item
    // object, which is made from the shared array and a slot number.
    HRESULT get_AgeValues(LONG i, IAGEVALUEItem **p) override;
    HRESULT get_AgeValueCount(LONG *p) override;
    HRESULT put_AgeValueCount(LONG n) override;
    HRESULT get_DateValues(LONG i, IDATEVALUEItem **p) override;
    HRESULT get_DateValueCount(LONG *p) override;
    HRESULT put_DateValueCount(LONG n) override;
    HRESULT get_TimeValues(LONG i, ITIMEVALUEItem **p) override;
    HRESULT get_TimeValueCount(LONG *p) override;
    HRESULT put_TimeValueCount(LONG n) override;
    HRESULT get_DateTimeValues(LONG i, IDATETIMEVALUEItem **p) override;
    HRESULT get_DateTimeValueCount(LONG *p) override;
    HRESULT put_DateTimeValueCount(LONG n) override;
    HRESULT GetValueCount(LONG *pRet) override;
    HRESULT GetBinaryValue(LONG lLength, SHORT *pRet) override;
    HRESULT GetCharValue(LONG lIndex, LONG lCount, SHORT *pRet) override;
    HRESULT GetShortValue(LONG lIndex, LONG lCount, SHORT *pRet) override;
    HRESULT GetLongValue(LONG lIndex, LONG lCount, SHORT *pRet) override;
    HRESULT GetFloatValue(LONG lIndex, LONG lCount, SHORT *pRet) override;
    HRESULT GetDoubleValue(LONG lIndex, LONG lCount, SHORT *pRet) override;
    HRESULT GetStringValue(LONG lIndex, LONG lCount, SHORT *pRet) override;
    HRESULT GetAgeValue(LONG lIndex, LONG lCount, SHORT *pRet) override;
    HRESULT GetDateValue(LONG lIndex, LONG lCount, SHORT *pRet) override;
    HRESULT GetTimeValue(LONG lIndex, LONG lCount, SHORT *pRet) override;
    HRESULT GetDateTimeValue(LONG lIndex, LONG lCount, SHORT *pRet) override;
    HRESULT SetBinaryValue(LONG lLength, SHORT *pRet) override;
    HRESULT SetCharValue(LONG lCount, SHORT *pRet) override;
    HRESULT SetShortValue(LONG lCount, SHORT *pRet) override;
    HRESULT SetLongValue(LONG lCount, SHORT *pRet) override;
    HRESULT SetFloatValue(LONG lCount, SHORT *pRet) override;
    HRESULT SetDoubleValue(LONG lCount, SHORT *pRet) override;
    HRESULT SetStringValue(LONG lCount, SHORT *pRet) override;
    HRESULT SetAgeValue(LONG lCount, SHORT *pRet) override;
    HRESULT SetDateValue(LONG lCount, SHORT *pRet) override;
    HRESULT SetTimeValue(LONG lCount, SHORT *pRet) override;
    HRESULT SetDateTimeValue(LONG lCount, SHORT *pRet) override;
    HRESULT GetConvertValue(SHORT *pRet) override;
    HRESULT SetConvertValue(SHORT *pRet) override;

    // ---- images ---------------------------------------------------------------------
    HRESULT get_Bitmap(LONG *p) override;
    HRESULT put_Bitmap(LONG v) override;
    HRESULT get_BitmapList(LONG *p) override;
    HRESULT put_BitmapList(LONG v) override;
    HRESULT get_BitmapListCount(LONG *p) override;
    HRESULT GetBitmapCount(LONG *pRet) override;
    HRESULT GetBitmapValue(LONG lIndex, SHORT nBits, SHORT nOrder, SHORT *pRet) override;
    HRESULT GetBitmapListValue(LONG lIndex, LONG lCount, SHORT nBits, SHORT nOrder, SHORT *pRet) override;
    HRESULT SetBitmapValue(LONG lCompression, LONG lPhotometric, SHORT nBits, SHORT nQ, SHORT *pRet) override;
    HRESULT SetBitmapListValue(LONG lCompression, LONG lPhotometric, SHORT nBits, SHORT nQ, SHORT *pRet) override;
    HRESULT InsertBitmapValue(LONG bitmap, LONG lIndex, LONG lCompression, LONG lPhotometric, SHORT nBits, SHORT nQ,
                              SHORT *pRet) override;
    HRESULT InsertBitmapListValue(LONG list, LONG lIndex, LONG lCompression, LONG lPhotometric, SHORT nBits, SHORT nQ,
                                  SHORT *pRet) override;
    HRESULT get_ImageInfo(IDICOMImageInfo **p) override;
    HRESULT GetImageInformation(LONG lIndex, SHORT *pRet) override;
    HRESULT DeleteBitmapValue(LONG lIndex, LONG lCount, SHORT *pRet) override;

    // ---- dictionaries -----------------------------------------------------------------
    HRESULT get_CurrentVR(IDICOMVRItem **p) override;
    HRESULT put_CurrentVR(SHORT v) override;
    // The dictionaries belong to the whole process, so a change through one control is seen by the
    // others. What a control holds of its own is the pointer to its current row.
    HRESULT DefaultVR() override;
    HRESULT InsertVR(SHORT nCode, BSTR name, LONG lLength, SHORT nRestrict, SHORT nUnitSize, SHORT *pRet) override;
    HRESULT DeleteVR(SHORT *pRet) override;
    HRESULT ResetVR() override;
    HRESULT MoveFirstVR(SHORT *pRet) override;
    HRESULT MoveLastVR(SHORT *pRet) override;
    HRESULT MovePrevVR(SHORT *pRet) override;
    HRESULT MoveNextVR(SHORT *pRet) override;
    HRESULT GetVRCount(LONG *pRet) override;
    HRESULT FindVR(SHORT nCode, SHORT *pRet) override;
    HRESULT FindIndexVR(LONG lIndex, SHORT *pRet) override;
    HRESULT SetVRName(BSTR name, SHORT *pRet) override;
    HRESULT get_CurrentUID(IDICOMUIDItem **p) override;
    HRESULT put_CurrentUID(SHORT v) override;
    HRESULT DefaultUID() override;
    HRESULT InsertUID(BSTR code, BSTR name, LONG nType, SHORT *pRet) override;
    HRESULT DeleteUID(SHORT *pRet) override;
    HRESULT ResetUID() override;
    HRESULT MoveFirstUID(SHORT *pRet) override;
    HRESULT MoveLastUID(SHORT *pRet) override;
    HRESULT MovePrevUID(SHORT *pRet) override;
    HRESULT MoveNextUID(SHORT *pRet) override;
    HRESULT GetUIDCount(LONG *pRet) override;
    HRESULT FindUID(BSTR code, SHORT *pRet) override;
    HRESULT FindIndexUID(LONG lIndex, SHORT *pRet) override;
    HRESULT SetUIDName(BSTR name, SHORT *pRet) override;
    HRESULT get_CurrentTag(IYorlDICOMTag **p) override;
    HRESULT put_CurrentTag(SHORT v) override;
    HRESULT DefaultTag() override;
    HRESULT InsertTag(LONG lCode, LONG lMask, BSTR name, SHORT nVR, LONG lMinVM, LONG lMaxVM, LONG lDivideVM,
                      SHORT *pRet) override;
    HRESULT DeleteTag(SHORT *pRet) override;
    HRESULT ResetTag() override;
    HRESULT MoveFirstTag(SHORT *pRet) override;
    HRESULT MoveLastTag(SHORT *pRet) override;
    HRESULT MovePrevTag(SHORT *pRet) override;
    HRESULT MoveNextTag(SHORT *pRet) override;
    HRESULT GetTagCount(LONG *pRet) override;
    HRESULT FindTag(LONG lCode, SHORT *pRet) override;
    HRESULT FindIndexTag(LONG lIndex, SHORT *pRet) override;
    HRESULT SetTagName(BSTR name, SHORT *pRet) override;
    HRESULT get_CurrentIOD(IDICOMIODItem **p) override;
    HRESULT put_CurrentIOD(SHORT v) override;
    HRESULT DefaultIOD() override;
    HRESULT InsertIOD(VARIANT_BOOL bChild, SHORT nType, LONG lCode, BSTR name, SHORT nUsage, BSTR description,
                      SHORT *pRet) override;
    HRESULT DeleteIOD(SHORT *pRet) override;
    HRESULT ResetIOD() override;
    HRESULT MoveRootIOD(SHORT *pRet) override;
    HRESULT MoveParentIOD(SHORT *pRet) override;
    HRESULT MoveChildIOD(SHORT *pRet) override;
    HRESULT MoveFirstIOD(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT MoveLastIOD(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT MovePrevIOD(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT MoveNextIOD(VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT FindIOD(LONG lCode, SHORT nType, VARIANT_BOOL bTree, SHORT *pRet) override;
    HRESULT FindModuleIOD(LONG lClass, LONG lModule, SHORT *pRet) override;
    HRESULT FindClassIOD(LONG lClass, SHORT *pRet) override;
    HRESULT SetIODName(BSTR name, SHORT *pRet) override;
    HRESULT SetIODDescription(BSTR description, SHORT *pRet) override;
    HRESULT SetCurrentIOD(LONG hIOD, VARIANT_BOOL *pRet) override;

    // framework hooks
    HRESULT GetDisplayString(DISPID id, BSTR *p) override;
    // Gives a page for the ids 1 and 2 and E_INVALIDARG for all others.
    HRESULT MapPropertyToPage(DISPID id, CLSID *p) override;
    HRESULT GetPredefinedStrings(DISPID id, CALPOLESTR *strings, CADWORD *cookies) override;
    // Takes the cookies 0 and 1 that OnGetPredefinedStrings hands out and returns them as a VT_I4;
    // other ids or cookies give S_FALSE with the variant untouched.
    HRESULT GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override;
    // S_OK for the control's own dispatch interface and S_FALSE for others, so callers look for
    // rich error information just there.
    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override;

    // the engine's callbacks
    int OnConformance(DICOMELEMENT *element, unsigned short flags);
    // Returns 1 to go on and -100 when a handler switched progress events off during the event.
    int OnProgress(const struct_YORL_Bitmap *bitmap, int row, int lines);

protected:
    // Protected because the object's life follows its reference count; outside code can neither
    // delete it nor place it on the stack.
    ~CYorlDICOM() override;
    void *QueryItf(const IID &iid) override;
    void DoPropExchange(YxPropExchange &px) override;
    // Draws the whole frame each time and does not look at the invalid rectangle.
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) override;
    std::vector<CLSID> PropertyPages() override;
    // Answers for the four boolean properties and returns false for the rest, leaving the list as
    // it was.
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *list) override;

private:
    // status mapping: an engine code (0 leaves pRet), or a library status
    HRESULT Engine(int code, SHORT *pRet);
    // pRet may be left out by members that have no result of their own; the code is then written
    // to a local that is thrown away.
    HRESULT Status(int status, SHORT *pRet = nullptr, bool force = false);
    // Returns a failing HRESULT when the member may not be read in the present mode, so callers
    // test it before anything else.
    HRESULT GetRefused();
    // Marks the control for saving and tells the container which property to read again, so call
    // it after the new value is stored.
    void Changed(DISPID id) {
        SetModified();
        PropertyChanged(id);
    }
    // The one way the four flags are written, which is what keeps them at exactly VARIANT_TRUE or
    // VARIANT_FALSE.
    HRESULT PutFlag(VARIANT_BOOL &slot, VARIANT_BOOL v, DISPID id);
    // Null after a failed creation or before the first one, so callers test it. Do not keep the
    // handle across a call that may replace the data set.
    HDICOMDS DS() const { return m_life->ds; }
    // the data set's life: free it (with the bitmap and list), make a new one
    void ForgetCursor();
    // Leaves a fresh, empty record in m_life, while items made earlier keep the ended one.
    void FreeDataSet(bool images);
    int CreateDataSet(); // 1, or status 0 on failure
    // the current element, still in the tree, or null
    DICOMELEMENT *Current();
    HRESULT Find(DICOMELEMENT *found, SHORT *pRet);
    HRESULT FindModuleView(DICOMMODULE *view, SHORT *pRet);
    HRESULT MakeElementItem(DICOMELEMENT *e, IDICOMDSElement **out);
    // values
    template <class T, class E>
    HRESULT GetTyped(LONG lIndex, LONG lCount, SHORT *pRet, E *(*get)(HDICOMDS, DICOMELEMENT *, uint32_t, uint32_t),
                     std::vector<T> &array);
    // T is what the control's array holds and E what the engine's function takes. They are
    // separate parameters, so the two types may differ.
    template <class T, class E>
    HRESULT SetTyped(LONG lCount, SHORT *pRet, int (*set)(HDICOMDS, DICOMELEMENT *, const E *, uint32_t),
                     const std::vector<T> &array);
    template <class R>
    HRESULT GetRecords(LONG lIndex, LONG lCount, SHORT *pRet, R *(*get)(HDICOMDS, DICOMELEMENT *, uint32_t, uint32_t),
                       SlotArray<R> &array);
    // The age, date and time records have one type R on both sides. The whole SlotArray is passed
    // here, where the plain values pass a vector.
    template <class R>
    HRESULT SetRecords(LONG lCount, SHORT *pRet, int (*set)(HDICOMDS, DICOMELEMENT *, const R *, uint32_t),
                       const SlotArray<R> &array);
    bool CheckedRange(LONG lIndex, LONG lCount);
    // dictionaries: a current row, validated against its table before use
    DICOMVR *CurVR();
    DICOMUID *CurUID();
    DICOMTAG *CurTag();
    DICOMIOD *CurIOD();
    // An engine call that fires events is on the stack: what would free or
    // rebuild the data set or the bitmap under it is refused (status -13).
    struct InEngine {
        // Refers to the control's own counter, so the guard must not outlive the control.
        int &depth;
        // A count and not a flag: with one engine call nested in another it goes 1, 2, 1, 0, and
        // the control stays busy until the outer call has returned.
        explicit InEngine(int &d) : depth(d) { ++depth; }
        // Runs on every way out of the scope, exceptions included, so a failed call cannot leave
        // the control busy for good.
        ~InEngine() { --depth; }
    };
    // Members that would free or rebuild the data set ask this before they touch anything, so a
    // refused call leaves the state as it was.
    bool Busy() const { return m_inEngine > 0; }
    int m_inEngine = 0;

    // A new control raises its errors and fires both kinds of events; IncludeVolatile alone starts
    // off.
    VARIANT_BOOL m_enableErrors = VARIANT_TRUE, m_enableConformance = VARIANT_TRUE, m_enableProgress = VARIANT_TRUE,
                 m_includeVolatile = VARIANT_FALSE;
    // An empty path reaches the engine as null. An empty preamble makes SetDSPreamble remove the
    // one in the data set.
    std::u16string m_tempPath, m_preamble;
    // The ANSI form of m_preamble, cut to this length or filled up with zeros. put_Preamble writes
    // both; changing one alone would make the property and the data set disagree.
    uint8_t m_preambleBytes[DS_PREAMBLE_LENGTH] = {};
    // Never null: the constructor makes a record and FreeDataSet puts a new one in the old one's
    // place. DS() follows the pointer without a test and depends on this.
    std::shared_ptr<DataSetLife> m_life;
    // Borrowed from the data set's tree and not owned. Go through Current() to use it, because the
    // element may have been deleted since it was set.
    DICOMELEMENT *m_current = nullptr;
    // Leads into the data set as well, so ForgetCursor clears it together with m_current.
    DICOMMODULE *m_module = nullptr;
    // The four rows point into tables the whole process shares, where another control may delete a
    // row. Use CurVR and its siblings, which check the row first.
    DICOMVR *m_vr = nullptr;
    DICOMUID *m_uid = nullptr;
    DICOMTAG *m_tag = nullptr;
    DICOMIOD *m_iod = nullptr;
    yxctl::BitmapOwner m_bitmap;
    // Owned by the control and destroyed with it. It is null when the constructor could not create
    // it, so test it before use.
    HBITMAPLIST m_list = nullptr;
    // 0 until GetInfoDS has run, and then the class it last read.
    LONG m_infoClass = 0;
    SHORT m_infoFlags = 0, m_infoCommand = 0;
    int m_infoRequest = 0;
    // The engine's raw answer to the last conformance test; 1 is the value ConformanceTestDS
    // reports as passed.
    int m_lastConformance = 0;
    DICOMIMAGE m_image{};
    // value arrays
    std::vector<uint8_t> m_binary, m_char;
    // The plain value arrays are direct members, since their values cross the interface as numbers
    // or strings and no item refers back to a slot.
    std::vector<int16_t> m_short;
    std::vector<int32_t> m_long;
    std::vector<float> m_float;
    std::vector<double> m_double;
    std::vector<std::string> m_string;
    // These four are held by shared pointer because items refer to their slots. The constructor
    // makes them; resize the array inside instead of replacing the pointer, or items would miss
    // the change of generation.
    SharedArray<VALUEAGE> m_age;
    SharedArray<VALUEDATE> m_date;
    SharedArray<VALUETIME> m_time;
    SharedArray<VALUEDATETIME> m_dateTime;
};

// ---- item classes -------------------------------------------------------------------

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreatePage(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateElementItem(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateModuleItem(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateVRItem(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateUIDItem(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateTagItem(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateIODItem(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateAgeItem(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateDateItem(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateTimeItem(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateDateTimeItem(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateImageInfo(IUnknown *outer, const IID &iid, void **ppv);

// Items the control fills (each a new object with one reference).
IDICOMDSElement *NewElementItem(const DICOMELEMENT *e, LONG token);
// The life record is taken by value, so the item holds its own share and can still ask Alive after
// the control has freed the data set.
IDICOMDSModule *NewModuleItem(const DICOMMODULE *view, std::shared_ptr<DataSetLife> life);
IDICOMVRItem *NewVRItem(const DICOMVR *row);
IDICOMUIDItem *NewUIDItem(DICOMUID *row);
IYorlDICOMTag *NewTagItem(const DICOMTAG *row);
IDICOMIODItem *NewIODItem(const DICOMIOD *row);
// The item gets the array and a slot number, not the address of a value, since a resize would
// leave such an address dangling.
IAGEVALUEItem *NewAgeItem(SharedArray<VALUEAGE> array, size_t slot);
IDATEVALUEItem *NewDateItem(SharedArray<VALUEDATE> array, size_t slot);
ITIMEVALUEItem *NewTimeItem(SharedArray<VALUETIME> array, size_t slot);
IDATETIMEVALUEItem *NewDateTimeItem(SharedArray<VALUEDATETIME> array, size_t slot);
IDICOMImageInfo *NewImageInfo(const DICOMIMAGE &info);

// BSTR <-> the engine's ANSI text; an empty BSTR is a null text.
std::string Ansi(BSTR s);
// The caller owns the result and frees it with SysFreeString; test it for null, which
// GetDSPreamble reports as a failure.
BSTR Wide(const char *s);

} // namespace yxdicom
