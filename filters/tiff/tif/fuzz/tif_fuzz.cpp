// Any bytes as a TIFF file: probed and loaded page by page through the TIFF
// plug-in, giving a status or a bitmap, never a crash, an overread or a hang.
// Pages above 2^26 pixels are only probed: a few coded bytes may rightly
// describe a huge white fax page, which says nothing new about the decoders.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cstddef>
#include <cstdint>

// Only the TIFF plug-in takes part, loaded once and kept: plug-ins that the
// engine unloads again would leave libFuzzer counting in unmapped memory.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KeepOnlyTiff();
    if (size == 0 || size > (1u << 20)) return 0;
    for (int page = 1; page <= 2; ++page) {
        _LOADFILEOPTION opt;
        Y_GetDefaultLoadFileOption(&opt);
        opt.PageNumber = page;
        struct_file_information fi;
        if (Y_FileInfoMemory(data, &fi, static_cast<uint32_t>(size), FILEINFO_TOTALPAGES, &opt) != YX_OK) return 0;
        if (static_cast<uint64_t>(fi.Width) * static_cast<uint64_t>(fi.Height) > (uint64_t{1} << 26)) continue;
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        if (Y_LoadBitmapMemory(data, &bmp, 0, ORDER_BGR, static_cast<uint32_t>(size), &opt, nullptr) == YX_OK)
            Y_FreeBitmap(&bmp);
        if (fi.TotalPages < 2) break;
    }
    return 0;
}
