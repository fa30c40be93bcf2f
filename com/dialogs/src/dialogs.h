// The dialog control: every imaging dialog as a method of an invisible
// control, one property per option and result, the Raster-typed properties
// whose bitmaps the dialogs preview and change in place.
#pragma once

// the type library first: the dialog library's header defines its constants as macros
#include "yxcomraster.h"
#include "yxcomdialogs_unbuilt.h"

#include <yx/yxcomctl.h>
#include <yx/yxdialogs.h>

#include "ctlframe.h"

#include <vector>

namespace yxcomdlg {

// A const at namespace scope has internal linkage by default, so extern is what makes each source
// file that includes this header refer to one shared record instead of its own.
extern const yxctl::ControlClass kControlClass;

// How a property's accessors behave: a run-time-only getter, and a setter
// that only stores (no dirty mark, no notification).
enum : unsigned { kNotify = 0, kRunTime = 1, kStoreOnly = 2 };

// name, dispid, default, rules
#define YXDLG_LONGS(X)                                                                                                 \
    X(Angle, 1, 0, kNotify)                                                                                            \
    X(UIFlags, 5, 0, kNotify)                                                                                          \
    X(FileDlgFlags, 16, 0, kNotify)                                                                                    \
    X(FilterIndex, 21, 0, kNotify)                                                                                     \
    X(PageNumber, 24, 1, kNotify)                                                                                      \
    X(LoadPasses, 25, 0, kRunTime)                                                                                     \
    X(Process, 56, 0, kRunTime)                                                                                        \
    X(LowLevel, 66, 0, kNotify)                                                                                        \
    X(HighLevel, 67, 1, kNotify)

// Each row is expanded twice in the class: once into a get_/put_ pair and once into a field.
// X(HighBit, 65, 11, kNotify) gives get_HighBit(SHORT *), put_HighBit(SHORT) and SHORT m_HighBit =
// 11. The dispids are drawn from one number range shared by all the tables and the hand-written
// properties, so check every table before giving a new row a number. Clients may have bound to a
// dispid already, so an existing one must keep its number. Defaults have to fit 16 bits.
#define YXDLG_SHORTS(X)                                                                                                \
    X(NewWidth, 8, 0, kNotify)                                                                                         \
    X(NewHeight, 9, 0, kNotify)                                                                                        \
    X(BitsPerPixel, 12, 0, kRunTime)                                                                                   \
    X(PaletteFlags, 13, 0, kRunTime)                                                                                   \
    X(DitherFlags, 14, 0, kRunTime)                                                                                    \
    X(SaveBitsPerPixel, 31, 0, kRunTime)                                                                               \
    X(SaveFormat, 32, 0, kRunTime)                                                                                     \
    X(SaveQFactor, 33, 2, kRunTime)                                                                                    \
    X(SaveMulti, 34, 0, kNotify)                                                                                       \
    X(SavePasses, 36, 0, kRunTime)                                                                                     \
    X(SaveStampBits, 38, 8, kRunTime)                                                                                  \
    X(SaveStampWidth, 39, 120, kRunTime)                                                                               \
    X(SaveStampHeight, 40, 120, kRunTime)                                                                              \
    X(Direction, 44, 0, kRunTime)                                                                                      \
    X(Depth, 45, 0, kRunTime)                                                                                          \
    X(Range, 47, 0, kRunTime)                                                                                          \
    X(Channel, 48, 0, kRunTime)                                                                                        \
    X(Gamma, 50, 0, kRunTime)                                                                                          \
    X(Low, 52, 0, kRunTime)                                                                                            \
    X(High, 53, 255, kRunTime)                                                                                         \
    X(Change, 55, 0, kNotify)                                                                                          \
    X(SpatialFilterType, 58, 0, kRunTime)                                                                              \
    X(BinaryFilterType, 59, 0, kRunTime)                                                                               \
    X(FilterType, 61, 0, kRunTime)                                                                                     \
    X(LowBit, 64, 1, kNotify)                                                                                          \
    X(HighBit, 65, 11, kNotify)                                                                                        \
    X(Effect, 71, 2000, kNotify)                                                                                       \
    X(Grain, 72, 5, kNotify)                                                                                           \
    X(Delay, 73, 20, kNotify)                                                                                          \
    X(MaxPass, 74, 1, kNotify)                                                                                         \
    X(WandWidth, 77, 2, kNotify)                                                                                       \
    X(GradientStyle, 80, 1000, kNotify)                                                                                \
    X(GradientSteps, 81, 256, kNotify)                                                                                 \
    X(Transition, 83, 1000, kNotify)                                                                                   \
    X(Shape, 85, 1000, kNotify)                                                                                        \
    X(ShapeBackStyle, 86, 1, kNotify)                                                                                  \
    X(ShapeFillStyle, 87, 0, kNotify)                                                                                  \
    X(ShapeBorderStyle, 89, 1, kNotify)                                                                                \
    X(ShapeBorderWidth, 90, 1, kNotify)                                                                                \
    X(ShapeInnerStyle, 91, 0, kNotify)                                                                                 \
    X(ShapeInnerWidth, 92, 0, kNotify)                                                                                 \
    X(ShapeOuterStyle, 95, 0, kNotify)                                                                                 \
    X(ShapeOuterWidth, 96, 0, kNotify)                                                                                 \
    X(ShadowXDepth, 99, 5, kNotify)                                                                                    \
    X(ShadowYDepth, 100, 5, kNotify)                                                                                   \
    X(TextStyle, 105, 1, kNotify)                                                                                      \
    X(TextAlign, 106, 4, kNotify)                                                                                      \
    X(SubTypeIndex, 130, 0, kNotify)

// VARIANT_TRUE is -1 (all 16 bits set), not 1. Code that reads these fields does best to compare
// with VARIANT_FALSE or test for nonzero, and code that sets them from a C++ bool has to convert,
// because a stored 1 would not equal VARIANT_TRUE in a client's comparison.
#define YXDLG_BOOLS(X)                                                                                                 \
    X(AngleFlag, 3, VARIANT_TRUE, kNotify)                                                                             \
    X(LoadCompressed, 26, VARIANT_TRUE, kNotify)                                                                       \
    X(LoadRotated, 27, VARIANT_TRUE, kNotify)                                                                          \
    X(SaveProgressive, 35, VARIANT_FALSE, kRunTime)                                                                    \
    X(SaveWithStamp, 37, VARIANT_FALSE, kRunTime)                                                                      \
    X(SaveInterlaced, 41, VARIANT_FALSE, kRunTime)                                                                     \
    X(PreviewEnabled, 62, VARIANT_TRUE, kNotify)                                                                       \
    X(Transparent, 75, VARIANT_FALSE, kNotify)                                                                         \
    X(TextWordWrap, 107, VARIANT_TRUE, kNotify)                                                                        \
    X(TextUseForegroundImage, 110, VARIANT_FALSE, kNotify)

// The bytes run blue, green, red from the top, as in a COLORREF: 0x0000FF is pure red and 0xFF0000
// pure blue, so a gradient starts out running from red to blue. An OLE_COLOR may also name a
// system colour, with 0x80 in its top byte and an index in the low one. Such a value must be
// translated to a real colour before it is used as RGB.
#define YXDLG_COLORS(X)                                                                                                \
    X(StartColor, 68, 0x0000FFu, kNotify)                                                                              \
    X(EndColor, 69, 0xFF0000u, kNotify)                                                                                \
    X(TransparentColor, 76, 0x000000u, kNotify)                                                                        \
    X(WandColor, 78, 0x0000FFu, kNotify)                                                                               \
    X(ShapeBorderColor, 88, 0x000000u, kNotify)                                                                        \
    X(ShapeInnerHiliteColor, 93, 0xFFFFFFu, kNotify)                                                                   \
    X(ShapeInnerShadowColor, 94, 0x000000u, kNotify)                                                                   \
    X(ShapeOuterHiliteColor, 97, 0xFFFFFFu, kNotify)                                                                   \
    X(ShapeOuterShadowColor, 98, 0x000000u, kNotify)                                                                   \
    X(ShadowColor, 101, 0x000000u, kNotify)                                                                            \
    X(TextColor, 108, 0xFF0000u, kNotify)                                                                              \
    X(TextHiliteColor, 109, 0xFFFFFFu, kNotify)                                                                        \
    X(ForeColor, 113, 0xFF0000u, kNotify)                                                                              \
    X(BackColor, 114, 0x0000FFu, kNotify)

// name, dispid, default text (null: none), rules
#define YXDLG_TEXTS(X)                                                                                                 \
    X(DialogTitle, 17, u"Yorvex Common Dialog", kNotify)                                                               \
    X(FileName, 18, nullptr, kNotify)                                                                                  \
    X(FileTitle, 19, nullptr, kRunTime)                                                                                \
    X(Filter, 20, u"", kNotify)                                                                                        \
    X(InitialDir, 22, nullptr, kNotify)                                                                                \
    X(SampleText, 104, u"Yorvex!", kNotify)                                                                            \
    X(Directory, 117, nullptr, kNotify)

// the four Raster-typed properties: run time only, stored without notice
#define YXDLG_RASTERS(X)                                                                                               \
    X(Raster, 11)                                                                                                      \
    X(Thumbnail, 30)                                                                                                   \
    X(ShapeBackgroundBitmap, 103)                                                                                      \
    X(TextForegroundBitmap, 112)

// One entry of the save-format list.
struct SaveFormatEntry {
    // Two 32-bit members make an entry of 8 bytes without padding, so a list of n entries takes 8
    // * n bytes and entry 3 starts at byte 24. Adding a member changes the size of the block that
    // holds the list.
    int32_t format;
    int32_t subFormatFlags;
};

// Automation clients pass the owner window as a 32-bit LONG, even in a 64-bit process. Window
// handles have only 32 significant bits, and going through intptr_t sign-extends them to pointer
// width: -2 becomes 0xFFFFFFFFFFFFFFFE rather than 0x00000000FFFFFFFE. Zero becomes a null HWND,
// which means no owner.
inline HWND Owner(LONG hWnd) { return reinterpret_cast<HWND>(static_cast<intptr_t>(hWnd)); }

// The Show methods take just an owner window and a place for a status, so everything else travels
// through the properties: a client sets the options first, calls the method, then reads the
// results from the same object. The state belongs to the control and not to one call, so what one
// dialog leaves in a property is still there when the next one opens.
class CYorlRasterDlg final : public YxComControl, public IYorlRasterDlgUnbuilt {
public:
    // An aggregated COM object lends its identity to an outer object. This class states at compile
    // time that it does not offer that, even though the constructor and CreateControl both carry
    // an outer pointer.
    static constexpr bool kAggregatable = false;
    explicit CYorlRasterDlg(IUnknown *outer);
    YX_COM_IUNKNOWN

    HRESULT Unbuilt(bool property, SHORT *code) override;

// The macro is defined anew for each table because the value type differs, and the #undef in
// between is needed since redefining a macro with another body is an error. Only the name column
// is used here; id, def and rules are dropped.
#define YXDLG_DECLARE(name, id, def, rules)                                                                            \
    HRESULT get_##name(LONG *p) override;                                                                              \
    HRESULT put_##name(LONG v) override;
    // The first row becomes get_Angle(LONG *) and put_Angle(LONG). Because of override, a row
    // whose name or type does not match the interface fails to compile. The interface fixes the
    // vtable order, so rows can be moved without changing what clients call; only the order of the
    // fields in memory follows the tables.
    YXDLG_LONGS(YXDLG_DECLARE)
#undef YXDLG_DECLARE
#define YXDLG_DECLARE(name, id, def, rules)                                                                            \
    HRESULT get_##name(SHORT *p) override;                                                                             \
    HRESULT put_##name(SHORT v) override;
    YXDLG_SHORTS(YXDLG_DECLARE)
#undef YXDLG_DECLARE
#define YXDLG_DECLARE(name, id, def, rules)                                                                            \
    HRESULT get_##name(VARIANT_BOOL *p) override;                                                                      \
    HRESULT put_##name(VARIANT_BOOL v) override;
    YXDLG_BOOLS(YXDLG_DECLARE)
#undef YXDLG_DECLARE
#define YXDLG_DECLARE(name, id, def, rules)                                                                            \
    HRESULT get_##name(OLE_COLOR *p) override;                                                                         \
    HRESULT put_##name(OLE_COLOR v) override;
    YXDLG_COLORS(YXDLG_DECLARE)
#undef YXDLG_DECLARE
#define YXDLG_DECLARE(name, id, def, rules)                                                                            \
    HRESULT get_##name(BSTR *p) override;                                                                              \
    HRESULT put_##name(BSTR v) override;
    YXDLG_TEXTS(YXDLG_DECLARE)
#undef YXDLG_DECLARE
#define YXDLG_DECLARE(name, id)                                                                                        \
    HRESULT get_##name(IYorlRaster **p) override;                                                                      \
    HRESULT put_##name(IYorlRaster *v) override;
    YXDLG_RASTERS(YXDLG_DECLARE)
#undef YXDLG_DECLARE

    HRESULT put_Font(IDispatch *font) override;
    // By COM convention an interface pointer returned through an out parameter carries its own
    // reference, which the caller releases. The control's hold on m_font is separate from it.
    HRESULT get_Font(IDispatch **p) override;
    HRESULT get_DlgFont(IDispatch **p) override;
    HRESULT put_DlgFont(IDispatch *font) override;
    // This switch is kept apart from the callback itself: Help() looks at m_showHelp each time it
    // is asked, so a change takes effect at the next dialog that asks for the callback.
    HRESULT get_ShowHelpButton(VARIANT_BOOL *p) override;
    HRESULT put_ShowHelpButton(VARIANT_BOOL v) override;
    // A Show method can report a failure in two ways, through its HRESULT and through the code in
    // *pRet. This switch concerns the first, which a script sees as a raised error; it starts out
    // on.
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override;
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override;
    // The two size properties stand outside the tables because their setters go through
    // PutFileSize instead of the general PutScalar.
    HRESULT get_MaxFileSize(LONG *p) override;
    HRESULT put_MaxFileSize(LONG v) override;
    HRESULT get_MaxFileTitleSize(LONG *p) override;
    HRESULT put_MaxFileTitleSize(LONG v) override;
    HRESULT get_ResizeFlags(LONG *p) override;
    HRESULT put_ResizeFlags(LONG v) override;
    // The Contour properties are written by hand because their values live together in m_contour.
    // A table row would give each a field of its own, which the dialog's record would then have to
    // be kept in step with.
    HRESULT get_ContourThreshold(SHORT *p) override;
    HRESULT put_ContourThreshold(SHORT v) override;
    HRESULT get_ContourDeltaDirection(SHORT *p) override;
    HRESULT put_ContourDeltaDirection(SHORT v) override;
    HRESULT get_ContourMaximumError(SHORT *p) override;
    HRESULT put_ContourMaximumError(SHORT v) override;
    HRESULT get_ContourOption(SHORT *p) override;
    HRESULT put_ContourOption(SHORT v) override;
    HRESULT get_ContourOptionFlags(LONG *p) override;
    HRESULT put_ContourOptionFlags(LONG v) override;
    HRESULT get_SaveFormatCount(LONG *p) override;
    // Changing the count affects item objects that clients may already hold from SaveFormats. They
    // refer to their list by generation, so they can be cut off from a list that is gone instead
    // of reading freed memory.
    HRESULT put_SaveFormatCount(LONG n) override;
    // The caller gets an object and not a copy of the entry. The item keeps an index and a
    // generation and looks its entry up through SaveFormatAt, so it stays tied to the list it was
    // taken from.
    HRESULT get_SaveFormats(LONG index, IYorlRasterSaveType **pp) override;

    // ---- the Show methods ---------------------------------------------------------
    HRESULT FileOpen(LONG hWnd, SHORT *pRet) override;
    // The Show methods share one outline: BeginShow, then Take or LoadTarget where a Raster is
    // involved, then the dialog, then Finish. The dialog runs while the Taken is alive, because
    // the library works on the bitmap itself. A new Show method should keep to that order.
    HRESULT FileSave(LONG hWnd, SHORT *pRet) override;
    // *pRet carries only a status, so the chosen folder has to come back through the Directory
    // property.
    HRESULT GetDirectory(LONG hWnd, SHORT *pRet) override;
    HRESULT GetAngle(LONG hWnd, SHORT *pRet) override;
    HRESULT GetSize(LONG hWnd, SHORT *pRet) override;
    HRESULT GetColorRes(LONG hWnd, SHORT *pRet) override;
    HRESULT GetEmboss(LONG hWnd, SHORT *pRet) override;
    HRESULT GetNoise(LONG hWnd, SHORT *pRet) override;
    HRESULT GetGamma(LONG hWnd, SHORT *pRet) override;
    HRESULT GetRange(LONG hWnd, SHORT *pRet) override;
    HRESULT GetChange(LONG hWnd, SHORT *pRet) override;
    HRESULT GetFilter(LONG hWnd, SHORT *pRet) override;
    HRESULT GetWindowLevel(LONG hWnd, SHORT *pRet) override;
    // The dialog edits m_contour, the same record that the Contour getters read, so its results
    // need no copying into separate fields.
    HRESULT GetContourFilter(LONG hWnd, SHORT *pRet) override;
    HRESULT GetEffect(LONG hWnd, SHORT *pRet) override;
    HRESULT GetGradient(LONG hWnd, SHORT *pRet) override;
    HRESULT GetTransition(LONG hWnd, SHORT *pRet) override;
    HRESULT Get3dShape(LONG hWnd, SHORT *pRet) override;
    HRESULT Get3dText(LONG hWnd, SHORT *pRet) override;
    // The text comes back as a BSTR, which by Automation convention the caller frees with
    // SysFreeString. There is no pRet here, so the HRESULT is the only way to report a failure.
    HRESULT GetDlgString(LONG nString, BSTR *pszString) override;
    // An incoming BSTR stays the caller's property, so a text that must outlast the call has to be
    // copied. By convention a null BSTR means the same as an empty string.
    HRESULT SetDlgString(LONG nString, BSTR pszString, SHORT *pRet) override;

    // the help request of the dialog this control opened on this thread
    void FireDlgHelp(LONG from, LONG ctlId);

protected:
    // The destructor is protected because the object's life ends by reference count; outside code
    // can neither delete it nor put it on the stack. The strings, interface pointers and global
    // memory are held in raw fields that release nothing by themselves, so a new field that owns
    // something needs its release added to the cleanup.
    ~CYorlRasterDlg() override;
    // The class has two bases, and their subobjects lie at different addresses. A pointer returned
    // as void * must first be cast to the base that provides the interface, or the caller would
    // make its calls through the wrong vtable.
    void *QueryItf(const IID &iid) override;
    // Clients ask this before they trust the thread's error object. An interface not acknowledged
    // here may have its error texts ignored, even when a method has set one.
    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override;
    void DoPropExchange(YxPropExchange &px) override;
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) override;
    // This method and the three after it serve a property browser: the text shown for a value, the
    // list of choices, the value behind a choice, and the page on which a property is edited.
    HRESULT GetDisplayString(DISPID id, BSTR *p) override;
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *list) override;
    // The cookie is one that OnGetPredefinedStrings listed for the same dispid. The two methods
    // must agree on what each cookie means, so change them together.
    HRESULT GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override;
    // A page named here should also be among those PropertyPages returns, so that a browser which
    // jumps to it finds it in the control's property sheet.
    HRESULT MapPropertyToPage(DISPID id, CLSID *page) override;
    std::vector<CLSID> PropertyPages() override;

private:
    // Turns a library status into the HRESULT to return. pRet is optional because property
    // accessors have no such argument; without it the HRESULT is the only channel left.
    HRESULT Status(int status, SHORT *pRet = nullptr, bool force = false);
    // This is the check behind kRunTime: a getter with that rule has to pass it before giving out
    // its value, and otherwise returns the failing HRESULT.
    HRESULT RunTime();
    // T is deduced from both arguments, so they must match exactly: a LONG * with a SHORT slot
    // does not compile. VARIANT_BOOL is a 16-bit short like SHORT, so both tables share one
    // instantiation. The rules value comes from the property's table row.
    template <class T> HRESULT GetScalar(T *p, const T &slot, unsigned rules);
    // The slot is taken by reference so that one body can serve every scalar property. The dispid
    // is needed to say which property changed, a step that kStoreOnly leaves out.
    template <class T> HRESULT PutScalar(T &slot, T v, DISPID id, unsigned rules);
    // The caller will free what it receives, so it must be given a copy. Handing out the slot
    // itself would leave the field pointing at freed memory after the client's SysFreeString.
    HRESULT GetText(BSTR *p, BSTR slot, unsigned rules);
    // The slot is a reference because the pointer itself is replaced: the old string is freed and
    // a copy of v takes its place, since v still belongs to the caller. No rules are passed,
    // because the text rows use only kNotify and kRunTime, and kRunTime restricts just the getter.
    HRESULT PutText(BSTR &slot, BSTR v, DISPID id);
    // One body sets both size fields: slot picks the field and id names the property for the
    // notification.
    HRESULT PutFileSize(LONG &slot, LONG v, DISPID id);

    // the Show-method protocol's common steps; a bitmap taken stays locked
    // while its Taken lives
    struct Taken {
        // The view is what holds the lock, so the Taken must be a local that outlives the dialog
        // call. Declared in an inner block, it would let go of the bitmap while the dialog could
        // still be drawing from it.
        yxcom::HandOverView view;
        // A plain pointer that owns nothing: null until a bitmap is taken, and not to be used once
        // the view beside it has gone.
        struct_YORL_Bitmap *bitmap = nullptr;
    };
    void BeginShow();
    // The result is the bitmap that t keeps locked, so the returned pointer is good for as long as
    // t lives and no longer.
    struct_YORL_Bitmap *Take(IYorlRaster *raster, Taken *t);
    // Returns a status where Take returns a pointer, so a Show method that cannot work without its
    // bitmap can pass the reason for a failure on to Finish.
    int LoadTarget(IYorlRaster *raster, Taken *t);
    // The name and title are the buffers that ofn points into, so they must not be resized between
    // filling ofn and this call. The dialog is the ANSI one: offsets in ofn such as nFileOffset
    // count bytes, and under a double-byte code page they do not match character positions in the
    // BSTR made from the name.
    void StoreNames(std::vector<char> &name, std::vector<char> &title, const OPENFILENAMEA &ofn);
    // There is no Taken here to tie the pointer to, so the result says nothing about how long the
    // bitmap stays put; use Take when it has to last through a dialog.
    struct_YORL_Bitmap *GetRasterBitmap(IYorlRaster *raster);
    void ApplyDialogFont();
    HRESULT NotifyRaster(IYorlRaster *raster, LONG flags);
    // While help is switched off the callback is hidden and not cleared, so m_help is still in
    // place when the button is switched on again.
    YxCOMMDLGHELPCB Help() const { return m_showHelp ? m_help : nullptr; }
    // the end of a Show method: a failure reported, or the Raster told
    // (when tell) and pRet 0
    HRESULT Finish(int status, IYorlRaster *raster, bool tell, LONG flags, SHORT *pRet);

// Here the name and def columns are used, so X(PageNumber, 24, 1, kNotify) becomes LONG
// m_PageNumber = 1. The type written here must be the one the accessors of that table use, because
// GetScalar and PutScalar need an exact match.
#define YXDLG_FIELD(name, id, def, rules) LONG m_##name = def;
    // The text table is the exception to this pattern: its fields start null and its def column is
    // not applied here. A BSTR needs a length prefix and memory from SysAllocString, so a literal
    // such as u"Yorvex!" can be neither stored directly nor freed later; default texts have to be
    // allocated.
    YXDLG_LONGS(YXDLG_FIELD)
#undef YXDLG_FIELD
#define YXDLG_FIELD(name, id, def, rules) SHORT m_##name = def;
    YXDLG_SHORTS(YXDLG_FIELD)
#undef YXDLG_FIELD
#define YXDLG_FIELD(name, id, def, rules) VARIANT_BOOL m_##name = def;
    YXDLG_BOOLS(YXDLG_FIELD)
#undef YXDLG_FIELD
#define YXDLG_FIELD(name, id, def, rules) OLE_COLOR m_##name = def;
    YXDLG_COLORS(YXDLG_FIELD)
#undef YXDLG_FIELD
#define YXDLG_FIELD(name, id, def, rules) BSTR m_##name = nullptr;
    YXDLG_TEXTS(YXDLG_FIELD)
#undef YXDLG_FIELD
#define YXDLG_FIELD(name, id) IYorlRaster *m_##name = nullptr;
    YXDLG_RASTERS(YXDLG_FIELD)
#undef YXDLG_FIELD

    IDispatch *m_font = nullptr;
    IDispatch *m_dlgFont = nullptr;
    VARIANT_BOOL m_showHelp = VARIANT_FALSE;
    // Kept apart from m_showHelp and best read through Help(), which takes the switch into
    // account.
    YxCOMMDLGHELPCB m_help = nullptr;
    VARIANT_BOOL m_enableErrors = VARIANT_TRUE;
    LONG m_maxFileSize = 0;
    LONG m_maxFileTitleSize = 0;
    LONG m_resizeFlags = 0;
    // the five Contour properties, held in the record the dialog edits
    CONTOURDLGPARM m_contour{sizeof(CONTOURDLGPARM), 15, 35, 5, 0, 31};
    // This pointer and m_saveFormatMem stand for one block, the address and the handle of it. Set
    // and clear them together: entries are reached through the pointer, but GlobalUnlock and
    // GlobalFree take the handle.
    SaveFormatEntry *m_saveFormats = nullptr;
    HGLOBAL m_saveFormatMem = nullptr;
    // Check indexes against this count and not against the size of the block, because GlobalSize
    // may report more bytes than were asked for.
    LONG m_saveFormatCount = 0;
    // Tells one list from the next. If an item was made for entry 2 of generation 1 and that list
    // has given way to generation 2, SaveFormatAt(1, 2) yields null, even though the new list may
    // have an entry 2 as well.
    unsigned m_saveFormatGeneration = 1;
};

// The factories here all have this same signature, so one type of function pointer can hold any of
// them. By COM convention the object arrives in *ppv with a reference that the caller owns.
HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv);
// Takes neither an index nor a generation, so an item made this way is not bound to a list entry;
// NewSaveType makes the bound ones.
HRESULT CreateSaveType(IUnknown *outer, const IID &iid, void **ppv);
// the property pages: file dialog, general, window level
extern const CLSID CLSID_YxRasDlgProp, CLSID_YxRasDlgProp2, CLSID_YxRasDlgProp3;
HRESULT CreateFilePage(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateGeneralPage(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateLevelPage(IUnknown *outer, const IID &iid, void **ppv);
// a text of the module's string table, or null
const char16_t *ModuleString(int id);
// A save-type item bound to one entry of a list (a new reference), and the
// entry an item reads: null once the list of that generation is gone.
HRESULT NewSaveType(LONG index, unsigned generation, IYorlRasterSaveType **pp);
// The result points into the list's own memory, so a write through it changes the entry itself.
// Look it up again for each access and check for null; a kept pointer dangles once the list is
// replaced.
SaveFormatEntry *SaveFormatAt(unsigned generation, LONG index);
// the control whose dialog is open on this thread, or null
CYorlRasterDlg *CurrentDialogControl();

} // namespace yxcomdlg
