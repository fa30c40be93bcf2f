// The controls' MousePointer rule and their own copies of pictures.
#include "cursor.h"

namespace yxcom {

// For values above 15 the new cursor is made before the one in *made is destroyed, so a missing
// icon or a failed conversion returns null and leaves *made as it was. The caller keeps *made
// between calls. The system cursors for 0 to 15 are shared ones and are not stored there, since
// they must not be destroyed.
HCURSOR PointerCursor(LONG pointer, IDispatch *icon, HCURSOR *made) {
    if (pointer < 0) return nullptr;
    if (pointer > 15) {
        IPicture *pic = nullptr;
        if (!icon || FAILED(icon->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)))) return nullptr;
        OLE_HANDLE h = 0;
        pic->get_Handle(&h);
        pic->Release();
        HCURSOR c = OleIconToCursor(nullptr, reinterpret_cast<HICON>(static_cast<uintptr_t>(h)));
        if (!c) return nullptr;
        if (*made) DestroyCursor(*made);
        *made = c;
        return c;
    }
    if (*made) DestroyCursor(*made);
    *made = nullptr;
    static const LPCSTR kCursors[16] = {IDC_ARROW,   IDC_ARROW,    IDC_CROSS,  IDC_IBEAM,    IDC_ARROW,  IDC_SIZEALL,
                                        IDC_SIZENESW, IDC_SIZENS,  IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT,
                                        IDC_NO,      IDC_APPSTARTING, IDC_HELP, IDC_SIZEALL};
    return LoadCursorA(nullptr, kCursors[pointer]);
}

bool SetPointerCursor(LONG pointer, IDispatch *icon, HCURSOR *made) {
    HCURSOR c = PointerCursor(pointer, icon, made);
    if (!c) return false;
    SetCursor(c);
    return true;
}

IDispatch *CopyPicture(IDispatch *picture) {
    if (!picture) return nullptr;
    IPicture *pic = nullptr;
    if (FAILED(picture->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic))) || !pic) return nullptr;
    IDispatch *copy = nullptr;
    IStream *stream = nullptr;
    // TRUE ties the memory to the stream, so the Release below frees both.
    if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) && stream) {
        LONG size = 0;
        if (SUCCEEDED(pic->SaveAsFile(stream, TRUE, &size))) {
            LARGE_INTEGER zero{};
            // Saving leaves the stream's position behind the picture, and OleLoadPicture reads
            // from the current position, so without this step it would find no picture data.
            stream->Seek(zero, STREAM_SEEK_SET, nullptr);
            if (FAILED(OleLoadPicture(stream, size, FALSE, IID_IPictureDisp, reinterpret_cast<void **>(&copy)))) copy = nullptr;
        }
        stream->Release();
    }
    pic->Release();
    return copy;
}

} // namespace yxcom
