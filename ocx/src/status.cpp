// Status mapping, the bitmap precondition and progress with cancel.
#include "ocx.h"

#include <cstdio>

namespace yxocx {
namespace {

// The texts of the I2 codes, by library status (the code is 20000 minus it).
const struct {
    int status;
    const char *text;
} kStatusTexts[] = {
    {0, "General failure"},
    {-1, "Not enough memory available"},
    {-2, "Invalid bitmap handle"},
    {-3, "Not enough memory available"},
    {-4, "Error seeking to position"},
    {-5, "Error writing file"},
    {-6, "File not present - abort"},
    {-7, "Error reading file"},
    {-8, "Invalid filename specified"},
    {-9, "Invalid file format"},
    {-10, "File not found"},
    {-11, "Invalid width/height"},
    {-12, "Image format recognized, but sub-type not supported"},
    {-13, "Invalid parmameter passed"},
    {-14, "Not able to open file"},
    {-15, "Unknown compression format"},
    {-16, "Feature not available"},
    {-17, "VGA card only supports 256 colors (8 bit)"},
    {-18, "Printer error"},
    {-19, "Data CRC check error"},
    {-21, "Invalid QFactor specified"},
    {-22, "TARGA not installed"},
    {-23, "Invalid compression format"},
    {-24, "X origin specified invalid"},
    {-25, "Y origin specified invalid"},
    {-26, "Invalid video mode"},
    {-27, "Invalid bits/pixel"},
    {-28, "Invalid window size"},
    {-29, "Escape key pressed"},
    {-63, "Fixed palette data not found"},
    {-64, "Fixed palette data not found"},
    {-65, "Stamp not found"},
    {-70, "Invalid group 3 code"},
    {-71, "Group3 code end of file"},
    {-72, "Group3 code end of code"},
    {-73, "Premature EOF at scanline"},
    {-74, "Premature end-of-line code"},
    {-75, "Premature end-of-line code"},
    {-76, "Premature end-of-line code"},
    {-77, "Premature end-of-line code"},
    {-78, "Bad version number"},
    {-79, "Twain source manager not found"},
    {-80, "Twain failure due to unknown causes"},
    {-81, "Twain not enough memory to perform operation"},
    {-82, "Twain no data source"},
    {-83, "Twain DS is connected to max possible apps"},
    {-84, "Twain DS or DSM reported error, app shouldn't"},
    {-85, "Twain unknown capability"},
    {-86, "Twain unrecognized MSG DG DAT combination"},
    {-87, "Twain data parameter out of range"},
    {-88, "Twain DG DAT MSG out of expected sequence"},
    {-89, "Twain unknown destination App/Src in DSM_Entry"},
    {-90, "Twain operation was cancelled"},
    {-91, "PanWindow creation failed"},
    {-92, "Not enough images"},
    {-100, "User cancelled the operation"},
    {-101, "Internal FlashPix Error"},
    {-102, "Internal FlashPix Error"},
    {-103, "Internal FlashPix Error"},
    {-104, "Internal FlashPix Error"},
    {-105, "Internal FlashPix Error"},
    {-106, "Internal FlashPix Error"},
    {-107, "Internal FlashPix Error"},
    {-108, "Internal FlashPix Error"},
    {-109, "Internal FlashPix Error"},
    {-110, "Internal FlashPix Error"},
    {-111, "Internal FlashPix Error"},
    {-112, "Internal FlashPix Error"},
    {-113, "Internal FlashPix Error"},
    {-114, "Internal FlashPix Error"},
    {-115, "Internal FlashPix Error"},
    {-116, "Internal FlashPix Error"},
    {-117, "Internal FlashPix Error"},
    {-118, "Internal FlashPix Error"},
    {-119, "Internal FlashPix Error"},
    {-120, "Internal FlashPix Error"},
    {-121, "Internal FlashPix Error"},
    {-122, "Internal FlashPix Error"},
    {-123, "Internal FlashPix Error"},
    {-124, "Internal FlashPix Error"},
    {-125, "Internal FlashPix Error"},
    {-126, "Internal FlashPix Error"},
    {-127, "Internal FlashPix Error"},
    {-128, "Internal FlashPix Error"},
    {-129, "Internal FlashPix Error"},
    {-130, "Internal FlashPix Error"},
    {-131, "Internal FlashPix Error (Cannot create file)"},
    {-132, "Internal FlashPix Error (OLE File I/O error)"},
    {-133, "Internal FlashPix Error (User aborted operation)"},
    {-134, "Internal FlashPix Error (OLE File I/O error)"},
    {-140, "Bad Tag"},
    {-141, "Invalid stamp size"},
    {-142, "Stamp is present but data is corrupted"},
    {-144, "Image is empty"},
    {-145, "The image hasn't changed"},
    {-148, "One or more annotation objects are still locked"},
    {-149, "An unspecified exception occured"},
    {-150, "Common dialog was canceled by user"},
    {-151, "An error occured during creation of the common dialog"},
    {-160, "No ISIS Scanner selected"},
    {-161, "ISIS Scanner driver failed to load"},
    {-162, "ISIS operation cancelled"},
    {-163, "Bad ISIS Tag or Bad Tag Value"},
    {-164, "ISIS Scanner not ready"},
    {-165, "No page in the ISIS Scanner"},
    {-166, "ISIS Scanner Jam error"},
    {-167, "ISIS Scanner driver error"},
    {-168, "ISIS Scanner is busy"},
    {-169, "ISIS File driver error"},
    {-170, "ISIS Network error"},
    {-171, "ISIS is not installed - you need to have ISIS installed to use this method/property"},
    {-309, "The DXF filter is required to use this function"},
    {-310, "Page not found"},
    {-311, "Cannot delete a page from a file containing only one page"},
    {-312, "There is no hotkey"},
    {-313, "Error creating the hotkey window"},
    {-316, "The undo stack is empty"},
    {-317, "The annotation toolbar should be created before using this function"},
    {-319, "The JBIG filter is required to use this function"},
    {-350, "Directory browsing failed"},
    {-404, "Tag not found"},
};

// The message of the last failure and the control running an operation:
// kept per thread, so controls on several threads keep theirs apart.
thread_local char t_message[512];
thread_local CYorlCtrl *t_current = nullptr;

} // namespace

const char *StatusText(int code) {
    if (code < 20000 || code >= 20405) return nullptr;
    for (const auto &e : kStatusTexts)
        if (20000 - e.status == code) return e.text;
    return nullptr;
}

std::string StatusMessage(int status) {
    const int code = 20000 - status;
    char buf[512];
    if (const char *t = StatusText(code))
        std::snprintf(buf, sizeof buf, "Yorl Error: %s", t);
    else
        std::snprintf(buf, sizeof buf, "Yorl Error: Internal Error %d - call Yorl", code);
    return buf;
}

HRESULT CYorlCtrl::ReportStatus(int status, bool forceRaise, bool fireError, SHORT *code) {
    if (status >= 1) {
        if (code) *code = 0;
        return S_OK;
    }
    const int c = 20000 - status;
    if (code) *code = static_cast<SHORT>(c);
    const std::string msg = StatusMessage(status);
    std::snprintf(t_message, sizeof t_message, "%s", msg.c_str());
    if (st.EnableMethodErrors == VARIANT_FALSE && !forceRaise) return S_OK;
    const std::u16string text(msg.begin(), msg.end());
    const HRESULT hr = YX_CTL_E(static_cast<unsigned>(c) & 0xFFFF);
    if (fireError) {
        FireError(hr, text.c_str());
        return S_OK;
    }
    return ThrowError(hr, text.c_str());
}

HRESULT CYorlCtrl::Unbuilt(bool property, SHORT *code) {
    SHORT c = 0;
    const HRESULT hr = ReportStatus(-16, property, false, code ? code : &c);
    return hr;
}

int CYorlCtrl::CheckBitmap(bool allowWithout) {
    if (m_playing) return allowWithout ? 1 : -16;
    const bool allocated = m_bitmap && (m_bitmap->uFlags & 1);
    return (allowWithout || allocated) && m_getBitmapDCs == 0 ? 1 : -2;
}

void CYorlCtrl::BeginProgress(STATUSCALLBACK callback, bool keepBackup) {
    t_current = this;
    m_savedCallback = Y_GetStatusCallBack(&m_savedUser);
    Y_SetStatusCallBack(callback, this);
    if (!EnableProgress()) {
        // no progress events: the previous callback goes back at once
        Y_SetStatusCallBack(m_savedCallback, m_savedUser);
        return;
    }
    if (keepBackup && m_backup && m_bitmap) Y_CopyBitmap(m_backup, m_bitmap);
}

int CYorlCtrl::EndProgress(int status, bool restore) {
    Y_SetStatusCallBack(m_savedCallback, m_savedUser);
    const bool backed = m_backup && (m_backup->uFlags & 1);
    if (status == -100) {
        if (backed) {
            if (restore) {
                Y_FreeBitmap(m_bitmap);
                *m_bitmap = *m_backup; // the image data now belongs to the bitmap
                Y_InitBitmap(m_backup, 0, 0, 0);
            } else {
                Y_FreeBitmap(m_backup);
            }
            status = 1;
        } else if (!restore) {
            status = 1;
        }
    } else if (backed) {
        Y_FreeBitmap(m_backup);
    }
    return status;
}

int CYorlCtrl::ProgressCallback(int percent, void *) {
    CYorlCtrl *c = t_current;
    if (!c) return 1;
    if (!c->EventsFrozen()) _DYorlEventsFire::ProgressStatus(c->Events(), static_cast<SHORT>(percent));
    return c->EnableProgress() ? 1 : -100;
}

HRESULT CYorlCtrl::get_EnableMethodErrors(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableMethodErrors;
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableMethodErrors(VARIANT_BOOL v) {
    st.EnableMethodErrors = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_EnableProgressEvent(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableProgressEvent;
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableProgressEvent(VARIANT_BOOL v) {
    st.EnableProgressEvent = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

} // namespace yxocx
