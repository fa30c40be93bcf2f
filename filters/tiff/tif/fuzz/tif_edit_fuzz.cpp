// Any bytes as a TIFF file whose tags, comments and pages are read and
// edited in place: a status every time, never a crash, an overread or a hang.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Only the TIFF plug-in takes part, loaded once and kept.
void KeepOnlyTiff() {
    static const bool once = [] {
        Y_IgnoreFilters("FAX,CMP,TGA,BMP,PCX,CAL,GIF,PNG,WMF,EPS,PSD,MAC,IMG,MSP,WPG,RAS,PCT,WFX,ICA,PCD,YMA,YMB,"
                        "AVI,FPX,DIC,AWD,PNM,CUT,XPM,XBM,IFF,XWD,CLP,DXF,JBG,ANI,ITG,MPG,FLC,CGM,DRW,PLT,DGN,RTF,"
                        "HTM,SGI,VEC,TXT,DWG,DWF,PDF,WRD,RAW");
        Y_PreLoadFilters(1, 0, "TIF");
        return true;
    }();
    (void)once;
}

const std::string &ScratchFile() {
    static const std::string path = [] {
        const char *base = std::getenv("TMPDIR");
        return std::string(base ? base : "/tmp") + "/yx_tif_edit_fuzz_" + std::to_string(::getpid()) + ".tif";
    }();
    static const struct Remove {
        ~Remove() { std::remove(path.c_str()); }
    } remove;
    return path;
}

void Read(const uint8_t *data, size_t size, int page) {
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = page;
    uint8_t buf[64];
    uint16_t type = 0;
    uint32_t count = 0;
    for (uint16_t tag : {256, 273, 282, 315, 34665}) {
        // the buffer is large enough only when the tag says so
        const int st = Y_ReadFileTagMemory(data, tag, &type, &count, nullptr, static_cast<uint32_t>(size), &lo);
        if (st > 0 && st <= static_cast<int>(sizeof buf))
            Y_ReadFileTagMemory(data, tag, &type, &count, buf, static_cast<uint32_t>(size), &lo);
    }
    for (int index : {0, 21, 22, 24, 162, 167, 41, 43, 49})
        Y_ReadFileCommentMemory(data, index, buf, sizeof buf, static_cast<uint32_t>(size), &lo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KeepOnlyTiff();
    if (size < 8 || size > (1u << 16)) return 0;
    Read(data, size, -1);

    const std::string &file = ScratchFile();
    FILE *f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const uint32_t longs[3] = {1, 2, 3};
    Y_SetTag(40000, TAG_LONG, 3, longs);
    Y_SetTag(274, TAG_SHORT, 1, longs);
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.PageNumber = 2;
    Y_WriteFileTag(file.c_str(), &so);
    Y_SetTag(0, 0, 0, nullptr);
    Y_SetComment(CMNT_SZARTIST, "fuzz", 5);
    so.PageNumber = 1;
    Y_WriteFileComment(file.c_str(), &so);
    Y_SetComment(CMNT_SZARTIST, nullptr, 0);
    Y_DeletePage(file.c_str(), 1, 0, nullptr);
    Y_DeletePage(file.c_str(), -1, 0, nullptr);
    // a stamp is loaded only when small: a few bytes may rightly describe a huge page
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = 2;
    struct_file_information fi;
    if (Y_FileInfo(file.c_str(), &fi, 0, &lo) == YX_OK &&
        static_cast<uint64_t>(fi.Width) * static_cast<uint64_t>(fi.Height) <= (uint64_t{1} << 20)) {
        struct_YORL_Bitmap stamp;
        Y_InitBitmap(&stamp, 0, 0, 0);
        if (Y_ReadFileStamp(file.c_str(), &stamp, nullptr) == YX_OK) Y_FreeBitmap(&stamp);
    }
    return 0;
}
