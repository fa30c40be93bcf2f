// The screen capture control's property pages: the general options with the
// two hot-key fields, the area's drawing options, its information window and
// the object selection. Each writes through the control's own puts, which
// judge every value.
#include "pages.h"

#include <yx/yxcommctl.h>

#include "ctlpage.h"

#include <cstdio>
#include <cstdlib>
#include <string>

const CLSID CLSID_YxSCRPROP = {0x084A5BAA, 0xF841, 0x4B03, {0xA0, 0xF7, 0x8A, 0x5B, 0xC7, 0xD6, 0x79, 0xAD}};
const CLSID CLSID_AreaOptionProp1 = {0xB697561D, 0xC33E, 0x41EC, {0x87, 0x77, 0xFA, 0xB5, 0x1E, 0x52, 0x5A, 0xF5}};
const CLSID CLSID_AreaOptionProp2 = {0x3AA44A2A, 0x984E, 0x46A0, {0xAF, 0x30, 0x80, 0x2E, 0x5E, 0x57, 0x82, 0xDE}};
const CLSID CLSID_ObjectOptionProp = {0x0813DAC8, 0x08A3, 0x4BAB, {0xBC, 0x8E, 0x24, 0xF4, 0xCE, 0x53, 0xA2, 0x8A}};

namespace yxscr {
namespace {

using yxctl::PropertyPage;

VARIANT Value(VARTYPE vt, LONG v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = vt;
    switch (vt) {
    case VT_BOOL: r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_I2: r.iVal = SHORT(v); break;
    case VT_R4: r.fltVal = float(v); break;
    default: r.vt = VT_I4, r.lVal = v; break;
    }
    return r;
}

LONG Read(IDispatch *object, DISPID id) {
    VARIANT v;
    if (FAILED(PropertyPage::GetProp(object, id, &v)) || FAILED(VariantChangeType(&v, &v, 0, VT_I4))) return 0;
    return v.lVal;
}

// The puts judge the values; a refusal (or a raise with errors on) is theirs.
void Put(IDispatch *object, DISPID id, VARTYPE vt, LONG v) {
    VARIANT x = Value(vt, v);
    PropertyPage::PutProp(object, id, x);
}

void Check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }

std::string Text(HWND d, int id) {
    char t[64] = {};
    GetDlgItemTextA(d, id, t, sizeof t);
    return t;
}

// A whole number (signed or not) the edit holds, or false.
bool Number(const std::string &t, bool allowSign, long &out) {
    if (t.empty()) return false;
    char *end = nullptr;
    if (!allowSign && (t[0] == '-' || t[0] == '+')) return false;
    out = std::strtol(t.c_str(), &end, 10);
    return end && *end == 0;
}

// An edit that keeps the number it last held: any other text is put back.
void KeepNumber(HWND d, int id, bool allowSign, long &kept) {
    long v = 0;
    if (Number(Text(d, id), allowSign, v)) {
        kept = v;
        return;
    }
    SetDlgItemTextA(d, id, std::to_string(kept).c_str());
}

void Fail(HWND d, int id) {
    MessageBeep(MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(d, id));
    SendDlgItemMessageA(d, id, EM_SETSEL, 0, -1);
}

void FillList(HWND d, int id, const char *const *texts, int n) {
    if (SendDlgItemMessageA(d, id, CB_GETCOUNT, 0, 0) != 0) return;
    for (int i = 0; i < n; ++i) SendDlgItemMessageA(d, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
}
int Chosen(HWND d, int id) { return int(SendDlgItemMessageA(d, id, CB_GETCURSEL, 0, 0)); }
void Choose(HWND d, int id, int index) { SendDlgItemMessageA(d, id, CB_SETCURSEL, WPARAM(index), 0); }
void Enable(HWND d, int id, bool on) { EnableWindow(GetDlgItem(d, id), on ? TRUE : FALSE); }

#define YX_LABEL(x, y, w, text) {WS_VISIBLE | SS_LEFT, 0, x, y, w, 8, -1, "STATIC", text, nullptr}
#define YX_EDIT(x, y, w, id, extra) {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (extra), 0, x, y, w, 12, id, "EDIT", nullptr, nullptr}
#define YX_CHECK(x, y, w, id, text) {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, x, y, w, 10, id, "BUTTON", text, nullptr}
#define YX_LIST(x, y, w, id) {WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, x, y, w, 80, id, "COMBOBOX", nullptr, nullptr}
#define YX_DEFAULT(x, y) {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, x, y, 50, 14, 3, "BUTTON", "&Default", nullptr}
#define YX_DIALOG(items, w, h) {WS_CHILD | DS_SETFONT, 0, 0, 0, w, h, nullptr, 8, 400, "MS Sans Serif", int(sizeof items / sizeof items[0]), items}

// ---- General --------------------------------------------------------------------

enum { kHotKey = 1024, kCancelKey = 1027, kDelay = 1007, kRepeat = 1008, kInterval = 1009, kUseEsc = 1033, kErrors = 201 };

const YxDialogItem kGeneralItems[] = {
    YX_LABEL(7, 9, 60, "HotKey:"),
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 80, 7, 80, 12, kHotKey, HOTKEY_CLASSA, nullptr, nullptr},
    YX_LABEL(7, 25, 60, "Cancel Key:"),
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 80, 23, 80, 12, kCancelKey, HOTKEY_CLASSA, nullptr, nullptr},
    YX_CHECK(170, 24, 90, kUseEsc, "Use &Esc key"),
    YX_LABEL(7, 43, 72, "Delay (0 - 60 sec):"),
    YX_EDIT(80, 41, 30, kDelay, ES_NUMBER),
    YX_LABEL(7, 59, 72, "Repeat (0 - 120):"),
    YX_EDIT(80, 57, 30, kRepeat, ES_NUMBER),
    YX_LABEL(7, 75, 72, "Interval (0 - 60 sec):"),
    YX_EDIT(80, 73, 30, kInterval, ES_NUMBER),
    YX_CHECK(7, 91, 120, kErrors, "Enable&MethodErrors."),
};
const YxDialogTemplate kGeneralDialog = YX_DIALOG(kGeneralItems, 272, 106);

constexpr WORD KeyWord(BYTE vk, BYTE flags) { return WORD(vk | flags << 8); }

// Modifiers of the control (Alt 1, Ctrl 2, Shift 4) and of the field.
BYTE ToField(LONG mods) {
    return BYTE(((mods & 1) ? HOTKEYF_ALT : 0) | ((mods & 2) ? HOTKEYF_CONTROL : 0) | ((mods & 4) ? HOTKEYF_SHIFT : 0));
}
LONG FromField(BYTE flags) {
    return ((flags & HOTKEYF_SHIFT) ? 4 : 0) | ((flags & HOTKEYF_CONTROL) ? 2 : 0) | ((flags & HOTKEYF_ALT) ? 1 : 0);
}

class GeneralPage final : public PropertyPage {
public:
    static constexpr bool kAggregatable = false;
    explicit GeneralPage(IUnknown *outer) : PropertyPage(outer, {&kGeneralDialog, u"General", {544, 212}, "yxscrocx.hlp", 0}) {}

protected:
    void Fill(HWND d, IDispatch *first) override {
        InitCommonControls();
        Check(d, kErrors, Read(first, 1) != 0);
        SendDlgItemMessageA(d, kDelay, EM_LIMITTEXT, 2, 0);
        SendDlgItemMessageA(d, kRepeat, EM_LIMITTEXT, 3, 0);
        SendDlgItemMessageA(d, kInterval, EM_LIMITTEXT, 2, 0);
        SendDlgItemMessageA(d, kHotKey, HKM_SETRULES, HKCOMB_S, 0);
        SendDlgItemMessageA(d, kCancelKey, HKM_SETRULES, HKCOMB_S | HKCOMB_C | HKCOMB_A | HKCOMB_SC | HKCOMB_SA | HKCOMB_CA, 0);
        SendDlgItemMessageA(d, kHotKey, HKM_SETHOTKEY, KeyWord(BYTE(Read(first, 7)), ToField(Read(first, 8))), 0);
        const LONG cancel = Read(first, 9);
        SendDlgItemMessageA(d, kCancelKey, HKM_SETHOTKEY, KeyWord(BYTE(cancel), 0), 0);
        Check(d, kUseEsc, cancel == VK_ESCAPE);
        Enable(d, kCancelKey, cancel != VK_ESCAPE);
        SetDlgItemInt(d, kInterval, UINT(Read(first, 12) / 1000), FALSE);
        SetDlgItemInt(d, kDelay, UINT(Read(first, 10) / 1000), FALSE);
        SetDlgItemInt(d, kRepeat, UINT(Read(first, 11)), FALSE);
    }
    void OnCommand(HWND d, int id, UINT code) override {
        if (id != kUseEsc || code != BN_CLICKED) return;
        Enable(d, kCancelKey, !Checked(d, kUseEsc));
        SendDlgItemMessageA(d, kCancelKey, HKM_SETHOTKEY, VK_ESCAPE, 0);
    }
    bool Write(HWND d, IDispatch *object) override {
        Put(object, 1, VT_BOOL, Checked(d, kErrors));
        // a number out of range beeps and is left; the rest is still written
        const struct {
            int edit;
            DISPID id;
            long max, factor;
            VARTYPE vt;
        } numbers[] = {{kDelay, 10, 60, 1000, VT_I4}, {kInterval, 12, 60, 1000, VT_I4}, {kRepeat, 11, 120, 1, VT_I2}};
        for (const auto &n : numbers) {
            long v = 0;
            if (!Number(Text(d, n.edit), false, v) || v > n.max) {
                Fail(d, n.edit);
                continue;
            }
            Put(object, n.id, n.vt, LONG(v * n.factor));
        }
        const WORD hot = WORD(SendDlgItemMessageA(d, kHotKey, HKM_GETHOTKEY, 0, 0));
        const BYTE cancel = BYTE(SendDlgItemMessageA(d, kCancelKey, HKM_GETHOTKEY, 0, 0) & 0xFF);
        const BYTE flags = BYTE(hot >> 8), key = BYTE(hot & 0xFF);
        if (!flags && key == cancel) {
            MessageBeep(MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(d, kCancelKey));
            return true;
        }
        Put(object, 9, VT_I2, cancel);
        Put(object, 7, VT_I2, key);
        Put(object, 8, VT_I2, FromField(flags));
        return true;
    }
};

// ---- Area general ------------------------------------------------------------------

enum { kLineStyle = 1020, kFill = 1021, kEllipseW = 1029, kEllipseH = 1030, kIncludeCursor = 1004, kCross = 1018,
       kRegion = 1007, kShowDraw = 1016, kAreaKeys = 1005 };

const YxDialogItem kAreaItems[] = {
    YX_LABEL(7, 9, 60, "Draw &Line Style:"),
    YX_LIST(70, 7, 120, kLineStyle),
    YX_LABEL(7, 25, 60, "&Fill Pattern:"),
    YX_LIST(70, 23, 120, kFill),
    YX_LABEL(7, 43, 60, "Ellipse &Width:"),
    YX_EDIT(70, 41, 30, kEllipseW, 0),
    YX_LABEL(110, 43, 60, "&Ellipse Height:"),
    YX_EDIT(170, 41, 30, kEllipseH, 0),
    YX_CHECK(7, 58, 130, kIncludeCursor, "Include Cursor In Captured Area."),
    YX_CHECK(140, 58, 125, kCross, "Use Cross-Lines Cursor."),
    YX_CHECK(7, 71, 130, kRegion, "Bitmap With Region."),
    YX_CHECK(140, 71, 125, kShowDraw, "Show Draw Cursor."),
    YX_CHECK(7, 84, 130, kAreaKeys, "Enable Key Board."),
    YX_DEFAULT(214, 84),
};
const YxDialogTemplate kAreaDialog = YX_DIALOG(kAreaItems, 271, 105);

const char *const kLineTexts[] = {"SOLID", "- - - - - - - - - - - - - - - - - - -", ".....................................",
                                  "-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-.-", "-..-..-..-..-..-..-..-..-..-..-..-..-..-"};
const char *const kFillTexts[] = {"SOLID",
                                  "=========================",
                                  "| | | | | | | | | | | | | | | | | | | | | | | | | |",
                                  "\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\",
                                  "/////////////////////////",
                                  "+++++++++++++++++++++++++",
                                  "xxxxxxxxxxxxxxxxxxxxxxxxx"};

class AreaPage final : public PropertyPage {
public:
    static constexpr bool kAggregatable = false;
    explicit AreaPage(IUnknown *outer)
        : PropertyPage(outer, {&kAreaDialog, u"Capture Area General Options", {542, 210}, "yxscrocx.hlp", 2}) {}

protected:
    void Fill(HWND d, IDispatch *first) override {
        FillList(d, kLineStyle, kLineTexts, 5);
        FillList(d, kFill, kFillTexts, 7);
        Choose(d, kLineStyle, int(Read(first, 25)));
        // the list starts with the solid fill, pattern 6
        const LONG pattern = Read(first, 22);
        Choose(d, kFill, pattern == 6 ? 0 : int(pattern) + 1);
        Check(d, kCross, Read(first, 117) != 0);
        Check(d, kShowDraw, Read(first, 37) != 0);
        Check(d, kIncludeCursor, Read(first, 38) != 0);
        Check(d, kAreaKeys, Read(first, 39) != 0);
        Check(d, kRegion, Read(first, 45) != 0);
        SendDlgItemMessageA(d, kEllipseW, EM_LIMITTEXT, 3, 0);
        SendDlgItemMessageA(d, kEllipseH, EM_LIMITTEXT, 3, 0);
        m_width = Read(first, 27), m_height = Read(first, 28);
        SetDlgItemTextA(d, kEllipseW, std::to_string(m_width).c_str());
        SetDlgItemTextA(d, kEllipseH, std::to_string(m_height).c_str());
    }
    void OnCommand(HWND d, int id, UINT code) override {
        if (code != EN_CHANGE) return;
        if (id == kEllipseW) KeepNumber(d, id, false, m_width);
        if (id == kEllipseH) KeepNumber(d, id, false, m_height);
    }
    void Defaults(HWND d) override {
        Choose(d, kLineStyle, 1);
        Choose(d, kFill, 0);
        Check(d, kShowDraw, true), Check(d, kIncludeCursor, false), Check(d, kAreaKeys, true);
        Check(d, kRegion, true), Check(d, kCross, true);
        m_width = m_height = 100;
        SetDlgItemTextA(d, kEllipseW, "100");
        SetDlgItemTextA(d, kEllipseH, "100");
    }
    bool Write(HWND d, IDispatch *object) override {
        Put(object, 25, VT_I2, Chosen(d, kLineStyle));
        const int fill = Chosen(d, kFill);
        Put(object, 22, VT_I2, fill == 0 ? 6 : fill - 1);
        Put(object, 37, VT_BOOL, Checked(d, kShowDraw));
        Put(object, 38, VT_BOOL, Checked(d, kIncludeCursor));
        Put(object, 39, VT_BOOL, Checked(d, kAreaKeys));
        Put(object, 45, VT_BOOL, Checked(d, kRegion));
        Put(object, 27, VT_R4, LONG(m_width));
        Put(object, 28, VT_R4, LONG(m_height));
        Put(object, 117, VT_BOOL, Checked(d, kCross));
        return true;
    }

private:
    long m_width = 0, m_height = 0;
};

// ---- Area information window ----------------------------------------------------------

enum { kPosX = 1009, kPosY = 1019, kLeft = 1010, kTop = 1011, kSizeW = 1008, kSizeH = 1025, kWidth = 1012,
       kHeight = 1013, kZoom = 1000, kShowPos = 1006, kShowSize = 1001, kOpaque = 1015, kShowInfo = 1003,
       kSensitive = 1002 };
constexpr int kCustomSize = 5, kCustomPos = 2;

const YxDialogItem kInfoItems[] = {
    YX_LABEL(7, 9, 45, "P&osition X:"),
    YX_LIST(55, 7, 50, kPosX),
    YX_LABEL(7, 25, 45, "Po&sition Y:"),
    YX_LIST(55, 23, 50, kPosY),
    YX_LABEL(112, 9, 45, "Position &X:"),
    YX_EDIT(160, 7, 30, kLeft, 0),
    YX_LABEL(112, 25, 45, "Position &Y:"),
    YX_EDIT(160, 23, 30, kTop, 0),
    YX_LABEL(7, 43, 45, "W&idth:"),
    YX_LIST(55, 41, 50, kSizeW),
    YX_LABEL(7, 59, 45, "Heigh&t:"),
    YX_LIST(55, 57, 50, kSizeH),
    YX_LABEL(112, 43, 45, "&Width:"),
    YX_EDIT(160, 41, 30, kWidth, 0),
    YX_LABEL(112, 59, 45, "&Height:"),
    YX_EDIT(160, 57, 30, kHeight, 0),
    YX_LABEL(200, 9, 25, "&Zoom :"),
    YX_LIST(225, 7, 40, kZoom),
    YX_CHECK(7, 75, 90, kShowPos, "Show Cursor Position."),
    YX_CHECK(100, 75, 80, kShowSize, "Show Capture Size."),
    YX_CHECK(185, 75, 80, kOpaque, "Show Opaque Text."),
    YX_CHECK(7, 88, 90, kShowInfo, "Show Info Window."),
    YX_CHECK(100, 88, 90, kSensitive, "Sensitive Info Window."),
    YX_DEFAULT(214, 88),
};
const YxDialogTemplate kInfoDialog = YX_DIALOG(kInfoItems, 271, 104);

const char *const kSizeTexts[] = {"Tiny", "Small", "Medium", "Large", "X-Large", "Custom"};
const char *const kLeftTexts[] = {"Left", "Right", "Custom"};
const char *const kTopTexts[] = {"Top", "Bottom", "Custom"};

class InfoPage final : public PropertyPage {
public:
    static constexpr bool kAggregatable = false;
    explicit InfoPage(IUnknown *outer)
        : PropertyPage(outer, {&kInfoDialog, u"Capture Area &Info Window Options", {542, 208}, nullptr, 2}) {}

protected:
    void Fill(HWND d, IDispatch *first) override {
        Lists(d);
        Choose(d, kZoom, std::max(0, int(Read(first, 46)) - 1));
        for (int id : {kLeft, kTop, kWidth, kHeight}) SendDlgItemMessageA(d, id, EM_LIMITTEXT, 4, 0);
        const LONG w = Read(first, 35), h = Read(first, 36), l = Read(first, 33), t = Read(first, 34);
        if (w > 0) {
            Choose(d, kSizeW, kCustomSize), Choose(d, kSizeH, kCustomSize);
            m_width = w, m_height = h;
        } else {
            Choose(d, kSizeW, Preset(w)), Choose(d, kSizeH, Preset(h));
            m_width = m_height = 0;
        }
        if (l >= 0) {
            Choose(d, kPosX, kCustomPos), Choose(d, kPosY, kCustomPos);
            m_left = l, m_top = t;
        } else {
            Choose(d, kPosX, l == -2 ? 1 : 0), Choose(d, kPosY, t == -4 ? 1 : 0);
            m_left = m_top = 0;
        }
        Show(d);
        Check(d, kOpaque, Read(first, 40) != 0);
        Check(d, kShowPos, Read(first, 41) != 0);
        Check(d, kShowSize, Read(first, 42) != 0);
        Check(d, kShowInfo, Read(first, 43) != 0);
        Check(d, kSensitive, Read(first, 44) != 0);
    }
    void OnCommand(HWND d, int id, UINT code) override {
        if (code == CBN_SELCHANGE && (id == kPosX || id == kPosY)) {
            const int other = id == kPosX ? kPosY : kPosX;
            const bool custom = Chosen(d, id) == kCustomPos;
            if (custom) Choose(d, other, kCustomPos);
            else if (Chosen(d, other) == kCustomPos) Choose(d, other, 0);
            Enable(d, other, true);
            Enable(d, kLeft, custom), Enable(d, kTop, custom);
            return;
        }
        if (code == CBN_SELCHANGE && (id == kSizeW || id == kSizeH)) {
            const int other = id == kSizeW ? kSizeH : kSizeW;
            const int chosen = Chosen(d, id);
            if (chosen == kCustomSize) {
                Choose(d, other, kCustomSize), Choose(d, kPosX, kCustomPos), Choose(d, kPosY, kCustomPos);
            } else if (Chosen(d, other) == kCustomSize) {
                Choose(d, other, chosen);
            }
            Normalise(d);
            return;
        }
        if (code == EN_CHANGE) {
            if (id == kLeft) KeepNumber(d, id, true, m_left);
            if (id == kTop) KeepNumber(d, id, true, m_top);
            if (id == kWidth) KeepNumber(d, id, false, m_width);
            if (id == kHeight) KeepNumber(d, id, false, m_height);
            return;
        }
        if (code == EN_KILLFOCUS && (id == kWidth || id == kHeight) && Chosen(d, kSizeW) == kCustomSize &&
            (id == kWidth ? m_width : m_height) <= 0)
            Fail(d, id);
    }
    void Defaults(HWND d) override {
        Lists(d);
        Choose(d, kZoom, 1);
        Choose(d, kSizeW, 0), Choose(d, kSizeH, 0), Choose(d, kPosX, 0), Choose(d, kPosY, 0);
        m_width = m_height = m_left = m_top = 0;
        Show(d);
        for (int id : {kShowPos, kShowSize, kOpaque, kShowInfo, kSensitive}) Check(d, id, true);
    }
    bool Write(HWND d, IDispatch *object) override {
        Normalise(d);
        const bool custom = Chosen(d, kSizeW) == kCustomSize;
        Put(object, 35, VT_R4, custom ? LONG(m_width) : -(Chosen(d, kSizeW) + 1));
        Put(object, 36, VT_R4, Chosen(d, kSizeH) == kCustomSize ? LONG(m_height) : -(Chosen(d, kSizeH) + 1));
        Put(object, 33, VT_R4, Chosen(d, kPosX) == kCustomPos ? LONG(m_left) : Chosen(d, kPosX) == 1 ? -2 : -1);
        Put(object, 34, VT_R4, Chosen(d, kPosY) == kCustomPos ? LONG(m_top) : Chosen(d, kPosY) == 1 ? -4 : -3);
        Put(object, 44, VT_BOOL, Checked(d, kSensitive));
        Put(object, 43, VT_BOOL, Checked(d, kShowInfo));
        Put(object, 42, VT_BOOL, Checked(d, kShowSize));
        Put(object, 41, VT_BOOL, Checked(d, kShowPos));
        Put(object, 40, VT_BOOL, Checked(d, kOpaque));
        Put(object, 46, VT_I2, Chosen(d, kZoom) + 1);
        return true;
    }

private:
    static int Preset(LONG v) { return v <= -1 && v >= -5 ? int(-v - 1) : 0; }
    void Lists(HWND d) {
        FillList(d, kPosX, kLeftTexts, 3);
        FillList(d, kPosY, kTopTexts, 3);
        FillList(d, kSizeW, kSizeTexts, 6);
        FillList(d, kSizeH, kSizeTexts, 6);
        if (SendDlgItemMessageA(d, kZoom, CB_GETCOUNT, 0, 0) == 0) {
            SendDlgItemMessageA(d, kZoom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("NORMAL"));
            for (int i = 2; i <= 15; ++i) {
                const std::string t = std::to_string(i) + "x";
                SendDlgItemMessageA(d, kZoom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
            }
        }
    }
    // The edits and which of them and of the lists can be used.
    void Show(HWND d) {
        SetDlgItemTextA(d, kWidth, std::to_string(m_width).c_str());
        SetDlgItemTextA(d, kHeight, std::to_string(m_height).c_str());
        SetDlgItemTextA(d, kLeft, std::to_string(m_left).c_str());
        SetDlgItemTextA(d, kTop, std::to_string(m_top).c_str());
        const bool size = Chosen(d, kSizeW) == kCustomSize, pos = Chosen(d, kPosX) == kCustomPos;
        Enable(d, kWidth, size), Enable(d, kHeight, size);
        Enable(d, kPosX, !size), Enable(d, kPosY, !size);
        Enable(d, kLeft, size || pos), Enable(d, kTop, size || pos);
    }
    // A custom size is at least 1 x 1 (else 100 x 100); presets show 0.
    void Normalise(HWND d) {
        if (Chosen(d, kSizeW) == kCustomSize) {
            if (m_width < 1 || m_height < 1) m_width = m_height = 100;
        } else {
            m_width = m_height = 0;
        }
        Show(d);
    }
    long m_left = 0, m_top = 0, m_width = 0, m_height = 0;
};

// ---- Object selection -----------------------------------------------------------------

enum { kBorder = 1031, kInvert = 1032, kObjectKeys = 1005 };

const YxDialogItem kObjectItems[] = {
    YX_LABEL(7, 9, 50, "Border Width:"),
    YX_EDIT(60, 7, 30, kBorder, ES_NUMBER),
    YX_CHECK(7, 27, 130, kInvert, "Invert Selected Object."),
    YX_CHECK(7, 40, 130, kObjectKeys, "Enable Key Board."),
    YX_DEFAULT(214, 84),
};
const YxDialogTemplate kObjectDialog = YX_DIALOG(kObjectItems, 271, 105);

class ObjectPage final : public PropertyPage {
public:
    static constexpr bool kAggregatable = false;
    explicit ObjectPage(IUnknown *outer)
        : PropertyPage(outer, {&kObjectDialog, u"Capture Selected &Object Options", {542, 210}, "yxscrocx.hlp", 2}) {}

protected:
    void Fill(HWND d, IDispatch *first) override {
        m_border = Read(first, 49);
        SetDlgItemTextA(d, kBorder, std::to_string(m_border).c_str());
        Check(d, kObjectKeys, Read(first, 48) != 0);
        Check(d, kInvert, Read(first, 47) != 0);
        Enable(d, kBorder, !Checked(d, kInvert));
    }
    void OnCommand(HWND d, int id, UINT code) override {
        if (id == kBorder && code == EN_CHANGE) KeepNumber(d, id, false, m_border);
        if (id == kInvert && code == BN_CLICKED) Enable(d, kBorder, !Checked(d, kInvert));
    }
    void Defaults(HWND d) override {
        m_border = 5;
        SetDlgItemTextA(d, kBorder, "5");
        Check(d, kObjectKeys, true), Check(d, kInvert, false);
        Enable(d, kBorder, true);
    }
    bool Write(HWND d, IDispatch *object) override {
        Put(object, 49, VT_I2, LONG(m_border));
        Put(object, 48, VT_BOOL, Checked(d, kObjectKeys));
        Put(object, 47, VT_BOOL, Checked(d, kInvert));
        return true;
    }

private:
    long m_border = 0;
};

} // namespace

HRESULT CreateGeneralPage(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<GeneralPage>(outer, iid, ppv); }
HRESULT CreateAreaPage(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<AreaPage>(outer, iid, ppv); }
HRESULT CreateInfoPage(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<InfoPage>(outer, iid, ppv); }
HRESULT CreateObjectPage(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<ObjectPage>(outer, iid, ppv); }

} // namespace yxscr
