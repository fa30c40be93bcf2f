// File information: the information core that finds the plug-in of a file
// (preset format, signature, fixed probing order) and Y_FileInfo.
#include "detect.h"
#include "file_internal.h"
#include "signature.h"
#include "export_guard.h"

#include <cstring>
#include <utility>
#include <vector>

namespace yx::file {
namespace {

// Finds the plug-in that can read a file and fills the caller's information record from it. One
// Core object carries a request through Run, which asks in turn the plug-in cached in the load
// context, the one for a preset format, the one the signature names, a hinted one, the fixed
// probing order and at last the caller's load-information callback. The first to accept ends the
// search, and Finish then completes the record and stores it in the context. A context therefore
// lets a later page skip detection, and must be given back with ReleaseContextData before
// ClearContextPlugin.
constexpr uint32_t kOpenRead = Y_O_BINARY | Y_O_RDONLY;

// Position is priority, since the first plug-in to accept wins: kTXT gets a file only after the
// eighteen before it were skipped or declined.
constexpr int kProbeOrder[] = {kCAL, kIMG, kICA, kDIC, kCMP, kPNM, kXPM, kDXF, kJBG, kPCT,
                               kMAC, kWMF, kMPG, kCUT, kXBM, kPLT, kRTF, kHTM, kTXT};

// n must be at least 1. strncpy leaves no terminator when the text fills the space, so the last
// byte is set by hand: a field of 20 keeps 19 characters.
void SetText(char *dst, size_t n, const char *src) {
    std::strncpy(dst, src, n - 1);
    dst[n - 1] = 0;
}

// The 8.3 form of the file's name.
void ShortName(const char *pszFile, char out[16]) {
    // The result needs at most 8 + 1 + 3 = 12 characters, so the zeroed 16 bytes always end it.
    // The extension starts at the first dot: "holidayphotos.jpeg" gives "holidayp.jpe" and
    // "picture.tar.gz" gives "picture.tar".
    std::memset(out, 0, 16);
    const char *p = pszFile;
    const char *sep = std::strrchr(pszFile, '\\');
    if (!sep) sep = std::strrchr(pszFile, '/');
    if (!sep) sep = std::strrchr(pszFile, ':');
    if (sep) p = sep + 1;
    int n = 0;
    while (*p && *p != '.' && n < 8) out[n++] = *p++;
    while (*p && *p != '.') ++p;
    if (*p == '.') {
        out[n++] = '.';
        ++p;
        for (int k = 0; k < 3 && *p && *p != '.'; ++k) out[n++] = *p++;
    }
}

// ProbeFile initialises the members by position, so their order here must match its list. Open and
// Close keep hFile and params.hFile equal, because plug-ins see only params.
struct Core {
    ProbeRequest &req;
    struct_file_information *info;
    FLTLOADCONTEXT *ctx;
    _LOADFILEOPTION options;
    FLTINFOPARAMS params{};
    YFILE hFile = -1;
    const char *pszName;
    int foundSlot = kNoSlot;
    // Kept for the context: the same plug-in must meet the file in the same state, open or closed,
    // when asked for a later page.
    bool fileOpenWhenFound = false;
    bool refusedByName = false; // a plug-in that opens files by name was skipped
    // A preset format or an MPEG hint sets this too. Only a refusal from this slot can replace the
    // general "unknown format" answer in nRefusal.
    int nSignatureSlot = kNoSlot; // the plug-in the file's signature names
    int nRefusal = YX_ERR_FORMAT; // what that plug-in said when it refused the file
    std::vector<uint8_t> head{};  // the file's first bytes, as far as the signatures looked
    bool headEnded = false;       // the file is no longer than head

    // A second call does nothing, as the handle is already -1. Plug-ins asked afterwards find -1
    // in params and have only the name to go by.
    void Close() {
        if (hFile >= 0) Y_RedirectedClose(hFile);
        hFile = -1;
        params.hFile = -1;
    }
    // Any earlier handle must be closed first, since it is overwritten here. pszName may by now be
    // a shortcut's target.
    bool Open() {
        hFile = Y_RedirectedOpen(pszName, kOpenRead, Y_S_IREAD);
        params.hFile = hFile;
        return hFile >= 0;
    }

    // One missing value is copied from the other, so 0 x 300 becomes 300 x 300; the load options
    // supply both only when both are 0.
    void CompleteResolutions() {
        if (info->XResolution == 0 && info->YResolution == 0) {
            info->XResolution = options.XResolution;
            info->YResolution = options.YResolution;
        } else if (info->XResolution == 0) {
            info->XResolution = info->YResolution;
        } else if (info->YResolution == 0) {
            info->YResolution = info->XResolution;
        }
    }

    // Asks one plug-in's fltInfo; only 1 counts as recognition.
    bool Ask(int slot) {
        if (RefusedUnderRedirection(slot)) {
            refusedByName = true;
            return false;
        }
        // From here on this call counts as one user of the plug-in, which ReleaseFilter gives back
        // on success and refusal alike.
        if (!AcquireFilter(slot)) return false;
        auto fn = reinterpret_cast<FLTINFOPROC>(FilterEntry(slot, eInfo));
        int status = fn ? fn(&params) : YX_ERR_NOT_AVAILABLE;
        // the file is this plug-in's format but cannot be loaded (cut short,
        // too large): that, not "unknown format", is the answer when no one takes it
        if (slot == nSignatureSlot && status < 0 && status != YX_ERR_FORMAT && status != YX_ERR_NOT_AVAILABLE &&
            nRefusal == YX_ERR_FORMAT)
            nRefusal = status;
        if (status == YX_OK) {
            CompleteResolutions();
            foundSlot = slot;
            fileOpenWhenFound = hFile >= 0;
            // The context's hold is taken before ReleaseFilter gives back this call's own use, so
            // the count cannot drop to zero in between and the cached pfnInfo stays callable. The
            // hold on an earlier plug-in goes first.
            if (ctx) {
                if (ctx->pfnInfo) ClearContextPlugin(ctx);
                HoldSlot(slot); // the context keeps this plug-in's entries
                ctx->nSlot = slot;
                ctx->pfnInfo = fn;
            }
        }
        ReleaseFilter(status, slot);
        return status == YX_OK;
    }

    // TIF and CMP stand in for each other.
    bool AskWithPartner(int slot) {
        // nSignatureSlot stays at the slot asked first, so a refusal by the partner is not
        // recorded as the answer.
        if (Ask(slot)) return true;
        if (slot == kTIF) return Ask(kCMP);
        if (slot == kCMP) return Ask(kTIF);
        return false;
    }

    bool AskPostScript() { return Ask(kPDF) || Ask(kEPS); }

    // A plug-in whose declared signature the file's first bytes cannot hold
    // is not loaded to be asked. Only for pictures read from an open file:
    // drawing and document requests reach other code in some plug-ins.
    bool CannotBe(int slot) {
        // False means "ask it". A plug-in refused under redirection must still reach Ask, which
        // sets refusedByName; skipping it here would turn the final status into "unknown format".
        if (hFile < 0 || params.nSourceKind != 0 || RefusedUnderRedirection(slot)) return false;
        const size_t reach = SignatureReach(slot);
        if (reach == 0) return false;
        // head is shared by the whole probing order and grows only when a slot looks further than
        // the ones before. With 16 bytes held, a reach of 132 reads 132 from the start; if the
        // file gives only 40, headEnded stops further reading.
        if (head.size() < reach && !headEnded) {
            head.resize(reach);
            size_t got = 0;
            if (Y_RedirectedSeek(hFile, 0, 0) == 0) {
                // A redirected read may return fewer bytes than asked, so reading goes on until
                // head is full or a read gives 0 or an error.
                while (got < head.size()) {
                    const int n = Y_RedirectedRead(hFile, head.data() + got, static_cast<uint32_t>(head.size() - got));
                    if (n <= 0) break;
                    got += static_cast<size_t>(n);
                }
            }
            headEnded = got < reach;
            head.resize(got);
        }
        return !MayBeFormat(slot, head.data(), head.size());
    }

    bool AskProbingOrder() {
        for (int slot : kProbeOrder)
            if (!CannotBe(slot) && Ask(slot)) return true;
        return false;
    }

    // The caller's load-information callback describes headerless data.
    int AskLoadInfo() {
        YorlFileThreadData *t = ThreadRecord();
        if (!t->pfnLoadInfoCallback) return YX_ERR_FORMAT;
        // A handle of its own lets this work whether or not hFile is open, and leaves hFile's
        // position alone.
        YFILE h = Y_RedirectedOpen(pszName, kOpenRead, Y_S_IREAD);
        if (h < 0) return YX_ERR_OPEN;
        _LOADINFO li{};
        int status = t->pfnLoadInfoCallback(h, &li, t->pLoadInfoUserData);
        // The description is copied whatever the callback answered; bRawInfo is set only after it
        // returned 1.
        if (req.pLoad) {
            std::memcpy(&req.pLoad->RawInfo, &li, sizeof(LOADINFOHEAD));
            std::memcpy(req.pLoad->RawPalette, li.rgbQuad, sizeof(li.rgbQuad));
        }
        Y_RedirectedClose(h);
        if (status != YX_OK) return status;
        if (req.pLoad) req.pLoad->bRawInfo = 1;
        switch (li.Format) {
        case FILE_FAX_G3_1D: case FILE_FAX_G3_2D: SetText(info->Compression, 20, "CCITT Group 3 Fax"); break;
        case FILE_FAX_G4: SetText(info->Compression, 20, "CCITT Group 4 Fax"); break;
        case FILE_RAW: SetText(info->Compression, 20, "None"); break;
        default: return YX_ERR_FORMAT;
        }
        info->Format = li.Format;
        info->Width = li.Width;
        info->Height = li.Height;
        info->BitsPerPixel = li.BitsPerPixel;
        info->XResolution = li.XResolution;
        info->YResolution = li.YResolution;
        uint32_t f = li.Flags;
        // The first flag found in this order decides, so TOPLEFT wins over any other set with it.
        // No flag at all means BOTTOM_LEFT.
        info->ViewPerspective = (f & LOADINFO_TOPLEFT)         ? TOP_LEFT
                                : (f & LOADINFO_TOPLEFT90)     ? RIGHT_TOP
                                : (f & LOADINFO_TOPLEFT180)    ? BOTTOM_RIGHT
                                : (f & LOADINFO_TOPLEFT270)    ? LEFT_BOTTOM
                                : (f & LOADINFO_BOTTOMLEFT90)  ? LEFT_TOP
                                : (f & LOADINFO_BOTTOMLEFT180) ? TOP_RIGHT
                                : (f & LOADINFO_BOTTOMLEFT270) ? RIGHT_BOTTOM
                                                               : BOTTOM_LEFT;
        info->Order = (f & LOADINFO_ORDERRGB) ? ORDER_RGB : ORDER_BGR;
        // Rows are padded to 4 bytes: 100 pixels of 24 bits take 300 bytes, and 50 such rows
        // 15000. Negative values, such as the -1 of an unknown fax size, count as 0, and the
        // result is capped to fit the signed field.
        uint64_t size = RowBytes(static_cast<uint32_t>(li.Width > 0 ? li.Width : 0),
                                 static_cast<uint32_t>(li.BitsPerPixel > 0 ? li.BitsPerPixel : 0)) *
                        static_cast<uint32_t>(li.Height > 0 ? li.Height : 0);
        info->SizeMem = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
        if (li.Format != FILE_RAW) info->Flags |= FILEINFO_COMPRESSED_ROWS;
        return YX_OK;
    }

    // Fax data described by the callback, else through the fax plug-in.
    int AskFax() {
        int status = AskLoadInfo();
        if (status != YX_OK) return status;
        // A size of -1 in either direction means the callback does not know it, and the fax
        // plug-in must then recognise the data. A fully described size is accepted without asking
        // it.
        if (info->Width != -1 && info->Height != -1) return YX_OK;
        return Ask(kFAX) ? YX_OK : YX_ERR_FORMAT;
    }

    int Finish() {
        const int bpp = info->BitsPerPixel;
        if (bpp == 32 || bpp == 64 || (bpp == 16 && info->Order != ORDER_GRAY)) info->Flags |= FILEINFO_EXTRA_CHANNEL;
        // A record marked complete goes straight to Finish when it is passed in again, except for
        // headerless data about to be loaded.
        info->Flags &= ~FILEINFO_FORMAT_PRESET;
        info->Flags |= FILEINFO_COMPLETE;
        const int vp = info->ViewPerspective;
        if (vp != TOP_LEFT && vp != BOTTOM_LEFT) {
            info->Flags |= FILEINFO_ROTATED;
            // With a context the record keeps the orientation stored in the file. Without one it
            // describes the upright picture: a turned 600 x 800 becomes 800 x 600.
            if (!ctx && !(options.Flags & (LOADFILEOPTION_NO_NORMALISE | LOADFILEOPTION_KEEP_PERSPECTIVE))) {
                if (IsTurnedPerspective(vp)) {
                    std::swap(info->Width, info->Height);
                    std::swap(info->AnimationWidth, info->AnimationHeight);
                    std::swap(info->XResolution, info->YResolution);
                }
                // This also keeps a second pass through Finish from swapping the sizes back.
                info->ViewPerspective = TOP_LEFT;
            }
        }
        // Done after the swap, so that the copied size is already the turned one.
        if (info->AnimationWidth == 0 && info->AnimationHeight == 0) {
            info->AnimationWidth = info->Width;
            info->AnimationHeight = info->Height;
        }
        Close();
        // Run answers a repeated request for this page from LastFileInfo without opening the file.
        if (ctx && ctx->pfnInfo) {
            ctx->LastFileInfo = *info;
            ctx->bFileWasOpen = fileOpenWhenFound ? 1 : 0;
        }
        return YX_OK;
    }

    int Fail(int status) {
        Close();
        return status;
    }

    int Run();
};

int Core::Run() {
    ApplyFilterSettings();
    if (ctx) {
        // Pages count from 1: page 0 becomes 1, and page 9 with a limit of 4 becomes 4. A limit of
        // 0 sets no cap.
        int wanted = options.PageNumber < 1 ? 1 : options.PageNumber;
        if (ctx->nPageLimit > 0 && wanted > ctx->nPageLimit) wanted = ctx->nPageLimit;
        ctx->nWantedPage = wanted;
        if (ctx->pfnInfo) {
            if (wanted == ctx->LastFileInfo.PageNumber) {
                *info = ctx->LastFileInfo;
                return YX_OK;
            }
            // Another page needs a new probe, but the known format survives the clearing of the
            // record below as a preset.
            info->Flags = (info->Flags & ~FILEINFO_COMPLETE) | FILEINFO_FORMAT_PRESET;
        }
    }
    // headerless data are described again for the load itself: the
    // description (offset, flags, palette) is not kept in the record
    const int32_t described = info->Format;
    const bool ask_again = req.pLoad && (described == FILE_RAW || described == FILE_FAX_G3_1D ||
                                         described == FILE_FAX_G3_2D || described == FILE_FAX_G4);
    if ((info->Flags & FILEINFO_COMPLETE) && !ask_again) return Finish();
    if (ask_again) info->Flags = (info->Flags & ~FILEINFO_COMPLETE) | FILEINFO_FORMAT_PRESET;

    if (!Open()) return YX_ERR_OPEN;
    {
        // Format is saved before the record is wiped, and only a preset brings it back; old sizes
        // and flags must not leak into the new answer.
        const int32_t format = info->Format;
        const uint32_t preset = info->Flags & FILEINFO_FORMAT_PRESET;
        std::memset(info, 0, sizeof(*info));
        if (preset) {
            info->Format = format;
            info->Flags = FILEINFO_FORMAT_PRESET;
        }
    }
    info->Order = 1;
    info->PageNumber = 1;
    info->TotalPages = 1;
    SetText(info->Compression, 20, "None");
    info->XResolution = options.XResolution;
    info->YResolution = options.YResolution;
    ShortName(pszName, info->Name);
    // The seek to the end returns the size. In a feed load the length is not yet known, and
    // FeedSeek answers 0x7FFFFFFF.
    info->SizeDisk = Y_RedirectedSeek(hFile, 0, 2);

    YorlFileThreadData *t = ThreadRecord();
    params.pszFile = pszName;
    params.hFile = hFile;
    params.pFileInfo = info;
    params.LoadOptions = options;
    params.pLoadContext = ctx;
    params.nPCDResolution = t->nPCDResolution;
    params.nWMFResolution = t->nWMFResolution;
    params.nLoadResWidth = t->nLoadResWidth;
    params.nLoadResHeight = t->nLoadResHeight;
    params.nViewportWidth = t->nViewportWidth;
    params.nViewportHeight = t->nViewportHeight;
    params.nViewMode = t->nViewMode;
    params.pVector = req.pVector;
    params.pLoadParams = req.pLoad;
    // A document takes precedence over a vector when both are given. CannotBe rules plug-ins out
    // only for kind 0, pictures.
    params.nSourceKind = req.pDocument ? 2 : (req.pVector ? 1 : 0);
    params.pDocument = req.pDocument;
    params.PltOptions = t->PltOptions;
    params.PdfOptions = t->PdfOptions;

    // A plug-in that recognised this file for an earlier page is asked first.
    if (ctx && ctx->pfnInfo) {
        // Restores the state in which this plug-in first recognised the file.
        if (!ctx->bFileWasOpen) Close();
        const int slot = ctx->nSlot;
        const int status = ctx->pfnInfo(&params);
        // TIF and CMP must deliver the very page wanted, because a page one of them cannot give
        // may belong to the other. From the rest, success is enough.
        if (status == YX_OK && (info->PageNumber == ctx->nWantedPage || (slot != kTIF && slot != kCMP))) {
            CompleteResolutions();
            foundSlot = slot;
            fileOpenWhenFound = ctx->bFileWasOpen != 0;
            return Finish();
        }
        // The order matters: ReleaseContextData finds the plug-in's own free entry through pfnInfo
        // and nSlot, which ClearContextPlugin then gives up.
        ReleaseContextData(ctx);
        ClearContextPlugin(ctx);
        // Only the TIF and CMP pair gets a fresh search; for other plug-ins a failed page ends the
        // request.
        if (slot != kTIF && slot != kCMP) return Fail(YX_ERR_FORMAT);
        if (hFile < 0 && !Open()) return YX_ERR_OPEN;
        params.pFileInfo->Flags |= FILEINFO_FORMAT_PRESET;
    }

    bool hadPreset = false;
    if (info->Flags & FILEINFO_FORMAT_PRESET) {
        const int format = info->Format;
        if (format == FILE_FAX_G3_1D || format == FILE_FAX_G3_2D || format == FILE_FAX_G4) {
            if (AskFax() == YX_OK) return Finish();
            // The callback has had its turn, so it is not asked again at the end.
            hadPreset = true;
        } else if (format == FILE_RAW) {
            if (AskLoadInfo() == YX_OK) return Finish();
            hadPreset = true;
        } else if (format == FILE_EPS) {
            if (AskPostScript()) return Finish();
        } else {
            int slot = FilterSlotForFormat(format);
            // The preset counts as a signature, so this plug-in's specific refusal is kept if
            // nothing else accepts the file.
            nSignatureSlot = slot;
            if (slot != kNoSlot && AskWithPartner(slot)) return Finish();
        }
    }

    int detected = DetectFormatSignature(hFile);
    if (detected == kDetectShortcut) {
        Close();
        // The target lives in the thread's record, so req.pszResolved stays valid after Run
        // returns, until this thread resolves another shortcut.
        char *target = t->szShortcutTarget;
        if (ResolveShortcut(pszName, target, sizeof(t->szShortcutTarget)) != YX_OK) return YX_ERR_FORMAT;
        info->Flags |= FILEINFO_SHORTCUT;
        pszName = target;
        req.pszResolved = target;
        params.pszFile = target;
        if (!Open()) return YX_ERR_OPEN;
        detected = DetectFormatSignature(hFile);
        // Only one link is followed, so shortcuts that point at each other cannot loop.
        if (detected == kDetectShortcut) return Fail(YX_ERR_FORMAT);
    }

    switch (detected) {
    case kDetectEmpty:
        return Fail(YX_ERR_FORMAT);
    case kDetectCompound:
        // FPX, AWD and WRD are asked with the file closed, CMP with it open. A refusal by all four
        // is final, without the probing order.
        Close();
        if (Ask(kFPX) || Ask(kAWD) || Ask(kWRD)) return Finish();
        if (!Open()) return YX_ERR_OPEN;
        if (Ask(kCMP)) return Finish();
        return Fail(YX_ERR_FORMAT);
    case kDetectIntergraph:
        if (Ask(kITG) || Ask(kDGN)) return Finish();
        return Fail(YX_ERR_FORMAT);
    case kDetectRiff:
        if (Ask(kANI)) return Finish();
        // ANI is asked with the file open, AVI with it closed; it is opened again because the
        // probing order follows.
        Close();
        if (Ask(kAVI)) return Finish();
        if (!Open()) return YX_ERR_OPEN;
        break;
    case kDetectPostScript:
        if (AskPostScript()) return Finish();
        break;
    case kDetectNone:
        break;
    default:
        // Here detected is a real slot index, as the special results are all negative.
        nSignatureSlot = detected;
        if (AskWithPartner(detected)) return Finish();
        break;
    }

    if (detected == kDetectNone) {
        const int hint = ProbeHint(hFile);
        // an MPEG stream of a kind the plug-in does not read: its status is the answer
        if (hint == kMPG) nSignatureSlot = hint;
        // A hinted plug-in that refuses is still part of the probing order.
        if (hint != kNoSlot && Ask(hint)) return Finish();
    }
    if (AskProbingOrder()) return Finish();
    // AskLoadInfo opens the file itself, and the fax plug-in, if reached from here, is asked with
    // it closed.
    Close();
    if (hadPreset) return nRefusal;
    // When the callback fails or is not set, its own status is dropped in favour of nRefusal.
    return AskFax() == YX_OK ? Finish() : nRefusal;
}

} // namespace

void ClearContextPlugin(FLTLOADCONTEXT *pContext) {
    if (!pContext || !pContext->pfnInfo) return;
    // The slot is read before the fields are cleared, and the hold is dropped last, once nothing
    // in the context points into the plug-in. Plug-in data in pFilterData is not freed here.
    const int slot = pContext->nSlot;
    pContext->pfnInfo = nullptr;
    pContext->bFileWasOpen = 0;
    std::memset(&pContext->LastFileInfo, 0, sizeof(pContext->LastFileInfo));
    DropSlot(slot);
}

void ReleaseContextData(FLTLOADCONTEXT *pContext) {
    if (!pContext || !pContext->pFilterData) return;
    void *data = pContext->pFilterData;
    // Cleared before the free, so a repeated call finds nothing to release.
    pContext->pFilterData = nullptr;
    FLTFREEDATAPROC freeData = nullptr;
    if (pContext->pfnInfo) freeData = reinterpret_cast<FLTFREEDATAPROC>(FilterEntry(pContext->nSlot, eFreeData));
    // The plug-in frees its own data when it has an entry for that; otherwise Y_OsFree does.
    if (freeData) freeData(data, 0);
    else Y_OsFree(data);
}

int ProbeFile(ProbeRequest &req) {
    if (!req.pszFile || !req.pInfo) return YX_ERR_PARAMETER;
    Core core{req, req.pInfo, req.pContext, req.pOptions ? *req.pOptions : DefaultLoadOptions(), {}, -1,
              req.pszFile, kNoSlot, false, false};
    const int status = core.Run();
    // Under redirection such a plug-in would open a real file named "DUMMY".
    return status == YX_ERR_FORMAT && core.refusedByName ? YX_ERR_NOT_AVAILABLE : status;
}

// Unlike AskLoadInfo, this passes on the handle it is given and leaves the information record
// alone.
int LoadInfoThunk(YFILE hFile, _LOADINFO *pInfo) {
    YorlFileThreadData *t = ThreadRecord();
    if (!t->pfnLoadInfoCallback) return YX_ERR_FORMAT;
    if (!pInfo) return YX_ERR_PARAMETER;
    return t->pfnLoadInfoCallback(hFile, pInfo, t->pLoadInfoUserData);
}

} // namespace yx::file

using namespace yx::file;

YX_API int Y_FileInfo(const char *pszFile, struct_file_information *pFileInfo, uint32_t uFlags,
                      _LOADFILEOPTION *pLoadOptions) try {
    if (!pszFile || !pFileInfo) return YX_ERR_PARAMETER;
    // Clearing the record also drops any format or flags the caller put there, so this form always
    // detects afresh.
    std::memset(pFileInfo, 0, sizeof(*pFileInfo));
    // The context lasts for this one call, and both releases below run whatever ProbeFile
    // returned.
    FLTLOADCONTEXT ctx{};
    if (uFlags & FILEINFO_TOTALPAGES) ctx.uContextFlags |= LOADCONTEXT_COUNT_PAGES;
    ProbeRequest req;
    req.pszFile = pszFile;
    req.pInfo = pFileInfo;
    req.pContext = &ctx;
    req.pOptions = pLoadOptions;
    int status = ProbeFile(req);
    ReleaseContextData(&ctx);
    ClearContextPlugin(&ctx);
    return status;
} YX_CATCH(-1)

YX_API LOADINFOCALLBACK Y_SetLoadInfoCallback(LOADINFOCALLBACK pfnCallback, void *pUserData) try {
    YorlFileThreadData *t = ThreadRecord();
    // The setting belongs to the calling thread; a raster feed load copies it to its worker when
    // it starts. Only the old callback is returned, so a caller who restores it must supply the
    // matching user data. Null turns the callback off.
    LOADINFOCALLBACK previous = t->pfnLoadInfoCallback;
    t->pfnLoadInfoCallback = pfnCallback;
    t->pLoadInfoUserData = pUserData;
    return previous;
} YX_CATCH(0)
