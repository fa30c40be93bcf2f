// Every format plug-in in the output folder: what it writes it reads back, its
// information agrees with the image, and an unwritable destination fails.
#include "flt_test_util.h"

#include <dirent.h>

#include <set>

using namespace flttest;

namespace {

struct Written {
    int format, bits;
    bool exact; // colours survive unchanged (24-bit source)
};

struct PluginCase {
    const char *code;
    std::vector<Written> forms;
};

const PluginCase kPlugins[] = {
    {"bmp", {{FILE_BMP, 24, true}, {FILE_BMP, 8, false}, {FILE_BMP, 4, false}, {FILE_BMP, 1, false},
             {FILE_BMP_RLE, 8, false}, {FILE_BMP_RLE, 4, false}, {FILE_OS2, 24, true}, {FILE_OS2_2, 24, true},
             {FILE_BMP, 32, true}, {FILE_WIN_ICO, 24, true}, {FILE_WIN_CUR, 8, false}}},
    {"pnm", {{FILE_PPM_BINARY, 24, true}, {FILE_PPM_ASCII, 24, true}, {FILE_PPM_BINARY, 48, true},
             {FILE_PGM_BINARY, 8, false}, {FILE_PGM_ASCII, 8, false}, {FILE_PBM_BINARY, 1, false},
             {FILE_PBM_ASCII, 1, false}}},
    {"ras", {{FILE_RAS, 24, true}, {FILE_RAS, 32, true}, {FILE_RAS, 8, false}, {FILE_RAS, 1, false}}},
    {"sgi", {{FILE_SGI, 24, true}, {FILE_SGI_RLE, 24, true}, {FILE_SGI_RLE, 32, true}, {FILE_SGI, 8, false}}},
    {"xwd", {{FILE_XWD11, 24, true}, {FILE_XWD11, 8, false}, {FILE_XWD11, 4, false}, {FILE_XWD11, 1, false},
             {FILE_XWD10, 8, false}}},
    {"xpm", {{FILE_XPM, 24, true}, {FILE_XPM, 8, false}}},
    {"xbm", {{FILE_XBM, 1, false}}},
    {"raw", {}}, // headerless: described by a load-information record, own tests
    {"ymb", {{FILE_YORL1BIT, 1, false}}},
    {"yma", {}}, // load only
    {"pcd", {}}, // load only: own tests read what ImageMagick writes
    {"avi", {}}, // load only: own tests read what ffmpeg writes
    {"wfx", {}}, // pages are reshaped to the fax geometry: own tests
    {"ica", {{FILE_ICA_G4, 1, false}, {FILE_ICA_G3_2D, 1, false}, {FILE_RAWICA_G3_1D, 1, false}}},
    {"awd", {{FILE_AWD, 1, false}}},
    {"pct", {{FILE_PCT, 24, true}, {FILE_PCT, 8, false}, {FILE_PCT, 4, false}, {FILE_PCT, 1, false}}},
    {"pcx", {{FILE_PCX, 24, true}, {FILE_PCX, 8, false}, {FILE_PCX, 4, false}, {FILE_PCX, 1, false}}},
    {"tga", {{FILE_TGA, 24, true}, {FILE_TGA, 32, true}, {FILE_TGA, 16, false}, {FILE_TGA, 8, false}}},
    {"psd", {{FILE_PSD, 24, true}, {FILE_PSD, 8, false}, {FILE_PSD, 1, false}}},
    {"clp", {{FILE_CLP, 24, true}, {FILE_CLP, 8, false}, {FILE_CLP, 4, false}, {FILE_CLP, 1, false}}},
    {"gif", {{FILE_GIF, 8, false}, {FILE_GIF, 4, false}, {FILE_GIF, 1, false}}},
    {"flc", {{FILE_FLC, 8, false}}},
    {"ani", {}}, // saving needs the display library's mask of the region: own tests
    {"tif", {{FILE_TIF, 24, true}, {FILE_TIFLZW, 24, true}, {FILE_TIF_PACKBITS, 24, true}, {FILE_TIF, 8, false},
             {FILE_TIFLZW, 4, false}, {FILE_TIF, 1, false}, {FILE_CCITT_GROUP4, 1, false}, {FILE_CCITT, 1, false}}},
    {"cmp", {{FILE_JFIF, 24, true}, {FILE_JFIF, 8, false}}}, // quality 0: lossless JPEG
    {"jbg", {{FILE_JBIG, 24, true}, {FILE_JBIG, 8, false}, {FILE_JBIG, 4, false}, {FILE_JBIG, 1, false}}},
    {"fax", {}}, // headerless: found only with 100 rows or more, or when described: own tests
    {"iff", {{FILE_IFF_ILBM, 24, true}, {FILE_IFF_ILBM, 8, false}, {FILE_IFF_ILBM, 5, false},
             {FILE_IFF_ILBM, 1, false}, {FILE_IFF_CAT, 24, true}}},
    {"mac", {}}, // every picture is 576 x 720: own tests
    {"vec", {{FILE_RASTER_DUMP, 24, true}, {FILE_RASTER_DUMP, 8, false}}}, // bitmaps as raster dumps
    {"dxf", {}}, // drawings only: own tests
    {"dgn", {}}, // drawings only: own tests
    {"drw", {}}, // drawings only: own tests
    {"dwg", {}}, // drawings only: own tests
    {"plt", {}}, // drawings only: own tests
    {"cgm", {}},
    {"dwf", {}},
    {"wmf", {}}, // pictures played back at their own size: own tests
    {"eps", {}}, // grey PostScript and binary previews: own tests
    {"pdf", {}}, // pages rendered by the interpreter, raster PDF written: own tests
    {"fpx", {}}, // FlashPix pages load; saving comes with the comment properties: own tests
    {"mpg", {}}, // load only: own tests read what ffmpeg writes
    {"img", {{FILE_IMG, 1, false}}},
    {"msp", {{FILE_MSP, 1, false}}},
    {"cut", {{FILE_CUT, 8, false}}},
    {"wpg", {{FILE_WPG, 8, false}, {FILE_WPG, 4, false}, {FILE_WPG, 1, false}}},
};

std::set<std::string> PluginsPresent() {
    std::set<std::string> found;
    if (DIR *d = opendir(YX_OUT_DIR)) {
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            // plug-ins are yxf + a three-letter code (yxfpxlib.so is a library they link)
            if (n.size() == 9 && n.compare(0, 3, "yxf") == 0 && n.compare(n.size() - 3, 3, ".so") == 0)
                found.insert(n.substr(3, n.size() - 6));
        }
        closedir(d);
    }
    return found;
}

TEST(Conformance, EveryPluginInTheOutputFolderIsCovered) {
    std::set<std::string> known;
    for (const auto &p : kPlugins) known.insert(p.code);
    for (const std::string &code : PluginsPresent())
        if (code != "ile") {
            EXPECT_TRUE(known.count(code)) << "yxf" << code << ".so has no row in the table";
        }
}

TEST(Conformance, RoundTripThroughEveryPlugin) {
    const std::string dir = TempDir("conformance");
    const std::set<std::string> present = PluginsPresent();
    struct_YORL_Bitmap src;
    MakeBitmap(src, 29, 17);
    Y_SetDefaultXResolution(96);
    for (const auto &p : kPlugins) {
        if (!present.count(p.code)) continue;
        for (const auto &w : p.forms) {
            SCOPED_TRACE(std::string(p.code) + " format " + std::to_string(w.format) + " at " + std::to_string(w.bits));
            const std::string file = dir + "/rt_" + std::to_string(w.format) + "_" + std::to_string(w.bits);
            ASSERT_EQ(Y_SaveBitmap(file.c_str(), &src, w.format, w.bits, 0, nullptr), YX_OK);
            struct_file_information fi;
            ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, nullptr), YX_OK);
            EXPECT_EQ(fi.Format, w.format);
            EXPECT_EQ(fi.Width, 29);
            EXPECT_EQ(fi.Height, 17);
            // what we read back, saved again, reads back the same
            Img first, second;
            ASSERT_EQ(LoadImg(file, first), YX_OK);
            struct_YORL_Bitmap again;
            Y_InitBitmap(&again, 0, 0, 0);
            ASSERT_EQ(Y_LoadBitmap(file.c_str(), &again, 0, ORDER_BGR, nullptr, nullptr), YX_OK);
            EXPECT_EQ(again.nBitsPerPixel, fi.BitsPerPixel);
            const std::string file2 = file + "_2";
            ASSERT_EQ(Y_SaveBitmap(file2.c_str(), &again, w.format, w.bits, 0, nullptr), YX_OK);
            Y_FreeBitmap(&again);
            ASSERT_EQ(LoadImg(file2, second), YX_OK);
            EXPECT_TRUE(SameImage(first, second));
            if (w.exact) {
                Img orig;
                orig.w = 29;
                orig.h = 17;
                orig.channels = 3;
                orig.v.resize(29 * 17 * 3);
                for (int y = 0; y < 17; ++y)
                    for (int x = 0; x < 29; ++x) {
                        const size_t at = (static_cast<size_t>(y) * 29 + x) * 3;
                        orig.v[at] = x * 255 / 28;
                        orig.v[at + 1] = y * 255 / 16;
                        orig.v[at + 2] = static_cast<uint8_t>((x ^ y) * 37);
                    }
                EXPECT_TRUE(SameImage(first, orig));
            }
            EXPECT_EQ(Y_SaveBitmap("/nonexistent-dir/x", &src, w.format, w.bits, 0, nullptr), -14);
        }
    }
    Y_FreeBitmap(&src);
    std::system(("rm -rf '" + dir + "'").c_str());
}

// A source of any depth and order for the depth-change saves: its samples
// run through every byte value, and the odd width leaves padding in each row.
struct Source {
    const char *name;
    int bits, order;
    int lowBit, highBit; // gray ranges of 12 and 16 bits; -1: the whole depth
    int vp;
};

void MakeSource(struct_YORL_Bitmap &bmp, const Source &s, int w, int h) {
    Y_InitBitmap(&bmp, 0, 0, 0);
    RGBQUAD pal[256];
    const int colours = s.bits <= 8 ? 1 << s.bits : 0;
    for (int i = 0; i < colours; ++i)
        pal[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 91), 0};
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, s.bits, s.order, colours ? pal : nullptr, s.vp, nullptr, 0),
              YX_OK);
    if (s.lowBit >= 0) {
        bmp.nLowBit = s.lowBit;
        bmp.nHighBit = s.highBit;
    }
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    uint32_t seed = 12345;
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < h; ++y) {
        for (auto &b : row) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
        Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
}

// Sets the padding at the end of each row of an uncompressed BMP to zero.
void ClearBmpPadding(std::vector<uint8_t> &f, int w, int h, int bits) {
    if (f.size() < 54) return;
    const size_t at = f[10] | f[11] << 8 | f[12] << 16 | static_cast<size_t>(f[13]) << 24;
    const size_t used = (static_cast<size_t>(w) * bits + 7) / 8, line = (used + 3) / 4 * 4;
    for (int y = 0; y < h; ++y)
        for (size_t i = at + y * line + used; i < at + (y + 1) * line && i < f.size(); ++i) f[i] = 0;
}

// A save to more than 8 bits from another depth or order makes each row as it
// goes, where it used to convert the whole bitmap first: every file must be
// the one the whole-image conversion gives.
TEST(Conformance, DepthChangesRowByRowMatchTheWholeImagePass) {
    const std::string dir = TempDir("banded");
    const std::set<std::string> present = PluginsPresent();
    const Source sources[] = {
        {"1", 1, ORDER_RGB, -1, -1, TOP_LEFT},         {"4", 4, ORDER_RGB, -1, -1, BOTTOM_LEFT},
        {"8", 8, ORDER_RGB, -1, -1, TOP_LEFT},         {"12 gray", 12, ORDER_GRAY, 0, 11, TOP_LEFT},
        {"16", 16, ORDER_BGR, -1, -1, BOTTOM_LEFT},    {"16 gray", 16, ORDER_GRAY, 2, 13, TOP_LEFT},
        {"24 rgb", 24, ORDER_RGB, -1, -1, TOP_LEFT},   {"24 bgr", 24, ORDER_BGR, -1, -1, BOTTOM_LEFT},
        {"32", 32, ORDER_BGR, -1, -1, TOP_LEFT},       {"48", 48, ORDER_BGR, -1, -1, BOTTOM_LEFT},
        {"64", 64, ORDER_RGB, -1, -1, TOP_LEFT},
    };
    struct Target {
        const char *code;
        int format;
        std::vector<int> bits;
    };
    const Target targets[] = {
        {"pnm", FILE_PPM_BINARY, {24, 48}}, {"pnm", FILE_PPM_ASCII, {24}},   {"pnm", FILE_PGM_BINARY, {16}},
        {"bmp", FILE_BMP, {16, 24, 32}},    {"tif", FILE_TIF, {16, 24, 32, 48, 64}},
        {"tif", FILE_TIFLZW, {24}},         {"tga", FILE_TGA, {16, 24, 32}}, {"pcx", FILE_PCX, {24}},
        {"cmp", FILE_YORL1JFIF, {24}},      {"ras", FILE_RAS, {24, 32}},     {"sgi", FILE_SGI, {24, 32}},
    };
    for (const Source &src : sources) {
        struct_YORL_Bitmap bmp;
        MakeSource(bmp, src, 29, 7);
        for (const Target &t : targets) {
            if (!present.count(t.code)) continue;
            for (int bits : t.bits) {
                // the order change alone (24 RGB to 24) goes through the fixed-palette flag
                for (uint32_t flags : {SAVE_OPTIMIZED_PALETTE, SAVE_FIXED_PALETTE}) {
                    if (bits == src.bits && flags != SAVE_FIXED_PALETTE) continue;
                    SCOPED_TRACE(std::string(src.name) + " bits to format " + std::to_string(t.format) + " at " +
                                 std::to_string(bits) + (flags == SAVE_FIXED_PALETTE ? ", fixed" : ""));
                    struct_YORL_Bitmap whole;
                    Y_InitBitmap(&whole, 0, 0, 0);
                    ASSERT_EQ(Y_ColorResBitmap(&bmp, &whole, bits, CRP_BYTEORDERBGR, nullptr, nullptr, 0, nullptr,
                                               nullptr),
                              YX_OK);
                    const std::string a = dir + "/whole", b = dir + "/rows";
                    const int sa = Y_SaveFile(a.c_str(), &whole, t.format, bits, 15, flags & ~SAVE_FIXED_PALETTE,
                                              nullptr, nullptr, nullptr);
                    const int sb = Y_SaveFile(b.c_str(), &bmp, t.format, bits, 15, flags, nullptr, nullptr, nullptr);
                    Y_FreeBitmap(&whole);
                    EXPECT_EQ(sa, sb);
                    if (sa == YX_OK) {
                        std::vector<uint8_t> fa = ReadFile(a), fb = ReadFile(b);
                        // BMP rows end in padding, where the whole-image pass leaves what
                        // its row buffer held: never set from small sources, zeros now
                        if (t.format == FILE_BMP) {
                            ClearBmpPadding(fa, 29, 7, bits);
                            ClearBmpPadding(fb, 29, 7, bits);
                        }
                        EXPECT_TRUE(fa == fb);
                    }
                    std::remove(a.c_str());
                    std::remove(b.c_str());
                }
            }
        }
        Y_FreeBitmap(&bmp);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
