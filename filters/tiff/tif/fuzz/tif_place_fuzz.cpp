// Any bytes as an existing file that a page is added to: appended, inserted
// or put in place of a page, starting at the header or at a directory named
// by offset. The save answers a status, never a crash, an overread or a hang,
// and a file it refuses keeps its bytes.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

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

struct_YORL_Bitmap &Page() {
    static struct_YORL_Bitmap bmp = [] {
        struct_YORL_Bitmap b;
        Y_InitBitmap(&b, 0, 0, 0);
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        Y_CreateBitmap(&b, ALLOC_MAPPED, 5, 3, 8, ORDER_BGR, pal, TOP_LEFT, nullptr, 0);
        return b;
    }();
    return bmp;
}

const std::string &Path() {
    static const std::string p = [] {
        const char *t = std::getenv("TMPDIR");
        return std::string(t ? t : "/tmp") + "/yx_tif_place_fuzz_" + std::to_string(::getpid()) + ".tif";
    }();
    return p;
}

std::vector<uint8_t> ReadBack() {
    std::vector<uint8_t> v;
    if (FILE *f = std::fopen(Path().c_str(), "rb")) {
        uint8_t b[4096];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) v.insert(v.end(), b, b + n);
        std::fclose(f);
    }
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KeepOnlyTiff();
    if (size < 2 || size > (1u << 16)) return 0;
    // the last byte picks the placement, the data before it is the file
    const uint8_t how = data[size - 1];
    --size;
    if (FILE *f = std::fopen(Path().c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    _SAVEFILEOPTION o;
    Y_GetDefaultSaveFileOption(&o);
    static const uint32_t kFlags[4] = {0, 0x400, 0x800, 0x800 | 0x8000};
    o.Flags = kFlags[how & 3];
    o.PageNumber = 1 + ((how >> 2) & 3);
    if (how & 0x10) {
        // a directory named by offset: taken from the file's own first link
        o.Flags |= 0x20000;
        o.IFD = size >= 8 ? (data[4] | data[5] << 8 | data[6] << 16 | uint32_t(data[7]) << 24) : 8;
    }
    if (o.PageNumber == 1 && !(o.Flags & 0xC00)) o.PageNumber = 2;
    const int format = (how & 0x20) ? FILE_CCITT_GROUP4 : FILE_TIFLZW;
    const int bits = (how & 0x20) ? 1 : 8;
    const int st = Y_SaveFile(Path().c_str(), &Page(), format, bits, 0, SAVE_OPTIMIZED_PALETTE, nullptr, nullptr, &o);
    if (st == -9) {
        // refused: the file is as it was
        const std::vector<uint8_t> now = ReadBack();
        if (now.size() != size || (size && std::memcmp(now.data(), data, size) != 0)) std::abort();
    } else if (st == YX_OK) {
        struct_file_information fi;
        _LOADFILEOPTION lo;
        Y_GetDefaultLoadFileOption(&lo);
        Y_FileInfo(Path().c_str(), &fi, FILEINFO_TOTALPAGES, &lo);
    }
    std::remove(Path().c_str());
    return 0;
}
