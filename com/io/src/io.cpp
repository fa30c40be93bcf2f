// The I/O object: the load road (a target prepared and restored on every
// path, each page handed to the Raster through a block of its own), the
// information road with the file facts, and the save road with pages,
// memory blocks, byte arrays and a save at an offset of a file.
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators

#include "io.h"

#include "boundimage.h"
#include "fileio.h"
#include "handover.h"
#include "imageserver.h"
#include "metadata.h"
#include "scale.h"
#include "status.h"
#include "urldownload.h"
#include "viewlink.h"
#include "yxcomio_unbuilt.h"

#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>
#include <yx/yxwintrust.h>

#include <dlfcn.h>
#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace yxio {
namespace {

using yxcom::Axis;

// Loads, inspects and saves images for a Raster object through the engine's C calls, reporting to
// COM clients by status codes and events. A load runs in three steps: BeginLoad prepares the
// target Raster and the engine, the engine calls back into Rows as it decodes, and FinishLoad
// restores the target. Feeds and URL loads stretch the same steps over several calls, with m_busy
// refusing a second load meanwhile. Information calls go through InfoRoad, and saves open the
// Raster's current bitmap through OpenCurrent. Engine statuses use 1 for success, and nearly all
// results leave through Ret.
bool IsTrue(VARIANT_BOOL v) { return v != VARIANT_FALSE; }
// VARIANT_TRUE is -1, not 1, so a C++ bool has to be mapped and can't simply be cast.
VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// The value passes through uint32_t first so that a negative LONG isn't sign-extended: -16 becomes
// 0xFFFFFFF0, not 0xFFFFFFFFFFFFFFF0.
template <class T> T HandleOf(LONG v) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
}
// The counterpart of HandleOf keeps the low 32 bits, so the round trip gives back the same handle
// only while its value fits in 32 bits.
template <class T> LONG LongOf(T h) { return static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))); }

// The bytes a byte array or a string supplies; false for anything else.
bool ArrayBytes(const VARIANT *v, std::vector<uint8_t> *out) {
    // The output is emptied before any check, so a false return leaves no bytes of an earlier call
    // behind.
    out->clear();
    if (!v) return false;
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    // The by-reference bit is split off so that direct and by-reference values share the tests
    // below. A VARIANT reference whose pointer is null stops the loop above, has no array bit and
    // ends as false.
    const VARTYPE vt = v->vt & ~VT_BYREF;
    const bool byref = (v->vt & VT_BYREF) != 0;
    if (vt == VT_BSTR) {
        BSTR s = byref ? (v->pbstrVal ? *v->pbstrVal : nullptr) : v->bstrVal;
        const std::string a = yxcom::AnsiText(s);
        out->assign(a.begin(), a.end());
        // A string supplies its terminating zero as data too: "AB" gives three bytes, 41 42 00,
        // and ArraySize reports 3 for it.
        out->push_back(0);
        return true;
    }
    if (!(vt & VT_ARRAY)) return false;
    SAFEARRAY *sa = byref ? (v->pparray ? *v->pparray : nullptr) : v->parray;
    // Element size is tested rather than element type, so signed and unsigned byte arrays both
    // pass, while an array of 16-bit integers or one with two dimensions is refused.
    if (!sa || sa->cDims != 1 || sa->cbElements != 1) return false;
    const uint32_t count = sa->rgsabound[0].cElements;
    void *data = nullptr;
    if (FAILED(SafeArrayAccessData(sa, &data))) return false;
    // The bytes are copied while the array is locked, so the result doesn't depend on the caller's
    // array after this call.
    out->assign(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + count);
    SafeArrayUnaccessData(sa);
    return true;
}

// A global block holding bytes, freed with the holder.
struct GlobalBytes {
    // The count n must not exceed bytes.size(), since n bytes are copied from it; both users pass
    // the smaller of the requested and the available size. When the allocation fails h stays null,
    // and they test for that before going on.
    explicit GlobalBytes(const std::vector<uint8_t> &bytes, size_t n) {
        // A movable block of zero bytes would be allocated in a discarded state with nothing to
        // lock, so an empty input still gets one byte.
        h = GlobalAlloc(GMEM_MOVEABLE, n ? n : 1);
        if (h && n) {
            void *p = GlobalLock(h);
            std::memcpy(p, bytes.data(), n);
            GlobalUnlock(h);
        }
    }
    ~GlobalBytes() {
        if (h) GlobalFree(h);
    }
    // Copying is ruled out because two holders of one handle would free it twice.
    GlobalBytes(const GlobalBytes &) = delete;
    GlobalBytes &operator=(const GlobalBytes &) = delete;
    HGLOBAL h = nullptr;
};

// A view member called by DISPID: method arguments in declared order.
HRESULT CallView(IDispatch *view, DISPID id, WORD flags, std::initializer_list<VARIANT> args, VARIANT *result) {
    // IDispatch::Invoke expects the arguments last to first. A call with (a, b, c) is therefore
    // stored as c, b, a, and callers can list them as the member declares them.
    std::vector<VARIANT> rev(args.begin(), args.end());
    std::reverse(rev.begin(), rev.end());
    // With no arguments, as for the property read in PaintWhileLoad, the array pointer is null and
    // the count zero.
    DISPPARAMS dp{rev.empty() ? nullptr : rev.data(), nullptr, static_cast<UINT>(rev.size()), 0};
    return view->Invoke(id, IID_NULL, 0x400, flags, &dp, result, nullptr, nullptr);
}
VARIANT LongArg(LONG v) {
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_I4;
    a.lVal = v;
    return a;
}

// A Raster taken for one operation, released when it ends.
struct Target {
    // Holds one counted reference. Code that wants to keep the Raster longer takes the pointer and
    // sets this member to null, as StartFeedLoad and BitmapDataPath do, and the destructor then
    // releases nothing.
    IYorlRaster *raster = nullptr;
    ~Target() {
        if (raster) raster->Release();
    }
    // False for a null pointer and for an object that isn't a Raster, which callers answer with
    // -13. Call it once per Target: a second success would overwrite the first reference without
    // releasing it.
    bool Take(IDispatch *p) {
        return p && SUCCEEDED(p->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&raster))) && raster;
    }
};

class RasterIO;

// One object holds the settings, the record of the last file information and the state of the
// single load that may run at a time. Settings made through properties stay in force from one
// operation to the next, while the running-operation fields are set by BeginLoad and cleared by
// FinishLoad.
class RasterIO final : public IYorlRasterIOUnbuilt,
                       public YxComObjectRoot,
                       public YxComPointContainer,
                       public YxComClassInfo,
                       public ISupportErrorInfo,
                       public yxcom::UrlDownloadClient {
public:
    static constexpr bool kAggregatable = true;

    explicit RasterIO(IUnknown *outer)
        : YxComObjectRoot(outer), YxComClassInfo(&YxComCoClass_YorlRasterIO), m_events(this, DIID__YorlRasterIOEvents) {
        SetPoints({&m_events});
        // GHND gives zeroed memory, so the bitmap record starts out empty. The block stays locked
        // for the object's whole life, which keeps m_bitmap valid as a plain pointer; if the
        // allocation fails it is null and the load methods answer -13.
        m_hBitmap = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
        if (m_hBitmap) m_bitmap = static_cast<struct_YORL_Bitmap *>(GlobalLock(m_hBitmap));
        // The PDF, viewport and view mode settings start from what the engine reports, so a client
        // that changes none of them hands the same values back when a load begins.
        Y_GetPDFOptions(&m_engine.pdf, sizeof m_engine.pdf);
        Y_2DGetViewport(&m_engine.viewportWidth, &m_engine.viewportHeight);
        m_engine.viewMode = Y_2DGetViewMode();
        // Sizes are in twips until an operation reads the scale of a Raster through TakeScale.
        m_scale.scaleMode = yxcom::kScaleTwip;
    }
    ~RasterIO() override {
        // a binding still running is stopped, unheard, and so is its feed;
        // the Raster is let go
        m_download.Stop();
        // This has to come before the bitmap is freed below, because ending a feed runs
        // FinishLoad, which still uses m_bitmap and the target Raster.
        if (m_feed || m_feedRaster) EndFeed(-100);
        m_events.UnadviseAll();
        // Bit 1 of uFlags marks a record that holds bitmap data. It is tested before Y_FreeBitmap
        // throughout the class, since the record is often empty between pages.
        if (m_bitmap && (m_bitmap->uFlags & 1)) Y_FreeBitmap(m_bitmap);
        if (m_hBitmap) {
            GlobalUnlock(m_hBitmap);
            GlobalFree(m_hBitmap);
        }
    }
    YX_COM_IUNKNOWN

    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override { return iid == IID_IYorlRasterIO ? S_OK : S_FALSE; }
    HRESULT Unbuilt(bool property, SHORT *code) override { return Ret(-16, code, property); }

    // ---- callbacks -------------------------------------------------------------------
    int Status(int percent) {
        {
            // The lock is held while the handlers run. It is recursive, so a handler that calls
            // back into this object on the same thread and causes another event doesn't block
            // itself.
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            _YorlRasterIOEventsFire::ProgressStatus(m_events, static_cast<SHORT>(percent));
        }
        // The flag is read after the event, so a handler can stop the operation by switching
        // EnableProgressEvent off: the engine then gets -100 in place of 1.
        return m_progress ? 1 : -100;
    }
    // Answers the engine's request to describe raw data. The event comes first so that its handler
    // can set the LoadInfo properties, and the values are copied into the engine's record
    // afterwards.
    int LoadInfo(_LOADINFO *info) {
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            _YorlRasterIOEventsFire::LoadInfo(m_events);
        }
        // A format of 0 means that nobody described the data. The fields persist between loads, so
        // a description set earlier also counts without a handler.
        if (m_li.format == 0) return -9;
        if (!info) return -13;
        info->Format = m_li.format;
        info->Width = m_li.width;
        info->Height = m_li.height;
        info->BitsPerPixel = m_li.bits;
        info->XResolution = m_li.xres;
        info->YResolution = m_li.yres;
        info->Offset = m_li.offset;
        info->Flags = static_cast<uint32_t>(m_li.flags);
        // The palette travels only when the client set the palette bit in LoadInfoFlags; otherwise
        // the engine's own entries in the record are left as they are.
        if (info->Flags & LOADINFO_PALETTE) std::memcpy(info->rgbQuad, m_palette, sizeof info->rgbQuad);
        return 1;
    }
    // Receives decoded rows from the engine and decides whether the load goes on. It counts pages,
    // fires FilePage, lets a view take part, hands a completed page to the Raster and reports
    // progress. A return of 1 continues; -29 is the planned end after enough pages, which
    // FinishLoad turns into success; other values pass back to the engine as they are.
    int Rows(struct_file_information *fi, struct_YORL_Bitmap *page, void *buffer, uint32_t flags, int row, int lines) {
        if (!fi || !page) return -13;
        // A page begins when both flags are set. In a progressive load the first row comes again
        // with later passes, and testing the row flag alone would count one page several times.
        const bool first = (flags & READ_FIRST_ROW) && (flags & READ_FIRST_PASS);
        // With two pages wanted, the counter is 0 and then 1 at the first two pages, and the third
        // page finds 2 >= 2 and ends the load with -29. A wanted count of -1 becomes 4294967295 in
        // the comparison.
        if (first) {
            // unsigned: a negative page count never stops the load
            if (m_pagesLoaded >= static_cast<uint32_t>(m_pagesWanted)) return -29;
            ++m_pagesLoaded;
            // From here the bitmap record holds a page that the Raster hasn't received, and
            // HandPage does nothing unless this flag is set.
            m_pending = true;
            // The page's facts are copied before FilePage fires, so a handler that reads the Info
            // properties sees the page now starting.
            m_info = *fi;
            // the palette a LoadInfo handler described does not reach the page otherwise
            if (fi->Format == FILE_RAW && (m_li.flags & LOADINFO_PALETTE) && page->nBitsPerPixel <= 8)
                Y_PutBitmapColors(page, 0, 1 << page->nBitsPerPixel, m_palette);
            // The lock covers the event and is released at the end of this block, before the view
            // is called and before progress is reported.
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            _YorlRasterIOEventsFire::FilePage(m_events);
        }
        bool dropped = false;
        if (m_view) {
            // The view answers 0 when it has taken the frame, 1 to let the load carry on as usual,
            // and anything else ends up as the result for the engine.
            const int answer = ViewRows(fi, page, buffer, flags, row, lines);
            if (answer == 0) {
                // the view's playback took the frame: the handle goes, its data stays with the view
                m_pending = false;
                Y_ReleaseBitmap(page);
                Y_InitBitmap(page, 0, 0, 0);
                // The record is empty now, so the last-row step below must not try to hand it
                // over.
                dropped = true;
            } else if (answer != 1) {
                return answer;
            }
        }
        // Both flags are needed here too: after the last row of an early pass, a progressive page
        // is still coarse.
        if (!dropped && (flags & READ_LAST_ROW) && (flags & READ_LAST_PASS)) {
            HandPage();
            // For PDF the load ends as soon as the last wanted page is handed over, instead of
            // waiting for the first row of the page after it.
            if (fi->Format == FILE_RAS_PDF && m_pagesLoaded >= static_cast<uint32_t>(m_pagesWanted)) {
                Y_InitBitmap(m_bitmap, 0, 0, 0);
                return -29;
            }
        }
        if (m_progress) {
            // Counting restarts at the first row of a pass, so in a progressive load the
            // percentage runs from the start again with each pass. Setting the last percentage to
            // -1 lets a first result of 0 be reported too.
            if (flags & READ_FIRST_ROW) {
                m_rows = 0;
                m_lastPercent = -1;
            }
            m_rows += static_cast<uint32_t>(std::max(lines, 0));
            // A height of zero or less is taken as 1 to keep the division defined.
            const uint32_t h = page->nHeight > 0 ? static_cast<uint32_t>(page->nHeight) : 1;
            // The product is formed in 64 bits, as 50 million rows times 100 would no longer fit
            // in 32. With a height of 200, 50 rows give 25 percent, and the result is capped at
            // 100.
            const int percent = static_cast<int>(std::min<uint64_t>(100, uint64_t(m_rows) * 100 / h));
            // The event fires only when the whole percentage changes, so an image of 10000 rows
            // delivered one by one causes about a hundred events, not 10000.
            if (percent != m_lastPercent) {
                m_lastPercent = percent;
                return Status(percent);
            }
        }
        return 1;
    }
    // Supplies rows to the engine during a save with progress. It answers 0 when rows can't be
    // delivered; otherwise 1, or the result of Status when the percentage moved.
    int SaveRows(struct_YORL_Bitmap *bitmap, void *buffer, uint32_t row, uint32_t lines) {
        if (!bitmap || !buffer) return 0;
        // The byte count is worked out in 64 bits and refused above the 32-bit range, because the
        // row call below takes a 32-bit size and a cut value would ask for too little.
        const uint64_t bytes = uint64_t(lines) * static_cast<uint32_t>(bitmap->nBytesPerLine);
        if (bytes > UINT32_MAX) return 0;
        const int got = Y_GetBitmapRow(bitmap, buffer, static_cast<int>(row), static_cast<uint32_t>(bytes));
        // A short read counts as a failure, since the rest of the buffer would otherwise be
        // written to the file with whatever it held before.
        if (got < 0 || static_cast<uint64_t>(got) < bytes) return 0;
        // The counter isn't reset here. Save and SaveWithStamp set it to zero and the last
        // percentage to -1 before the engine starts.
        m_rows += lines;
        const uint32_t h = bitmap->nHeight > 0 ? static_cast<uint32_t>(bitmap->nHeight) : 1;
        const int percent = static_cast<int>(std::min<uint64_t>(100, uint64_t(m_rows) * 100 / h));
        if (percent == m_lastPercent) return 1;
        m_lastPercent = percent;
        return Status(percent);
    }

    // The view paints the rows: the records go as tokens that live for the call only.
    int ViewRows(struct_file_information *fi, struct_YORL_Bitmap *page, void *buffer, uint32_t flags, int row,
                 int lines) {
        // Pointers don't fit into the LONG arguments of a script call, so each one is registered
        // under a token. The three tokens are revoked below whether or not the call succeeded.
        const LONG tFi = YxComPointerToken(yxcom::kTokenFileInfo, fi);
        const LONG tBitmap = YxComPointerToken(yxcom::kTokenBitmap, page);
        const LONG tRows = YxComPointerToken(yxcom::kTokenRows, buffer);
        // as a script calls it: the answer is the call's result, not an argument
        VARIANT ret;
        VariantInit(&ret);
        HRESULT hr = CallView(m_view, yxcom::kDispidBitmapLoadCallback, DISPATCH_METHOD,
                              {LongArg(tFi), LongArg(tBitmap), LongArg(tRows), LongArg(static_cast<LONG>(flags)),
                               LongArg(row), LongArg(lines)},
                              &ret);
        // A script may return its answer as another numeric type or as text, so it is converted to
        // a LONG in place; a failed conversion counts like a failed call.
        if (SUCCEEDED(hr)) hr = VariantChangeType(&ret, &ret, 0, VT_I4);
        const LONG answer = SUCCEEDED(hr) ? ret.lVal : 1;
        VariantClear(&ret);
        YxComPointerRevoke(tFi);
        YxComPointerRevoke(tBitmap);
        YxComPointerRevoke(tRows);
        // a view that cannot take the call leaves the page with the load
        return FAILED(hr) ? 1 : static_cast<int>(answer);
    }
    // Asks the view whether it wants to paint during the load. A view without the property, or
    // with a value that can't be read as a Boolean, counts as no. BeginLoad uses the answer to
    // choose the number of passes.
    bool PaintWhileLoad() {
        VARIANT v;
        VariantInit(&v);
        if (FAILED(CallView(m_view, yxcom::kDispidPaintWhileLoad, DISPATCH_PROPERTYGET, {}, &v))) return false;
        const bool on = SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BOOL)) && v.boolVal != VARIANT_FALSE;
        VariantClear(&v);
        return on;
    }

    // ---- loading -----------------------------------------------------------------------
    HRESULT Load(IDispatch *pRaster, BSTR pszName, SHORT iBits, LONG lPage, LONG lPages, SHORT *pRet) override {
        const std::string name = yxcom::AnsiText(pszName);
        // The options arrive from LoadRoad after the engine is prepared. The lambda runs before
        // Load returns, so capturing the local name by reference holds.
        return LoadRoad(pRaster, iBits, lPage, lPages, pRet, [&](_LOADFILEOPTION *opts) {
            return Y_LoadFile(name.c_str(), m_bitmap, iBits, 4, LoadFlags(), BitmapLoadCallBack, this, opts,
                              Preferred());
        });
    }
    HRESULT LoadMemory(IDispatch *pRaster, LONG hMem, SHORT iBits, LONG lPage, LONG lPages, LONG iSize,
                       SHORT *pRet) override {
        HGLOBAL h = HandleOf<HGLOBAL>(hMem);
        // The size is compared with the real size of the block, so the engine isn't told to read
        // past its end. The sum is done in 64 bits after negative sizes are ruled out.
        if (!hMem || iSize < 0 || static_cast<uint64_t>(iSize) > GlobalSize(h)) return Ret(-13, pRet);
        const void *p = GlobalLock(h);
        if (!p) return Ret(-13, pRet);
        const HRESULT hr = LoadRoad(pRaster, iBits, lPage, lPages, pRet, [&](_LOADFILEOPTION *opts) {
            return Y_LoadMemory(p, m_bitmap, iBits, 4, LoadFlags(), BitmapLoadCallBack, this,
                                static_cast<uint32_t>(iSize), opts, Preferred());
        });
        // The unlock waits until LoadRoad has returned, because the engine reads from the locked
        // pointer during the whole load.
        GlobalUnlock(h);
        return hr;
    }
    // Copies the caller's bytes into a temporary global block and lets LoadMemory do the rest. The
    // block is freed when this method returns, on failure as well.
    HRESULT LoadArray(IDispatch *pRaster, VARIANT *pvMem, SHORT iBits, LONG lPage, LONG lPages, LONG lSize,
                      SHORT *pRet) override {
        std::vector<uint8_t> bytes;
        if (!ArrayBytes(pvMem, &bytes) || lSize < 0) return Ret(-13, pRet);
        // The requested size is cut to what is there: 100 asked of a 40-byte array loads 40. For a
        // string the available count includes the final zero byte.
        const size_t n = std::min<size_t>(static_cast<size_t>(lSize), bytes.size());
        GlobalBytes block(bytes, n);
        if (!block.h) return Ret(-1, pRet);
        return LoadMemory(pRaster, LongOf(block.h), iBits, lPage, lPages, static_cast<LONG>(n), pRet);
    }

    // ---- information -------------------------------------------------------------------
    HRESULT GetFileInfo(IDispatch *pRaster, BSTR pszName, LONG lPage, LONG uFlags, SHORT *pRet) override {
        const std::string name = yxcom::AnsiText(pszName);
        // The flags are cleared first so that those of an earlier Photo CD file don't stay on when
        // this file has another format or can't be read.
        for (bool &f : m_pcdFlags) f = false;
        return InfoRoad(pRaster, lPage, pRet, [&](_LOADFILEOPTION *opts) {
            // The result goes straight into m_info, which the Info properties read. PrepareEngine
            // has zeroed that record just before.
            const int status = Y_FileInfo(name.c_str(), &m_info, static_cast<uint32_t>(uFlags), opts);
            pcdinfo pcd{};
            if (status == 1 && m_info.Format == FILE_PCD && Y_GetPCDResolution(name.c_str(), &pcd) == 1)
                for (int i = 0; i < 6; ++i) m_pcdFlags[i] = pcd.bAvailable[i] != 0;
            return status;
        });
    }
    // Like GetFileInfo for data in a global block, except that it takes no flags from the caller
    // and requests the total number of pages.
    HRESULT GetMemoryInfo(IDispatch *pRaster, LONG hMem, LONG lPage, LONG lSize, SHORT *pRet) override {
        HGLOBAL h = HandleOf<HGLOBAL>(hMem);
        if (!hMem || lSize < 0 || static_cast<uint64_t>(lSize) > GlobalSize(h)) return Ret(-13, pRet);
        const void *p = GlobalLock(h);
        if (!p) return Ret(-13, pRet);
        const HRESULT hr = InfoRoad(pRaster, lPage, pRet, [&](_LOADFILEOPTION *opts) {
            return Y_FileInfoMemory(p, &m_info, static_cast<uint32_t>(lSize), FILEINFO_TOTALPAGES, opts);
        });
        GlobalUnlock(h);
        return hr;
    }
    HRESULT GetArrayInfo(IDispatch *pRaster, VARIANT *pvMem, LONG lPage, LONG iSize, SHORT *pRet) override {
        std::vector<uint8_t> bytes;
        if (!ArrayBytes(pvMem, &bytes) || iSize < 0) return Ret(-13, pRet);
        const size_t n = std::min<size_t>(static_cast<size_t>(iSize), bytes.size());
        GlobalBytes block(bytes, n);
        if (!block.h) return Ret(-1, pRet);
        return GetMemoryInfo(pRaster, LongOf(block.h), lPage, static_cast<LONG>(n), pRet);
    }

// Defines a property getter that answers E_POINTER for a null pointer and evaluates its expression
// only otherwise. Sizes go through Size, so they come out in the scale in force when they are
// read. For a turned view perspective InfoWidth and InfoHeight swap their sources: a file stored
// as 800 by 600 reads as 600 wide and 800 high.
#define YX_GET(Name, T, expr)                                                                                        \
    HRESULT get_##Name(T *p) override { return p ? (*p = (expr), S_OK) : E_POINTER; }
    YX_GET(InfoPage, LONG, m_info.PageNumber)
    YX_GET(InfoBits, SHORT, static_cast<SHORT>(m_info.BitsPerPixel))
    YX_GET(InfoFormat, SHORT, static_cast<SHORT>(m_info.Format))
    YX_GET(InfoSizeDisk, LONG, m_info.SizeDisk)
    YX_GET(InfoSizeMem, LONG, m_info.SizeMem)
    YX_GET(InfoTotalPages, LONG, m_info.TotalPages)
    YX_GET(InfoXRes, LONG, m_info.XResolution)
    YX_GET(InfoYRes, LONG, m_info.YResolution)
    YX_GET(InfoIFD, LONG, static_cast<LONG>(m_info.IFD))
    YX_GET(InfoViewPerspective, SHORT, static_cast<SHORT>(m_info.ViewPerspective))
    YX_GET(InfoHasAlpha, VARIANT_BOOL, Bool(m_info.Flags & 0x800))
    YX_GET(InfoAnimation, VARIANT_BOOL,
           Bool(m_info.Format == 59 || m_info.Format == 61 || m_info.Format == 119 || m_info.Format == 134 ||
                (m_info.Format == FILE_GIF && (m_info.Flags & 0x20))))
    YX_GET(InfoWidth, FLOAT, Size(yxcom::TurnedPerspective(m_info.ViewPerspective) ? m_info.Height : m_info.Width, Axis::X))
    YX_GET(InfoHeight, FLOAT, Size(yxcom::TurnedPerspective(m_info.ViewPerspective) ? m_info.Width : m_info.Height, Axis::Y))
    YX_GET(InfoAnimationWidth, FLOAT, Size(m_info.AnimationWidth, Axis::X))
    YX_GET(InfoAnimationHeight, FLOAT, Size(m_info.AnimationHeight, Axis::Y))
    YX_GET(EnableMethodErrors, VARIANT_BOOL, m_methodErrors)
    YX_GET(EnableProgressEvent, VARIANT_BOOL, Bool(m_progress))
    YX_GET(PCDRes, SHORT, static_cast<SHORT>(m_engine.pcdRes))
    YX_GET(WMFResolution, LONG, m_engine.wmfResolution)
    YX_GET(PreferredLoadFormat, SHORT, m_preferred)
    YX_GET(LoadInfoFormat, SHORT, m_li.format)
    YX_GET(LoadInfoWidth, FLOAT, Size(m_li.width, Axis::X))
    YX_GET(LoadInfoHeight, FLOAT, Size(m_li.height, Axis::Y))
    YX_GET(LoadInfoBits, SHORT, m_li.bits)
    YX_GET(LoadInfoXRes, SHORT, m_li.xres)
    YX_GET(LoadInfoYRes, SHORT, m_li.yres)
    YX_GET(LoadInfoOffset, LONG, m_li.offset)
    YX_GET(LoadInfoFlags, LONG, m_li.flags)
    YX_GET(LoadUseViewPerspective, VARIANT_BOOL, Bool(m_useViewPerspective))
    YX_GET(LoadCompressed, VARIANT_BOOL, Bool(m_compressed))
    YX_GET(ProgressivePasses, SHORT, static_cast<SHORT>(m_save.passes))
    YX_GET(LoadIFD, LONG, m_loadIFD)
    YX_GET(SaveInterlaced, VARIANT_BOOL, Bool(m_save.interlaced))
    YX_GET(SaveLSB, VARIANT_BOOL, Bool(m_save.lsb))
    YX_GET(SavePad4, VARIANT_BOOL, Bool(m_save.pad4))
    YX_GET(SavePageNumberTag, VARIANT_BOOL, Bool(m_save.pageNumberTag))
    YX_GET(SavePage, LONG, m_save.page)
    YX_GET(SaveIFD, LONG, m_save.ifd)
    YX_GET(FileSizeWritten, LONG, m_sizeWritten)
#undef YX_GET

    HRESULT get_InfoCompress(BSTR *p) override {
        if (!p) return E_POINTER;
        // The field has a fixed size and may be filled to its last byte with no terminator, so the
        // search for the end is bounded by that size.
        const size_t n = strnlen(m_info.Compression, sizeof m_info.Compression);
        std::u16string w(m_info.Compression, m_info.Compression + n);
        *p = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        return S_OK;
    }

    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override { return m_methodErrors = Bool(IsTrue(v)), S_OK; }
    HRESULT put_EnableProgressEvent(VARIANT_BOOL v) override { return m_progress = IsTrue(v), S_OK; }
    // The range 0 to 5 matches the six entries of m_pcdFlags, which get_InfoPCDRes reads by the
    // same index.
    HRESULT put_PCDRes(SHORT v) override { return v < 0 || v > 5 ? Ret(-13) : (m_engine.pcdRes = v, S_OK); }
    HRESULT put_WMFResolution(LONG v) override { return v < 0 ? Ret(-13) : (m_engine.wmfResolution = v, S_OK); }
    // The value -1 means no preference: Preferred then gives the engine a null pointer.
    HRESULT put_PreferredLoadFormat(SHORT v) override { return m_preferred = v, S_OK; }
    HRESULT put_LoadInfoFormat(SHORT v) override { return m_li.format = v, S_OK; }
    // The width is stored in pixels, converted with the scale in force now. In a LoadInfo handler
    // that is the scale of the Raster being loaded, because BeginLoad has read it; before any
    // Raster was used it is twips. After a change of scale the getter reports the same pixels in
    // the new unit.
    HRESULT put_LoadInfoWidth(FLOAT v) override { return m_li.width = Pixels(v, Axis::X), S_OK; }
    HRESULT put_LoadInfoHeight(FLOAT v) override { return m_li.height = Pixels(v, Axis::Y), S_OK; }
    HRESULT put_LoadInfoBits(SHORT v) override { return m_li.bits = v, S_OK; }
    HRESULT put_LoadInfoXRes(SHORT v) override { return m_li.xres = v, S_OK; }
    HRESULT put_LoadInfoYRes(SHORT v) override { return m_li.yres = v, S_OK; }
    HRESULT put_LoadInfoOffset(LONG v) override { return m_li.offset = v, S_OK; }
    HRESULT put_LoadInfoFlags(LONG v) override { return m_li.flags = v, S_OK; }
    HRESULT put_LoadUseViewPerspective(VARIANT_BOOL v) override { return m_useViewPerspective = IsTrue(v), S_OK; }
    HRESULT put_LoadCompressed(VARIANT_BOOL v) override { return m_compressed = IsTrue(v), S_OK; }
    HRESULT put_ProgressivePasses(SHORT v) override { return m_save.passes = v, S_OK; }
    // Values up to 7 are stored but not applied; PrepareEngine passes the offset on from 8
    // upwards.
    HRESULT put_LoadIFD(LONG v) override { return m_loadIFD = v, S_OK; }
    HRESULT put_SaveInterlaced(VARIANT_BOOL v) override { return m_save.interlaced = IsTrue(v), S_OK; }
    HRESULT put_SaveLSB(VARIANT_BOOL v) override { return m_save.lsb = IsTrue(v), S_OK; }
    HRESULT put_SavePad4(VARIANT_BOOL v) override { return m_save.pad4 = IsTrue(v), S_OK; }
    HRESULT put_SavePageNumberTag(VARIANT_BOOL v) override { return m_save.pageNumberTag = IsTrue(v), S_OK; }
    // WriteStaged and DeletePage set the same field, so a page chosen here is replaced by the page
    // given to one of those calls.
    HRESULT put_SavePage(LONG v) override { return m_save.page = v, S_OK; }
    HRESULT put_SaveIFD(LONG v) override { return m_save.ifd = v, S_OK; }

    // The palette has 256 entries. It reaches a load only when LoadInfoFlags has the palette bit
    // set.
    HRESULT get_IOPalette(SHORT i, OLE_COLOR *p) override {
        if (!p) return E_POINTER;
        if (i < 0 || i > 255) return Ret(-13);
        *p = yxcom::EntryColor(m_palette[i]);
        return S_OK;
    }
    HRESULT put_IOPalette(SHORT i, OLE_COLOR v) override {
        // The index is tested before the entry's address is formed, and a colour that
        // PutEntryColor rejects gives the same -13 as a bad index.
        return i < 0 || i > 255 || !yxcom::PutEntryColor(&m_palette[i], v) ? Ret(-13) : S_OK;
    }

    // ---- saving ------------------------------------------------------------------------
    HRESULT Save(IDispatch *pRaster, BSTR pszName, RasterFileConstants Format, SHORT iBits, SHORT Quality, SHORT iModify,
                 SHORT *pRet) override {
        Target t;
        if (!t.Take(pRaster)) return Ret(-13, pRet);
        // The list is optional: without one the count stays 0 and the current bitmap is saved.
        LONG list = 0;
        if (FAILED(t.raster->get_BitmapList(&list))) return Ret(-13, pRet);
        uint32_t count = 0;
        if (list) Y_GetBitmapListCount(HandleOf<HBITMAPLIST>(list), &count);
        const std::string name = yxcom::AnsiText(pszName);
        _SAVEFILEOPTION opts{};
        SaveOptions(&opts, iModify);
        // SaveRows adds to these during the save, so they must start afresh or the percentage
        // would continue from the previous operation.
        m_rows = 0;
        m_lastPercent = -1;
        int status;
        // A list of two or more bitmaps saved as GIF goes into the file as a whole, and that path
        // reports no progress from here. One bitmap, or a different format, takes the path below,
        // where only the current bitmap is written.
        if (Format == FILE_GIF && count >= 2) {
            SHORT r = 0;
            t.raster->PutInList(&r);
            status = Y_SaveBitmapList(name.c_str(), HandleOf<HBITMAPLIST>(list), Format, iBits, Quality, &opts);
        } else {
            // The view has to stay open until SaveBitmap has returned, because the bitmap pointer
            // belongs to it.
            yxcom::HandOverView view;
            status = OpenCurrent(t.raster, &view);
            if (status == 1) status = SaveBitmap(name.c_str(), view.Bitmap(), Format, iBits, Quality, &opts);
        }
        return Ret(status, pRet);
    }
    HRESULT SaveMemory(IDispatch *pRaster, LONG *phMem, RasterFileConstants Format, SHORT iBits, SHORT Quality, SHORT iModify,
                       LONG *piSize, SHORT *pRet) override {
        (void)iModify;
        Target t;
        if (!phMem || !piSize || !t.Take(pRaster)) return Ret(-13, pRet);
        yxcom::HandOverView view;
        int status = OpenCurrent(t.raster, &view);
        if (status == 1) {
            _SAVEFILEOPTION opts{};
            // The modify argument is ignored and 0 is used in its place, as the data goes to a
            // fresh memory block and not into an existing file.
            SaveOptions(&opts, 0);
            HGLOBAL mem = nullptr;
            uint32_t size = 0;
            status = Y_SaveBitmapMemory(&mem, view.Bitmap(), Format, iBits, Quality, &size, &opts);
            // The two outputs are written on success only. The memory block then belongs to the
            // caller, who has to free it, as SaveArray does.
            if (status == 1) {
                *phMem = LongOf(mem);
                *piSize = static_cast<LONG>(size);
            }
        }
        return Ret(status, pRet);
    }
    // Saves to a global block through SaveMemory, copies that into a new byte array and frees the
    // block. On failure the returned variant is empty.
    HRESULT SaveArray(IDispatch *pRaster, RasterFileConstants Format, SHORT iBits, SHORT Quality, VARIANT *pRet) override {
        if (!pRet) return E_POINTER;
        VariantInit(pRet);
        LONG mem = 0, size = 0;
        SHORT r = 0;
        const HRESULT hr = SaveMemory(pRaster, &mem, Format, iBits, Quality, 0, &size, &r);
        // Both results are tested because a failure may arrive as the code in r alone, with hr
        // still a success, when method errors are switched off.
        if (FAILED(hr) || r != 0) return hr;
        HGLOBAL h = HandleOf<HGLOBAL>(mem);
        if (!mem || size <= 0) {
            if (mem) GlobalFree(h);
            return Ret(-13);
        }
        SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
        if (sa) {
            void *dst = nullptr;
            SafeArrayAccessData(sa, &dst);
            std::memcpy(dst, GlobalLock(h), static_cast<size_t>(size));
            GlobalUnlock(h);
            SafeArrayUnaccessData(sa);
            pRet->vt = VT_ARRAY | VT_UI1;
            pRet->parray = sa;
        }
        // The block is freed whether or not the array could be created; without an array the
        // method ends with -1.
        GlobalFree(h);
        return sa ? S_OK : Ret(-1);
    }
    HRESULT ArraySize(VARIANT *pvMem, LONG *pRet) override {
        if (!pRet) return E_POINTER;
        std::vector<uint8_t> bytes;
        // The size is set to 0 before the error is returned, so a script that ignores errors reads
        // a defined value.
        if (!ArrayBytes(pvMem, &bytes)) return *pRet = 0, Ret(-13);
        *pRet = static_cast<LONG>(bytes.size());
        return S_OK;
    }
    HRESULT SaveOffset(IDispatch *pRaster, BSTR pszName, LONG nOffset, RasterFileConstants Format, SHORT iBits, SHORT Quality,
                       SHORT iModify, SHORT *pRet) override {
        if (nOffset < 0) return Ret(-13);
        Target t;
        if (!t.Take(pRaster)) return Ret(-13, pRet);
        const std::string name = yxcom::AnsiText(pszName);
        // read-write and not truncated, so the bytes before the offset stay;
        // created only when missing
        YFILE file = Y_RedirectedOpen(name.c_str(), Y_O_RDWR | Y_O_BINARY, 0x80);
        if (file == -1) file = Y_RedirectedOpen(name.c_str(), Y_O_RDWR | Y_O_CREAT | Y_O_BINARY, 0x80);
        if (file == -1) return Ret(-10);
        yxcom::HandOverView view;
        // From here every path runs through the close below, so the file doesn't stay open when
        // the Raster has no bitmap.
        int status = OpenCurrent(t.raster, &view);
        if (status == 1) {
            _SAVEFILEOPTION opts{};
            SaveOptions(&opts, iModify);
            int32_t written = 0;
            status = Y_SaveFileOffset(file, nOffset, &written, view.Bitmap(), Format, iBits, Quality, 2, nullptr,
                                      nullptr, &opts);
            // Feeds the FileSizeWritten property. It keeps its former value when there was no
            // bitmap to save.
            m_sizeWritten = written;
        }
        Y_RedirectedClose(file);
        return Ret(status, pRet);
    }
    // The staged comments or tags written into a page of a file.
    int WriteStaged(BSTR pszFile, LONG lPage, int (*write)(const char *, _SAVEFILEOPTION *)) {
        m_save.page = lPage;
        _SAVEFILEOPTION opts{};
        SaveOptions(&opts, 2);
        const std::string name = yxcom::AnsiText(pszFile);
        return write(name.c_str(), &opts);
    }
    // The page is given twice, through the options and as an argument, and like WriteStaged the
    // call leaves SavePage changed.
    HRESULT DeletePage(BSTR pszName, LONG lPage, SHORT *pRet) override {
        m_save.page = lPage;
        _SAVEFILEOPTION opts{};
        SaveOptions(&opts, 2);
        const std::string name = yxcom::AnsiText(pszName);
        return Ret(Y_DeletePage(name.c_str(), lPage, 0, &opts), pRet);
    }

    // Each interface is reached by a cast to its own base, because with several bases the pointers
    // differ and a caller must get the one that matches its method table. IDispatch is answered
    // through the main interface, and null means that the interface isn't offered here.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterIO) return static_cast<IYorlRasterIO *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }

    // ---- resolutions, filters, engine settings ---------------------------------------
    HRESULT ReadLoadResolutions(BSTR pszFile, SHORT *pRet) override {
        const std::string name = yxcom::AnsiText(pszFile);
        // On entry the count tells the engine how many entries m_loadRes holds; on return it is
        // the number found. It is capped again below, so the getters can't index past the array,
        // and a failure sets the count to 0.
        uint32_t count = 32;
        const int status = Y_ReadLoadResolutions(name.c_str(), m_loadRes, &count, nullptr);
        m_loadResCount = status == 1 ? static_cast<SHORT>(std::min<uint32_t>(count, 32)) : 0;
        return Ret(status, pRet);
    }
    // The single result takes entry 0 of the same array, so it replaces the list of an earlier
    // ReadLoadResolutions.
    HRESULT GetLoadResolution(RasterFileConstants Format, SHORT *pRet) override {
        const int status = Y_GetLoadResolution(Format, &m_loadRes[0].nWidth, &m_loadRes[0].nHeight, nullptr);
        m_loadResCount = status == 1 ? 1 : 0;
        return Ret(status, pRet);
    }
    HRESULT SetLoadResolution(IDispatch *pRaster, RasterFileConstants Format, FLOAT fWidth, FLOAT fHeight,
                              SHORT *pRet) override {
        Target t;
        if (!t.Take(pRaster)) return Ret(-13, pRet);
        // The width and height are in the units of this Raster, so its scale has to be read before
        // Pixels converts them.
        TakeScale(t.raster);
        const int status = Y_SetLoadResolution(Format, Pixels(fWidth, Axis::X), Pixels(fHeight, Axis::Y));
        // For Photo CD the size now in force is read back from the engine and stored as an index.
        // PCDRes then agrees with it, and the next load, which applies m_engine again, doesn't go
        // back to the old resolution.
        if (status == 1 && Format == FILE_PCD) {
            int w = 0, h = 0;
            Y_GetLoadResolution(Format, &w, &h, nullptr);
            m_engine.pcdRes = yxcom::PcdIndexOf(w, h);
        }
        return Ret(status, pRet);
    }
    HRESULT get_LoadResolutionCount(SHORT *p) override { return p ? (*p = m_loadResCount, S_OK) : E_POINTER; }
    HRESULT get_LoadResolutionWidth(SHORT i, FLOAT *p) override {
        if (!p) return E_POINTER;
        // An index outside the list sets the output to 0 and gives -13. After a failed read the
        // count is 0, so every index is refused.
        if (i < 0 || i >= m_loadResCount) return *p = 0, Ret(-13);
        return *p = Size(m_loadRes[i].nWidth, Axis::X), S_OK;
    }
    HRESULT get_LoadResolutionHeight(SHORT i, FLOAT *p) override {
        if (!p) return E_POINTER;
        if (i < 0 || i >= m_loadResCount) return *p = 0, Ret(-13);
        return *p = Size(m_loadRes[i].nHeight, Axis::Y), S_OK;
    }
    HRESULT get_SaveResolutionCount(SHORT *p) override {
        return p ? (*p = static_cast<SHORT>(m_saveRes.size()), S_OK) : E_POINTER;
    }
    HRESULT put_SaveResolutionCount(SHORT v) override {
        if (v < 0) return Ret(-13);
        // Shrinking drops the entries at the end, and a count of 0 clears the list.
        m_saveRes.resize(static_cast<size_t>(v)); // entries kept
        return S_OK;
    }
    HRESULT get_SaveResolutionWidth(SHORT i, FLOAT *p) override {
        if (!p) return E_POINTER;
        if (i < 0 || static_cast<size_t>(i) >= m_saveRes.size()) return *p = 0, Ret(-13);
        return *p = Size(m_saveRes[i].nWidth, Axis::X), S_OK;
    }
    HRESULT get_SaveResolutionHeight(SHORT i, FLOAT *p) override {
        if (!p) return E_POINTER;
        if (i < 0 || static_cast<size_t>(i) >= m_saveRes.size()) return *p = 0, Ret(-13);
        return *p = Size(m_saveRes[i].nHeight, Axis::Y), S_OK;
    }
    HRESULT put_SaveResolutionWidth(SHORT i, FLOAT v) override {
        // The index is tested before the list is touched, and negative sizes are refused before
        // conversion. The size is converted with the scale that the last operation left in place.
        if (i < 0 || static_cast<size_t>(i) >= m_saveRes.size() || v < 0) return Ret(-13);
        return m_saveRes[i].nWidth = Pixels(v, Axis::X), S_OK;
    }
    HRESULT put_SaveResolutionHeight(SHORT i, FLOAT v) override {
        if (i < 0 || static_cast<size_t>(i) >= m_saveRes.size() || v < 0) return Ret(-13);
        return m_saveRes[i].nHeight = Pixels(v, Axis::Y), S_OK;
    }
    HRESULT get_InfoPCDRes(SHORT i, VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        // The flags describe the last GetFileInfo call; all six are false unless that call read a
        // Photo CD file and its resolutions.
        if (i < 0 || i > 5) return *p = VARIANT_FALSE, Ret(-13);
        return *p = Bool(m_pcdFlags[i]), S_OK;
    }
    HRESULT IgnoreFilters(BSTR pszFilters, SHORT *pRet) override {
        const std::string list = yxcom::AnsiText(pszFilters);
        return Ret(Y_IgnoreFilters(list.c_str()), pRet);
    }
    HRESULT PreLoadFilters(SHORT iFixed, SHORT iCached, BSTR pszFilters, SHORT *pRet) override {
        const std::string list = yxcom::AnsiText(pszFilters);
        return Ret(Y_PreLoadFilters(iFixed, iCached, list.c_str()), pRet);
    }
    HRESULT get_PDFXResolution(LONG *p) override { return p ? (*p = m_engine.pdf.nXResolution, S_OK) : E_POINTER; }
    // This and the other PDF and rasterizing setters only change m_engine. The engine receives the
    // values when PrepareEngine runs, so a change made during a load takes effect with the next
    // one.
    HRESULT put_PDFXResolution(LONG v) override { return v < 0 ? Ret(-13) : (m_engine.pdf.nXResolution = v, S_OK); }
    HRESULT get_PDFYResolution(LONG *p) override { return p ? (*p = m_engine.pdf.nYResolution, S_OK) : E_POINTER; }
    HRESULT put_PDFYResolution(LONG v) override { return v < 0 ? Ret(-13) : (m_engine.pdf.nYResolution = v, S_OK); }
    HRESULT get_PDFDisplayDepth(LONG *p) override { return p ? (*p = m_engine.pdf.nDisplayDepth, S_OK) : E_POINTER; }
    HRESULT put_PDFDisplayDepth(LONG v) override {
        return v != 1 && v != 4 && v != 8 && v != 24 ? Ret(-13) : (m_engine.pdf.nDisplayDepth = v, S_OK);
    }
    HRESULT get_PDFTextAlpha(LONG *p) override { return p ? (*p = m_engine.pdf.nTextAlpha, S_OK) : E_POINTER; }
    HRESULT put_PDFTextAlpha(LONG v) override {
        return v != 1 && v != 2 && v != 4 ? Ret(-13) : (m_engine.pdf.nTextAlpha = v, S_OK);
    }
    HRESULT get_PDFGraphicsAlpha(LONG *p) override { return p ? (*p = m_engine.pdf.nGraphicsAlpha, S_OK) : E_POINTER; }
    HRESULT put_PDFGraphicsAlpha(LONG v) override {
        return v != 1 && v != 2 && v != 4 ? Ret(-13) : (m_engine.pdf.nGraphicsAlpha = v, S_OK);
    }
    HRESULT get_PDFUseLibFonts(VARIANT_BOOL *p) override {
        return p ? (*p = Bool(m_engine.pdf.bUseLibFonts != 0), S_OK) : E_POINTER;
    }
    HRESULT put_PDFUseLibFonts(VARIANT_BOOL v) override { return m_engine.pdf.bUseLibFonts = IsTrue(v), S_OK; }
    HRESULT get_RasterizeViewportWidth(SHORT *p) override {
        return p ? (*p = static_cast<SHORT>(m_engine.viewportWidth), S_OK) : E_POINTER;
    }
    HRESULT put_RasterizeViewportWidth(SHORT v) override { return v < 0 ? Ret(-13) : (m_engine.viewportWidth = v, S_OK); }
    HRESULT get_RasterizeViewportHeight(SHORT *p) override {
        return p ? (*p = static_cast<SHORT>(m_engine.viewportHeight), S_OK) : E_POINTER;
    }
    HRESULT put_RasterizeViewportHeight(SHORT v) override { return v < 0 ? Ret(-13) : (m_engine.viewportHeight = v, S_OK); }
    HRESULT get_RasterizeViewMode(SHORT *p) override {
        return p ? (*p = static_cast<SHORT>(m_engine.viewMode), S_OK) : E_POINTER;
    }
    HRESULT put_RasterizeViewMode(SHORT v) override { return v < 0 || v > 3 ? Ret(-13) : (m_engine.viewMode = v, S_OK); }

    // ---- stamps ------------------------------------------------------------------------
    HRESULT SaveWithStamp(IDispatch *pRaster, BSTR pszName, RasterFileConstants Format, SHORT iBits, SHORT Quality,
                          FLOAT fStampWidth, FLOAT fStampHeight, SHORT iStampBits, SHORT *pRet) override {
        // The format is tested first, so a format without stamps gives -16 even when the Raster
        // argument is unusable.
        if (!yxcom::TakesStamp(Format)) return Ret(-16, pRet);
        Target t;
        if (!t.Take(pRaster)) return Ret(-13, pRet);
        yxcom::HandOverView view;
        int status = OpenCurrent(t.raster, &view);
        if (status == 1) {
            // The stamp size is given in the Raster's units, so the scale must be read before the
            // two Pixels calls below.
            TakeScale(t.raster);
            _SAVEFILEOPTION opts{};
            // These options take the place of those from SaveOptions, and m_save isn't passed
            // along, so the stamp size and depth come from this call's arguments.
            yxcom::BuildStampOptions(&opts, Pixels(fStampWidth, Axis::X), Pixels(fStampHeight, Axis::Y), iStampBits);
            m_rows = 0;
            m_lastPercent = -1;
            const std::string name = yxcom::AnsiText(pszName);
            status = SaveBitmap(name.c_str(), view.Bitmap(), Format, iBits, Quality, &opts);
        }
        return Ret(status, pRet);
    }
    HRESULT LoadStamp(IDispatch *pRaster, BSTR pszFile, SHORT *pRet) override {
        Target t;
        if (!t.Take(pRaster) || m_busy || !m_bitmap) return Ret(-13, pRet);
        _LOADFILEOPTION opts{};
        BeginLoad(t.raster, 1, 1, &opts);
        EndEngine(); // the stamp needs no description of raw data
        const std::string name = yxcom::AnsiText(pszFile);
        const int status = Y_ReadFileStamp(name.c_str(), m_bitmap, &opts);
        // The stamp is read without the row callback, so Rows doesn't mark the page as pending.
        // Without this line HandPage would skip it and FinishLoad would free the stamp instead of
        // giving it to the Raster.
        if (status == 1) m_pending = true;
        m_savedInfoCallback = Y_SetLoadInfoCallback(LoadInfoCallBack, this); // FinishLoad puts the earlier one back
        return Ret(FinishLoad(status), pRet);
    }

    // ---- feeds ---------------------------------------------------------------------------
    HRESULT StartFeedLoad(IDispatch *pRaster, SHORT iBits, LONG lPage, LONG lPages, SHORT *pRet) override {
        Target t;
        if (!t.Take(pRaster) || m_busy || !m_bitmap) return Ret(-13, pRet);
        _LOADFILEOPTION opts{};
        BeginLoad(t.raster, lPage, lPages, &opts);
        m_feedRaster = t.raster;
        t.raster = nullptr; // held until the feed ends
        // State 1 means that no data has been fed yet; FeedLoad moves it to 2 with the first block
        // it passes on, and EndFeed sets it back to 0.
        m_feedState = 1;
        const int status = Y_StartFeedLoad(m_bitmap, iBits, 4, LoadFlags(), BitmapLoadCallBack, this, &m_feed, &opts,
                                           Preferred());
        if (status == 1) return Ret(1, pRet);
        m_feed = nullptr;
        // The target was already prepared, so a failed start must go through EndFeed as well,
        // which restores and releases the Raster.
        return Ret(EndFeed(status, true), pRet);
    }
    HRESULT FeedLoad(VARIANT *pvBuffer, LONG iSize, SHORT *pRet) override {
        // Covers both a feed that was never started and one that has already ended by itself on an
        // earlier block.
        if (!m_feed) return Ret(-7, pRet);
        std::vector<uint8_t> bytes;
        if (!ArrayBytes(pvBuffer, &bytes)) return Ret(-13, pRet);
        // The length is the smaller of the array's size and the caller's figure, with a negative
        // figure taken as 0: 10 asked of 4 bytes gives 4, and -1 gives 0.
        uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(bytes.size(), static_cast<uint64_t>(std::max<LONG>(iSize, 0))));
        const BYTE *p = bytes.data();
        int status = 1;
        // Only the first block is examined for bytes to leave out at the front. If 3 of 100 are
        // skipped, the engine receives 97, starting at the fourth.
        if (m_feedState == 1) {
            uint32_t skip = 0;
            status = yxcom::FeedFrontSkip(p, length, &skip);
            p += skip, length -= skip;
        }
        if (status == 1) {
            m_feedState = 2;
            status = Y_FeedLoad(m_feed, p, length);
        }
        // Any status but 1 ends the feed and lets the Raster go. A -29, the sign that enough pages
        // have come, ends it too, but EndFeed reports that as success.
        return Ret(status == 1 ? 1 : EndFeed(status), pRet);
    }
    // Stopping when no feed runs counts as success, so a second stop does no harm.
    HRESULT StopFeedLoad(SHORT *pRet) override { return Ret(m_feed ? EndFeed(1) : 1, pRet); }

    // ---- URL loads -----------------------------------------------------------------------
    HRESULT BitmapDataPath(IDispatch *pRaster, BSTR pszURL, SHORT *pRet) override {
        Target t;
        if (!t.Take(pRaster) || m_busy || !m_bitmap) return Ret(-13, pRet);
        // BeginLoad also sets this flag, but it runs only when the first data arrives. Setting it
        // now keeps other loads out while the download is still waiting.
        m_busy = true; // until the load's finish, or the binding's end
        m_feedRaster = t.raster;
        t.raster = nullptr;
        // A result of success here means that the download has started. How it ended shows later,
        // through ReadyStateChange and the error information set by UrlEnd or UrlStopped.
        if (SUCCEEDED(m_download.Start(pszURL, this))) return Ret(1, pRet);
        // the binding could not start: the Raster's list emptied, nothing else of it touched
        IYorlRaster *r = m_feedRaster;
        // The member is cleared before the Raster is touched, and the local pointer carries the
        // reference until the release below.
        m_feedRaster = nullptr;
        r->put_BitmapList(0);
        SHORT n = 0;
        r->NewList(&n);
        r->Release();
        m_busy = false;
        return Ret(-7, pRet);
    }
    HRESULT get_ReadyState(LONG *p) override { return p ? (*p = m_readyState, S_OK) : E_POINTER; }

    // The binding's notifications, on the thread that started it.
    void UrlData(DWORD flags, IStream *stream) override {
        std::vector<uint8_t> bytes;
        if (stream) {
            uint8_t buf[65536];
            ULONG got = 0;
            while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got) bytes.insert(bytes.end(), buf, buf + got);
        }
        // After the load has ended the Raster is gone, and a late notification is dropped here
        // once its stream has been read.
        if (!m_feedRaster) return;
        if ((flags & BSCF_FIRSTDATANOTIFICATION) && !m_feed) {
            _LOADFILEOPTION opts{};
            // All pages are requested with -1. The last argument leaves out the load-information
            // callback and the reading of the Raster's scale.
            BeginLoad(m_feedRaster, 1, -1, &opts, false);
            m_feedState = 1;
            const int status =
                Y_StartFeedLoad(m_bitmap, 0, 4, LoadFlags(), BitmapLoadCallBack, this, &m_feed, &opts, nullptr);
            if (status != 1) {
                m_feed = nullptr;
                UrlEnd(status);
                return;
            }
        }
        if (!m_feed) return;
        const bool last = (flags & BSCF_LASTDATANOTIFICATION) != 0;
        // A notification in the middle of the download with no bytes is treated as a break with
        // -7, while an empty last one goes straight to the normal end.
        if (!bytes.empty() || !last) {
            m_feedState = 2;
            const int status = bytes.empty() ? -7 : Y_FeedLoad(m_feed, bytes.data(), static_cast<uint32_t>(bytes.size()));
            if (status != 1) {
                UrlEnd(status);
                return;
            }
            // Signals that a block was accepted; clients get this state again for each further
            // block, and 4 once the load is over.
            SetReadyState(1);
        }
        if (last) UrlEnd(1);
    }
    // The binding ended; a load that still holds its Raster broke off.
    void UrlStopped(HRESULT) override {
        // When the load finished through UrlEnd the pointer is already null, so the end of the
        // binding isn't reported a second time.
        if (m_feedRaster) {
            EndFeed(-7, true);
            SetReadyState(4);
            Ret(-7, nullptr, true); // the error information is always set
        }
    }

    // ---- filter installation ---------------------------------------------------------------
    HRESULT InstallFilter(BSTR bstrFilterName, VARIANT_BOOL bSilent, VARIANT_BOOL *pbInstalled) override {
        if (!pbInstalled) return E_POINTER;
        *pbInstalled = VARIANT_FALSE;
        // Compared with VARIANT_TRUE itself and not through IsTrue: a caller who passes 1 instead
        // of -1 still gets the messages.
        const bool silent = bSilent == VARIANT_TRUE;
        std::string code = yxcom::AnsiText(bstrFilterName);
        // Three letters are enough, since every listed code has three; a longer name fails the
        // comparison whatever its case.
        for (size_t i = 0; i < code.size() && i < 3; ++i)
            code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(code[i])));
        // The name becomes part of a registry key and of file names below, so it must match a
        // listed code before either is built.
        if (!InstallableCode(code)) return Ret(-13);
        const std::string key = "Software\\Yorl Filters\\" + code;
        HKEY h = nullptr;
        DWORD made = 0;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, &made) !=
            ERROR_SUCCESS)
            return S_OK; // no rights to record it: nothing installed, no error
        RegCloseKey(h);
        // The key itself is the record of an installed filter. If it was there before, the answer
        // is true and nothing is downloaded.
        if (made != REG_CREATED_NEW_KEY) {
            *pbInstalled = VARIANT_TRUE;
            return S_OK;
        }
        // the plug-in as the engine loads the format
        std::string file = "yxf";
        for (char c : code) file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // For "PNG" the name is yxfpng.so. The same name selects the member to unpack from the
        // cabinet and the file to write.
        file += ".so";
        if (!silent) ShowFilterMessage(0, file);
        if (DownloadFilter(code, file) != 1) {
            // The key was created above, before the download. Leaving it after a failure would
            // make the next call report the filter as installed.
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
            return Ret(-7);
        }
        if (!silent) ShowFilterMessage(1, std::string());
        *pbInstalled = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT SetFilterUrl(BSTR bstrValue) override {
        if (!bstrValue) return Ret(-13);
        std::string url = yxcom::AnsiText(bstrValue);
        // the URL state holds 259 characters; a longer one is refused, not cut
        if (url.size() > 259) return Ret(-13);
        m_filterUrl = std::move(url);
        return S_OK;
    }
    HRESULT get_InstallFilterMsg(InstallFilterMsgConstants Msg, BSTR *p) override {
        // Message 0 is shown before the download, 1 after it, and 2 is the caption of both boxes.
        if (!p) return E_POINTER;
        *p = nullptr;
        if (Msg < 0 || Msg > 2) return Ret(-13);
        *p = SysAllocStringLen(m_filterMsg[Msg].data(), static_cast<UINT>(m_filterMsg[Msg].size()));
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_InstallFilterMsg(InstallFilterMsgConstants Msg, BSTR v) override {
        if (Msg < 0 || Msg > 2) return Ret(-13);
        // The length is taken from the BSTR, and a null string stores an empty text.
        m_filterMsg[Msg] = v ? std::u16string(v, SysStringLen(v)) : std::u16string();
        return S_OK;
    }

    // ---- the image server ----------------------------------------------------------------
    // pServer is a token of the COM layer's table: a value that names no live
    // object is refused, never followed.
    HRESULT GetServerBitmap(IDispatch *pRaster, LONG pServer, SHORT *pRet) override {
        Target t;
        if (!t.Take(pRaster) || m_busy || !m_bitmap) return Ret(-13, pRet);
        IUnknown *server = pServer ? YxComTokenLookup(pServer) : nullptr;
        if (!server) return Ret(-13, pRet);
        yxcom::ServerContents contents;
        int status = contents.Open(server);
        // The lookup's reference is needed only for opening the contents, so it is given back here
        // on success and failure alike.
        server->Release();
        if (status != 1) return Ret(status, pRet);
        // The redirection is a local declared after the contents, so it lasts through the whole
        // load and is removed before the stream's owner is destroyed.
        yxcom::StreamRedirect redirect(contents.Stream());
        _LOADFILEOPTION opts{};
        BeginLoad(t.raster, 1, 1, &opts);
        int32_t length = 0;
        // The length is read after BeginLoad, so a failure here still passes through FinishLoad
        // and the target is restored.
        status = yxcom::ServerImageLength(contents.Stream(), &length);
        if (status == 1)
            status = Y_LoadFileOffset(static_cast<YFILE>(1), 8, length, m_bitmap, 0, 4, LoadFlags(), BitmapLoadCallBack,
                                      this, &opts, nullptr);
        return Ret(FinishLoad(status), pRet);
    }
    HRESULT SetServerBitmap(IDispatch *pRaster, LONG pServer, SHORT *pRet) override {
        Target t;
        if (!t.Take(pRaster)) return Ret(-13, pRet);
        IUnknown *server = pServer ? YxComTokenLookup(pServer) : nullptr;
        if (!server) return Ret(-13, pRet);
        yxcom::HandOverView view;
        int status = OpenCurrent(t.raster, &view);
        if (status == 1) {
            _SAVEFILEOPTION opts{};
            // The modify argument is 0, as in SaveMemory; the other save settings of the object
            // apply.
            SaveOptions(&opts, 0);
            status = yxcom::WriteServerBitmap(server, view.Bitmap(), &opts);
        }
        // Released only after the bitmap was written, and also when the Raster had no bitmap to
        // write.
        server->Release();
        return Ret(status, pRet);
    }

    // ---- comments and tags ---------------------------------------------------------------
    HRESULT get_Comment(SHORT i, VARIANT *p) override {
        if (!p) return E_POINTER;
        VariantInit(p);
        if (i < 0 || i > 178) return Ret(-13);
        // This is the staged value, the one that WriteComment would put into a file; ReadComment
        // is the call that reads from a file.
        yxcom::StagedComment(i, true, p);
        // rationals come as signed 32-bit pairs, the bits unchanged
        if (p->vt == (VT_ARRAY | VT_UI4)) yxcom::WidenForBasic(p);
        return S_OK;
    }
    HRESULT put_Comment(SHORT i, VARIANT v) override {
        if (i < 0 || i > 178) return Ret(-13);
        // Staging only stores the value. It reaches a file when WriteComment is called.
        return yxcom::StageComment(i, v) == 1 ? S_OK : Ret(-13);
    }
    HRESULT ReadComment(IDispatch *pRaster, BSTR pszFile, LONG lPage, SHORT iIndex, VARIANT *pRet) override {
        if (!pRet) return E_POINTER;
        VariantInit(pRet);
        const std::string name = yxcom::AnsiText(pszFile);
        int status = 1;
        // InfoRoad prepares and restores the engine around the read, while the value itself is
        // written directly to pRet inside the lambda.
        const HRESULT hr = InfoRoad(pRaster, lPage, nullptr, [&](_LOADFILEOPTION *opts) {
            return status = yxcom::ReadFileCommentValue(name.c_str(), iIndex, opts, pRet);
        });
        return status == 1 ? S_OK : hr;
    }
    HRESULT WriteComment(BSTR pszFile, LONG lPage, SHORT *pRet) override {
        return Ret(WriteStaged(pszFile, lPage, Y_WriteFileComment), pRet);
    }
    HRESULT SetTag(LONG lTag, SHORT iType, LONG lCount, VARIANT *pvData, SHORT *pRet) override {
        // Type 0 means removal: tag 0 clears the value kept from the last ReadTag, and another
        // number is handed to the engine with no type, count or data.
        if (iType == 0) {
            if (lTag != 0) Y_SetTag(static_cast<uint16_t>(lTag), 0, 0, nullptr);
            else m_lastTag.Clear();
            return Ret(1, pRet);
        }
        // A missing data pointer is passed on as an empty variant, so StageTag has a value to
        // examine in both cases.
        VARIANT empty;
        VariantInit(&empty);
        return Ret(yxcom::StageTag(lTag, iType, lCount, pvData ? *pvData : empty), pRet);
    }
    HRESULT GetTagData(LONG lTag, VARIANT *pRet) override {
        if (!pRet) return E_POINTER;
        VariantInit(pRet);
        // Tag 0 stands for the value that the last ReadTag brought from a file, and other numbers
        // for staged tags. GetTagCount and GetTagType follow the same rule.
        if (lTag == 0) {
            VariantCopy(pRet, &m_lastTag.value);
        } else if (const int status = yxcom::StagedTagValue(lTag, pRet); status != 1) {
            Ret(status); // recorded; the call still succeeds with an empty value
            return S_OK;
        }
        // The conversion works on the returned copy, so the kept value retains its type and a
        // later call with ConvertVariant off sees it unchanged.
        if (m_convertVariant) yxcom::WidenForBasic(pRet);
        return S_OK;
    }
    HRESULT GetTagCount(LONG lTag, LONG *pRet) override {
        if (!pRet) return E_POINTER;
        if (lTag == 0) return *pRet = static_cast<LONG>(m_lastTag.count), S_OK;
        const int status = yxcom::StagedTagCount(lTag, pRet);
        return status == 1 ? S_OK : Ret(status);
    }
    HRESULT GetTagType(LONG lTag, SHORT *pRet) override {
        if (!pRet) return E_POINTER;
        if (lTag == 0) return *pRet = static_cast<SHORT>(m_lastTag.type), S_OK;
        const int status = yxcom::StagedTagType(lTag, pRet);
        return status == 1 ? S_OK : Ret(status);
    }
    HRESULT ReadTag(BSTR pszFile, LONG lPage, LONG lTag, SHORT *pRet) override {
        // Tag numbers have 16 bits, and 0 is reserved for the last tag read. A request for 70000
        // is therefore refused with -140 before the file is opened.
        if (lTag < 1 || lTag > 65535) return Ret(-140, pRet);
        const std::string name = yxcom::AnsiText(pszFile);
        // No Raster is involved, and InfoRoad accepts null for it. The result is kept in
        // m_lastTag, where the GetTag methods find it under tag 0.
        return InfoRoad(nullptr, lPage, pRet, [&](_LOADFILEOPTION *opts) {
            return yxcom::ReadFileTagValue(name.c_str(), lTag, opts, &m_lastTag);
        });
    }
    HRESULT WriteTag(BSTR pszFile, LONG lPage, SHORT *pRet) override {
        return Ret(WriteStaged(pszFile, lPage, Y_WriteFileTag), pRet);
    }
    HRESULT get_ConvertVariant(VARIANT_BOOL *p) override { return p ? (*p = Bool(m_convertVariant), S_OK) : E_POINTER; }
    HRESULT put_ConvertVariant(VARIANT_BOOL v) override { return m_convertVariant = IsTrue(v), S_OK; }

private:
    // The client's description of raw data, with sizes in pixels. A format of 0 means that none
    // was given, and LoadInfo then refuses.
    struct LoadInfoFields {
        SHORT format = 0, bits = 0, xres = 0, yres = 0;
        LONG width = 0, height = 0, offset = 0, flags = 0;
    };

    // The common exit that turns an engine status into the method's code and HRESULT, depending on
    // EnableMethodErrors. A caller without a code pointer may leave it out: the code then goes to
    // a scratch variable and the HRESULT remains.
    HRESULT Ret(int status, SHORT *pRet = nullptr, bool force = false) {
        SHORT scratch = 0;
        return yxcom::ReturnMethodError({m_methodErrors, &CLSID_YorlRasterIO, &IID_IYorlRasterIO}, status,
                                        pRet ? pRet : &scratch, force);
    }
    yxcom::ScaleErrorSource ErrSource() const { return {&CLSID_YorlRasterIO, &IID_IYorlRasterIO}; }
    // Pixels to scale units. Width and height have separate conversions, so the axis must match
    // the value.
    FLOAT Size(LONG px, Axis a) const {
        return a == Axis::X ? yxcom::PixelsToScaleWidth(m_scale, px) : yxcom::PixelsToScaleHeight(m_scale, px);
    }
    // Scale units to pixels, the reverse of Size; the error source names this class if the
    // conversion has something to report.
    LONG Pixels(FLOAT v, Axis a) { return yxcom::ScaleToPixels(m_scale, v, true, a, nullptr, ErrSource()); }

    // The two values differ by 64 alone: 19 + 64 = 83. LoadCompressed adds that one bit and leaves
    // the rest the same.
    uint32_t LoadFlags() const { return m_compressed ? 83u : 19u; }
    struct_file_information *Preferred() {
        if (m_preferred == -1) return nullptr;
        // The record is a member, so the pointer stays valid after this returns, also for a feed
        // that goes on over several calls. Clearing it first leaves the format and the flag as its
        // only contents.
        std::memset(&m_preferredInfo, 0, sizeof m_preferredInfo);
        m_preferredInfo.Format = m_preferred;
        m_preferredInfo.Flags = 0x1000;
        return &m_preferredInfo;
    }

    // The Raster's scale settings replace the object's own.
    void TakeScale(IYorlRaster *r) { yxcom::ReadRasterScale<RasterScaleModeConstants>(r, &m_scale); }
    void PrepareEngine(_LOADFILEOPTION *opts, LONG page, int passes, bool described = true) {
        // The engine's defaults are fetched first and then overridden, so options that this object
        // doesn't know keep the engine's value.
        Y_GetDefaultLoadFileOption(opts);
        opts->PageNumber = page;
        opts->Passes = passes;
        // The bit is set or cleared explicitly, so the property decides whatever the default was.
        if (m_useViewPerspective) opts->Flags |= LOADFILEOPTION_KEEP_PERSPECTIVE;
        else opts->Flags &= ~LOADFILEOPTION_KEEP_PERSPECTIVE;
        yxcom::ApplyEngineLoadSettings(m_engine);
        // Wiped so that after a failure the Info properties don't show the previous file as if it
        // were this one.
        std::memset(&m_info, 0, sizeof m_info);
        if (m_loadIFD > 7) {
            opts->Flags |= LOADFILEOPTION_IFD;
            opts->IFD = static_cast<uint32_t>(m_loadIFD);
        }
        m_described = described;
        // The earlier callback is remembered for EndEngine. Two prepared operations can't overlap
        // on one object, since the second would overwrite this single slot; the m_busy tests see
        // to that.
        if (described) m_savedInfoCallback = Y_SetLoadInfoCallback(LoadInfoCallBack, this);
    }
    void EndEngine() {
        // Does nothing unless PrepareEngine installed the callback, and clears the mark, so a
        // second call in one operation has no effect.
        if (m_described) Y_SetLoadInfoCallback(m_savedInfoCallback, nullptr);
        m_described = false;
    }

    // Steps before the engine runs: the target prepared, the engine set up.
    struct Saved {
        VARIANT_BOOL errors = VARIANT_FALSE, ref = VARIANT_FALSE;
    };
    // Callers must have found m_busy clear, or set it themselves as BitmapDataPath does, and
    // m_bitmap not null. Once this has run, FinishLoad has to follow on every path, or the Raster
    // keeps the changed settings and the object refuses further loads.
    void BeginLoad(IYorlRaster *r, LONG lPage, LONG lPages, _LOADFILEOPTION *opts, bool described = true) {
        m_busy = true;
        // a Raster inside a view: the view paints while loading, and the
        // Raster's change events wait for the one change at the end
        if (SUCCEEDED(r->QueryInterface(yxcom::kRasterViewIid, reinterpret_cast<void **>(&m_view))) && m_view) {
            SHORT n = 0;
            r->EnableChangeEvents(VARIANT_FALSE, &n);
        } else {
            m_view = nullptr;
        }
        // the target: no method errors, pages taken by reference, list emptied
        r->get_EnableMethodErrors(&m_saved.errors);
        r->get_RefBitmap(&m_saved.ref);
        // The old values were read in the lines above; switching first would save the temporary
        // values and restore those at the end.
        r->put_EnableMethodErrors(VARIANT_FALSE);
        r->put_RefBitmap(VARIANT_TRUE);
        r->put_BitmapList(0);
        if (described) TakeScale(r);
        // This pointer isn't counted. The reference is held by the caller's Target, or by
        // m_feedRaster for a load that lasts over several calls.
        m_target = r;
        m_pagesLoaded = 0;
        m_pagesWanted = lPages;
        m_pending = false;
        m_rows = 0;
        m_lastPercent = -1;
        // Several passes are requested only when a view holds the Raster and wants to paint during
        // the load; otherwise the number is 0 and the image comes in one go.
        PrepareEngine(opts, lPage, m_view && PaintWhileLoad() ? m_save.passes : 0, described);
    }
    // The finish of every load, after the engine too: the target restored.
    int FinishLoad(int status) {
        IYorlRaster *r = m_target;
        // The code -29 comes from Rows when the wanted pages are complete. It must become 1 before
        // the tests below, which would otherwise empty the list.
        if (status == -29) status = 1;
        // A page that the engine completed without a last-row call, such as a stamp, is still
        // pending and goes to the list now; for pages already handed over this does nothing.
        if (status == 1) HandPage();
        EndEngine();
        if (status != 1) {
            SHORT s = 0;
            // After a failure the pages inserted so far are removed as well, so the Raster doesn't
            // keep part of a file. Its method errors are still off here, so this call can't raise
            // one.
            r->FreeList(&s);
        }
        if (m_view) {
            SHORT n = 0;
            r->EnableChangeEvents(VARIANT_TRUE, &n);
            // The events must be on again before this call, as it is the single notification for
            // all the changes the load made.
            r->NotifyChange(3, 263, 0, 0); // a new bitmap
            m_view->Release();
            m_view = nullptr;
        }
        // Whatever the record still holds is freed, so the next load starts with an empty one.
        if (m_bitmap->uFlags & 1) Y_FreeBitmap(m_bitmap);
        Y_InitBitmap(m_bitmap, 0, 0, 0);
        m_pending = false;
        r->put_EnableMethodErrors(m_saved.errors);
        r->put_RefBitmap(m_saved.ref);
        m_target = nullptr;
        // Cleared as the last step, after the target pointer and its settings are done with, so a
        // new load can't begin halfway through.
        m_busy = false;
        return status;
    }
    template <class Call>
    HRESULT LoadRoad(IDispatch *pRaster, SHORT, LONG lPage, LONG lPages, SHORT *pRet, Call call) {
        Target t;
        if (!t.Take(pRaster) || m_busy || !m_bitmap) return Ret(-13, pRet);
        _LOADFILEOPTION opts{};
        BeginLoad(t.raster, lPage, lPages, &opts);
        return Ret(FinishLoad(call(&opts)), pRet);
    }
    // A running feed ends: the engine stopped, the load finished, the Raster let go.
    // A feed that could not start, and a download that broke off, leave the
    // Raster a new list.
    int EndFeed(int status, bool newList = false) {
        // The handle is copied and the member cleared before the engine is stopped, so a call that
        // comes in through an event during the stop finds no feed to end again.
        HFEEDLOAD h = m_feed;
        m_feed = nullptr;
        m_feedState = 0;
        const int stop = h ? Y_StopFeedLoad(h) : 1;
        // The result of the stop counts only when all went well so far; an earlier error isn't
        // covered up by a successful stop.
        if (status == 1) status = stop;
        // The target is set once BeginLoad has run. Without it there is nothing to restore, and
        // only the list and the busy mark need attention.
        if (m_target) {
            status = FinishLoad(status);
        } else if (m_feedRaster) {
            // a URL load whose data never came: its Raster is emptied
            m_feedRaster->put_BitmapList(0);
            m_busy = false;
        }
        if (m_feedRaster) {
            if (newList) {
                SHORT n = 0;
                m_feedRaster->NewList(&n);
            }
            // The release comes after FinishLoad and NewList because both still use this Raster,
            // and m_target holds no reference of its own.
            m_feedRaster->Release();
        }
        m_feedRaster = nullptr;
        return status;
    }
    // The end of a URL load's feed: finished, ReadyState 4, the status as error information.
    void UrlEnd(int status) {
        // EndFeed must run before the download is stopped: it clears m_feedRaster, so a
        // notification about the stop finds no open load and doesn't report a failure.
        status = EndFeed(status);
        // the load is over: the rest of the download is not wanted
        m_download.Stop();
        SetReadyState(4);
        Ret(status);
    }
    void SetReadyState(LONG state) {
        // The value is stored before the event fires, so a handler that reads ReadyState gets the
        // new state.
        m_readyState = state;
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        _YorlRasterIOEventsFire::ReadyStateChange(m_events, state);
    }
    // Runs one engine call that reads facts and not pixels. The Raster is optional and serves only
    // for its scale, so that InfoWidth and the like come out in its units; none of its settings
    // are changed.
    template <class Call> HRESULT InfoRoad(IDispatch *pRaster, LONG lPage, SHORT *pRet, Call call) {
        Target t;
        if (pRaster && !t.Take(pRaster)) return Ret(-13, pRet);
        // Refused during a load, because PrepareEngine would wipe m_info and replace the
        // remembered callback while the load still needs both.
        if (m_busy) return Ret(-13, pRet);
        if (t.raster) TakeScale(t.raster);
        _LOADFILEOPTION opts{};
        PrepareEngine(&opts, lPage, 0);
        const int status = call(&opts);
        EndEngine();
        return Ret(status, pRet);
    }

    // The comparison is exact and the codes are in capitals, which is why InstallFilter raises the
    // case first.
    static bool InstallableCode(const std::string &code) {
        static const char *const kCodes[] = {"CMP", "BMP", "TIF", "GIF", "XWD", "XPM", "XBM", "WPG", "WMF", "WFX",
                                             "VEC", "TGA", "SGI", "RAS", "PSD", "PNM", "PNG", "PLT", "PCX", "PCT",
                                             "PCD", "MSP", "MPG", "MAC", "YMB", "YMA", "JBG", "ITG", "IMG", "IFF",
                                             "ICA", "FPX", "FLC", "EPS", "DXF", "DWG", "DWF", "DRW", "DGN", "CUT",
                                             "CLP", "CGM", "CAL", "AWD", "AVI", "ANI", "PDF"};
        for (const char *c : kCodes)
            if (code == c) return true;
        return false;
    }
    // An information box with a message text (and the plug-in's file name).
    void ShowFilterMessage(int which, const std::string &file) {
        // The file name is appended directly, so the line break at the end of the default message
        // 0 puts it on a line of its own. For message 1 the name is empty.
        const std::string text = yxcom::AnsiText(const_cast<BSTR>(m_filterMsg[which].c_str())) + file;
        const std::string caption = yxcom::AnsiText(const_cast<BSTR>(m_filterMsg[2].c_str()));
        MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    }
    // The cabinet downloaded from the filter URL into the temporary folder;
    // once its signature verified, only the plug-in's member is unpacked, into
    // the engine's own plug-in folder. No command line runs.
    int DownloadFilter(const std::string &code, const std::string &file) {
        if (m_filterUrl.empty()) return -7;
        char temp[MAX_PATH] = {};
        if (!GetTempPathA(sizeof temp, temp)) return -7;
        // The cabinet is named after the code, for example PNG.cab, in the temporary folder.
        const std::string cab = std::string(temp) + code + ".cab";
        if (FAILED(URLDownloadToFileA(nullptr, m_filterUrl.c_str(), cab.c_str(), 0, nullptr))) return -7;
        const std::u16string wide(cab.begin(), cab.end());
        // The check sets the status that guards the unpacking: after a failed one the status is -7
        // and the cabinet isn't opened.
        int status = YxVerifyFileTrust(wide.c_str()) == 0 ? 1 : -7;
        const std::string folder = EngineFolder();
        // The folder is tested before the path is put to use, since an empty one would make the
        // path relative to the current directory.
        if (status == 1 && (folder.empty() || YxExtractCabinetMember(cab.c_str(), file.c_str(),
                                                                     (folder + file).c_str()) != ERROR_SUCCESS))
            status = -7;
        // Reached on success and failure alike once the download is there, so no cabinet is left
        // in the temporary folder.
        DeleteFileA(cab.c_str());
        return status;
    }
    // The folder the engine loads its plug-ins from: its own.
    static std::string EngineFolder() {
        Dl_info info{};
        // The address of an engine function is looked up to learn which library file contains it,
        // so no path has to be configured.
        if (!dladdr(reinterpret_cast<const void *>(&Y_LoadFile), &info) || !info.dli_fname) return {};
        char resolved[PATH_MAX];
        // Symbolic links are resolved so that the folder is that of the real file; if this fails
        // the name as loaded is used.
        std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
        const size_t cut = path.rfind('/');
        // The slash is kept so that a file name can be appended directly: /a/b/lib.so gives /a/b/.
        // A name without a slash gives an empty string, which DownloadFilter treats as a failure.
        return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    }

    // The pending page goes to the end of the target's list through a block
    // of its own; the handle's contents move, leaving it empty.
    void HandPage() {
        if (!m_pending) return;
        // Cleared at once so that a page is handed over a single time, although both Rows and
        // FinishLoad call this method.
        m_pending = false;
        // There may be nothing to hand over: the record can be empty, or no load may be in
        // progress.
        if (!(m_bitmap->uFlags & 1) || !m_target) return;
        Y_ReleaseBitmap(m_bitmap);
        yxcom::HandOverBlock block;
        SHORT r = 0;
        // The index -1 appends, so pages stand in the list in the order they were decoded. A
        // three-page file makes three calls, each with its own block.
        if (block.BuildHandOver(m_bitmap, nullptr, this, 7)) m_target->InsertBitmapListItem(-1, block.Value(), &r);
        // a page the list did not take goes, so the next page finds the handle empty
        if (m_bitmap->uFlags & 1) Y_FreeBitmap(m_bitmap);
        Y_InitBitmap(m_bitmap, 0, 0, 0);
    }

    // Opens the Raster's current bitmap for a save. It answers 1 only when the bitmap could be
    // opened and holds data, and -2 otherwise. The caller's view must outlive each use of the
    // bitmap.
    static int OpenCurrent(IYorlRaster *r, yxcom::HandOverView *view) {
        LONG v = 0;
        if (FAILED(r->get_Bitmap(&v)) || !v) return -2;
        return yxcom::OpenHandOver(v, view) == 1 && view->Bitmap() && (view->Bitmap()->uFlags & 1) ? 1 : -2;
    }
    void SaveOptions(_SAVEFILEOPTION *opts, SHORT modify) {
        // The modify argument comes from the save methods; the rest is taken from m_save. The
        // lines below then remove three flag bits and the logical size from the result.
        yxcom::BuildSaveOptions(opts, m_save, modify);
        opts->Flags &= ~(0x4u | 0x8u | 0x20u);
        opts->LogicalWidth = opts->LogicalHeight = 0;
        // Up to 29 entries are passed on; with 30 or more none are. A count of 0 goes with a null
        // pointer, which replaces a list set by an earlier save.
        const size_t n = m_saveRes.size() > 29 ? 0 : m_saveRes.size();
        Y_SetSaveResolution(static_cast<uint32_t>(n), n ? m_saveRes.data() : nullptr);
    }
    int SaveBitmap(const char *name, struct_YORL_Bitmap *bmp, int format, int bits, int quality,
                   _SAVEFILEOPTION *opts) {
        // Without progress the engine saves in one call. The longer path below exists for the row
        // callback, so the preparation of the bitmap is done here before Y_SaveFile.
        if (!m_progress) return Y_SaveBitmap(name, bmp, format, bits, quality, opts);
        // A depth of 0 means that of the bitmap itself, and it must be settled before the
        // comparison in the Y_SaveFile call.
        if (bits == 0) bits = bmp->nBitsPerPixel;
        int status = 1;
        // A format that can't record the orientation would show the image turned, so the pixels
        // are brought to top-left order first.
        if (yxcom::TurnedPerspective(bmp->nViewPerspective) && !yxcom::KeepsPerspective(format)) {
            status = Y_ChangeBitmapViewPerspective(nullptr, bmp, TOP_LEFT);
            if (status != 1) return status;
        }
        struct_YORL_Bitmap copy{};
        struct_YORL_Bitmap *src = bmp;
        // MacPaint images have a fixed size of 576 by 720. The resizing is done on a copy, so the
        // caller's bitmap keeps its dimensions.
        if (format == FILE_MAC && (bmp->nWidth != 576 || bmp->nHeight != 720)) {
            status = Y_CopyBitmap(&copy, bmp);
            if (status == 1) status = Y_SizeBitmap(&copy, 576, 720, 0);
            if (status != 1) {
                if (copy.uFlags & 1) Y_FreeBitmap(&copy);
                return status;
            }
            src = &copy;
        }
        // Access is opened around the save because SaveRows reads the rows from this bitmap while
        // Y_SaveFile runs, and it is released again whatever the result.
        Y_AccessBitmap(src);
        // The last choice is 2 when the depth stays the same or the target has more than 4 bits,
        // else 1. A 24-bit bitmap saved with 8 bits gives 2, with 1 bit it gives 1, and a 1-bit
        // bitmap saved with 1 bit gives 2.
        status = Y_SaveFile(name, src, format, bits, quality, (bits == src->nBitsPerPixel || bits > 4) ? 2u : 1u,
                            FileSaveCallBack, this, opts);
        Y_ReleaseBitmap(src);
        // The flag tells whether a copy was made; the record was zeroed at its declaration, so it
        // is clear when the bitmap was used directly.
        if (copy.uFlags & 1) Y_FreeBitmap(&copy);
        return status;
    }

    YxComConnectionPoint m_events;
    // Held while events are fired, not during whole operations; m_busy is what keeps loads apart.
    std::recursive_mutex m_lock;
    // The handle and the locked pointer belong together: the pointer is valid until the destructor
    // unlocks the handle.
    HGLOBAL m_hBitmap = nullptr;
    struct_YORL_Bitmap *m_bitmap = nullptr;
    VARIANT_BOOL m_methodErrors = VARIANT_TRUE;
    bool m_progress = false;
    // Replaced whenever an operation reads a Raster's scale, and kept afterwards for the size
    // properties.
    yxcom::ScaleSettings m_scale;
    // Filled by an information call or, page by page, during a load; PrepareEngine clears it.
    struct_file_information m_info{};
    struct_file_information m_preferredInfo{};
    SHORT m_preferred = -1;
    LoadInfoFields m_li;
    RGBQUAD m_palette[256]{};
    yxcom::EngineLoadSettings m_engine;
    yxcom::SaveSettings m_save;
    bool m_useViewPerspective = false, m_compressed = false;
    LONG m_loadIFD = 0;
    LONG m_sizeWritten = 0;
    // The first m_loadResCount entries are valid; the capacity of 32 is the one
    // ReadLoadResolutions tells the engine.
    DIMENSION m_loadRes[32]{};
    SHORT m_loadResCount = 0;
    std::vector<DIMENSION> m_saveRes;
    bool m_pcdFlags[6]{};
    yxcom::ReadTagValue m_lastTag;
    bool m_convertVariant = false;
    // the running operation
    bool m_busy = false;
    Saved m_saved;
    HFEEDLOAD m_feed = nullptr;
    int m_feedState = 0;
    // A counted reference, held from the start of a feed or URL load to its end. It can be set
    // while m_target is still null, when a download has delivered nothing yet.
    IYorlRaster *m_feedRaster = nullptr;
    IYorlRaster *m_target = nullptr;
    // This reference is counted: BeginLoad obtains it and FinishLoad releases it.
    IDispatch *m_view = nullptr; // the view that holds the target, when there is one
    bool m_described = false;    // the load-information callback is installed
    // filter installation
    std::string m_filterUrl;
    std::u16string m_filterMsg[3] = {
        u"In order to view this page properly, the following Yorl filter needs to be installed:\n",
        u"Installation of these components is finished.\nIf no more components need to be installed, you may need "
        u"to refresh the page.",
        u"Information"};
    // a URL load
    LONG m_readyState = 0;
    // Reports to this object through UrlData and UrlStopped, so the destructor stops it before
    // anything else.
    yxcom::UrlDownload m_download;
    uint32_t m_pagesLoaded = 0;
    // Kept signed as the client gave it; Rows compares it unsigned, which makes -1 mean no limit.
    LONG m_pagesWanted = 0;
    bool m_pending = false;
    // Rows counted in the present pass of a load or in the present save. It is shared by both, so
    // each operation resets it together with m_lastPercent.
    uint32_t m_rows = 0;
    int m_lastPercent = -1;
    LOADINFOCALLBACK m_savedInfoCallback = nullptr;
};

} // namespace

HRESULT CreateIO(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<RasterIO>(outer, iid, ppv); }

} // namespace yxio

// The object is the user data of every callback.
int StatusCallBack(int iPercent, void *user) {
    // The user pointer must be the RasterIO pointer itself, as passed with this. The class has
    // several bases, so a pointer to one of them converted to void would come back with a wrong
    // address.
    return user ? static_cast<yxio::RasterIO *>(user)->Status(iPercent) : 1;
}
int LoadInfoCallBack(YFILE, _LOADINFO *info, void *user) {
    // Without an object the answer is -13, the same code that LoadInfo gives for a missing record.
    return user ? static_cast<yxio::RasterIO *>(user)->LoadInfo(info) : -13;
}
int BitmapLoadCallBack(struct_file_information *fi, struct_YORL_Bitmap *bitmap, void *rows, uint32_t flags, int row,
                       int lines, void *user) {
    // Runs inside the engine's load call, so the events fired by Rows reach clients before Load
    // returns.
    return user ? static_cast<yxio::RasterIO *>(user)->Rows(fi, bitmap, rows, flags, row, lines) : -13;
}
int FileSaveCallBack(struct_YORL_Bitmap *bitmap, void *buffer, uint32_t row, uint32_t lines, void *user) {
    // The failure value is 0 here and not a negative code, in line with SaveRows.
    return user ? static_cast<yxio::RasterIO *>(user)->SaveRows(bitmap, buffer, row, lines) : 0;
}
