// YVectorFile and YVectorMemoryFile: a drawing loaded into a fresh record and
// handed over on success, saved from its own record, each engine call inside
// the frame of the object's load information and redirected I/O.
#include "file_internal.h"
#include "vector_internal.h"

#include <cstring>

using namespace yx::classlib;

namespace {

// Steps 2-7 of both loads: the engine fills a fresh drawing that replaces the
// drawing's content when it succeeds; the file engine's own events arrive
// nested inside the drawing's.
template <class Load> int LoadInto(YBaseFile *pFile, YVectorBase *pVector, Load load) {
    if (const int r = pVector->EventOff(VECTOREVENT_LOADFILE, 1); r != 1) {
        pVector->EventOn(VECTOREVENT_LOADFILE, r);
        return Recorded(r);
    }
    _VECTORHANDLE temporary;
    memset(&temporary, 0, sizeof temporary);
    VecCall(_pY_VecInit, &temporary);
    int s;
    {
        FileFrame frame(pFile, true);
        s = load(&temporary);
    }
    if (s == 1) HandOverDrawing(pVector, &temporary);
    pVector->EventOn(VECTOREVENT_LOADFILE, s);
    VecCall(_pY_VecFree, &temporary);
    return Recorded(s);
}

bool Allocated(YVectorBase *pVector) { return pVector->GetHandle()->nSize == VECTORHANDLE_SIZE; }

} // namespace

// ---- YVectorFile --------------------------------------------------------------

YVectorFile::YVectorFile() : m_bFeedLoadStarted(0), m_hFeedLoad(nullptr) {
    memset(m_szFileName, 0, sizeof m_szFileName);
}

YVectorFile::YVectorFile(YVectorBase *pVector) : YVectorFile() { SetVector(pVector); }

YVectorFile::YVectorFile(YVectorBase *pVector, char *pszFileName) : YVectorFile() {
    SetVector(pVector);
    SetFileName(pszFileName);
}

YVectorFile::~YVectorFile() {
    // a feed load left running ends with its object
    if (m_bFeedLoadStarted && _pY_VecStopFeedLoad) _pY_VecStopFeedLoad(m_hFeedLoad);
}

YVectorFile *YVectorFile::Yorl_CreateYVectorFile() { return new (std::nothrow) YVectorFile; }

int YVectorFile::IsValid() { return IsLiveVector(m_pVector) && m_szFileName[0] ? 1 : 0; }

void YVectorFile::SetVector(YVectorBase *pVector) {
    YBaseFile::SetVector(pVector);
    memset(m_szFileName, 0, sizeof m_szFileName);
    if (IsLiveVector(pVector) && pVector->IsFileNameEnabled()) {
        unsigned int size = sizeof m_szFileName;
        pVector->GetFileName(m_szFileName, &size);
    }
}

void YVectorFile::SetFileName(char *pszName) {
    if (!StoreFileName(m_szFileName, pszName)) {
        RecordError(kInvalidParameters);
        return;
    }
    if (IsLiveVector(m_pVector) && m_pVector->IsFileNameEnabled()) m_pVector->SetFileName(m_szFileName);
    RecordError(1);
}

char *YVectorFile::GetFileName() {
    RecordError(1);
    return m_szFileName;
}

int YVectorFile::GetFileName(char *pszBuffer, unsigned int *puSize) {
    if (!puSize) {
        RecordError(kInvalidParameters);
        return 0;
    }
    if (!pszBuffer) {
        *puSize = unsigned(strlen(m_szFileName)) + 1;
        RecordError(1);
        return 0;
    }
    if (!m_szFileName[0]) return 0;
    const unsigned int written = CopyFileNameOut(m_szFileName, pszBuffer, puSize);
    if (written) RecordError(1);
    return int(written);
}

int YVectorFile::LoadFile(_LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    if (!IsValid()) return Recorded(kInvalidParameters);
    return LoadInto(this, m_pVector, [&](_VECTORHANDLE *pTemporary) {
        return CallCell(_pY_VecLoadFile, kFileNotLoaded, m_szFileName, pTemporary, pOption, pInfo);
    });
}

int YVectorFile::SaveFile(int nFormat, _SAVEFILEOPTION *pOption) {
    if (!IsValid() || !Allocated(m_pVector)) return Recorded(kInvalidParameters);
    FileFrame frame(this, false);
    return Recorded(CallCell(_pY_VecSaveFile, kFileNotLoaded, m_szFileName, m_pVector->GetHandle(), nFormat, pOption));
}

int YVectorFile::StartFeedLoad(_LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    if (!IsLiveVector(m_pVector)) return Recorded(kInvalidParameters);
    if (m_bFeedLoadStarted) return Recorded(1);
    m_bFeedLoadStarted = 1;
    m_pVector->Free();
    int s;
    {
        FileFrame frame(this, false);
        s = CallCell(_pY_VecStartFeedLoad, kFileNotLoaded, m_pVector->GetHandle(), &m_hFeedLoad, pOption, pInfo);
    }
    if (s != 1) {
        m_bFeedLoadStarted = 0;
        m_hFeedLoad = nullptr;
    }
    return Recorded(s);
}

int YVectorFile::FeedLoad(YBuffer *pBuffer) {
    if (!IsLiveVector(m_pVector) || !pBuffer || !pBuffer->GetSize()) return Recorded(kInvalidParameters);
    if (!m_bFeedLoadStarted) return Recorded(kFeedNotStarted);
    int s;
    {
        FileFrame frame(this, false);
        s = CallCell(_pY_VecFeedLoad, kFileNotLoaded, m_hFeedLoad, static_cast<const void *>(pBuffer->Lock()),
                     uint32_t(pBuffer->GetSize()));
    }
    pBuffer->Unlock();
    return Recorded(s);
}

int YVectorFile::StopFeedLoad() {
    if (!m_bFeedLoadStarted) return Recorded(1);
    const int s = CallCell(_pY_VecStopFeedLoad, kFileNotLoaded, m_hFeedLoad);
    m_bFeedLoadStarted = 0;
    m_hFeedLoad = nullptr;
    // the start freed the drawing; what the feed filled is a drawing again
    if (s == 1 && IsLiveVector(m_pVector) && m_pVector->GetHandle()->dwSignature == VECTOR_SIGNATURE)
        m_pVector->GetHandle()->nSize = VECTORHANDLE_SIZE;
    return Recorded(s);
}

// ---- YVectorMemoryFile ---------------------------------------------------------

YVectorMemoryFile::YVectorMemoryFile() = default;
YVectorMemoryFile::YVectorMemoryFile(YVectorBase *pVector) { YBaseFile::SetVector(pVector); }
YVectorMemoryFile::~YVectorMemoryFile() = default;
YVectorMemoryFile *YVectorMemoryFile::Yorl_CreateYVectorMemoryFile() { return new (std::nothrow) YVectorMemoryFile; }

int YVectorMemoryFile::IsValid() { return IsLiveVector(m_pVector) ? 1 : 0; }

int YVectorMemoryFile::LoadMemory(YBuffer &buffer, _LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    if (!IsValid() || !buffer.GetSize()) return Recorded(kInvalidParameters);
    const int s = LoadInto(this, m_pVector, [&](_VECTORHANDLE *pTemporary) {
        return CallCell(_pY_VecLoadMemory, kFileNotLoaded, static_cast<const void *>(buffer.Lock()), pTemporary,
                        uint32_t(buffer.GetSize()), pOption, pInfo);
    });
    buffer.Unlock();
    return s;
}

int YVectorMemoryFile::SaveMemory(YBuffer *pBuffer, int nFormat, _SAVEFILEOPTION *pOption) {
    if (!IsValid() || !pBuffer) return Recorded(kInvalidParameters);
    HGLOBAL hMemory = nullptr;
    uint32_t uSize = 0;
    int s;
    {
        FileFrame frame(this, false);
        s = CallCell(_pY_VecSaveMemory, kFileNotLoaded, &hMemory, m_pVector->GetHandle(), nFormat, &uSize, pOption);
    }
    if (s != 1) return Recorded(s);
    const int r = pBuffer->SetHandle(&hMemory, uSize);
    if (r != 1 && hMemory) GlobalFree(hMemory); // a locked buffer keeps what it had
    return Recorded(r);
}
