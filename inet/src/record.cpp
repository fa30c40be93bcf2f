// The connection record, its handle and the error mapping.
#include "record.h"

#include <cstring>

namespace yx::inet {

Locked::Locked(HGLOBAL h) : h_(h) {
    if (!h) return;
    if (GlobalSize(h) != sizeof(Record)) return;
    auto *rec = static_cast<Record *>(GlobalLock(h));
    if (!rec) return;
    if (rec->uSignature != kSignature) {
        GlobalUnlock(h);
        return;
    }
    rec_ = rec;
}

// The last unlock clears the thread's error; the caller reads the reason of
// the call made under the lock after it.
Locked::~Locked() {
    if (!rec_) return;
    const DWORD err = GetLastError();
    GlobalUnlock(h_);
    SetLastError(err);
}

int NewRecord(HGLOBAL *phOut) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(Record));
    if (!h) return -1;
    auto *rec = static_cast<Record *>(GlobalLock(h));
    if (!rec) {
        GlobalFree(h);
        return -1;
    }
    rec->hSession = InternetOpenA("Yorvex", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!rec->hSession) {
        DWORD err = GetLastError();
        GlobalUnlock(h);
        GlobalFree(h);
        SetLastError(err);
        return 0;
    }
    rec->uFlags = kRequestFlags;
    rec->uSignature = kSignature;
    GlobalUnlock(h);
    *phOut = h;
    return 1;
}

BOOL CloseRecord(HGLOBAL h) {
    {
        Locked rec(h);
        if (!rec) return FALSE;
        if (rec->hRequest) {
            InternetCloseHandle(rec->hRequest);
            rec->hRequest = nullptr;
        }
        if (rec->hConnect && !InternetCloseHandle(rec->hConnect)) return FALSE;
        rec->hConnect = nullptr;
        if (rec->hSession) InternetCloseHandle(rec->hSession);
        rec->hSession = nullptr;
        rec->uSignature = 0;
    }
    GlobalFree(h);
    return TRUE;
}

int MapError(DWORD e) {
    if (e >= 12001 && e <= 12009) return -435 - static_cast<int>(e - 12001);
    if (e >= 12012 && e <= 12023) return -446 - static_cast<int>(e - 12012);
    if (e == 12024) return -457;
    if (e >= 12026 && e <= 12028) return -460 - static_cast<int>(e - 12026);
    if (e == 12030 || e == 12031) return -464 - static_cast<int>(e - 12030);
    if (e == 12033 || e == 12034) return -467 - static_cast<int>(e - 12033);
    if (e >= 12037 && e <= 12046) return -470 - static_cast<int>(e - 12037);
    if (e == 12048) return -481;
    // the family's free code: a failure is never a positive status
    if (e == 12052) return -485;
    if (e >= 12150 && e <= 12156) return -486 - static_cast<int>(e - 12150);
    if (e >= 12160 && e <= 12162) return -493 - static_cast<int>(e - 12160);
    if (e == 12168) return -496;
    return 0;
}

bool Keep(char *field, size_t size, const char *text) {
    if (!text) {
        field[0] = 0;
        return true;
    }
    size_t n = strlen(text);
    if (n >= size) return false;
    memcpy(field, text, n + 1);
    return true;
}

} // namespace yx::inet
