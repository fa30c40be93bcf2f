#include "dicom_test_util.h"
#include <gtest/gtest.h>

TEST(DicomPixelDebug, Files) {
    const char *T = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
    for (const char *f : {"CT_small", "MR_small", "MR_small_RLE", "MR_small_bigendian", "SC_rgb_rle", "SC_rgb_jpeg_dcmtk",
                          "JPEG-lossy", "JPGExtended", "SC_ybr_full_422_uncompressed", "SC_rgb_rle_16bit",
                          "SC_rgb_small_odd", "rtdose", "MR_small_jpeg_ls_lossless"}) {
        YDicomDS ds;
        std::string p = std::string(T) + f + ".dcm";
        uint16_t s = ds.LoadDS(p.c_str(), 0);
        DICOMIMAGE d;
        uint16_t si = ds.GetInfoImage(nullptr, &d, 0);
        struct_YORL_Bitmap b;
        std::memset(&b, 0, sizeof b);
        uint16_t sg = ds.GetImage(nullptr, &b, 0, 0, 0, nullptr, nullptr);
        printf("%s load %d info %d frames %u %ux%u ba %u ph %s bpp %u -> %d %dx%d\n", f, s, si, d.Frames, d.Columns, d.Rows,
               d.BitsAllocated, d.PhotometricString, d.BitsPerPixel, sg, b.nWidth, b.nHeight);
        if (b.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&b);
    }
}
