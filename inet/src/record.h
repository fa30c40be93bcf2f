// The connection record behind a handle, and what both halves share.
#pragma once

#include <yx/yxinet.h>
#include <yx/yxwininet.h>

#include <cstdint>

namespace yx::inet {

constexpr uint32_t kSignature = 0x54454E49; // "INET"
constexpr DWORD kRequestFlags = 0x84400000u; // reload, no cache write, keep connection
constexpr size_t kTextMax = 255;             // user, password, object, referrer
constexpr size_t kVersionMax = 256;

struct Record {
    HINTERNET hSession;
    HINTERNET hConnect;
    HINTERNET hRequest;
    int32_t nVerb;
    char szUser[kTextMax];
    char szPassword[kTextMax];
    char szObject[kTextMax];
    char szReferrer[kTextMax];
    char szVersion[kVersionMax];
    uint32_t uFlags;
    uint32_t uSignature; // set last at connect: a block of another kind is refused
};

// The locked record of a handle, unlocked again when it goes; null for a
// handle that is unknown, stale or not a connection record.
class Locked {
public:
    explicit Locked(HGLOBAL h);
    ~Locked();
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
    Record *operator->() const { return rec_; }
    explicit operator bool() const { return rec_ != nullptr; }
    Record *get() const { return rec_; }

private:
    HGLOBAL h_;
    Record *rec_ = nullptr;
};

// A new zero-filled record with its session open; -1 without memory,
// 0 (and the error left in GetLastError) when the session fails.
int NewRecord(HGLOBAL *phOut);
// Closes the connection; then the session and the record. FALSE (the
// record kept) when the connection does not close.
BOOL CloseRecord(HGLOBAL h);

// The status of an internet error number.
int MapError(DWORD error);

// Copies text into a record field; false when it does not fit.
bool Keep(char *field, size_t size, const char *text);

} // namespace yx::inet
