// The automation texts (menus, dialogs, tool tips) and the menu item states
// kept per object and per kind.
#include "autoedit.h"
#include "export_guard.h"

#include <cstdlib>
#include <cstring>

namespace yx::ann {
namespace {

const char *const kBuiltIn[kMenuItems] = {
    "&Undo", // 0
    "Cu&t", // 1
    "&Copy", // 2
    "&Paste", // 3
    "&Delete", // 4
    "Select &All", // 5
    "Bring to &Front", // 6
    "Send to &Back", // 7
    "Default Pr&operties", // 8
    "Selected Pr&operties", // 9
    "Container Pr&operties", // 10
    "Pointer Pr&operties", // 11
    "Audio Pr&operties", // 12
    "Button Pr&operties", // 13
    "Ellipse Pr&operties", // 14
    "Freehand Pr&operties", // 15
    "Hilite Pr&operties", // 16
    "Hotspot Pr&operties", // 17
    "Line Pr&operties", // 18
    "Note Pr&operties", // 19
    "Polygon Pr&operties", // 20
    "Polyline Pr&operties", // 21
    "Rectangle Pr&operties", // 22
    "Redact Pr&operties", // 23
    "Stamp Pr&operties", // 24
    "Text Pr&operties", // 25
    "Automation Pr&operties", // 26
    "Ruler Pr&operties", // 27
    "Cross-Product Pr&operties", // 28
    "Point Pr&operties", // 29
    "Protractor Pr&operties", // 30
    "Video Pr&operties", // 31
    "Pushpin Pr&operties", // 32
    "Freehand Hotspot Pr&operties", // 33
    "&Line...", // 34
    "&Fill...", // 35
    "F&oreground Color...", // 36
    "&Background Color...", // 37
    "Fo&nt...", // 38
    "&Bitmap...", // 39
    "&Text...", // 40
    "F&ile...", // 41
    "ROP&2...", // 42
    "Tr&ansparent", // 43
    "&Lock...", // 44
    "&Unlock...", // 45
    "&Lock All...", // 46
    "&Unlock All...", // 47
    "&Hyperlink...", // 48
    "No&te Background Color...", // 49
    "&Redact Background Color...", // 50
    "&Hilite Background Color...", // 51
    "&Ruler...", // 52
    "B&utton Font...", // 53
    "&Group", // 54
    "U&ngroup", // 55
    "No&des...", // 56
    "&Protractor...", // 57
    "Name...", // 58
    "&Metafile...", // 59
    "&Secondary Bitmap...", // 60
    "&Transparent Color...", // 61
    "D&elete node", // 62
    "Add &node", // 63
    "Capture...", // 64
    "Approved", // 65
    "Assigned", // 66
    "Checked", // 67
    "Client Attorney Privilege", // 68
    "Copy", // 69
    "Draft", // 70
    "Extended", // 71
    "Fax", // 72
    "Faxed", // 73
    "Important", // 74
    "Invoice", // 75
    "Notice", // 76
    "Official", // 77
    "On File", // 78
    "Paid", // 79
    "Passed", // 80
    "Pending", // 81
    "Processed", // 82
    "Received", // 83
    "Rejected", // 84
    "Release", // 85
    "Sent", // 86
    "Shipped", // 87
    "Top Secret", // 88
    "Urgent", // 89
    "Void", // 90
    "Line", // 91
    "&Width (points)", // 92
    "&Style", // 93
    "OK", // 94
    "Cancel", // 95
    "Apply", // 96
    "Solid", // 97
    "Dash", // 98
    "Dot", // 99
    "Dash-Dot", // 100
    "Dash-Dot-Dot", // 101
    "Null", // 102
    "Fill", // 103
    "&Mode", // 104
    "&Patterns", // 105
    "Pol&ygon", // 106
    "OK", // 107
    "Cancel", // 108
    "Apply", // 109
    "Transparent", // 110
    "Translucent", // 111
    "Opaque", // 112
    "Solid", // 113
    "Backward Diagonal", // 114
    "Cross", // 115
    "Diagonal Cross", // 116
    "Forward Diagonal", // 117
    "Horizontal", // 118
    "Vertical", // 119
    "Winding", // 120
    "Alternate", // 121
    "Text", // 122
    "OK", // 123
    "Cancel", // 124
    "Apply", // 125
    "Audio File", // 126
    "Wave Files (*.wav)|*.wav|All Files (*.*)|*.*|", // 127
    "Stamp File", // 128
    "All Files (*.*)|*.*|", // 129
    "Point File", // 130
    "All Files (*.*)|*.*|", // 131
    "Video File", // 132
    "AVI Files (*.avi)|*.avi|Wave Files (*.wav)|*.wav|All Files (*.*)|*.*|", // 133
    "Pushpin File", // 134
    "All Files (*.*)|*.*|", // 135
    "Pushpin Secondary File", // 136
    "All Files (*.*)|*.*|", // 137
    "AaBbYyZz", // 138
    "ROP2", // 139
    "ROP2", // 140
    "OK", // 141
    "Cancel", // 142
    "Apply", // 143
    "Copy (normal)", // 144
    "And (highlight)", // 145
    "XOR (invert)", // 146
    "Password", // 147
    "&Password", // 148
    "OK", // 149
    "Cancel", // 150
    "Password", // 151
    "&Password", // 152
    "OK", // 153
    "Cancel", // 154
    "Ruler", // 155
    "&Measurement units", // 156
    "&Unit abbreviation", // 157
    "&Precision", // 158
    "&Gauge length", // 159
    "OK", // 160
    "Cancel", // 161
    "Apply", // 162
    "inches", // 163
    "feet", // 164
    "yards", // 165
    "micrometers", // 166
    "milimeters", // 167
    "centimeters", // 168
    "meters", // 169
    "twips", // 170
    "points", // 171
    "pixels", // 172
    "&Show Length", // 173
    "S&how Gauge", // 174
    "Nodes", // 175
    "&Display Nodes", // 176
    "&Gap between nodes:", // 177
    "OK", // 178
    "Cancel", // 179
    "Apply", // 180
    "Protractor", // 181
    "&Acute", // 182
    "&Measurement Units", // 183
    "&Unit Abbreviation", // 184
    "&Precision", // 185
    "Arc &radius", // 186
    "OK", // 187
    "Cancel", // 188
    "Apply", // 189
    "Degrees", // 190
    "Radians", // 191
    "Name", // 192
    "&Show Name", // 193
    "OK", // 194
    "Cancel", // 195
    "Apply", // 196
    "", // 197
    "Play video", // 198
    "Balance:", // 199
    "Volume:", // 200
    "Speed:", // 201
    "Play", // 202
    "Pause", // 203
    "Stop", // 204
    "Rewind", // 205
    "Forward", // 206
    "Goto start of selection", // 207
    "Goto end of selection", // 208
    "Next Frame", // 209
    "Previous frame", // 210
    "Set start of selection", // 211
    "Set end of selection", // 212
    "Stamp Metafile", // 213
    "All metafiles (*.wmf;*.emf)|*.wmf;*.emf|WMF files (*.wmf)|*.wmf|EMF files (*.emf)|*.emf|All Files (*.*)|*.*|", // 214
    "Select", // 215
    "Line", // 216
    "Rect", // 217
    "Ellipse", // 218
    "Polyline", // 219
    "Polygon", // 220
    "Pointer", // 221
    "Freehand", // 222
    "Hilite", // 223
    "Redact", // 224
    "Text", // 225
    "Note", // 226
    "Stamp", // 227
    "Rubber Stamp", // 228
    "Hotspot", // 229
    "Freehand Hotspot", // 230
    "Audio", // 231
    "Button", // 232
    "Ruler", // 233
    "Crossproduct", // 234
    "Point", // 235
    "Protractor", // 236
    "Video", // 237
    "Pushpin", // 238
    "Pick transparent color", // 239
    "Bitmap colors", // 240
    "Current color", // 241
    "Color:", // 242
    "Red:", // 243
    "Green:", // 244
    "Blue:", // 245
    "OK", // 246
    "Cancel", // 247
    "Choose a File Name", // 248
    "AVI Files (*.AVI)\0*.avi\0All Files (*.*)\0*.*\0", // 249
    "Capture Window", // 250
    "Capture Dialog", // 251
    "Capture Drivers", // 252
    "Capture Driver Dialogs", // 253
    "Video Format", // 254
    "Video Display", // 255
    "Video Source", // 256
    "Video Compression", // 257
    "Display Mode", // 258
    "None", // 259
    "Overlay", // 260
    "Preview", // 261
    "Frames Per Sec", // 262
    "Capture Options", // 263
    "Time Limit (sec)", // 264
    "Frames Per Sec", // 265
    "Start Capture", // 266
    "End Capture", // 267
    "Frames Captured", // 268
    "Audio Options", // 269
    "Capture Audio", // 270
    "Sync Audio to Video", // 271
    "Capture File", // 272
    "Browse...", // 273
    "File Size (bytes)", // 274
    "OK", // 275
    "Cancel", // 276
    "11.025 kHz, Mono,    8-bit", // 277
    "11.025 kHz, Stereo,  8-bit", // 278
    "11.025 kHz, Mono,   16-bit", // 279
    "11.025 kHz, Stereo, 16-bit", // 280
    "22.050 kHz, Mono,    8-bit", // 281
    "22.050 kHz, Stereo,  8-bit", // 282
    "22.050 kHz, Mono,   16-bit", // 283
    "22.050 kHz, Stereo, 16-bit", // 284
    "44.100 kHz, Mono,    8-bit", // 285
    "44.100 kHz, Stereo,  8-bit", // 286
    "44.100 kHz, Mono,   16-bit", // 287
    "44.100 kHz, Stereo, 16-bit", // 288
    "c:\\capture.avi", // 289
    "No Capture Drivers Available", // 290
    "MS Sans Serif", // 291
};

// The process-wide table: the built-in strings until a caller replaces an
// entry (Y_AnnSetAutoText with a null handle); replaced entries are owned.
struct Entry {
    const char *text;
    bool owned;
};

Entry *Table() {
    static Entry table[kMenuItems] = {};
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < kMenuItems; ++i) table[i] = Entry{kBuiltIn[i], false};
        ready = true;
    }
    return table;
}

bool Bit(const uint8_t *bytes, int i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; }
void SetBit(uint8_t *bytes, int i, bool on) {
    const uint8_t m = static_cast<uint8_t>(0x80u >> (i % 8));
    bytes[i / 8] = on ? bytes[i / 8] | m : bytes[i / 8] & ~m;
}

AutomationData *AutoDataOf(const AnnObject *a) {
    return a && a->kind == ANN_OBJECT_AUTOMATION ? a->kindData.automation : nullptr;
}

AnnObject *AutomationOf(ANNHANDLE h) {
    AnnObject *a = Resolve(h);
    return AutoDataOf(a) ? a : nullptr;
}

// The bits that a kind number chooses: an automation object's row for kinds
// 0-23, else the object's own (allocated on demand when `make`).
bool KindRow(AnnObject *a, int kind, uint8_t **values, uint8_t **mask) {
    AutomationData *ad = AutoDataOf(a);
    if (ad && kind >= 0) {
        *values = ad->kindMenuValues[kind];
        *mask = ad->kindMenuMask[kind];
        return true;
    }
    return false;
}

bool OwnBits(AnnObject *p, bool make, uint8_t **values, uint8_t **mask) {
    if (!p->menuState && make) p->menuState = static_cast<uint8_t *>(std::calloc(2, kMenuBytes));
    if (!p->menuState) return false;
    *values = p->menuState;
    *mask = p->menuState + kMenuBytes;
    return true;
}

// -13 for kinds an automation object has no row for.
bool KindValid(const AnnObject *p, int kind) {
    if (AutoDataOf(p)) return kind >= -1 && kind < static_cast<int>(kKinds);
    return true;
}

void CopyBits(uint8_t *dst, const uint8_t *src, uint32_t count) {
    const uint32_t whole = count / 8, rest = count % 8;
    std::memcpy(dst, src, whole);
    if (rest) {
        const uint8_t m = static_cast<uint8_t>(0xFFu << (8 - rest));
        dst[whole] = static_cast<uint8_t>((dst[whole] & ~m) | (src[whole] & m));
    }
}

template <class Fn> int WalkObjects(AnnObject *start, uint32_t flags, const char *users, const Fn &fn) {
    const bool siblings = flags & ANN_FLAG_NOTTHIS;
    for (AnnObject *p = siblings ? start->firstChild : start; p; p = siblings ? p->nextSibling : nullptr) {
        if (PassesFilters(p, flags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_USER), kNoMenuItem, users)) {
            const int st = fn(p);
            if (st != 1) return st;
        }
        if ((flags & ANN_FLAG_RECURSE) && p->firstChild) {
            const int st = WalkObjects(p, flags | ANN_FLAG_NOTTHIS, users, fn);
            if (st != 1) return st;
        }
    }
    return 1;
}

void RemakeDialogFont(AnnObject *a) {
    AutomationData &ad = *a->kindData.automation;
    if (ad.dialogFont) DeleteObject(reinterpret_cast<HGDIOBJ>(ad.dialogFont));
    ad.dialogFont = CreateFontA(ad.dialogFontSize, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0,
                                AutoText(a, ANN_AUTOTEXT_DIALOG_FONT));
}

} // namespace

const char *AutoText(AnnObject *a, int i) {
    if (i < 0 || i >= kMenuItems) return "";
    const AutomationData *ad = AutoDataOf(a);
    if (ad && ad->autoTexts && ad->autoTexts[i]) return ad->autoTexts[i];
    const char *t = Table()[i].text;
    return t ? t : "";
}

bool MenuItemOffered(AnnObject *a, AnnObject *x, int item) {
    if (item < 0 || item >= kMenuItems) return true;
    if (!*AutoText(a, item)) return false;
    if (x && x->menuState && Bit(x->menuState + kMenuBytes, item)) return Bit(x->menuState, item);
    const AutomationData *ad = AutoDataOf(a);
    if (ad && x && x->kind < kKinds && Bit(ad->kindMenuMask[x->kind], item))
        return Bit(ad->kindMenuValues[x->kind], item);
    if (a && a->menuState && Bit(a->menuState + kMenuBytes, item)) return Bit(a->menuState, item);
    return true;
}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnSetAutoText(ANNHANDLE hAutomation, int nIndex, const char *pszText) try {
    if (nIndex < 0 || nIndex >= kMenuItems) return YX_ERR_PARAMETER;
    if (!hAutomation) {
        Entry &e = Table()[nIndex];
        if (e.owned) std::free(const_cast<char *>(e.text));
        e = Entry{nullptr, false};
        if (!pszText || !*pszText) return 1;
        char *copy = DupString(pszText);
        if (!copy) return YX_ERR_NO_MEMORY;
        e = Entry{copy, true};
        return 1;
    }
    AnnObject *a = AutomationOf(hAutomation);
    if (!a) return YX_ERR_PARAMETER;
    AutomationData &ad = *a->kindData.automation;
    int st = 1;
    if (!ad.autoTexts && pszText) ad.autoTexts = static_cast<char **>(std::calloc(kMenuItems, sizeof(char *)));
    if (ad.autoTexts) {
        std::free(ad.autoTexts[nIndex]);
        ad.autoTexts[nIndex] = nullptr;
        if (pszText) {
            // an empty text is kept as such: it hides the item
            const size_t n = std::strlen(pszText) + 1;
            ad.autoTexts[nIndex] = static_cast<char *>(std::malloc(n));
            if (ad.autoTexts[nIndex])
                std::memcpy(ad.autoTexts[nIndex], pszText, n);
            else
                st = YX_ERR_NO_MEMORY;
        }
    } else if (pszText) {
        st = YX_ERR_NO_MEMORY;
    }
    if (nIndex == ANN_AUTOTEXT_DIALOG_FONT) {
        RemakeDialogFont(a);
        if (!SetString(&ad.buttonFontName, pszText) && st == 1) st = YX_ERR_NO_MEMORY;
    }
    return st;
} YX_CATCH(-1)

YX_API int Y_AnnGetAutoText(ANNHANDLE hAutomation, int nIndex, char *pszText) try {
    if (nIndex < 0 || nIndex >= kMenuItems || !pszText) return YX_ERR_PARAMETER;
    AnnObject *a = nullptr;
    if (hAutomation && !(a = AutomationOf(hAutomation))) return YX_ERR_PARAMETER;
    std::strcpy(pszText, AutoText(a, nIndex));
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetAutoTextLen(ANNHANDLE hAutomation, int nIndex, uint32_t *puLen) try {
    AnnObject *a = AutomationOf(hAutomation);
    if (!a || nIndex < 0 || nIndex >= kMenuItems || !puLen) return YX_ERR_PARAMETER;
    *puLen = static_cast<uint32_t>(std::strlen(AutoText(a, nIndex)));
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetAutoMenuItemEnable(ANNHANDLE hObject, int nKind, int nItem, int nState, uint32_t uFlags,
                                      const char *pszUserList) try {
    AnnObject *p = Resolve(hObject);
    if (!p || nItem < 0 || nItem >= kMenuItems || !KindValid(p, nKind)) return YX_ERR_PARAMETER;
    auto apply = [&](uint8_t *values, uint8_t *mask) {
        SetBit(mask, nItem, nState != ANN_MENU_DEFAULT);
        if (nState != ANN_MENU_DEFAULT) SetBit(values, nItem, nState == ANN_MENU_ENABLED);
    };
    uint8_t *values, *mask;
    if (KindRow(p, nKind, &values, &mask)) {
        apply(values, mask);
        return 1;
    }
    const uint32_t flags =
        uFlags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE | ANN_FLAG_USER);
    return WalkObjects(p, flags, pszUserList, [&](AnnObject *o) {
        if (!OwnBits(o, nState != ANN_MENU_DEFAULT, &values, &mask)) return nState == ANN_MENU_DEFAULT ? 1 : -1;
        apply(values, mask);
        return 1;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetAutoMenuItemEnable(ANNHANDLE hObject, int nKind, int nItem, int *pnState) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !pnState || nItem < 0 || nItem >= kMenuItems || !KindValid(p, nKind)) return YX_ERR_PARAMETER;
    uint8_t *values, *mask;
    if (!KindRow(p, nKind, &values, &mask) && !OwnBits(p, false, &values, &mask)) {
        *pnState = ANN_MENU_DEFAULT;
        return 1;
    }
    *pnState = Bit(mask, nItem) ? (Bit(values, nItem) ? ANN_MENU_ENABLED : ANN_MENU_DISABLED) : ANN_MENU_DEFAULT;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetAutoMenuState(ANNHANDLE hObject, int nKind, const uint8_t *pValues, const uint8_t *pMask,
                                 uint32_t uCount, uint32_t uFlags) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !KindValid(p, nKind) || ((!pValues || !pMask) && uCount)) return YX_ERR_PARAMETER;
    if (uCount > static_cast<uint32_t>(kMenuItems)) uCount = kMenuItems;
    uint8_t *values, *mask;
    if (KindRow(p, nKind, &values, &mask)) {
        CopyBits(values, pValues, uCount);
        CopyBits(mask, pMask, uCount);
        return 1;
    }
    const uint32_t flags = uFlags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE);
    return WalkObjects(p, flags, nullptr, [&](AnnObject *o) {
        if (!OwnBits(o, true, &values, &mask)) return -1;
        CopyBits(values, pValues, uCount);
        CopyBits(mask, pMask, uCount);
        return 1;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetAutoMenuState(ANNHANDLE hObject, int nKind, uint8_t *pValues, uint8_t *pMask, uint32_t uCount) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !KindValid(p, nKind) || ((!pValues || !pMask) && uCount)) return YX_ERR_PARAMETER;
    if (uCount > static_cast<uint32_t>(kMenuItems)) uCount = kMenuItems;
    static const uint8_t kNone[2 * kMenuBytes] = {};
    uint8_t *values, *mask;
    if (!KindRow(p, nKind, &values, &mask) && !OwnBits(p, false, &values, &mask)) {
        values = const_cast<uint8_t *>(kNone);
        mask = values + kMenuBytes;
    }
    CopyBits(pValues, values, uCount);
    CopyBits(pMask, mask, uCount);
    return 1;
} YX_CATCH(-1)
