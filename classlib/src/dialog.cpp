// YDialog: one dialog per method through the dialogs library, with the
// kept values put back on failure and the change notification of the bitmap
// told of the dialog (category 12) and of what auto-process applied (9).
#include "bitmap_internal.h"

#include <yx/classlib/dialog.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

using namespace yx::classlib;

namespace {

constexpr int kDialogsNotLoaded = -1044;
constexpr int kInvalid = -13;
constexpr int kNotRegistered = -2;
constexpr int kBadDepth = -27;
constexpr UINT kCategoryDialog = 12;
constexpr UINT kCategoryApplied = 9;
constexpr int kFileRecordSize = 76;
// When the auto-process checks run, and what they ask (0: first, all).
constexpr int kCheckRegistered = 1; // registered, not necessarily allocated
constexpr int kCheckAfterStart = 2;

constexpr char kSampleText[] = "Yorvex!";

struct DialogCode {
    UINT code;
    UINT autoBit;    // 0: none
    UINT previewBit; // 0: none
    int operation;   // reported after auto-process; 0 none, -1 table F, -2 table C, -3 the size rule
};

const DialogCode kCodes[] = {
    {104, 0x1, 0x40, 5},
    {105, 0x80000000, 0x40000000, 0},
    {106, 0x2, 0x1, 103},
    {107, 0x80000000, 0x40000000, 50},
    {108, 0x80000000, 0x40000000, -3},
    {109, 0x80000000, 0x40000000, -1},
    {110, 0x80000000, 0x40000000, -2},
    {111, 0x80000000, 0x40000000, 79},
    {112, 0x80000000, 0x40000000, 63},
    {113, 0x80000000, 0x40000000, 78},
    {114, 0x80000000, 0x40000000, 83},
    {115, 0x2, 0x1, 35},
    {116, 0x1, 0, 0},
    {117, 0x2, 0x1, 42},
    {118, 0, 0x1, 0},
    {119, 0, 0x1, 0},
    {120, 0, 0x1, 0},
    {121, 0, 0x1, 0},
    {122, 0, 0x1, 0},
};

const DialogCode *CodeOf(UINT uCode) {
    for (const auto &c : kCodes)
        if (c.code == uCode) return &c;
    return nullptr;
}

// First set bit of the flags in the table wins; none gives 0.
int ByTable(UINT uFlags, const std::pair<UINT, int> *table, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (uFlags & table[i].first) return table[i].second;
    return 0;
}

const std::pair<UINT, int> kFilterTable[] = {{0x1, 92},  {0x2, 93},  {0x4, 94},  {0x8, 95},
                                             {0x10, 96}, {0x20, 97}, {0x40, 98}, {0x80, 99}};
const std::pair<UINT, int> kChangeTable[] = {{0x1, 100},   {0x2, 101},   {0x4, 66},    {0x8, 69},    {0x10, 81},
                                             {0x20, 67},   {0x40, 62},   {0x80, 88},   {0x100, 102}, {0x200, 64},
                                             {0x400, 85},  {0x800, 87},  {0x1000, 86}, {0x2000, 84}, {0x4000, 89}};

int Reported(const DialogCode &c, UINT uFlags) {
    switch (c.operation) {
    case -1:
        return ByTable(uFlags, kFilterTable, std::size(kFilterTable));
    case -2:
        return ByTable(uFlags, kChangeTable, std::size(kChangeTable));
    case -3:
        return uFlags & 0x1 ? 56 : 57;
    default:
        return c.operation;
    }
}

// Vertical bars between the parts of a filter become the zero characters
// the dialogs separate them by, in the caller's memory.
void BarsToZeros(const char *pszFilter) {
    if (!pszFilter) return;
    for (char *p = const_cast<char *>(pszFilter); *p; ++p)
        if (*p == '|') *p = 0;
}

bool Registered(YBitmapBase *pBitmap) { return IsLiveBitmap(pBitmap) != 0; }

template <class Record> int StoreRecord(Record &field, const Record *pRecord) {
    if (!pRecord) return Recorded(kInvalid);
    field = *pRecord;
    return Recorded(1);
}

template <class Record> void GiveRecord(const Record &field, Record *pRecord, uint32_t uSize) {
    if (!pRecord) return;
    *pRecord = field;
    pRecord->uStructSize = uSize;
}

} // namespace

YDialog::YDialog() : m_pLUT(nullptr) { InitializeClass(); }
YDialog::YDialog(YBitmapBase *pBitmap) : m_pLUT(nullptr) {
    InitializeClass();
    m_pBitmap = pBitmap;
}
YDialog::~YDialog() { delete[] m_pLUT; }
YDialog *YDialog::Yorl_CreateYDialog() { return new (std::nothrow) YDialog; }

void YDialog::DialogHelpCallBack(int, int) {}

void YDialog::InitializeClass() {
    m_pBitmap = nullptr;
    m_bPreview = 1;
    m_bAutoProcess = 0;
    memset(&m_ofn, 0, sizeof m_ofn);
    memset(m_szFileName, 0, sizeof m_szFileName);
    memset(&m_Open, 0, sizeof m_Open);
    // the six fields after the two handles, by position
    m_Open.pFileInfo = nullptr;
    m_Open.nPageNumber = 1;
    m_Open.nPasses = 0;
    m_Open.bLoadCompressed = 1;
    m_Open.bLoadRotated = 1;
    m_Open.bPreviewEnabled = 0;
    memset(&m_Save, 0, sizeof m_Save);
    const int32_t save[13] = {0, 0, 2, 0, 0, 0, 0, 0, 8, 120, 120, 1, 0};
    int32_t *saveFields[13] = {&m_Save.nBitsPerPixel, &m_Save.nFormat, &m_Save.nQFactor, &m_Save.nMultipage,
                               reinterpret_cast<int32_t *>(&m_Save.uFlag), reinterpret_cast<int32_t *>(&m_Save.bProgressive),
                               &m_Save.nPasses, reinterpret_cast<int32_t *>(&m_Save.bSaveWithStamp), &m_Save.nStampBits,
                               &m_Save.nStampWidth, &m_Save.nStampHeight, &m_Save.nPageNumber, &m_Save.nSubFormat};
    for (int i = 0; i < 13; ++i) *saveFields[i] = save[i];
    m_nBitsPerPixel = 0;
    m_uColorResFlags = 0;
    m_lAngle = 0;
    m_uResizeFlags = 0;
    m_crBack = 0x00FFFFFF;
    m_uAngleFlag = 0;
    m_nChange = 1;
    m_uProcess = 0;
    memset(&m_Effect, 0, sizeof m_Effect);
    m_Effect = _EFXDLGPARM{36, 2000, 5, 20, 1, 0, 0, 0, 0x0000FFFF};
    m_uDirection = m_uDepth = 0;
    m_uSpatialFilter = m_uBinaryFilter = 0;
    m_bSpatial = 0;
    m_uGamma = 0;
    m_crStart = 0x000000FF;
    m_crEnd = 0x00FF0000;
    memset(&m_Gradient, 0, sizeof m_Gradient);
    m_Gradient = _GRADDLGPARM{20, 1000, m_crStart, m_crEnd, 256};
    memset(&m_Contour, 0, sizeof m_Contour);
    m_Contour.uStructSize = 18;
    m_Contour.nThreshold = 15;
    m_Contour.nDeltaDirection = 35;
    m_Contour.nMaximumError = 5;
    m_Contour.nOption = 1;
    m_Contour.uOptionFlags = 31;
    m_nRange = 0;
    m_uChannel = 0;
    m_uLowRange = 0;
    m_uHighRange = 255;
    memset(&m_Shape, 0, sizeof m_Shape);
    m_Shape = _SHAPEDLGPARM{80, 1000, m_crBack, 1, m_crStart, 0, 0, 1, 1, 0x00FFFFFF, 0,
                            0,  0,    0x00FFFFFF, 0, 0, 0, 5, 5, 0};
    m_pBackground = nullptr;
    m_nNewWidth = m_nNewHeight = 0;
    m_pForeground = nullptr;
    memset(&m_Text, 0, sizeof m_Text);
    m_Text.uStructSize = DLG_TEXTDLGPARM_SIZE;
    // the dialog edits the text in place: each object has its own copy
    memcpy(m_szSampleText, kSampleText, sizeof kSampleText);
    m_Text.pszSampleText = m_szSampleText;
    m_Text.uSampleTextLen = sizeof kSampleText - 1;
    m_Text.nAngle = 0;
    m_Text.uStyle = 1;
    m_Text.uAlign = 272;
    m_Text.bWordWrap = 1;
    m_Text.hFont = nullptr;
    m_Text.crText = 0x00FF0000;
    m_Text.crBorder = 0x00FFFFFF;
    m_Text.crShadow = 0;
    m_Text.nShadowX = 5;
    m_Text.nShadowY = 5;
    m_Text.bUseForeImage = 0;
    memset(&m_Transition, 0, sizeof m_Transition);
    m_Transition = _TRANSDLGPARM{52, 1000, m_crBack, m_crStart, 120, 2000, 5, 20, 1, 0, 0, 2, 0x0000FFFF};
    m_bHelpButton = 0;
    delete[] m_pLUT;
    m_pLUT = nullptr;
    m_uLUTLength = 0;
    m_nLowBit = 1;
    m_nHighBit = 11;
    m_uLowLevel = 0;
    m_uHighLevel = 1;
}

// ---- bitmap, switches, accessors ----------------------------------------------------

int YDialog::SetBitmap(YBitmapBase *pBitmap) {
    m_pBitmap = pBitmap;
    if (pBitmap) {
        m_nNewWidth = pBitmap->GetWidth();
        m_nNewHeight = pBitmap->GetHeight();
    }
    memset(m_szFileName, 0, sizeof m_szFileName);
    if (!Registered(pBitmap) || !pBitmap->IsFileNameEnabled()) return 0;
    UINT size = sizeof m_szFileName;
    return int(pBitmap->GetFileName(m_szFileName, &size));
}

YBitmapBase *YDialog::GetBitmap() { return m_pBitmap; }
int YDialog::IsValid() { return m_pBitmap ? 1 : 0; }

UINT YDialog::EnablePreview(UINT bEnable) { return std::exchange(m_bPreview, bEnable); }
UINT YDialog::IsPreviewEnabled() { return m_bPreview; }
UINT YDialog::EnableAutoProcess(UINT bEnable) { return std::exchange(m_bAutoProcess, bEnable); }
UINT YDialog::IsAutoProcessEnabled() { return m_bAutoProcess; }
UINT YDialog::EnableHelpButton(UINT bEnable) { return std::exchange(m_bHelpButton, bEnable); }
UINT YDialog::IsHelpButtonEnabled() { return m_bHelpButton; }

#define YDIALOG_FIELD(Type, Name, member)                                                                              \
    Type YDialog::Get##Name() { return member; }                                                                       \
    int YDialog::Set##Name(Type value) {                                                                               \
        member = value;                                                                                                \
        return Recorded(1);                                                                                            \
    }
YDIALOG_FIELD(long, Angle, m_lAngle)
YDIALOG_FIELD(UINT, AngleFlag, m_uAngleFlag)
YDIALOG_FIELD(int, NewWidth, m_nNewWidth)
YDIALOG_FIELD(int, NewHeight, m_nNewHeight)
YDIALOG_FIELD(int, BitsPerPixel, m_nBitsPerPixel)
YDIALOG_FIELD(UINT, Direction, m_uDirection)
YDIALOG_FIELD(UINT, Depth, m_uDepth)
YDIALOG_FIELD(int, Range, m_nRange)
YDIALOG_FIELD(UINT, Channel, m_uChannel)
YDIALOG_FIELD(UINT, Gamma, m_uGamma)
YDIALOG_FIELD(UINT, LowRange, m_uLowRange)
YDIALOG_FIELD(UINT, HighRange, m_uHighRange)
YDIALOG_FIELD(int, Change, m_nChange)
YDIALOG_FIELD(int, LowBit, m_nLowBit)
YDIALOG_FIELD(int, HighBit, m_nHighBit)
YDIALOG_FIELD(UINT, LowLevel, m_uLowLevel)
YDIALOG_FIELD(UINT, HighLevel, m_uHighLevel)
YDIALOG_FIELD(COLORREF, StartColor, m_crStart)
YDIALOG_FIELD(COLORREF, EndColor, m_crEnd)
YDIALOG_FIELD(COLORREF, BackColor, m_crBack)
YDIALOG_FIELD(YBitmapBase *, BackgroundBitmap, m_pBackground)
YDIALOG_FIELD(YBitmapBase *, ForegroundBitmap, m_pForeground)
#undef YDIALOG_FIELD

UINT YDialog::GetColorResFlags() { return m_uColorResFlags; }
UINT YDialog::GetProcess() { return m_uProcess; }
UINT YDialog::IsSpatialFilter() { return m_bSpatial; }
uint32_t *YDialog::GetLookUpTable() { return m_pLUT; }
UINT YDialog::GetLookUpTableLength() { return m_uLUTLength; }
UINT YDialog::GetResizeFlags() { return m_uResizeFlags; }
UINT YDialog::GetSpatialFilter() { return m_bSpatial ? m_uSpatialFilter : 0; }
UINT YDialog::GetBinaryFilter() { return m_bSpatial ? 0 : m_uBinaryFilter; }

int YDialog::SetResizeFlags(UINT uFlags) {
    if (uFlags != 0 && uFlags != 2 && uFlags != 4) return Recorded(kInvalid);
    m_uResizeFlags = uFlags;
    return Recorded(1);
}

// ---- file name and records ------------------------------------------------------------

int YDialog::SetFileName(const char *pszName) {
    if (!pszName) return Recorded(kInvalid);
    if (pszName != m_szFileName) {
        const size_t n = strnlen(pszName, sizeof m_szFileName - 1);
        memmove(m_szFileName, pszName, n);
        m_szFileName[n] = 0;
    }
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    memcpy(m_Open.szFileName, m_szFileName, sizeof m_Open.szFileName);
    memcpy(m_Save.szFileName, m_szFileName, sizeof m_Save.szFileName);
    if (Registered(m_pBitmap) && m_pBitmap->IsFileNameEnabled()) m_pBitmap->SetFileName(m_szFileName);
    return Recorded(1);
}

int YDialog::GetFileName(char *pszBuffer, UINT uSize) {
    if (!pszBuffer || !uSize) return Recorded(kInvalid);
    const size_t length = strlen(m_szFileName);
    if (length < uSize) {
        memcpy(pszBuffer, m_szFileName, length + 1);
    } else {
        // a buffer of 1 holds only the terminator
        const size_t cut = uSize >= 2 ? uSize - 2 : 0;
        memcpy(pszBuffer, m_szFileName, cut);
        pszBuffer[cut] = 0;
    }
    return Recorded(1);
}

int YDialog::SetOpenFileName(OPENFILENAMEA *pRecord) {
    if (!pRecord) return Recorded(kInvalid);
    m_ofn = *pRecord;
    if (pRecord->lpstrFile) SetFileName(pRecord->lpstrFile);
    return Recorded(1);
}

void YDialog::GetOpenFileNameA(OPENFILENAMEA *pRecord) {
    if (!pRecord) return;
    *pRecord = m_ofn;
    pRecord->lStructSize = kFileRecordSize;
}

int YDialog::SetFileOpenParameters(_FILEOPENPARM *pRecord) {
    if (!pRecord) return Recorded(kInvalid);
    m_Open = *pRecord;
    if (m_Open.szFileName[0]) {
        char name[sizeof m_Open.szFileName];
        memcpy(name, m_Open.szFileName, sizeof name);
        name[sizeof name - 1] = 0;
        SetFileName(name);
    }
    return Recorded(1);
}
void YDialog::GetFileOpenParameters(_FILEOPENPARM *pRecord) {
    if (pRecord) *pRecord = m_Open;
}
int YDialog::SetFileSaveParameters(_FILESAVEPARM *pRecord) {
    if (!pRecord) return Recorded(kInvalid);
    m_Save = *pRecord;
    if (m_Save.szFileName[0]) {
        char name[sizeof m_Save.szFileName];
        memcpy(name, m_Save.szFileName, sizeof name);
        name[sizeof name - 1] = 0;
        SetFileName(name);
    }
    return Recorded(1);
}
void YDialog::GetFileSaveParameters(_FILESAVEPARM *pRecord) {
    if (pRecord) *pRecord = m_Save;
}

int YDialog::SetEffectParameters(_EFXDLGPARM *pRecord) { return StoreRecord(m_Effect, pRecord); }
void YDialog::GetEffectParameters(_EFXDLGPARM *pRecord) { GiveRecord(m_Effect, pRecord, 36); }
int YDialog::SetGradientParameters(_GRADDLGPARM *pRecord) { return StoreRecord(m_Gradient, pRecord); }
void YDialog::GetGradientParameters(_GRADDLGPARM *pRecord) { GiveRecord(m_Gradient, pRecord, 20); }
int YDialog::SetContourParameters(_CONTOURDLGPARM *pRecord) { return StoreRecord(m_Contour, pRecord); }
void YDialog::GetContourParameters(_CONTOURDLGPARM *pRecord) { GiveRecord(m_Contour, pRecord, 18); }
int YDialog::SetShapeParameters(_SHAPEDLGPARM *pRecord) { return StoreRecord(m_Shape, pRecord); }
void YDialog::GetShapeParameters(_SHAPEDLGPARM *pRecord) { GiveRecord(m_Shape, pRecord, 80); }
int YDialog::SetTextParameters(_TEXTDLGPARM *pRecord) { return StoreRecord(m_Text, pRecord); }
void YDialog::GetTextParameters(_TEXTDLGPARM *pRecord) { GiveRecord(m_Text, pRecord, DLG_TEXTDLGPARM_SIZE); }
int YDialog::SetTransitionParameters(_TRANSDLGPARM *pRecord) { return StoreRecord(m_Transition, pRecord); }
void YDialog::GetTransitionParameters(_TRANSDLGPARM *pRecord) { GiveRecord(m_Transition, pRecord, 52); }

// ---- the common course --------------------------------------------------------------------

UINT YDialog::PrepareUIFlags(UINT uCode, UINT *puFlags) {
    const DialogCode *c = CodeOf(uCode);
    if (c && c->autoBit) *puFlags = m_bAutoProcess ? *puFlags | c->autoBit : *puFlags & ~c->autoBit;
    if (c && c->previewBit) *puFlags = m_bPreview ? *puFlags | c->previewBit : *puFlags & ~c->previewBit;
    return *puFlags;
}

YxCOMMDLGHELPCB YDialog::Help() { return IsCallBackEnabled() ? &DialogHelpCS : nullptr; }

template <class Call, class Restore>
int YDialog::Course(UINT uCode, UINT uFlags, Call call, Restore restore, int nChecks) {
    // the open dialog loads into an empty bitmap too; the save dialog checks
    // after telling its start
    auto checks = [&]() -> int {
        if (!m_bAutoProcess) return 1;
        if (!Registered(m_pBitmap)) return kNotRegistered;
        if (nChecks != kCheckRegistered && !m_pBitmap->IsAllocated()) return kNotAllocated;
        return 1;
    };
    if (nChecks != kCheckAfterStart)
        if (const int failed = checks(); failed != 1) return Recorded(failed);
    YBitmapBase *const kept = m_pBitmap;
    PrepareUIFlags(uCode, &uFlags);
    const bool notify = Registered(kept) && kept->IsChangeNotificationEnabled();
    if (notify) {
        const int refused = kept->StartChanging(uCode, kCategoryDialog);
        if (refused != 1) return Recorded(refused);
    }
    if (nChecks == kCheckAfterStart)
        if (const int failed = checks(); failed != 1) return Recorded(failed);
    const int status = call(uFlags);
    if (status != 1) restore();
    m_pBitmap = kept;
    if (notify && Registered(kept) && (status == 1 || kept->IsAlwaysEndNotification()))
        kept->EndChanging(uCode, kCategoryDialog, status);
    const DialogCode *c = CodeOf(uCode);
    if (m_bAutoProcess && Registered(kept) && kept->IsAlwaysEndNotification() && c && c->operation) {
        kept->EndChanging(UINT(Reported(*c, uFlags)), kCategoryApplied, status);
    }
    return Recorded(status);
}

namespace {

struct_YORL_Bitmap *HandleOf(YBitmapBase *pBitmap) { return pBitmap ? pBitmap->GetHandle() : nullptr; }

template <class Fn, class... Args> int Dlg(Fn *pfn, Args... args) {
    return CallCell(pfn, kDialogsNotLoaded, args...);
}

} // namespace

int YDialog::DoModalGetAngle(HWND hWnd, UINT uFlags) {
    const long angle = m_lAngle;
    const COLORREF back = m_crBack;
    return Course(107, uFlags, [&](UINT f) {
        int32_t a = int32_t(m_lAngle);
        const int status = Dlg(_pY_DlgGetAngle, hWnd, HandleOf(m_pBitmap), &a, &m_uAngleFlag, &m_uResizeFlags,
                               &m_crBack, f, Help(), static_cast<void *>(this));
        m_lAngle = a;
        return status;
    }, [&] {
        m_lAngle = angle;
        m_crBack = back;
    });
}

int YDialog::DoModalGetSize(HWND hWnd, UINT uFlags) {
    const int w = m_nNewWidth, h = m_nNewHeight;
    return Course(108, uFlags, [&](UINT f) {
        return Dlg(_pY_DlgGetSize, hWnd, HandleOf(m_pBitmap), &m_nNewWidth, &m_nNewHeight, f, Help(),
                   static_cast<void *>(this));
    }, [&] {
        m_nNewWidth = w;
        m_nNewHeight = h;
    });
}

int YDialog::DoModalGetFilter(HWND hWnd, UINT uFlags) {
    const UINT spatial = m_uSpatialFilter, binary = m_uBinaryFilter;
    return Course(109, uFlags, [&](UINT f) {
        void *s = reinterpret_cast<void *>(uintptr_t(m_uSpatialFilter));
        void *b = reinterpret_cast<void *>(uintptr_t(m_uBinaryFilter));
        const int status = Dlg(_pY_DlgGetFilter, hWnd, HandleOf(m_pBitmap), &s, &b, &m_bSpatial, f, Help(),
                               static_cast<void *>(this));
        m_uSpatialFilter = UINT(reinterpret_cast<uintptr_t>(s));
        m_uBinaryFilter = UINT(reinterpret_cast<uintptr_t>(b));
        return status;
    }, [&] {
        m_uSpatialFilter = spatial;
        m_uBinaryFilter = binary;
    });
}

int YDialog::DoModalGetChange(HWND hWnd, UINT uFlags) {
    const int change = m_nChange;
    const UINT process = m_uProcess;
    return Course(110, uFlags, [&](UINT f) {
        int32_t c = m_nChange;
        const int status = Dlg(_pY_DlgGetChange, hWnd, HandleOf(m_pBitmap), &c, &m_uProcess, f, Help(),
                               static_cast<void *>(this));
        m_nChange = c;
        return status;
    }, [&] {
        m_nChange = change;
        m_uProcess = process;
    });
}

int YDialog::DoModalGetGamma(HWND hWnd) {
    const UINT gamma = m_uGamma;
    return Course(111, 0, [&](UINT f) {
        return Dlg(_pY_DlgGetGamma, hWnd, HandleOf(m_pBitmap), &m_uGamma, f, Help(), static_cast<void *>(this));
    }, [&] { m_uGamma = gamma; });
}

int YDialog::DoModalGetNoise(HWND hWnd) {
    const int range = m_nRange;
    const UINT channel = m_uChannel;
    return Course(112, 0, [&](UINT f) {
        uint32_t r = uint32_t(m_nRange);
        const int status = Dlg(_pY_DlgGetNoise, hWnd, HandleOf(m_pBitmap), &r, &m_uChannel, f, Help(),
                               static_cast<void *>(this));
        m_nRange = int(r);
        return status;
    }, [&] {
        m_nRange = range;
        m_uChannel = channel;
    });
}

int YDialog::DoModalGetEmboss(HWND hWnd) {
    const UINT direction = m_uDirection, depth = m_uDepth;
    return Course(113, 0, [&](UINT f) {
        return Dlg(_pY_DlgGetEmboss, hWnd, HandleOf(m_pBitmap), &m_uDirection, &m_uDepth, f, Help(),
                   static_cast<void *>(this));
    }, [&] {
        m_uDirection = direction;
        m_uDepth = depth;
    });
}

int YDialog::DoModalGetRange(HWND hWnd) {
    const UINT low = m_uLowRange, high = m_uHighRange;
    return Course(114, 0, [&](UINT f) {
        return Dlg(_pY_DlgGetRange, hWnd, HandleOf(m_pBitmap), &m_uLowRange, &m_uHighRange, f, Help(),
                   static_cast<void *>(this));
    }, [&] {
        m_uLowRange = low;
        m_uHighRange = high;
    });
}

int YDialog::DoModalColorRes(HWND hWnd, UINT uFlags) {
    const int bits = m_nBitsPerPixel;
    const UINT flags = m_uColorResFlags;
    return Course(115, uFlags, [&](UINT f) {
        int32_t b = m_nBitsPerPixel;
        const int status = Dlg(_pY_DlgColorRes, hWnd, HandleOf(m_pBitmap), &b, &m_uColorResFlags, f, Help(),
                               static_cast<void *>(this));
        m_nBitsPerPixel = b;
        return status;
    }, [&] {
        m_nBitsPerPixel = bits;
        m_uColorResFlags = flags;
    });
}

int YDialog::DoModalGetEffect(HWND hWnd, UINT uFlags) {
    const _EFXDLGPARM kept = m_Effect;
    return Course(118, uFlags, [&](UINT f) {
        return Dlg(_pY_DlgGetEffect, hWnd, HandleOf(m_pBitmap), &m_Effect, f, Help(), static_cast<void *>(this));
    }, [&] { m_Effect = kept; });
}

int YDialog::DoModalGetShape(HWND hWnd, UINT uFlags) {
    const _SHAPEDLGPARM kept = m_Shape;
    return Course(119, uFlags, [&](UINT f) {
        return Dlg(_pY_DlgGetShape, hWnd, HandleOf(m_pBitmap), HandleOf(m_pBackground), &m_Shape, f, Help(),
                   static_cast<void *>(this));
    }, [&] { m_Shape = kept; });
}

int YDialog::DoModalGetText(HWND hWnd, UINT uFlags) {
    const _TEXTDLGPARM kept = m_Text;
    return Course(120, uFlags, [&](UINT f) {
        return Dlg(_pY_DlgGetText, hWnd, HandleOf(m_pBitmap), HandleOf(m_pForeground), &m_Text, f, Help(),
                   static_cast<void *>(this));
    }, [&] { m_Text = kept; });
}

int YDialog::DoModalGetGradient(HWND hWnd, UINT uFlags) {
    const _GRADDLGPARM kept = m_Gradient;
    return Course(121, uFlags, [&](UINT f) {
        return Dlg(_pY_DlgGetGradient, hWnd, HandleOf(m_pBitmap), &m_Gradient, f, Help(), static_cast<void *>(this));
    }, [&] { m_Gradient = kept; });
}

int YDialog::DoModalGetTransition(HWND hWnd, UINT uFlags) {
    const _TRANSDLGPARM kept = m_Transition;
    return Course(122, uFlags, [&](UINT f) {
        return Dlg(_pY_DlgGetTransition, hWnd, HandleOf(m_pBitmap), &m_Transition, f, Help(),
                   static_cast<void *>(this));
    }, [&] { m_Transition = kept; });
}

int YDialog::DoModalGetContourFilter(HWND hWnd, UINT uFlags) {
    const _CONTOURDLGPARM kept = m_Contour;
    return Course(106, uFlags, [&](UINT f) {
        return Dlg(_pY_DlgContourFilter, hWnd, HandleOf(m_pBitmap), &m_Contour, f, Help(), static_cast<void *>(this));
    }, [&] { m_Contour = kept; });
}

// ---- file dialogs ----------------------------------------------------------------------------

void YDialog::PrepareFileRecord(HWND hWnd, const char *pszTitle) {
    m_ofn.lStructSize = kFileRecordSize;
    m_ofn.hwndOwner = hWnd;
    if (!m_ofn.lpstrFile) m_ofn.lpstrFile = m_szFileName;
    if (m_ofn.lpstrFile == m_szFileName) m_ofn.nMaxFile = sizeof m_szFileName;
    if (!m_ofn.lpstrTitle) m_ofn.lpstrTitle = pszTitle;
    BarsToZeros(m_ofn.lpstrFilter);
}

int YDialog::DoModalFileOpen(HWND hWnd, UINT uFlags) {
    char name[sizeof m_szFileName];
    memcpy(name, m_szFileName, sizeof name);
    const OPENFILENAMEA record = m_ofn;
    const _FILEOPENPARM open = m_Open;
    const bool ownTitle = m_ofn.lpstrTitle != nullptr;
    if (m_bAutoProcess && !Registered(m_pBitmap)) return Recorded(kNotRegistered);
    if (m_bAutoProcess) {
        m_Open.pBitmap = m_pBitmap->GetHandle();
        if (m_pBitmap->IsAllocated())
            m_pBitmap->Free();
        else
            m_pBitmap->Initialize(0, 0, 0);
        if (m_Open.pThumbnail && _pY_InitBitmap) _pY_InitBitmap(m_Open.pThumbnail, 0, 0, 0);
        memcpy(m_Open.szFileName, m_szFileName, sizeof m_Open.szFileName);
    } else if (!m_bAutoProcess) {
        m_Open.pBitmap = nullptr;
    }
    PrepareFileRecord(hWnd, "Open File");
    const int status = Course(104, uFlags, [&](UINT f) {
        return Dlg(_pY_DlgFileOpen, hWnd, &m_ofn, &m_Open, f, Help(), static_cast<void *>(this));
    }, [&] {
        memcpy(m_szFileName, name, sizeof name);
        m_ofn = record;
        m_Open = open;
    }, kCheckRegistered);
    if (!ownTitle) m_ofn.lpstrTitle = nullptr;
    if (status == 1 && m_ofn.lpstrFile) SetFileName(m_ofn.lpstrFile);
    return status;
}

int YDialog::DoModalFileSave(HWND hWnd, UINT uFlags, _FILESAVEFORMAT *pFormats, int nCount) {
    if (nCount <= 0 || !pFormats) {
        pFormats = nullptr;
        nCount = 0;
    }
    char name[sizeof m_szFileName];
    memcpy(name, m_szFileName, sizeof name);
    const OPENFILENAMEA record = m_ofn;
    const _FILESAVEPARM save = m_Save;
    const bool ownTitle = m_ofn.lpstrTitle != nullptr;
    PrepareFileRecord(hWnd, "Save File");
    m_ofn.Flags = 0;
    m_ofn.nFileOffset = 0;
    m_ofn.nFileExtension = 0;
    m_ofn.lpfnHook = nullptr;
    if (m_bAutoProcess && Registered(m_pBitmap)) {
        m_Save.pBitmap = m_pBitmap->GetHandle();
        memcpy(m_Save.szFileName, m_szFileName, sizeof m_Save.szFileName);
    }
    const int status = Course(116, uFlags, [&](UINT f) {
        return Dlg(_pY_DlgFileSave, hWnd, &m_ofn, &m_Save, f, static_cast<const _FILESAVEFORMAT *>(pFormats),
                   int32_t(nCount), Help(), static_cast<void *>(this));
    }, [&] {
        memcpy(m_szFileName, name, sizeof name);
        m_ofn = record;
        m_Save = save;
    }, kCheckAfterStart);
    if (!ownTitle) m_ofn.lpstrTitle = nullptr;
    if (status == 1 && m_ofn.lpstrFile) SetFileName(m_ofn.lpstrFile);
    return status;
}

int YDialog::DoModalGetDirectory(char *pszDirectory, int nSize, HWND hWnd, UINT uFlags) {
    if (!pszDirectory) return Recorded(kInvalid);
    const OPENFILENAMEA record = m_ofn;
    const bool ownTitle = m_ofn.lpstrTitle != nullptr;
    if (!ownTitle) m_ofn.lpstrTitle = "Select Directory";
    BarsToZeros(m_ofn.lpstrFilter);
    const int status = Course(105, uFlags, [&](UINT f) {
        uint32_t index = m_ofn.nFilterIndex;
        const int result = Dlg(_pY_DlgGetDirectory, hWnd, pszDirectory, int32_t(nSize), m_ofn.lpstrFilter, &index,
                               m_ofn.lpstrTitle, f, Help(), static_cast<void *>(this));
        if (result == 1) m_ofn.nFilterIndex = index;
        return result;
    }, [&] { m_ofn = record; });
    if (!ownTitle) m_ofn.lpstrTitle = nullptr;
    return status;
}

// ---- window level ------------------------------------------------------------------------------

int YDialog::DoModalWindowLevel(HWND hWnd, UINT bKeepTable) {
    if (m_bAutoProcess) {
        if (!Registered(m_pBitmap)) return Recorded(kNotRegistered);
        if (!m_pBitmap->IsAllocated()) return Recorded(kNotAllocated);
    }
    if (!Registered(m_pBitmap) || !m_pBitmap->IsGrayScale()) return Recorded(kBadDepth);
    const int depth = m_pBitmap->GetBitsPerPixel();
    if (depth != 12 && depth != 16) return Recorded(kBadDepth);
    // kept before the suggestions replace any -1
    const int lowBit = m_nLowBit, highBit = m_nHighBit;
    const UINT lowLevel = m_uLowLevel, highLevel = m_uHighLevel;
    const COLORREF start = m_crStart, end = m_crEnd;
    struct_YORL_Bitmap *handle = m_pBitmap->GetHandle();
    int minBit = 0, maxBit = 0;
    uint32_t minValue = 0, maxValue = 0;
    if (_pY_GetMinMaxBits) _pY_GetMinMaxBits(handle, &minBit, &maxBit);
    if (_pY_GetMinMaxVal) _pY_GetMinMaxVal(handle, &minValue, &maxValue);
    const uint32_t centre = minValue / 2 + maxValue / 2;
    const auto low = uint32_t(double(centre) * 0.9);
    const auto high = uint32_t(double(centre) + double(centre) * 0.1);
    if (m_nLowBit == -1) m_nLowBit = minBit;
    if (m_nHighBit == -1) m_nHighBit = maxBit;
    if (m_uLowLevel == UINT(-1)) m_uLowLevel = low;
    if (m_uHighLevel == UINT(-1)) m_uHighLevel = high;
    // a span outside 1..16 bits would size the table from nothing
    const int span = handle->nHighBit - handle->nLowBit + 1;
    if (span < 1 || span > 16) return Recorded(kBadDepth);
    const UINT length = 1u << span;
    uint32_t *previous = m_pLUT;
    const UINT previousLength = m_uLUTLength;
    m_pLUT = new (std::nothrow) uint32_t[length]();
    if (!m_pLUT) {
        m_pLUT = nullptr;
        m_uLUTLength = 0;
        delete[] previous;
        return Recorded(-1);
    }
    m_uLUTLength = length;
    const int status = Course(117, 0, [&](UINT f) {
        return Dlg(_pY_DlgWindowLevel, hWnd, handle, reinterpret_cast<RGBQUAD *>(m_pLUT), uint32_t(m_uLUTLength),
                   m_nLowBit, m_nHighBit, &m_uLowLevel, &m_uHighLevel, &m_crStart, &m_crEnd, f, Help(),
                   static_cast<void *>(this));
    }, [&] {
        delete[] m_pLUT;
        m_pLUT = previous;
        previous = nullptr;
        m_uLUTLength = previousLength;
        m_nLowBit = lowBit;
        m_nHighBit = highBit;
        m_uLowLevel = lowLevel;
        m_uHighLevel = highLevel;
        m_crStart = start;
        m_crEnd = end;
    });
    if (status == 1) {
        delete[] previous;
        if (!bKeepTable) {
            delete[] m_pLUT;
            m_pLUT = nullptr;
            m_uLUTLength = 0;
        }
    }
    return status;
}

// ---- help, texts, font ----------------------------------------------------------------------------

void YDialog::DialogHelpCS(int32_t nDialog, int32_t nControl, void *pUserData) {
    if (pUserData) static_cast<YDialog *>(pUserData)->DialogHelpCallBack(nDialog, nControl);
}

int YDialog::GetString(UINT uIndex, char *pszBuffer) {
    return Recorded(CallCell(_pY_DlgGetString, kDialogsNotLoaded, uIndex, pszBuffer));
}
int YDialog::GetStringLen(UINT uIndex, UINT *puLength) {
    return Recorded(CallCell(_pY_DlgGetStringlen, kDialogsNotLoaded, uIndex, puLength));
}
int YDialog::SetString(UINT uIndex, const char *pszText) {
    return Recorded(CallCell(_pY_DlgSetString, kDialogsNotLoaded, uIndex, pszText));
}
HFONT YDialog::SetFont(HFONT hFont) {
    if (!_pY_DlgSetFont) {
        RecordError(kDialogsNotLoaded);
        return nullptr;
    }
    return _pY_DlgSetFont(hFont);
}
