// YMemoryFile: the file engine's memory-buffer operations on a bound bitmap
// object, and the compression run that hands compressed pieces to a virtual.
#include "file_internal.h"

using namespace yx::classlib;

YMemoryFile::YMemoryFile() : m_bCompressing(0) {}
YMemoryFile::YMemoryFile(YBitmapBase *pBitmap) : YMemoryFile() { YBaseFile::SetBitmap(pBitmap); }
// A compression run left running would write into the output buffer after
// it is gone and call back an object that no longer exists: it is ended.
YMemoryFile::~YMemoryFile() {
    if (m_bCompressing && _pY_EndCompressBuffer) _pY_EndCompressBuffer();
}
YMemoryFile *YMemoryFile::Yorl_CreateYMemoryFile() { return new YMemoryFile; }

int YMemoryFile::IsValid() { return IsLiveBitmap(m_pBitmap) ? 1 : 0; }

int YMemoryFile::LoadMemoryCallBack(struct_file_information *, YBitmapBase *, YBuffer *, UINT, int, int) { return 1; }
int YMemoryFile::CompressBufferCallBack(YBitmapBase *, YBuffer *) { return 1; }

namespace {

// A memory image's bytes for the length of one call.
class Bytes {
public:
    explicit Bytes(YBuffer &buffer) : m_buffer(buffer), m_pData(buffer.Lock()) {}
    ~Bytes() { m_buffer.Unlock(); }
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    const void *Data() const { return m_pData; }
    uint32_t Size() const { return static_cast<uint32_t>(m_buffer.GetSize()); }

private:
    YBuffer &m_buffer;
    BYTE *m_pData;
};

} // namespace

int YMemoryFile::GetInfo(YBuffer &data, struct_file_information *pInfo, UINT uFlags, _LOADFILEOPTION *pOption) {
    if (!data.GetSize() || !pInfo) return Refused();
    FileFrame frame(this, true);
    Bytes bytes(data);
    return Recorded(
        CallCell(_pY_FileInfoMemory, kFileNotLoaded, bytes.Data(), pInfo, bytes.Size(), uint32_t(uFlags), pOption));
}

namespace {

// A load of the memory image into a temporary record, inside the frame.
template <class Call> int LoadFrom(YMemoryFile *self, YBitmapBase *pBitmap, YBuffer &data, Call call) {
    struct_YORL_Bitmap loaded{};
    int status;
    {
        FileFrame frame(self, true);
        Bytes bytes(data);
        status = call(bytes, &loaded);
    }
    if (status == 1) HandOver(pBitmap, loaded);
    return Recorded(status);
}

} // namespace

int YMemoryFile::LoadBitmap(YBuffer &data, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
                            struct_file_information *pInfo) {
    if (!IsValid() || !data.GetSize()) return Refused();
    return LoadFrom(this, m_pBitmap, data, [&](const Bytes &bytes, struct_YORL_Bitmap *p) {
        return CallCell(_pY_LoadBitmapMemory, kFileNotLoaded, bytes.Data(), p, nBitsPerPixel, nOrder, bytes.Size(),
                        pOption, pInfo);
    });
}

int YMemoryFile::LoadMemory(YBuffer &data, int nBitsPerPixel, int nOrder, UINT uFlags, _LOADFILEOPTION *pOption,
                            struct_file_information *pInfo) {
    if (!IsValid() || !data.GetSize()) return Refused();
    return LoadFrom(this, m_pBitmap, data, [&](const Bytes &bytes, struct_YORL_Bitmap *p) {
        return CallCell(_pY_LoadMemory, kFileNotLoaded, bytes.Data(), p, nBitsPerPixel, nOrder, uint32_t(uFlags),
                        &LoadMemoryCS, static_cast<void *>(this), bytes.Size(), pOption, pInfo);
    });
}

template <class Call> int YMemoryFile::TwoPass(YBuffer *pTarget, Call call) {
    int status;
    {
        // the frame ends with the scope on every path
        FileFrame frame(this, true);
        status = call(nullptr, 0);
        if (status >= 0 && pTarget) {
            if (pTarget->GetSize() < static_cast<unsigned long>(status) &&
                (pTarget->Reallocate(static_cast<unsigned long>(status)) != 1 ||
                 pTarget->GetSize() < static_cast<unsigned long>(status))) {
                status = kInvalidParameters;
            } else {
                status = call(pTarget->Lock(), pTarget->GetSize());
                pTarget->Unlock();
            }
        } else if (status >= 0) {
            status = call(nullptr, 0);
        }
    }
    RecordError(status >= 0 ? 1 : status);
    return status;
}

int YMemoryFile::ReadComment(YBuffer &data, YBuffer *pComment, UINT uType, _LOADFILEOPTION *pOption) {
    if (!data.GetSize()) return Refused();
    if (!_pY_ReadFileCommentMemory) return Recorded(kFileNotLoaded);
    Bytes bytes(data);
    return TwoPass(pComment, [&](BYTE *pTarget, unsigned long ulSize) {
        return _pY_ReadFileCommentMemory(bytes.Data(), int(uType), pTarget, int(ulSize), bytes.Size(), pOption);
    });
}

int YMemoryFile::ReadTag(YBuffer &data, YBuffer *pTagData, unsigned short uTag, unsigned short *puType,
                         unsigned long *pulCount, _LOADFILEOPTION *pOption) {
    if (!data.GetSize() || !puType || !pulCount) return Refused();
    if (!_pY_ReadFileTagMemory) {
        RecordError(kFileNotLoaded);
        RecordError(kFileNotLoaded);
        return 0;
    }
    Bytes bytes(data);
    uint16_t type = *puType;
    uint32_t count = static_cast<uint32_t>(*pulCount);
    const int status = TwoPass(pTagData, [&](BYTE *pTarget, unsigned long) {
        return _pY_ReadFileTagMemory(bytes.Data(), uTag, &type, &count, pTarget, bytes.Size(), pOption);
    });
    *puType = type;
    *pulCount = count;
    return status;
}

int YMemoryFile::SaveBitmap(YBuffer *pTarget, int nFormat, int nBitsPerPixel, int nQuality,
                            _SAVEFILEOPTION *pOption) {
    if (!IsValid() || !pTarget) return Refused();
    HGLOBAL block = nullptr;
    uint32_t size = 0;
    int status;
    {
        FileFrame frame(this, false);
        status = CallCell(_pY_SaveBitmapMemory, kFileNotLoaded, &block, m_pBitmap->GetHandle(), nFormat,
                          nBitsPerPixel, nQuality, &size, pOption);
    }
    if (status == 1) {
        const int taken = pTarget->SetHandle(&block, size);
        if (taken != 1) {
            if (block) GlobalFree(block);
            status = taken;
        }
    } else if (block) {
        GlobalFree(block);
    }
    return Recorded(status);
}

int YMemoryFile::StartCompressBuffer(unsigned long ulInputBytes, UINT uOutputBytes, int nOutputType, int nQuality,
                                     _SAVEFILEOPTION *pOption) {
    if (!IsValid() || !ulInputBytes || !uOutputBytes) return Refused();
    if (m_bCompressing) return 1;
    // a failed start left the buffer locked
    m_Output.Unlock();
    if (m_Output.Reallocate(uOutputBytes) != 1) return Recorded(kBufferNoMemory);
    BYTE *out = m_Output.Lock();
    int status;
    {
        FileFrame frame(this, false);
        status = CallCell(_pY_StartCompressBuffer, kFileNotLoaded, m_pBitmap->GetHandle(), &CompressBufferCS,
                          uint32_t(ulInputBytes), uint32_t(uOutputBytes), static_cast<void *>(out), nOutputType,
                          nQuality, static_cast<void *>(this), pOption);
    }
    if (status == 1) m_bCompressing = 1;
    return Recorded(status);
}

int YMemoryFile::CompressBuffer(YBuffer *pRows) {
    if (!m_bCompressing) return Recorded(kCompressNotStarted);
    if (!IsValid() || !pRows || !pRows->GetSize()) return Refused();
    int status;
    {
        FileFrame frame(this, false);
        status = CallCell(_pY_CompressBuffer, kFileNotLoaded, static_cast<void *>(pRows->Lock()));
        pRows->Unlock();
    }
    return Recorded(status);
}

int YMemoryFile::EndCompressBuffer() {
    if (!IsValid()) return Refused();
    if (!m_bCompressing) return 1;
    const int status = CallCell(_pY_EndCompressBuffer, kFileNotLoaded);
    if (status != 1) return Recorded(status);
    m_Output.Unlock();
    m_Output.Reallocate(0);
    m_bCompressing = 0;
    return Recorded(1);
}

int YMemoryFile::LoadMemoryCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows,
                              uint32_t uFlags, int nRow, int nRows, void *pUserData) {
    auto *self = static_cast<YMemoryFile *>(pUserData);
    return DeliverLoadRows(self, self ? self->GetBitmap() : nullptr, pInfo, pBitmap, pRows, uFlags, nRow, nRows,
                           &YMemoryFile::LoadMemoryCallBack);
}

int YMemoryFile::CompressBufferCS(struct_YORL_Bitmap *, void *pBuffer, uint32_t uBytes, void *pUserData) {
    auto *self = static_cast<YMemoryFile *>(pUserData);
    if (!self || !pBuffer || !IsLiveBitmap(self->GetBitmap())) return 1;
    YBuffer piece(pBuffer, uBytes);
    return self->CompressBufferCallBack(self->GetBitmap(), &piece);
}
