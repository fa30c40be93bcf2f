// The screen capture control: the screen-capture library's options as
// properties, its captures into the control's bitmap, every image and every
// hot-key press as an event. Invisible at run time.
#include "screencap.h" // before the library's header, whose constants are macros

#include <yx/yxscreencapture.h>

#include "ctlframe.h"
#include "pages.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Passed to m_errors and to the run-time check in get_Bitmap, so both report under the same class
// and interface identifiers.
const yxctl::ControlClass kControlClass{&CLSID_YorlScr, &IID_IYorlScr};

const YxComControl::Info kInfo = {&CLSID_YorlScr,        &YxComCoClass_YorlScr, &IID_IYorlScr,
                                  &DIID__YxSCREvents,    u"YorlScr.YorlScrCtrl.121", yxctl::kMiscInvisible,
                                  32,                    32};

// Persisted in this order (pictures are not persisted: the map's types are
// plain values).
const yxctl::MapEntry kPropertyMap[] = {
    {u"EnableMethodErrors", 1, VT_BOOL},
    {u"ScaleMode", 2, VT_I2},
    {u"CaptureHotKey", 7, VT_I2},
    {u"CaptureHotKeyModifiers", 8, VT_I2},
    {u"CaptureCancelKey", 9, VT_I2},
    {u"CaptureDelay", 10, VT_I4},
    {u"CaptureCount", 11, VT_I2},
    {u"CaptureInterval", 12, VT_I4},
    {u"CaptureCursorIndex", 3, VT_I2},
    {u"CaptureStatusCursorIndex", 5, VT_I2},
    {u"CaptureAreaDrawCursorIndex", 29, VT_I2},
    {u"CaptureObjectSelectCursorIndex", 50, VT_I2},
    {u"CaptureCursor", 4, VT_DISPATCH},
    {u"CaptureStatusCursor", 6, VT_DISPATCH},
    {u"CaptureAreaDrawCursor", 30, VT_DISPATCH},
    {u"CaptureObjectSelectCursor", 51, VT_DISPATCH},
    {u"CaptureObjectInvert", 47, VT_BOOL},
    {u"CaptureObjectEnableKeyboard", 48, VT_BOOL},
    {u"CaptureObjectBorderWidth", 49, VT_I2},
    {u"TransparentColor", 53, VT_UI4},
    {u"CaptureAreaFillForeColor", 23, VT_UI4},
    {u"CaptureAreaFillBackColor", 24, VT_UI4},
    {u"CaptureAreaDrawLineColor", 26, VT_UI4},
    {u"CaptureAreaTextForeColor", 31, VT_UI4},
    {u"CaptureAreaTextBackColor", 32, VT_UI4},
    {u"CaptureAreaDrawLineStyle", 25, VT_I2},
    {u"CaptureAreaFillPattern", 22, VT_I2},
    {u"CaptureAreaIncludeCursor", 38, VT_BOOL},
    {u"CaptureAreaShowDrawCursor", 37, VT_BOOL},
    {u"CaptureAreaEnableKeyboard", 39, VT_BOOL},
    {u"CaptureAreaBitmapWithRegion", 45, VT_BOOL},
    {u"CaptureAreaUseCrossLinesCursor", 117, VT_BOOL},
    {u"CaptureAreaDrawEllipseWidth", 27, VT_R4},
    {u"CaptureAreaDrawEllipseHeight", 28, VT_R4},
    {u"CaptureAreaZoomFactor", 46, VT_I2},
    {u"CaptureAreaInfoWidth", 35, VT_R4},
    {u"CaptureAreaInfoHeight", 36, VT_R4},
    {u"CaptureAreaInfoLeft", 33, VT_R4},
    {u"CaptureAreaInfoTop", 34, VT_R4},
    {u"CaptureAreaShowOpaqueText", 40, VT_BOOL},
    {u"CaptureAreaShowCursorPosition", 41, VT_BOOL},
    {u"CaptureAreaShowAreaSize", 42, VT_BOOL},
    {u"CaptureAreaShowInfoWindow", 43, VT_BOOL},
    {u"CaptureAreaSensitiveInfoWindow", 44, VT_BOOL},
};

// Rows are matched by DISPID. Properties 2, 8 and 11 have a row with a null page, while the four
// cursor indexes 3, 5, 29 and 50 have no row. A property that moves to another page needs its row
// changed here, since the page classes themselves are not consulted.
const yxctl::PageMapEntry kPageMap[] = {
    {1, &CLSID_YxSCRPROP},         {2, nullptr},                  {7, &CLSID_YxSCRPROP},
    {8, nullptr},                  {9, &CLSID_YxSCRPROP},         {10, &CLSID_YxSCRPROP},
    {11, nullptr},                 {12, &CLSID_YxSCRPROP},        {4, &CLSID_StockPicturePage},
    {6, &CLSID_StockPicturePage},  {30, &CLSID_StockPicturePage}, {51, &CLSID_StockPicturePage},
    {47, &CLSID_ObjectOptionProp}, {48, &CLSID_ObjectOptionProp}, {49, &CLSID_ObjectOptionProp},
    {53, &CLSID_StockColorPage},   {23, &CLSID_StockColorPage},   {24, &CLSID_StockColorPage},
    {26, &CLSID_StockColorPage},   {31, &CLSID_StockColorPage},   {32, &CLSID_StockColorPage},
    {25, &CLSID_AreaOptionProp1},  {22, &CLSID_AreaOptionProp1},  {38, &CLSID_AreaOptionProp1},
    {37, &CLSID_AreaOptionProp1},  {39, &CLSID_AreaOptionProp1},  {45, &CLSID_AreaOptionProp1},
    {117, &CLSID_AreaOptionProp1}, {27, &CLSID_AreaOptionProp1},  {28, &CLSID_AreaOptionProp1},
    {46, &CLSID_AreaOptionProp2},  {35, &CLSID_AreaOptionProp2},  {36, &CLSID_AreaOptionProp2},
    {33, &CLSID_AreaOptionProp2},  {34, &CLSID_AreaOptionProp2},  {40, &CLSID_AreaOptionProp2},
    {41, &CLSID_AreaOptionProp2},  {42, &CLSID_AreaOptionProp2},  {43, &CLSID_AreaOptionProp2},
    {44, &CLSID_AreaOptionProp2},
};

// The system cursors of indexes 1 to 13.
const LPCSTR kCursors[14] = {nullptr,      IDC_ARROW,   IDC_IBEAM,   IDC_WAIT,   IDC_CROSS,
                             IDC_UPARROW,  IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS,
                             IDC_SIZEALL,  IDC_NO,      IDC_APPSTARTING, IDC_HELP};
// This index selects the slot's own picture instead of a system cursor. It lies outside kCursors,
// so it must be tested before the table is used, as CursorOf does.
constexpr SHORT kCustomCursor = 99;

// The cursor properties: capture, status, area drawing, object selecting.
enum Slot { kCapture, kStatus, kDraw, kSelect };

// Area flags by DISPID 37 to 45.
constexpr uint32_t kAreaFlag[9] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100};

// Gives the getters one null check, answered with E_POINTER directly and not through m_errors.
// Both arguments must deduce the same T, so a getter over a wider field casts first: the int32_t
// m_hotKey has to be passed as SHORT(m_hotKey), or the call does not compile.
template <class T> HRESULT Out(T *p, T v) {
    if (!p) return E_POINTER;
    *p = v;
    return S_OK;
}

class ScrCtrl;
// The library's callbacks carry no usable user data: the control that last
// prepared a capture, and the images delivered since.
ScrCtrl *g_current = nullptr;
// Prepare and HotKeyCallback set this to 0 and CaptureCallback increments it before firing, so
// three images after one preparation arrive as 1, 2 and 3. It is shared by the controls in the
// module, like g_current.
LONG g_counter = 0;

// Setters check a value, store it and announce it through Changed. The six scalar options also go
// to the library at once through OptionsPut, while area and object options wait in m_area and
// m_object until a capture passes them along. A capture runs Prepare, hands the library the
// bitmap's record and turns the status into a result through m_errors. Images come back through
// CaptureCallback, which finds the control in g_current, stores the image's information and then
// fires the event, so a handler can already read the CaptureInfo properties.
class ScrCtrl final : public YxComControl, public YxComDispatchImpl<IYorlScr> {
public:
    static constexpr bool kAggregatable = false;
    // The hot-key callback is registered without user data and g_current is not set here, so a
    // press does nothing visible until a control has gone through Prepare.
    explicit ScrCtrl(IUnknown *outer) : YxComControl(outer, kInfo), m_errors(kControlClass, VARIANT_TRUE) {
        Y_CaptureSetHotKeyCallback(&ScrCtrl::HotKeyCallback, nullptr);
        // The information record points into this object's own buffer, which gives the library a
        // place to write the name. CaptureCallback overwrites the record and therefore has to set
        // both fields again.
        m_info.pszExeName = m_name;
        m_info.uExeNameSize = sizeof m_name;
        Y_GetDefaultAreaOption(&m_area);
        Y_GetDefaultObjectOption(&m_object);
        // The scalars start from the library's current record, replacing the values at their
        // declarations. The call names no control, so these options belong to the library as a
        // whole: a second control starts with what the first one has put.
        YORLCAPTUREOPTION o{};
        Y_GetCaptureOption(&o);
        m_hotKey = o.nHotKey, m_mods = int32_t(o.uHotKeyModifiers), m_cancel = o.nCancelKey;
        m_delay = o.nDelay, m_count = o.nCount, m_interval = o.nInterval;
    }
    YX_COM_IUNKNOWN

    // ---- stored properties ----
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return Out(p, m_errors.Enabled()); }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        m_errors.SetEnabled(v);
        SetModified();
        PropertyChanged(1);
        return S_OK;
    }
    HRESULT get_ScaleMode(SHORT *p) override { return Out(p, m_scaleMode); }
    // The modes match the eight texts in List, 0 to 7. Sizes and positions are kept in pixels in
    // m_area and m_info, so a new mode changes the numbers the float properties read and accept
    // but moves or resizes nothing.
    HRESULT put_ScaleMode(SHORT v) override {
        if (v < 0 || v > 7) return m_errors.Return(-13);
        yxctl::PutProperty(*this, m_scaleMode, v, 2);
        return S_OK;
    }
    HRESULT get_TransparentColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_transparent)); }
    // System colours are resolved when they are put. A value such as 0x80000005 (the window
    // background) is stored as the RGB it has at that moment, reads back as that RGB and does not
    // follow a later change of the colour scheme.
    HRESULT put_TransparentColor(OLE_COLOR v) override {
        COLORREF c = 0;
        if (FAILED(OleTranslateColor(v, nullptr, &c))) return m_errors.Return(-13);
        yxctl::PutProperty(*this, m_transparent, c, 53);
        return S_OK;
    }

    // ---- cursors ----
    HRESULT get_CaptureCursorIndex(SHORT *p) override { return Out(p, m_index[kCapture]); }
    HRESULT put_CaptureCursorIndex(SHORT v) override { return PutOptionIndex(kCapture, v, 3); }
    HRESULT get_CaptureStatusCursorIndex(SHORT *p) override { return Out(p, m_index[kStatus]); }
    HRESULT put_CaptureStatusCursorIndex(SHORT v) override { return PutOptionIndex(kStatus, v, 5); }
    HRESULT get_CaptureAreaDrawCursorIndex(SHORT *p) override { return Out(p, m_index[kDraw]); }
    // Area drawing always needs a cursor, so 0 becomes 1, the arrow. OptionsPut is not involved:
    // this cursor travels in m_area, where Prepare puts the handle.
    HRESULT put_CaptureAreaDrawCursorIndex(SHORT v) override {
        if (v == 0) v = 1;
        if (!((v >= 1 && v <= 13) || v == kCustomCursor)) return m_errors.Return(-13);
        m_index[kDraw] = v;
        return Changed(29);
    }
    HRESULT get_CaptureObjectSelectCursorIndex(SHORT *p) override { return Out(p, m_index[kSelect]); }
    // As for area drawing, 0 becomes the arrow. 14, the first number past the system cursors, is
    // taken as the custom cursor and stored as 99, so putting 14 reads back 99.
    HRESULT put_CaptureObjectSelectCursorIndex(SHORT v) override {
        if (v == 0) v = 1;
        if (v == 14) v = kCustomCursor;
        if (v < 1 || v > 99) return m_errors.Return(-13);
        m_index[kSelect] = v;
        return Changed(50);
    }
    HRESULT get_CaptureCursor(IDispatch **p) override { return GetPicture(kCapture, p); }
    // Storing a picture does not select it: CursorOf looks at the picture while the index is 99. A
    // caller sets both properties, in either order, and the handle reaches the library with the
    // next Prepare.
    HRESULT put_CaptureCursor(IDispatch *v) override {
        SetPicture(kCapture, v);
        return OptionsPut(4);
    }
    HRESULT get_CaptureStatusCursor(IDispatch **p) override { return GetPicture(kStatus, p); }
    HRESULT put_CaptureStatusCursor(IDispatch *v) override {
        SetPicture(kStatus, v);
        return OptionsPut(6);
    }
    HRESULT get_CaptureAreaDrawCursor(IDispatch **p) override { return GetPicture(kDraw, p); }
    HRESULT put_CaptureAreaDrawCursor(IDispatch *v) override {
        SetPicture(kDraw, v);
        return Changed(30);
    }
    HRESULT get_CaptureObjectSelectCursor(IDispatch **p) override { return GetPicture(kSelect, p); }
    HRESULT put_CaptureObjectSelectCursor(IDispatch *v) override {
        SetPicture(kSelect, v);
        return Changed(51);
    }

    // ---- the capture options ----
    HRESULT get_CaptureHotKey(SHORT *p) override { return Out(p, SHORT(m_hotKey)); }
    HRESULT put_CaptureHotKey(SHORT v) override {
        if (v < 0 || v > 255) return m_errors.Return(-13);
        if (v == m_cancel && m_hotKey != 0 && m_mods == 0) return m_errors.Return(ERROR_CAPTURE_HOTKEY_CONFILCTS_WITH_CANCELKEY);
        m_hotKey = v;
        return OptionsPut(7);
    }
    // Bit 1 is Alt, 2 is Ctrl and 4 is Shift, so 6 reads as Ctrl+Shift. The value can also come
    // from the library's record, and one outside 0 to 7 is reported as 0.
    HRESULT get_CaptureHotKeyModifiers(SHORT *p) override { return Out(p, SHORT(m_mods >= 0 && m_mods <= 7 ? m_mods : 0)); }
    HRESULT put_CaptureHotKeyModifiers(SHORT v) override {
        if (v < 0 || v > 7) return m_errors.Return(-13);
        m_mods = v;
        return OptionsPut(8);
    }
    HRESULT get_CaptureCancelKey(SHORT *p) override { return Out(p, SHORT(m_cancel)); }
    // The replacement of 18 comes before the conflict test, so the test sees the key that will
    // really be stored. With hot key 27 and no modifiers, putting 18 becomes 27 and is refused as
    // a conflict. With a modifier set, the two keys may be equal.
    HRESULT put_CaptureCancelKey(SHORT v) override {
        if (v < 0 || v > 255) return m_errors.Return(-13);
        if (v == 18) v = 27; // Alt cannot cancel: Esc does
        if (v == m_hotKey && m_hotKey != 0 && m_mods == 0) return m_errors.Return(ERROR_CAPTURE_HOTKEY_CONFILCTS_WITH_CANCELKEY);
        m_cancel = v;
        return OptionsPut(9);
    }
    HRESULT get_CaptureDelay(LONG *p) override { return Out(p, LONG(m_delay)); }
    // Accepts 0 to 60999, the same range as CaptureInterval. The check is made on the LONG before
    // it is stored, so a refused value leaves the old one in place.
    HRESULT put_CaptureDelay(LONG v) override {
        if (v < 0 || v >= 61000) return m_errors.Return(-13);
        m_delay = v;
        return OptionsPut(10);
    }
    HRESULT get_CaptureCount(SHORT *p) override { return Out(p, SHORT(m_count)); }
    HRESULT put_CaptureCount(SHORT v) override {
        if (v < 0 || v > 120) return m_errors.Return(-13);
        m_count = v;
        return OptionsPut(11);
    }
    HRESULT get_CaptureInterval(LONG *p) override { return Out(p, LONG(m_interval)); }
    HRESULT put_CaptureInterval(LONG v) override {
        if (v < 0 || v >= 61000) return m_errors.Return(-13);
        m_interval = v;
        return OptionsPut(12);
    }

    // ---- the last image's information ----
    HRESULT get_CaptureInfohWnd(LONG *p) override { return Out(p, LONG(reinterpret_cast<intptr_t>(m_info.hWnd))); }
    HRESULT get_CaptureInfoTop(float *p) override { return Out(p, ToScale(m_info.rcArea.top, false, yxcom::Axis::Y)); }
    HRESULT get_CaptureInfoLeft(float *p) override { return Out(p, ToScale(m_info.rcArea.left, false, yxcom::Axis::X)); }
    // The subtraction is done in 64 bits because the difference of two extreme 32-bit coordinates
    // could overflow. On a monitor left of the primary one, left -1920 and right 0 give 1920
    // pixels, which are then converted as a size and not as a position.
    HRESULT get_CaptureInfoWidth(float *p) override {
        return Out(p, ToScale(LONG(int64_t(m_info.rcArea.right) - m_info.rcArea.left), true, yxcom::Axis::X));
    }
    HRESULT get_CaptureInfoHeight(float *p) override {
        return Out(p, ToScale(LONG(int64_t(m_info.rcArea.bottom) - m_info.rcArea.top), true, yxcom::Axis::Y));
    }
    HRESULT get_CaptureInfoResType(LONG *p) override { return Out(p, LONG(m_info.nResType)); }
    HRESULT get_CaptureInfoResIndex(LONG *p) override { return Out(p, LONG(m_info.nResIndex)); }
    // A numeric identifier is written as a signed 16-bit number, so resource 40000 is returned as
    // "-25536". CaptureEXE accepts that form and gets back to 40000. Before an image has come, the
    // text is "0".
    HRESULT get_CaptureInfoResourceId(BSTR *p) override {
        if (!p) return E_POINTER;
        // the name was copied when its image came: the library's pointer dies
        // with its callback
        const std::string text = m_resIdIsName ? m_resIdName : std::to_string(int16_t(m_resIdNumber));
        *p = yxctl::Wide(text.c_str(), text.size());
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    // The length is bounded by the buffer, so a name that fills all 260 bytes without a terminator
    // is still read within bounds.
    HRESULT get_CaptureInfoExeName(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = yxctl::Wide(m_name, strnlen(m_name, sizeof m_name));
        return *p ? S_OK : E_OUTOFMEMORY;
    }

    // ---- the area options ----
    HRESULT get_CaptureAreaFillPattern(SHORT *p) override { return Out(p, SHORT(m_area.nFillPattern)); }
    // The stored value is zero-based although the texts in List are numbered from 1: pattern 0 is
    // shown as "1 - ============" and 6 as "7 - SOLID".
    HRESULT put_CaptureAreaFillPattern(SHORT v) override {
        if (v < 0 || v > 6) return m_errors.Return(-13);
        m_area.nFillPattern = v;
        return Changed(22);
    }
    HRESULT get_CaptureAreaDrawLineStyle(SHORT *p) override { return Out(p, SHORT(m_area.nLineStyle)); }
    HRESULT put_CaptureAreaDrawLineStyle(SHORT v) override {
        if (v < 0 || v > 4) return m_errors.Return(-13);
        m_area.nLineStyle = v;
        return Changed(25);
    }
    HRESULT get_CaptureAreaDrawEllipseWidth(float *p) override { return Out(p, ToScale(m_area.nEllipseWidth, true, yxcom::Axis::X)); }
    HRESULT put_CaptureAreaDrawEllipseWidth(float v) override {
        m_area.nEllipseWidth = ToPixels(v, true, yxcom::Axis::X);
        return Changed(27);
    }
    HRESULT get_CaptureAreaDrawEllipseHeight(float *p) override { return Out(p, ToScale(m_area.nEllipseHeight, true, yxcom::Axis::Y)); }
    HRESULT put_CaptureAreaDrawEllipseHeight(float v) override {
        m_area.nEllipseHeight = ToPixels(v, true, yxcom::Axis::Y);
        return Changed(28);
    }
    HRESULT get_CaptureAreaInfoLeft(float *p) override { return Out(p, ToScale(m_area.nInfoLeft, false, yxcom::Axis::X)); }
    // Besides pixels, -1 and -2 are accepted as special positions of the left side; the top has
    // its own pair, -3 and -4. Left and top must be both pixels or both special. Putting 40 while
    // top is -3 sets top to 40 too, and putting -1 while top is 25 sets top to
    // CAPTURE_AREA_INFOWND_POS_TOP. A caller who wants another top has to put it afterwards.
    HRESULT put_CaptureAreaInfoLeft(float v) override {
        const LONG px = ToPixels(v, false, yxcom::Axis::X);
        if (px < 0 && px != -1 && px != -2) return m_errors.Return(-13);
        if (px >= 0 && m_area.nInfoTop < 0) m_area.nInfoTop = px;
        if (px < 0 && m_area.nInfoTop >= 0) m_area.nInfoTop = CAPTURE_AREA_INFOWND_POS_TOP;
        m_area.nInfoLeft = px;
        return Changed(33);
    }
    HRESULT get_CaptureAreaInfoTop(float *p) override { return Out(p, ToScale(m_area.nInfoTop, false, yxcom::Axis::Y)); }
    // The mirror of CaptureAreaInfoLeft: a change between pixels and special values drags the left
    // side along, so that the two never disagree in kind.
    HRESULT put_CaptureAreaInfoTop(float v) override {
        const LONG px = ToPixels(v, false, yxcom::Axis::Y);
        if (px < 0 && px != -3 && px != -4) return m_errors.Return(-13);
        if (px >= 0 && m_area.nInfoLeft < 0) m_area.nInfoLeft = px;
        if (px < 0 && m_area.nInfoLeft >= 0) m_area.nInfoLeft = CAPTURE_AREA_INFOWND_POS_LEFT;
        m_area.nInfoTop = px;
        return Changed(34);
    }
    HRESULT get_CaptureAreaInfoWidth(float *p) override { return Out(p, ToScale(m_area.nInfoWidth, true, yxcom::Axis::X)); }
    // The two size setters share PutInfoSize and pass their own field first and the other one
    // second, because the second may be changed as well.
    HRESULT put_CaptureAreaInfoWidth(float v) override {
        return PutInfoSize(ToPixels(v, true, yxcom::Axis::X), m_area.nInfoWidth, m_area.nInfoHeight, 35);
    }
    HRESULT get_CaptureAreaInfoHeight(float *p) override { return Out(p, ToScale(m_area.nInfoHeight, true, yxcom::Axis::Y)); }
    HRESULT put_CaptureAreaInfoHeight(float v) override {
        return PutInfoSize(ToPixels(v, true, yxcom::Axis::Y), m_area.nInfoHeight, m_area.nInfoWidth, 36);
    }
// Defines a getter and a setter for one bit of m_area.uFlags. Id serves as DISPID and as index
// into kAreaFlag, so it must lie in 37 to 45: 40 gives index 3 and bit 0x8.
#define YX_AREA_FLAG(Name, Id)                                                                                         \
    HRESULT get_##Name(VARIANT_BOOL *p) override { return Out(p, AreaFlag(Id)); }                                      \
    HRESULT put_##Name(VARIANT_BOOL v) override { return PutFlag(m_area.uFlags, kAreaFlag[Id - 37], v, Id); }
    YX_AREA_FLAG(CaptureAreaShowDrawCursor, 37)
    YX_AREA_FLAG(CaptureAreaIncludeCursor, 38)
    YX_AREA_FLAG(CaptureAreaEnableKeyboard, 39)
    YX_AREA_FLAG(CaptureAreaShowOpaqueText, 40)
    YX_AREA_FLAG(CaptureAreaShowCursorPosition, 41)
    YX_AREA_FLAG(CaptureAreaShowAreaSize, 42)
    YX_AREA_FLAG(CaptureAreaShowInfoWindow, 43)
    YX_AREA_FLAG(CaptureAreaSensitiveInfoWindow, 44)
    YX_AREA_FLAG(CaptureAreaBitmapWithRegion, 45)
#undef YX_AREA_FLAG
    HRESULT get_CaptureAreaZoomFactor(SHORT *p) override { return Out(p, SHORT((m_area.uFlags >> 12) & 15)); }
    // The mask clears the old factor and leaves the booleans alone: with flags 0x1005, putting 3
    // gives 0x0005 | 0x3000 = 0x3005. The upper limit of 15 is what four bits can hold. An
    // unchanged factor is not announced.
    HRESULT put_CaptureAreaZoomFactor(SHORT v) override {
        if (v < 1 || v > 15) return m_errors.Return(-13);
        const uint32_t flags = (m_area.uFlags & ~CAPTURE_AREA_ZOOM_MASK) | uint32_t(v) << 12;
        if (flags == m_area.uFlags) return S_OK;
        m_area.uFlags = flags;
        return Changed(46);
    }
    HRESULT get_CaptureAreaFillForeColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_area.crFillForeColor)); }
    HRESULT put_CaptureAreaFillForeColor(OLE_COLOR v) override { return PutColor(m_area.crFillForeColor, v, 23); }
    HRESULT get_CaptureAreaFillBackColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_area.crFillBackColor)); }
    HRESULT put_CaptureAreaFillBackColor(OLE_COLOR v) override { return PutColor(m_area.crFillBackColor, v, 24); }
    HRESULT get_CaptureAreaDrawLineColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_area.crLineColor)); }
    HRESULT put_CaptureAreaDrawLineColor(OLE_COLOR v) override { return PutColor(m_area.crLineColor, v, 26); }
    HRESULT get_CaptureAreaTextForeColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_area.crTextForeColor)); }
    HRESULT put_CaptureAreaTextForeColor(OLE_COLOR v) override { return PutColor(m_area.crTextForeColor, v, 31); }
    HRESULT get_CaptureAreaTextBackColor(OLE_COLOR *p) override { return Out(p, OLE_COLOR(m_area.crTextBackColor)); }
    HRESULT put_CaptureAreaTextBackColor(OLE_COLOR v) override { return PutColor(m_area.crTextBackColor, v, 32); }
    HRESULT get_CaptureAreaType(SHORT *p) override { return Out(p, SHORT(m_area.nAreaType)); }
    HRESULT get_CaptureAreaUseCrossLinesCursor(VARIANT_BOOL *p) override {
        return Out(p, VARIANT_BOOL(m_crossLines ? VARIANT_TRUE : VARIANT_FALSE));
    }
    // Stored as 1 or 0 so that the comparison works for any nonzero VARIANT_BOOL. While it is on,
    // CaptureArea uses the cross lines in place of the drawing cursor's index and picture, which
    // keep their values for when it is turned off.
    HRESULT put_CaptureAreaUseCrossLinesCursor(VARIANT_BOOL v) override {
        const int on = v ? 1 : 0;
        if (on == m_crossLines) return S_OK;
        m_crossLines = on;
        return Changed(117);
    }

    // ---- the object options ----
    HRESULT get_CaptureObjectInvert(VARIANT_BOOL *p) override { return Out(p, ObjectFlag(CAPTURE_OBJECT_INVERT)); }
    HRESULT put_CaptureObjectInvert(VARIANT_BOOL v) override { return PutFlag(m_object.uFlags, CAPTURE_OBJECT_INVERT, v, 47); }
    HRESULT get_CaptureObjectEnableKeyboard(VARIANT_BOOL *p) override {
        return Out(p, ObjectFlag(CAPTURE_OBJECT_ENABLE_KEYBOARD));
    }
    HRESULT put_CaptureObjectEnableKeyboard(VARIANT_BOOL v) override {
        return PutFlag(m_object.uFlags, CAPTURE_OBJECT_ENABLE_KEYBOARD, v, 48);
    }
    HRESULT get_CaptureObjectBorderWidth(SHORT *p) override { return Out(p, SHORT(m_object.nBorderWidth)); }
    HRESULT put_CaptureObjectBorderWidth(SHORT v) override {
        if (v < 0) return m_errors.Return(-13);
        m_object.nBorderWidth = v;
        return Changed(49);
    }

    // ---- the bitmap ----
    HRESULT get_Bitmap(LONG *p) override {
        if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, yxctl::Member::Get); FAILED(hr)) return hr;
        return Out(p, m_bitmap.Get());
    }
    // A status of 1 is success, as in the library's own functions. Any other goes through
    // m_errors, together with the flag that Put may have set.
    HRESULT put_Bitmap(LONG v) override {
        bool force = false;
        const int s = m_bitmap.Put(v, &force);
        SetModified();
        return s == 1 ? S_OK : m_errors.Return(s, nullptr, force);
    }

    // ---- captures ----
    HRESULT CaptureActiveWindow(SHORT *pRet) override { return Capture(pRet, Y_CaptureActiveWindow); }
    HRESULT CaptureActiveClient(SHORT *pRet) override { return Capture(pRet, Y_CaptureActiveClient); }
    HRESULT CaptureFullScreen(SHORT *pRet) override { return Capture(pRet, Y_CaptureFullScreen); }
    HRESULT CaptureMenuUnderCursor(SHORT *pRet) override { return Capture(pRet, Y_CaptureMenuUnderCursor); }
    HRESULT CaptureWallPaper(SHORT *pRet) override { return Capture(pRet, Y_CaptureWallPaper); }
    HRESULT CaptureWindowUnderCursor(SHORT *pRet) override { return Capture(pRet, Y_CaptureWindowUnderCursor); }
    // Object capture needs the object record as an extra argument, so it cannot go through
    // Capture, but it keeps the same order: Prepare first, since that fills in the selecting
    // cursor.
    HRESULT CaptureSelectedObject(SHORT *pRet) override {
        int s = Prepare();
        if (s == 1) s = Y_CaptureSelectedObject(m_bitmap.Record(), &m_object, &m_info, &ScrCtrl::CaptureCallback, nullptr);
        return m_errors.Return(s, pRet);
    }
    // An area type of 0 means the one already in m_area; any other is stored, so it becomes the
    // type for later calls and what CaptureAreaType reads. The cross-lines value has to be set
    // after Prepare, which writes the ordinary cursor handle into the same field.
    HRESULT CaptureArea(SHORT areaType, SHORT *pRet) override {
        int s = Prepare();
        if (s == 1) {
            if (areaType) m_area.nAreaType = areaType;
            if (m_crossLines) m_area.hDrawCursor = CAPTURE_AREA_CROSSLINES_CURSOR;
            s = Y_CaptureArea(m_bitmap.Record(), &m_area, &m_info, &ScrCtrl::CaptureCallback, nullptr);
        }
        return m_errors.Return(s, pRet);
    }
    HRESULT CaptureMouseCursor(SHORT *pRet) override {
        int s = Prepare();
        if (s == 1) s = Y_CaptureMouseCursor(m_bitmap.Record(), m_transparent, &m_info, &ScrCtrl::CaptureCallback, nullptr);
        return m_errors.Return(s, pRet);
    }
    HRESULT CaptureOptionDlg(LONG hwndParent, SHORT *pRet) override {
        int s = Prepare();
        if (s == 1) {
            // The dialog gets a copy of the library's record, whose cursor handles Prepare has
            // just renewed, with the control's scalars laid over it. On success the scalars are
            // taken back and the two handles are turned into indexes and pictures; on any other
            // status the control's values stay as they were.
            YORLCAPTUREOPTION o{};
            Y_GetCaptureOption(&o);
            o.nHotKey = m_hotKey, o.uHotKeyModifiers = uint32_t(m_mods), o.nCancelKey = m_cancel;
            o.nDelay = m_delay, o.nCount = m_count, o.nInterval = m_interval;
            s = Y_SetCaptureOptionDlg(Hwnd(hwndParent), &o);
            // Status 2 from a dialog is passed on as -100, in this and the other dialog methods.
            if (s == 2) s = -100;
            if (s == 1) {
                m_hotKey = o.nHotKey, m_mods = int32_t(o.uHotKeyModifiers), m_cancel = o.nCancelKey;
                m_delay = o.nDelay, m_count = o.nCount, m_interval = o.nInterval;
                FromHandle(kCapture, o.hCaptureCursor);
                FromHandle(kStatus, o.hStatusCursor);
            }
        }
        return m_errors.Return(s, pRet);
    }
    HRESULT CaptureAreaOptionDlg(LONG hwndParent, SHORT *pRet) override {
        int s = Prepare();
        if (s == 1) {
            if (!m_crossLines && !m_area.hDrawCursor) m_area.hDrawCursor = SystemCursor(m_index[kDraw]);
            s = Y_CaptureAreaOptionDlg(Hwnd(hwndParent), &m_area, 0);
            if (s == 2) s = -100;
            // The cross-lines constant is a marker and not a real cursor handle. It is turned into
            // the flag here and removed from the record, because FromHandle would otherwise take
            // it for a custom cursor.
            m_crossLines = m_area.hDrawCursor == CAPTURE_AREA_CROSSLINES_CURSOR ? 1 : 0;
            if (m_crossLines) {
                put_CaptureAreaDrawCursor(nullptr);
                m_index[kDraw] = kCustomCursor;
                m_area.hDrawCursor = nullptr;
            }
            if (s == 1) FromHandle(kDraw, m_area.hDrawCursor);
        }
        return m_errors.Return(s, pRet);
    }
    HRESULT CaptureObjectOptionDlg(LONG hwndParent, SHORT *pRet) override {
        int s = Prepare();
        if (s == 1) {
            s = Y_CaptureObjectOptionDlg(Hwnd(hwndParent), &m_object, 0);
            if (s == 2) s = -100;
            if (s == 1) FromHandle(kSelect, m_object.hSelectCursor);
        }
        return m_errors.Return(s, pRet);
    }
    // The transparent colour goes in by address, so the dialog can change the property's value. A
    // null file name is passed on as null and an empty one as an empty string, which the library
    // can tell apart.
    HRESULT CaptureEXEDlg(LONG, BSTR fileName, SHORT resourceType, SHORT dialogType, SHORT *pRet) override {
        int s = Prepare();
        if (s == 1) {
            const std::string file = yxctl::Ansi(fileName);
            s = Y_CaptureFromExeDlg(m_bitmap.Record(), fileName ? file.c_str() : nullptr, &m_transparent, resourceType,
                                    dialogType, &m_info, &ScrCtrl::CaptureCallback, nullptr);
            if (s == 2) s = -100;
        }
        return m_errors.Return(s, pRet);
    }
    // This does not go through Prepare, so it keeps the current bitmap, the image numbering and
    // the control that receives events. The count starts at 0, which is what the caller gets if
    // the library writes nothing.
    HRESULT CaptureGetResourceCount(BSTR fileName, SHORT resourceType, SHORT *pCount, SHORT *pRet) override {
        const std::string file = yxctl::Ansi(fileName);
        int32_t n = 0;
        const int s = Y_CaptureGetResCount(fileName ? file.c_str() : nullptr, resourceType, &n);
        if (pCount) *pCount = SHORT(n);
        return m_errors.Return(s, pRet);
    }
    HRESULT CaptureEXE(BSTR fileName, SHORT resourceType, BSTR resourceId, VARIANT_BOOL isNumber, VARIANT_BOOL byIndex,
                       SHORT *pRet) override {
        const std::string file = yxctl::Ansi(fileName), idText = yxctl::Ansi(resourceId);
        const char *id = resourceId ? idText.c_str() : nullptr;
        // The number is carried in the pointer itself, as Windows does for resource identifiers:
        // "101" becomes the pointer value 101. The cast to 16 bits also accepts the signed form
        // that CaptureInfoResourceId returns, so "-25536" becomes 40000. A text that is no number
        // gives 0.
        if (isNumber) id = MAKEINTRESOURCEA(uint16_t(Number(idText)));
        int s = Prepare();
        if (s == 1)
            s = Y_CaptureFromExe(m_bitmap.Record(), fileName ? file.c_str() : nullptr, resourceType, id, byIndex ? 1 : 0,
                                 m_transparent, &ScrCtrl::CaptureCallback, nullptr);
        // This library call takes no information record, so the file name for CaptureInfoExeName
        // is stored here. It is cut to 259 characters and a terminator if it is longer.
        if (s == 1) std::snprintf(m_name, sizeof m_name, "%s", file.c_str());
        return m_errors.Return(s, pRet);
    }
    // Replaces the whole area record, including flags, zoom and area type. The drawing cursor's
    // index and picture and the cross-lines flag are kept outside the record and stay as they are.
    HRESULT ResetAreaOptions(SHORT *pRet) override {
        if (pRet) *pRet = 0;
        return m_errors.Return(Y_GetDefaultAreaOption(&m_area), pRet);
    }
    // The selecting cursor lives outside the record and is reset separately: index 0 is turned
    // into 1 by its setter, and the null picture empties the slot. Both setters announce their
    // change.
    HRESULT ResetObjectOptions(SHORT *pRet) override {
        if (pRet) *pRet = 0;
        const int s = Y_GetDefaultObjectOption(&m_object);
        put_CaptureObjectSelectCursorIndex(0);
        put_CaptureObjectSelectCursor(nullptr);
        return m_errors.Return(s, pRet);
    }
    // The library's call takes no argument, so it ends whatever capture is active, also one
    // prepared by another control.
    HRESULT StopCapture(SHORT *pRet) override {
        if (pRet) *pRet = 0;
        return m_errors.Return(Y_StopCapture(), pRet);
    }
    HRESULT IsCaptureActive(VARIANT_BOOL *pRet) override {
        return Out(pRet, VARIANT_BOOL(Y_IsCaptureActive() ? VARIANT_TRUE : VARIANT_FALSE));
    }

    // ---- the library's callbacks ----
    static int CaptureCallback(struct_YORL_Bitmap *, YORLCAPTUREINFO *info, void *) {
        // The library's record and user data do not identify the control, so it is looked up here.
        // Without one the image is acknowledged with 1 and no event is fired.
        ScrCtrl *c = g_current;
        if (!c) return 1;
        // A null record clears the information, so that the properties do not go on describing the
        // image before.
        if (info) c->m_info = *info;
        else std::memset(&c->m_info, 0, sizeof c->m_info);
        c->m_info.pszExeName = c->m_name;
        c->m_info.uExeNameSize = sizeof c->m_name;
        // the identifier's name lives only as long as this call: copied now
        const uintptr_t id = reinterpret_cast<uintptr_t>(c->m_info.pszResID);
        // Windows tells the two kinds of identifier apart by size: values up to 0xFFFF, such as
        // 101, are numbers, and larger ones are addresses of names. The test must come before
        // pszResID is read as a string, since following a number as an address would crash.
        c->m_resIdIsName = id > 0xFFFF;
        c->m_resIdName = c->m_resIdIsName ? std::string(c->m_info.pszResID) : std::string();
        c->m_resIdNumber = c->m_resIdIsName ? 0 : uint16_t(id);
        // A name is redirected to the control's own copy, so the record keeps no pointer into the
        // library's memory after this call.
        c->m_info.pszResID = c->m_resIdIsName ? c->m_resIdName.c_str() : c->m_info.pszResID;
        const LONG number = ++g_counter;
        // An event handler may release the last outside reference to the control. The extra
        // reference keeps the object alive until the event has returned.
        c->AddRef();
        _YxSCREventsFire::OnCaptureImage(c->Events(), number);
        c->Release();
        return 1;
    }
    // A press starts a new series, so the images that follow it are numbered from 1. The event
    // goes to the control that last ran Prepare.
    static int HotKeyCallback(int, UINT, void *) {
        g_counter = 0;
        if (ScrCtrl *c = g_current) {
            c->AddRef();
            _YxSCREventsFire::OnCaptureHotKeyPressed(c->Events());
            c->Release();
        }
        return 1;
    }

protected:
    ~ScrCtrl() override {
        // a capture this control prepared ends with it: its events have nowhere to go
        if (g_current == this) {
            // The library was given the addresses of m_bitmap's record and of m_info, so the
            // capture has to be stopped before the bitmap is cleared and the members go. The
            // hot-key callback stays registered; it is static and fires no event once g_current is
            // null.
            if (Y_IsCaptureActive()) Y_StopCapture();
            g_current = nullptr;
        }
        m_bitmap.Clear();
        for (IPicture *&p : m_picture)
            if (p) p->Release(), p = nullptr;
    }
    // The cast chooses the dispatch interface explicitly, since a void pointer to the class itself
    // would not be the pointer a caller of IYorlScr expects. Everything else is left to the base.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlScr) return static_cast<IYorlScr *>(this);
        return ControlQueryItf(iid);
    }
    // Loading goes through the control's own setters, which makes the order of kPropertyMap
    // matter. ScaleMode precedes the float properties so that they are read in the right units.
    // The information window's size precedes its position: if the size came last, a positive width
    // would turn a saved left of -1 into 0.
    void DoPropExchange(YxPropExchange &px) override { yxctl::ExchangeMap(static_cast<IYorlScr *>(this), kPropertyMap, px); }
    std::vector<CLSID> PropertyPages() override {
        return {CLSID_YxSCRPROP, CLSID_StockColorPage, CLSID_StockPicturePage, CLSID_ObjectOptionProp,
                CLSID_AreaOptionProp1, CLSID_AreaOptionProp2};
    }
    HRESULT MapPropertyToPage(DISPID id, CLSID *p) override {
        return yxctl::MapToPage(kPageMap, sizeof kPageMap / sizeof kPageMap[0], id, p);
    }
    // Booleans are tried first, then the enumerated properties, whose current value is looked up
    // among the cookies. A value without an entry, for instance a cursor index of 50, returns
    // false and leaves the text unset.
    bool OnGetDisplayString(DISPID id, std::u16string *out) override {
        VARIANT_BOOL b = 0;
        if (Boolean(id, &b)) {
            *out = yxctl::BoolText(b);
            return true;
        }
        std::vector<YxComPredefined> list;
        SHORT value = 0;
        if (!List(id, &list, &value)) return false;
        for (const YxComPredefined &e : list)
            if (LONG(e.cookie) == value) {
                *out = e.text;
                return true;
            }
        return false;
    }
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) override {
        VARIANT_BOOL b = 0;
        if (Boolean(id, &b)) {
            if (id == 44) return false; // shown, not offered
            out->push_back({u"False", 0});
            out->push_back({u"True", 1});
            return true;
        }
        SHORT value = 0;
        return List(id, out, &value);
    }
    // Turns a chosen entry back into a value. A boolean's cookie 1 becomes -1, the number of
    // VARIANT_TRUE; for lists the cookie is already the property's value. List is called just to
    // learn whether the property is enumerated, and the entries it builds are dropped. Property 44
    // is excluded here as in OnGetPredefinedStrings.
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override {
        VARIANT_BOOL b = 0;
        std::vector<YxComPredefined> list;
        SHORT value = 0;
        const bool boolean = Boolean(id, &b) && id != 44;
        if (!boolean && !List(id, &list, &value)) return false;
        VariantInit(out);
        out->vt = VT_I4;
        out->lVal = boolean ? (cookie ? -1 : 0) : LONG(cookie);
        return true;
    }
    // At design time a black frame of the bounds and the control's icon.
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &) override {
        if (AmbientUserMode()) return;
        yxctl::DrawDesignFrame(hdc, bounds);
        // the icon: a screen with a frame being drawn on it
        RECT screen{bounds.left + 3, bounds.top + 3, bounds.left + 19, bounds.top + 15};
        HBRUSH face = CreateSolidBrush(RGB(0, 0, 128));
        FillRect(hdc, &screen, face);
        DeleteObject(reinterpret_cast<HGDIOBJ>(face));
        HPEN dash = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
        HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(dash));
        // With the hollow brush, Rectangle draws just its yellow outline and leaves the blue
        // screen visible inside.
        HGDIOBJ brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        Rectangle(hdc, bounds.left + 6, bounds.top + 6, bounds.left + 15, bounds.top + 12);
        // The former brush and pen go back into the device context before the pen is deleted,
        // because GDI does not delete a pen that is still selected.
        SelectObject(hdc, brush);
        SelectObject(hdc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(dash));
    }

private:
    static HWND Hwnd(LONG v) { return reinterpret_cast<HWND>(static_cast<intptr_t>(v)); }
    // A signed decimal number after blanks, as the numeric identifiers are written.
    static long Number(const std::string &s) {
        size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
        long v = 0;
        // Reading stops once the value reaches 100000000. The largest value that can still grow is
        // 99999999, giving at most 999999999, so a 32-bit long cannot overflow. Characters after
        // the digits are ignored, and a text without digits gives 0.
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && v < 100000000; ++i) v = v * 10 + (s[i] - '0');
        return negative ? -v : v;
    }

    // The last step of most setters: the control is marked as needing to be saved, then its
    // container is told which property changed. It has to follow the store, since a listener may
    // read the property at once.
    HRESULT Changed(DISPID id) {
        SetModified();
        PropertyChanged(id);
        return S_OK;
    }
    // The six scalars over the library's current record (its cursor handles kept).
    HRESULT OptionsPut(DISPID id) {
        // The record is read first because setting it replaces all of it, and the fields not held
        // here must survive. If the library does not answer 1, the property is not announced and
        // the caller gets -13.
        YORLCAPTUREOPTION o{};
        Y_GetCaptureOption(&o);
        o.nHotKey = m_hotKey, o.uHotKeyModifiers = uint32_t(m_mods), o.nCancelKey = m_cancel;
        o.nDelay = m_delay, o.nCount = m_count, o.nInterval = m_interval;
        if (Y_SetCaptureOption(&o) != 1) return m_errors.Return(-13);
        return Changed(id);
    }
    // For the capture and status cursors 0 is a valid choice meaning none, unlike for the other
    // two slots. The index itself is not part of what OptionsPut sends; Prepare turns it into a
    // handle.
    HRESULT PutOptionIndex(Slot slot, SHORT v, DISPID id) {
        if (v == 14) v = kCustomCursor;
        if (v < 0 || v > 99) return m_errors.Return(-13);
        m_index[slot] = v;
        return OptionsPut(id);
    }
    HRESULT PutInfoSize(LONG px, int32_t &mine, int32_t &other, DISPID id) {
        // Positive values are pixels, and -1 to -5 are accepted as special sizes; 0 is neither and
        // is refused.
        if (px == 0 || px < -5) return m_errors.Return(-13);
        // Width and height must be of the same kind. Putting a width of 200 while the height is -2
        // makes the height 200 as well, and putting -1 while it is 150 makes it -1.
        if ((px < 0) != (other < 0)) other = px;
        // A size in pixels also needs a position in pixels, so a special left or top becomes 0.
        if (px > 0) {
            if (m_area.nInfoLeft < 0) m_area.nInfoLeft = 0;
            if (m_area.nInfoTop < 0) m_area.nInfoTop = 0;
        }
        mine = px;
        return Changed(id);
    }
    // Changes one bit of a flag word and leaves the others. If the word stays the same, nothing is
    // marked as modified and no notification is sent.
    HRESULT PutFlag(uint32_t &flags, uint32_t bit, VARIANT_BOOL v, DISPID id) {
        const uint32_t now = v ? flags | bit : flags & ~bit;
        if (now == flags) return S_OK;
        flags = now;
        return Changed(id);
    }
    // System colours are resolved as in put_TransparentColor. A colour that cannot be translated
    // leaves the slot untouched.
    HRESULT PutColor(COLORREF &slot, OLE_COLOR v, DISPID id) {
        COLORREF c = 0;
        if (FAILED(OleTranslateColor(v, nullptr, &c))) return m_errors.Return(-13);
        slot = c;
        return Changed(id);
    }
    // The identifier must lie in 37 to 45, as it indexes kAreaFlag without a check. Boolean tests
    // that range before calling.
    VARIANT_BOOL AreaFlag(DISPID id) const { return (m_area.uFlags & kAreaFlag[id - 37]) ? VARIANT_TRUE : VARIANT_FALSE; }
    VARIANT_BOOL ObjectFlag(uint32_t bit) const { return (m_object.uFlags & bit) ? VARIANT_TRUE : VARIANT_FALSE; }

    // Pixels and the ScaleMode's units; the control has no user rectangle, so
    // user mode converts as pixels.
    float ToScale(LONG px, bool size, yxcom::Axis axis) const {
        // Mode 0 is converted as mode 3, pixels, on the way out and, in ToPixels, on the way in,
        // so both directions agree.
        return yxctl::ControlScale(m_scaleMode == 0 ? 3 : m_scaleMode).PixelsToScale(px, size, axis);
    }
    LONG ToPixels(float v, bool size, yxcom::Axis axis) const {
        return yxctl::ControlScale(m_scaleMode == 0 ? 3 : m_scaleMode).ScaleToPixels(v, size, axis);
    }

    // An empty slot is not an error: the caller gets S_OK and null. A picture comes with a
    // reference of its own, which the caller has to release.
    HRESULT GetPicture(Slot slot, IDispatch **p) {
        if (!p) return E_POINTER;
        *p = nullptr;
        if (m_picture[slot]) m_picture[slot]->QueryInterface(IID_IPictureDisp, reinterpret_cast<void **>(p));
        return S_OK;
    }
    // The slot owns the reference that QueryInterface adds. It is taken before the old picture is
    // released, so putting the same picture again cannot destroy it in between. Null, or an object
    // that is no picture, empties the slot.
    void SetPicture(Slot slot, IDispatch *v) {
        IPicture *next = nullptr;
        if (v) v->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&next));
        if (m_picture[slot]) m_picture[slot]->Release();
        m_picture[slot] = next;
    }
    // Loads from the system, so the handle is shared and must not be destroyed. Indexes outside 1
    // to 13, including 0 and 99, give null, which also keeps kCursors from being read out of
    // bounds.
    static HCURSOR SystemCursor(SHORT index) { return index >= 1 && index <= 13 ? LoadCursorA(nullptr, kCursors[index]) : nullptr; }
    // The cursor a capture uses for a slot: the picture's for 99, the
    // system's of the table, or none.
    HCURSOR CursorOf(Slot slot) const {
        const SHORT index = m_index[slot];
        if (index == kCustomCursor) {
            OLE_HANDLE h = 0;
            // The handle still belongs to the picture, so the slot has to keep the picture for as
            // long as the library uses the cursor. Without a picture, or if it gives no handle,
            // index 99 means no cursor.
            if (m_picture[slot] && SUCCEEDED(m_picture[slot]->get_Handle(&h)))
                return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(static_cast<uint32_t>(h)));
            return nullptr;
        }
        return SystemCursor(index);
    }
    // After a dialog: a system cursor gives its index and an icon picture of
    // it; any other handle is a custom cursor and keeps the picture.
    void FromHandle(Slot slot, HCURSOR h) {
        for (SHORT i = 0; i <= 13; ++i) {
            // Comparing handles works because the system returns the same shared handle each time
            // it loads one of its cursors. Null matches at index 0.
            if (h != (i == 0 ? nullptr : SystemCursor(i))) continue;
            m_index[slot] = i;
            IPicture *pic = nullptr;
            PICTDESC d{};
            d.cbSizeofstruct = sizeof d;
            d.picType = i == 0 ? PICTYPE_NONE : PICTYPE_ICON;
            d.icon.hicon = reinterpret_cast<HICON>(h);
            // FALSE leaves the handle with the system: the picture must not destroy a shared
            // cursor when it is released. If no picture can be made, the slot keeps its old one
            // although the index has already changed.
            if (SUCCEEDED(OleCreatePictureIndirect(&d, IID_IPicture, FALSE, reinterpret_cast<void **>(&pic)))) {
                if (m_picture[slot]) m_picture[slot]->Release();
                m_picture[slot] = pic;
            }
            return;
        }
        m_index[slot] = kCustomCursor;
    }
    // The first step of every capture and dialog method.
    int Prepare() {
        g_current = this;
        // This returns before the numbering, the cursors and the bitmap are touched, since the
        // running capture is still using them.
        if (Y_IsCaptureActive()) return ERROR_CAPTURE_STILL_IN_PROCESS;
        YORLCAPTUREOPTION o{};
        Y_GetCaptureOption(&o);
        g_counter = 0;
        // handles are only replaced: system cursors are shared, picture
        // handles their pictures'
        o.hCaptureCursor = CursorOf(kCapture);
        o.hStatusCursor = CursorOf(kStatus);
        // Drawing and selecting cursors have no place in the option record; they go into the
        // records that CaptureArea and CaptureSelectedObject pass. Resolving all four here means
        // that index and picture changes since the last capture take effect now.
        m_area.hDrawCursor = CursorOf(kDraw);
        m_object.hSelectCursor = CursorOf(kSelect);
        Y_SetCaptureOption(&o);
        // The previous image is freed before the library fills the record again. It is gone even
        // if the capture then fails or the method just shows an options dialog.
        if (m_bitmap.HasImage()) m_bitmap.Clear();
        return m_bitmap.Record() ? 1 : -1;
    }
    using Call = int (*)(struct_YORL_Bitmap *, YORLCAPTUREINFO *, CAPTURECALLBACK, void *);
    // Common path of the captures that need nothing but the bitmap and the information record. The
    // library is called only if Prepare returned 1; otherwise its status goes straight to the
    // caller.
    HRESULT Capture(SHORT *pRet, Call call) {
        int s = Prepare();
        if (s == 1) s = call(m_bitmap.Record(), &m_info, &ScrCtrl::CaptureCallback, nullptr);
        return m_errors.Return(s, pRet);
    }

    // Booleans and their values; lists of the enumerated properties.
    bool Boolean(DISPID id, VARIANT_BOOL *v) {
        if (id == 1) return *v = m_errors.Enabled(), true;
        if (id >= 37 && id <= 45) return *v = AreaFlag(id), true;
        if (id == 47) return *v = ObjectFlag(CAPTURE_OBJECT_INVERT), true;
        if (id == 48) return *v = ObjectFlag(CAPTURE_OBJECT_ENABLE_KEYBOARD), true;
        return false;
    }
    // Appends the entries of an enumerated property to out and gives its current value. The
    // cookies are the values the setters accept, not the numbers in the texts: line style and fill
    // pattern have cookies from 0 but texts from 1, so line style 0 is shown as "1 - SOLID".
    bool List(DISPID id, std::vector<YxComPredefined> *out, SHORT *value) {
        static const char16_t *const kScale[] = {u"0 - User", u"1 - Twip", u"2 - Point", u"3 - Pixel",
                                                 u"4 - Character", u"5 - Inch", u"6 - Millimeter", u"7 - Centimeter"};
        static const char16_t *const kCursorTexts[] = {
            u"0 - None",     u"1 - Arrow",       u"2 - I-Beam",        u"3 - Hourglass", u"4 - Cross",
            u"5 - Up Arrow", u"6 - Size NW SE",  u"7 - Size NE SW",    u"8 - Size W E",  u"9 - Size N S",
            u"10 - Size All", u"11 - No Drop",   u"12 - Arrow and Hourglass", u"13 - Arrow and Question"};
        static const char16_t *const kMods[] = {u"0 - None",  u"1 - Alt",       u"2 - Ctrl",       u"3 - Alt+Ctrl",
                                                u"4 - Shift", u"5 - Alt+Shift", u"6 - Ctrl+Shift", u"7 - Alt+Ctrl+Shift"};
        static const char16_t *const kZoom[] = {u"1 - Normal", u"2 - 2x",   u"3 - 3x",   u"4 - 4x",   u"5 - 5x",
                                                u"6 - 6x",     u"7 - 7x",   u"8 - 8x",   u"9 - 9x",   u"10 - 10x",
                                                u"11 - 11x",   u"12 - 12x", u"13 - 13x", u"14 - 14x", u"15 - 15x"};
        static const char16_t *const kLines[] = {u"1 - SOLID", u"2 - - - - - - - - - - - - - - - - - - - - - - -",
                                                 u"3 - .....................................",
                                                 u"4 - -.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-",
                                                 u"5 - -..-..-..-..-..-..-..-..-..-..-..-..-"};
        static const char16_t *const kFills[] = {u"1 - ============",
                                                 u"2 - | | | | | | | | | | | | | |",
                                                 u"3 - \\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\",
                                                 u"4 - /////////////////////////",
                                                 u"5 - ++++++++++++",
                                                 u"6 - xxxxxxxxxxxxxxxxx",
                                                 u"7 - SOLID"};
        auto add = [&](const char16_t *const *texts, int n, int first) {
            for (int i = 0; i < n; ++i) out->push_back({texts[i], DWORD(first + i)});
        };
        switch (id) {
        case 2: add(kScale, 8, 0), *value = m_scaleMode; return true;
        case 3:
        case 5:
        case 29:
        case 50: {
            // "None" is offered for the capture and status cursors alone; the setters of the other
            // two turn 0 into the arrow.
            const bool none = id == 3 || id == 5;
            for (int i = none ? 0 : 1; i <= 13; ++i) out->push_back({kCursorTexts[i], DWORD(i)});
            out->push_back({u"99 - Custom", 99});
            *value = m_index[id == 3 ? kCapture : id == 5 ? kStatus : id == 29 ? kDraw : kSelect];
            return true;
        }
        case 8: add(kMods, 8, 0), *value = SHORT(m_mods); return true;
        case 46: add(kZoom, 15, 1), *value = SHORT((m_area.uFlags >> 12) & 15); return true;
        case 25: add(kLines, 5, 0), *value = SHORT(m_area.nLineStyle); return true;
        case 22: add(kFills, 7, 0), *value = SHORT(m_area.nFillPattern); return true;
        default: return false;
        }
    }

    yxctl::MethodErrors m_errors;
    SHORT m_scaleMode = 3;
    COLORREF m_transparent = 0xFFFFFF;
    yxctl::BitmapOwner m_bitmap;
    // The constructor overwrites all six with the library's current options. The modifiers are
    // signed here but unsigned in the library's record, hence the casts at each exchange.
    int32_t m_hotKey = 0, m_mods = 0, m_cancel = 27, m_delay = 0, m_count = 1, m_interval = 10;
    // Indexed by Slot, like m_picture: no cursor for capture and status, the arrow for drawing and
    // selecting.
    SHORT m_index[4] = {0, 0, 1, 1};
    // Each non-null entry holds one reference, released when it is replaced and in the destructor.
    IPicture *m_picture[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_crossLines = 1;
    YORLCAPTUREAREAOPTION m_area{};
    YORLCAPTUREOBJECTOPTION m_object{};
    // pszExeName points into m_name and pszResID may point into m_resIdName, so the record is
    // valid just inside this object and must not be copied out of it.
    YORLCAPTUREINFO m_info{};
    char m_name[260] = {};
    // Tells which of the next two fields holds the last image's resource identifier;
    // CaptureCallback clears the other one.
    bool m_resIdIsName = false;
    std::string m_resIdName;
    uint16_t m_resIdNumber = 0;
};

// Gives the class table a plain function with the same signature as the creators of the four
// pages.
HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<ScrCtrl>(outer, iid, ppv); }

const yxcom::ClassRow kControlRow =
    yxctl::FamilyBControl("YorlScr", u"Yorl Screen Capture Control (12.1)", u"YorlScr.YorlScrCtrl.121",
                          u"YorlScr.YorlScrCtrl", u"Apartment", yxctl::kMiscInvisible);
const yxcom::ClassRow kPropRow = yxctl::FamilyBPage("YxSCRPROP", u"Yorl Screen Capture Control Property page (12.1)",
                                                    u"YorlScr.YorlScrProp.121", "VER_PROP");
const yxcom::ClassRow kAoProp1Row =
    yxctl::FamilyBPage("AreaOptionProp1", u"Yorl Screen Capture Control Area Option1 Property page (12.1)",
                       u"YorlScr.YorlDlgAOProp1.121", "VER_AOPROP1");
const yxcom::ClassRow kAoProp2Row =
    yxctl::FamilyBPage("AreaOptionProp2", u"Yorl Screen Capture Control Area Option2 Property page (12.1)",
                       u"YorlScr.YorlScrAOProp2.121", "VER_AOPROP2");
const yxcom::ClassRow kOPropRow =
    yxctl::FamilyBPage("ObjectOptionProp", u"Yorl Screen Capture Control Object Options Property page (12.1)",
                       u"YorlScr.YorlScrOProp.121", "VER_OPROP");

// Each row joins the registration data, the class identifier and the creator of one class, which
// have to belong together. The table is passed on without a count, so the row of nulls must stay
// last.
const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlScr, CreateControl},
                                       {&kPropRow, &CLSID_YxSCRPROP, yxscr::CreateGeneralPage},
                                       {&kAoProp1Row, &CLSID_AreaOptionProp1, yxscr::CreateAreaPage},
                                       {&kAoProp2Row, &CLSID_AreaOptionProp2, yxscr::CreateInfoPage},
                                       {&kOPropRow, &CLSID_ObjectOptionProp, yxscr::CreateObjectPage},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlScrLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
