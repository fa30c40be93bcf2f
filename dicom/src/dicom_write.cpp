// Writing the element tree as a DICOM file or a bare data set: preamble,
// byte order and VR form, group lengths, defined or undefined lengths and
// the byte offsets that directory records point at.
#include "dicom_classes.h"
#include "dicom_internal.h"
#include "safe_save.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kItemDelimitation = 0xFFFEE00Du;
constexpr uint32_t kSequenceDelimitation = 0xFFFEE0DDu;
constexpr uint32_t kPixelData = 0x7FE00010u;
constexpr uint32_t kTransferSyntax = 0x00020010u;
// long values move in pieces past the read-ahead, straight from file to file
constexpr uint32_t kPiece = 1u << 20;
constexpr uint32_t kShortLimit = 0x10000;

bool IsNode(const DICOMELEMENT *e) { return e->nLength == ELEMENT_LENGTH_MAX; }
bool IsItemTag(uint32_t t) { return t == kItem || t == kItemDelimitation || t == kSequenceDelimitation; }
bool IsDirectoryOffset(uint32_t t) {
    return t == 0x00041200 || t == 0x00041202 || t == 0x00041400 || t == 0x00041420 || t == 0x00041504;
}

} // namespace

// One save: the settled flags, the output and where it stands.
struct YDicomDS::SaveState {
    YDicomFile *f = nullptr;
    uint16_t nFlags = 0;
    bool bStoredBig = false;
    uint32_t nPosition = 0; // bytes of output so far, preamble included
    bool bDry = false;      // only count positions
    std::unordered_map<uint32_t, uint32_t> itemAt; // item key -> its position
    std::vector<uint8_t> out;                      // pending header bytes
    std::vector<uint8_t> piece;

    bool Flush() {
        if (bDry || out.empty()) return true;
        bool ok = f->Write(out.data(), static_cast<uint32_t>(out.size())) != 0;
        out.clear();
        return ok;
    }
    bool Put(const void *p, uint32_t n) {
        nPosition += n;
        if (bDry) return true;
        const auto *b = static_cast<const uint8_t *>(p);
        out.insert(out.end(), b, b + n);
        return out.size() < 65536 || Flush();
    }
};

namespace {

bool Little(uint32_t nTag, uint16_t nFlags) { return (nTag >> 16) == 2 || (nFlags & DS_LITTLE_ENDIAN); }
bool Explicit(uint32_t nTag, uint16_t nFlags) { return (nTag >> 16) == 2 || (nFlags & DS_EXPLICIT_VR); }

// The VR a header carries: a value too long for the 2-byte length goes out
// as UN with the long header rather than with a wrong length.
uint16_t HeaderVR(const DICOMELEMENT *e) {
    const uint16_t vr = e->nVR ? e->nVR : VR_UN;
    if (!IsNode(e) && e->nLength >= kShortLimit && !DicomLongFormVR(vr)) return VR_UN;
    return vr;
}

} // namespace

uint32_t YDicomDS::GetLengthElement(uint32_t nTag, uint16_t nVR, int bLittle, int bExplicit) {
    (void)bLittle;
    if (IsItemTag(nTag) || !bExplicit) return 8;
    return DicomLongFormVR(nVR) ? 12 : 8;
}

static bool WantGroupLength(uint32_t nTag, uint16_t nFlags) {
    return (nFlags & DS_GROUP_LENGTHS) || (nTag >> 16) == 2;
}

static bool Skipped(const DICOMELEMENT *e, uint16_t nFlags) {
    return (e->nTag >> 16) == 2 && (nFlags & DS_EXCLUDE_METAHEADER_GROUP);
}

static bool EncapsulatedPixels(const DICOMELEMENT *e) { return e->nTag == kPixelData && IsNode(e); }

// Without delimitation, a node's length; encapsulated pixel data keep the
// undefined length in every form (a defined one is not valid DICOM).
static bool DefinedLength(const DICOMELEMENT *e, uint16_t nFlags) {
    return (nFlags & DS_LENGTH_EXPLICIT) && !EncapsulatedPixels(e);
}

uint32_t YDicomDS::GetLengthOne(DICOMELEMENT *e, uint16_t nFlags) {
    uint32_t n = GetLengthElement(e->nTag, HeaderVR(e), Little(e->nTag, nFlags), Explicit(e->nTag, nFlags));
    if (IsNode(e)) {
        n += GetLengthSequence(Elem(Link(e)->pFirstChild), nFlags);
        if (!DefinedLength(e, nFlags)) n += 8;
    } else {
        n += e->nLength;
    }
    return n;
}

uint32_t YDicomDS::GetLengthSequence(DICOMELEMENT *pFirst, uint16_t nFlags) {
    uint32_t total = 0, group = 0xFFFF;
    for (DICOMLINK *l = Link(pFirst); l; l = l->pNext) {
        DICOMELEMENT *e = Elem(l);
        if (Skipped(e, nFlags)) continue;
        if (e->nTag != kItem && (e->nTag >> 16) != group) {
            group = e->nTag >> 16;
            if (WantGroupLength(e->nTag, nFlags)) total += 12;
        }
        total += GetLengthOne(e, nFlags);
    }
    return total;
}

uint32_t YDicomDS::GetLengthGroup(DICOMELEMENT *e, uint16_t nFlags) {
    uint32_t total = 0;
    const uint32_t group = e->nTag >> 16;
    for (DICOMLINK *l = Link(e); l; l = l->pNext) {
        DICOMELEMENT *x = Elem(l);
        if (x->nTag == kItem || Skipped(x, nFlags)) continue;
        if ((x->nTag >> 16) != group) break;
        total += GetLengthOne(x, nFlags);
    }
    return total;
}

// The flags a save works with: missing pairs from the data set, the
// encoding of compressed and unlisted syntaxes kept.
uint16_t YDicomDS::SettleFlags(uint16_t nFlags, uint16_t *pnCompression) {
    uint16_t tsFlags = 0, comp = DICOM_IMAGE_COMPRESSION_NONE;
    if (!GetTS(&tsFlags, &comp)) comp = DICOM_IMAGE_COMPRESSION_NONE;

    uint16_t flags = nFlags;
    if (!(flags & (DS_METAHEADER_PRESENT | DS_METAHEADER_ABSENT)))
        flags |= m_nFlags & (DS_METAHEADER_PRESENT | DS_METAHEADER_ABSENT);
    if (comp == DICOM_IMAGE_COMPRESSION_OTHER) {
        // a syntax we do not know: written as it was read, its UID kept
        flags = static_cast<uint16_t>((flags & ~0x3C) | (tsFlags & 0x3C));
    } else if (comp != DICOM_IMAGE_COMPRESSION_NONE) {
        flags = static_cast<uint16_t>((flags & ~0x3C) | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR);
    } else {
        if (!(flags & (DS_LITTLE_ENDIAN | DS_BIG_ENDIAN))) flags |= m_nFlags & (DS_LITTLE_ENDIAN | DS_BIG_ENDIAN);
        if (!(flags & (DS_IMPLICIT_VR | DS_EXPLICIT_VR))) flags |= m_nFlags & (DS_IMPLICIT_VR | DS_EXPLICIT_VR);
    }
    // one bit of each pair decides: big endian and implicit VR only when asked alone
    const bool big = (flags & DS_BIG_ENDIAN) != 0;
    const bool implicitVR = (flags & DS_IMPLICIT_VR) && !(flags & DS_EXPLICIT_VR);
    flags = static_cast<uint16_t>((flags & ~0x3C) | (big ? DS_BIG_ENDIAN : DS_LITTLE_ENDIAN) |
                                  (implicitVR ? DS_IMPLICIT_VR : DS_EXPLICIT_VR));
    if (pnCompression) *pnCompression = comp;
    return flags;
}

uint32_t YDicomDS::GetOffsetElement(DICOMELEMENT *pItem, uint16_t nFlags) {
    SaveState s;
    s.bDry = true;
    s.nFlags = SettleFlags(nFlags, nullptr);
    s.nPosition = (s.nFlags & DS_METAHEADER_PRESENT) ? 132 : 0;
    if (!pItem || WriteSequence(s, nullptr) != DICOM_SUCCESS) return 0xFFFFFFFF;
    auto it = s.itemAt.find(pItem->nKey);
    return it == s.itemAt.end() ? 0xFFFFFFFF : it->second;
}

uint16_t YDicomDS::WriteElement(SaveState &s, uint32_t nTag, uint16_t nVR, uint32_t nLength, int bLittle,
                                int bExplicit) {
    uint8_t b[12];
    auto put16 = [&](uint8_t *p, uint16_t v) {
        if (bLittle) p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
        else p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
    };
    auto put32 = [&](uint8_t *p, uint32_t v) {
        if (bLittle) put16(p, uint16_t(v)), put16(p + 2, uint16_t(v >> 16));
        else put16(p, uint16_t(v >> 16)), put16(p + 2, uint16_t(v));
    };
    put16(b, uint16_t(nTag >> 16));
    put16(b + 2, uint16_t(nTag));
    uint32_t n;
    if (IsItemTag(nTag) || !bExplicit) {
        put32(b + 4, nLength);
        n = 8;
    } else {
        b[4] = uint8_t(nVR >> 8);
        b[5] = uint8_t(nVR);
        if (DicomLongFormVR(nVR)) {
            b[6] = b[7] = 0;
            put32(b + 8, nLength);
            n = 12;
        } else {
            put16(b + 6, uint16_t(nLength));
            n = 8;
        }
    }
    return s.Put(b, n) ? DICOM_SUCCESS : DICOM_ERROR_WRITE;
}

uint16_t YDicomDS::WriteSequence(SaveState &s, DICOMELEMENT *pLevel) {
    uint32_t group = 0xFFFF;
    DICOMLINK *first = pLevel ? Link(pLevel)->pFirstChild : m_Tree.m_pFirst;
    for (DICOMLINK *l = first; l; l = l->pNext) {
        DICOMELEMENT *e = Elem(l);
        if (Skipped(e, s.nFlags)) continue;
        const bool little = Little(e->nTag, s.nFlags);
        const bool expl = Explicit(e->nTag, s.nFlags);
        if (e->nTag != kItem && (e->nTag >> 16) != group) {
            group = e->nTag >> 16;
            if (WantGroupLength(e->nTag, s.nFlags)) {
                const uint32_t len = s.bDry ? 0 : GetLengthGroup(e, s.nFlags);
                uint8_t v[4];
                for (int i = 0; i < 4; ++i) v[i] = uint8_t(little ? len >> (8 * i) : len >> (24 - 8 * i));
                if (WriteElement(s, group << 16, VR_UL, 4, little, expl) || !s.Put(v, 4)) return DICOM_ERROR_WRITE;
            }
        }
        if (e->nTag == kItem) s.itemAt.emplace(e->nKey, s.nPosition);
        const uint16_t vr = HeaderVR(e);
        if (IsNode(e)) {
            const bool defined = DefinedLength(e, s.nFlags);
            const uint32_t len = defined ? (s.bDry ? 0 : GetLengthSequence(Elem(l->pFirstChild), s.nFlags))
                                         : ELEMENT_LENGTH_MAX;
            if (WriteElement(s, e->nTag, vr, len, little, expl)) return DICOM_ERROR_WRITE;
            if (uint16_t r = WriteSequence(s, e)) return r;
            if (!defined && WriteElement(s, e->nTag == kItem ? kItemDelimitation : kSequenceDelimitation, 0, 0,
                                         little, expl))
                return DICOM_ERROR_WRITE;
            continue;
        }
        if (WriteElement(s, e->nTag, vr, e->nLength, little, expl)) return DICOM_ERROR_WRITE;
        if (e->nLength == 0) continue;
        if (IsDirectoryOffset(e->nTag) && e->nLength == 4) {
            uint32_t at = 0;
            if (e->nKey) {
                auto it = s.itemAt.find(e->nKey);
                if (it != s.itemAt.end()) {
                    at = it->second;
                } else if (!s.bDry) {
                    return DICOM_ERROR_WRITE;
                }
            }
            uint8_t v[4];
            for (int i = 0; i < 4; ++i) v[i] = uint8_t(little ? at >> (8 * i) : at >> (24 - 8 * i));
            if (!s.Put(v, 4)) return DICOM_ERROR_WRITE;
            continue;
        }
        if (s.bDry) {
            s.nPosition += e->nLength;
            continue;
        }
        if (!s.Flush()) return DICOM_ERROR_WRITE;
        // the raw value, from the order it is stored in to the output's
        YDicomFile *src = e->pValueFile;
        if (!src || e->nValuePosition < 0 ||
            static_cast<uint64_t>(e->nValuePosition) + e->nLength > src->GetSize())
            return DICOM_ERROR_WRITE;
        const bool storedBig = (e->nTag >> 16) != 2 && s.bStoredBig;
        const bool swap = storedBig == little;
        if (!swap && e->nLength && (src->GetFlags() & DICOM_FILE_MEMORY) && src->m_pMemory && src != s.f) {
            // a value in memory goes out from where it is
            if (!s.f->Write(src->m_pMemory + e->nValuePosition, e->nLength)) return DICOM_ERROR_WRITE;
            s.nPosition += e->nLength;
            continue;
        }
        // as large as the largest value so far needs, up to a piece: a
        // small data set does not pay for zeroing a whole piece
        if (s.piece.size() < std::min(e->nLength, kPiece)) s.piece.resize(std::min(e->nLength, kPiece));
        uint32_t from = static_cast<uint32_t>(e->nValuePosition), left = e->nLength;
        while (left) {
            const uint32_t n = std::min(left, kPiece);
            if (!src->Seek(static_cast<int32_t>(from), 0) || !src->Read(s.piece.data(), n)) return DICOM_ERROR_WRITE;
            if (swap) DicomSwapUnits(s.piece.data(), n, e->nVR);
            if (!s.f->Write(s.piece.data(), n)) return DICOM_ERROR_WRITE;
            from += n;
            left -= n;
            s.nPosition += n;
        }
    }
    return DICOM_SUCCESS;
}

uint16_t YDicomDS::SaveDS(const char *pszName, uint16_t nFlags) {
    // closed however the save ends, an exception (memory) included
    std::unique_ptr<YDicomFile> f(new (std::nothrow) YDicomFile);
    if (!f) return DICOM_ERROR_MEMORY;
    // a save that cannot complete leaves the old file as it was
    yx::SafeTarget target;
    target.Begin(pszName);
    if (!pszName ||
        !f->Open(pszName, DICOM_FILE_CREATE | DICOM_FILE_WRITE | DICOM_FILE_REDIRECTED | DICOM_FILE_OWNER)) {
        f.reset();
        target.End(YX_ERR_WRITE);
        return DICOM_ERROR_OPEN;
    }
    // element by element the writes are small: they reach the file in blocks
    f->GatherWrites();
    uint16_t r = SaveDS(f.get(), nFlags);
    if (r == DICOM_SUCCESS && !f->Flush()) r = DICOM_ERROR_WRITE;
    f.reset();
    if (target.End(r == DICOM_SUCCESS ? YX_OK : YX_ERR_WRITE) != YX_OK && r == DICOM_SUCCESS) r = DICOM_ERROR_WRITE;
    return r;
}

uint16_t YDicomDS::SaveDS(YDicomFile *pFile, uint16_t nFlags, bool bKeepOpen) {
    if (!pFile) return DICOM_ERROR_PARAMETER;
    uint16_t comp = DICOM_IMAGE_COMPRESSION_NONE;
    const uint16_t flags = SettleFlags(nFlags, &comp);
    if ((flags & DS_BIG_ENDIAN) && (flags & DS_IMPLICIT_VR)) {
        if (!bKeepOpen) pFile->Close(0);
        return DICOM_ERROR_PARAMETER;
    }

    SaveState s;
    s.f = pFile;
    s.nFlags = flags;
    s.bStoredBig = (m_nFlags & DS_BIG_ENDIAN) != 0;

    const bool setSyntax = comp == DICOM_IMAGE_COMPRESSION_NONE && !(flags & DS_EXCLUDE_METAHEADER_GROUP);
    // the syntax element is put back exactly as it was
    DICOMELEMENT *ts = nullptr;
    DICOMELEMENT kept{};
    std::string keptBytes;
    if (setSyntax) {
        ts = FindFirstElement(nullptr, kTransferSyntax, 1);
        if (ts && !IsNode(ts)) kept = *ts;
        else ts = nullptr;
        // a value in the value file may be overwritten in place: keep its bytes
        if (ts && kept.pValueFile == &m_ValueFile && kept.nLength && kept.nLength <= 65536) {
            keptBytes.resize(kept.nLength);
            if (!GetBinaryValue(ts, keptBytes.data(), kept.nLength)) keptBytes.clear();
        }
        const char *uid = (flags & DS_BIG_ENDIAN)    ? "1.2.840.10008.1.2.2"
                          : (flags & DS_IMPLICIT_VR) ? "1.2.840.10008.1.2"
                                                     : "1.2.840.10008.1.2.1";
        DICOMELEMENT *set = FindSetValue(nullptr, kTransferSyntax, uid, static_cast<uint32_t>(std::strlen(uid)),
                                         VALUE_KIND_CHAR);
        if (!set) {
            if (!bKeepOpen) pFile->Close(0);
            return DICOM_ERROR_WRITE;
        }
        if (ts && set != ts) ts = nullptr;
    }

    uint16_t r = DICOM_SUCCESS;
    if (flags & DS_METAHEADER_PRESENT) {
        if (!pFile->Write(m_Preamble, DS_PREAMBLE_LENGTH) || !pFile->Write("DICM", 4)) r = DICOM_ERROR_WRITE;
        s.nPosition = 132;
    }
    if (r == DICOM_SUCCESS) {
        // the positions of the directory's records first, when it has any
        bool offsets = false;
        for (DICOMLINK *l = m_Tree.m_pFirst; l && !offsets; l = m_Tree.GetNext(l, 0))
            offsets = IsDirectoryOffset(Elem(l)->nTag);
        if (offsets) {
            SaveState dry;
            dry.bDry = true;
            dry.nFlags = flags;
            dry.nPosition = s.nPosition;
            r = WriteSequence(dry, nullptr);
            s.itemAt = std::move(dry.itemAt);
        }
    }
    if (r == DICOM_SUCCESS) {
        r = WriteSequence(s, nullptr);
        if (r == DICOM_SUCCESS && !s.Flush()) r = DICOM_ERROR_WRITE;
    }
    if (ts && !keptBytes.empty()) {
        SetBinaryValue(ts, keptBytes.data(), static_cast<uint32_t>(keptBytes.size()));
    } else if (ts && kept.nLength != 0 && kept.nValuePosition >= 0) {
        FreeValue(ts);
        ts->nLength = kept.nLength;
        ts->nValuePosition = kept.nValuePosition;
        ts->pValueFile = kept.pValueFile;
    }
    if (!bKeepOpen) pFile->Close(0);
    return r;
}
