// IFF plug-in: ppmtoilbm files (colour maps, deep, HAM, uncompressed) load as
// ilbmtoppm reads them, our forms read back the same through ilbmtoppm, CAT
// pages are found, added, inserted, replaced and deleted, the ByteRun1 code is
// as documented, broken and cut files fail cleanly.
#include "flt_bits_util.h"

using namespace flttest;

namespace {

// The source pictures are made once for the suite and then just read: src.ppm in full colour,
// c20.ppm the same picture in 20 colours, which need 5 planes. Working files go to the same
// directory under fixed names, several of them overwritten within one test.
class Iff : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("iff");
        Sh("convert -size 37x23 gradient:'#10e020-#f02080' -depth 8 -swirl 120 ppm:" + dir + "/src.ppm");
        Sh("pnmcolormap 20 " + dir + "/src.ppm 2>/dev/null > " + dir + "/map.ppm && pnmremap -map " + dir +
           "/map.ppm " + dir + "/src.ppm 2>/dev/null > " + dir + "/c20.ppm");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }

    // ilbmtoppm's reading of a file (the first form)
    void Oracle(const std::string &file, Img &img) {
        // The assertion below ends just this helper; the calling test goes on with whatever img
        // holds.
        Sh("ilbmtoppm " + file + " 2>/dev/null > " + P("oracle.ppm"));
        ASSERT_TRUE(ReadPnm(P("oracle.ppm"), img));
    }
};
std::string Iff::dir;

std::vector<uint8_t> Be32(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// Forms into a CAT container.
std::vector<uint8_t> Cat(const std::vector<std::vector<uint8_t>> &forms) {
    // The size counts the ILBM type and the forms but not the first 8 bytes, so an empty list
    // gives 4. Forms are joined as they come, without padding, so each must have an even length.
    std::vector<uint8_t> body = {'I', 'L', 'B', 'M'};
    for (const auto &f : forms) body.insert(body.end(), f.begin(), f.end());
    std::vector<uint8_t> cat = {'C', 'A', 'T', ' '};
    const auto n = Be32(static_cast<uint32_t>(body.size()));
    cat.insert(cat.end(), n.begin(), n.end());
    cat.insert(cat.end(), body.begin(), body.end());
    return cat;
}

TEST_F(Iff, PpmtoilbmFilesLoadAsIlbmtoppmReadsThem) {
    struct Case {
        const char *name, *source, *options, *compression;
        int bits;
    };
    // HAM has two control planes besides the data bits: -hambits 4 gives 6 planes, 6 gives 8, both
    // delivered as 24 bits. The blank at the end of the HAM names is part of the expected text.
    const Case cases[] = {
        {"deep", "src.ppm", "", "Run Length", 24},
        {"deep_raw", "src.ppm", "-nocompress", "No Compression", 24},
        {"cmap", "c20.ppm", "", "Run Length", 5},
        {"cmap_raw", "c20.ppm", "-nocompress", "No Compression", 5},
        {"ham6", "src.ppm", "-hamforce -hambits 4", "Run Length + HAM6 ", 24},
        {"ham8", "src.ppm", "-hamforce -hambits 6", "Run Length + HAM8 ", 24},
        {"ham8_raw", "src.ppm", "-hamforce -hambits 6 -nocompress", "HAM8 ", 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = P(std::string(c.name) + ".iff");
        Sh("ppmtoilbm " + std::string(c.options) + " " + P(c.source) + " > " + file + " 2>/dev/null");
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_IFF_ILBM);
        EXPECT_EQ(fi.BitsPerPixel, c.bits);
        EXPECT_STREQ(fi.Compression, c.compression);
        EXPECT_EQ(fi.TotalPages, 1);
        Img want, got;
        Oracle(file, want);
        ASSERT_EQ(LoadImg(file, got), YX_OK);
        EXPECT_TRUE(SameImage(got, want));
    }
    // HAM with ten planes is not read
    Sh("ppmtoilbm -hamforce -hambits 8 " + P("src.ppm") + " > " + P("ham10.iff") + " 2>/dev/null");
    Img got;
    EXPECT_EQ(LoadImg(P("ham10.iff"), got), YX_ERR_FORMAT);
}

// Saves one picture at several depths and from both row directions. Agreement with ilbmtoppm shows
// that another reader sees the same file; agreement with the PPM saved from the same bitmap shows
// that colours and row order survived.
TEST_F(Iff, OurFormsReadBackThroughIlbmtoppm) {
    struct_YORL_Bitmap src;
    MakeBitmap(src, 45, 23);
    for (int bits : {24, 8, 5, 4, 1}) {
        for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, perspective " + std::to_string(vp));
            struct_YORL_Bitmap bmp;
            Y_InitBitmap(&bmp, 0, 0, 0);
            if (bits == 24) {
                ASSERT_EQ(Y_CopyBitmap(&bmp, &src), YX_OK);
            } else {
                // For 5 bits the bitmap itself stays at 8 bits with 32 colours asked for, and the
                // save below has to bring it down to 5.
                ASSERT_EQ(Y_ColorResBitmap(&src, &bmp, bits == 5 ? 8 : bits, CRP_OPTIMIZEDPALETTE, nullptr, nullptr,
                                           bits == 5 ? 32 : 0, nullptr, nullptr),
                          YX_OK);
            }
            if (bmp.nViewPerspective != vp) {
                ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
            }
            ASSERT_EQ(Y_SaveBitmap(P("ours.iff").c_str(), &bmp, FILE_IFF_ILBM, bits, 0, nullptr), YX_OK);
            // Saving a bottom-up bitmap must not turn the caller's copy around.
            EXPECT_EQ(bmp.nViewPerspective, vp);
            Img want, viaNetpbm, again;
            ASSERT_EQ(LoadImg(P("ours.iff"), again), YX_OK);
            Oracle(P("ours.iff"), viaNetpbm);
            EXPECT_TRUE(SameImage(viaNetpbm, again));
            ASSERT_EQ(Y_SaveBitmap(P("ours.ppm").c_str(), &bmp, FILE_PPM_BINARY, 24, 0, nullptr), YX_OK);
            ASSERT_TRUE(ReadPnm(P("ours.ppm"), want));
            if (bits != 5) { EXPECT_TRUE(SameImage(again, want)); } // 5 bits: the engine's own reduction
            Y_FreeBitmap(&bmp);
            const std::vector<uint8_t> f = ReadFile(P("ours.iff"));
            EXPECT_EQ(f[28], bits); // planes
        }
    }
    Y_FreeBitmap(&src);
}

TEST_F(Iff, CatPagesFoundAddedAndEdited) {
    // three forms from ppmtoilbm, each a different picture
    std::vector<std::vector<uint8_t>> forms;
    // The pages end up differing in coding as well: deep, 5 planes with a map, and HAM. The middle
    // one is made from src.ppm here and exchanged below for the 20-colour picture.
    for (const char *o : {"", "-nocompress", "-hamforce -hambits 4"}) {
        Sh("ppmtoilbm " + std::string(o) + " " + P("src.ppm") + " > " + P("f.iff") + " 2>/dev/null");
        forms.push_back(ReadFile(P("f.iff")));
    }
    Sh("ppmtoilbm " + P("c20.ppm") + " > " + P("f.iff") + " 2>/dev/null");
    forms[1] = ReadFile(P("f.iff"));
    WriteFile(P("cat.iff"), Cat(forms));
    Img want[3];
    // Each form is also written alone, since Oracle reads just the first form of a file. one.iff
    // ends up holding the third and is used again at the end of the test.
    for (int i = 0; i < 3; ++i) {
        WriteFile(P("one.iff"), forms[static_cast<size_t>(i)]);
        Oracle(P("one.iff"), want[i]);
    }
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(P("cat.iff").c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_IFF_CAT);
    EXPECT_EQ(fi.TotalPages, 3);
    // Page 7 is past the end and has to give the last page, hence the std::min. Loading at 24 bits
    // makes the palette page comparable with the PPM pixels.
    for (int page : {1, 2, 3, 7}) {
        SCOPED_TRACE(page);
        Img got;
        ASSERT_EQ(LoadImg(P("cat.iff"), got, 24, page), YX_OK);
        EXPECT_TRUE(SameImage(got, want[std::min(page, 3) - 1]));
    }

    // pages added: a new file, then appended
    struct_YORL_Bitmap a, b;
    MakeBitmap(a, 12, 7);
    MakeBitmap(b, 9, 5);
    // Saving to an existing CAT appends, so a file left from before would change the page count.
    Sh("rm -f " + P("new.iff"));
    ASSERT_EQ(Y_SaveBitmap(P("new.iff").c_str(), &a, FILE_IFF_CAT, 24, 0, nullptr), YX_OK);
    ASSERT_EQ(Y_SaveBitmap(P("new.iff").c_str(), &b, FILE_IFF_CAT, 8, SAVE_APPEND_PAGE, nullptr), YX_OK);
    ASSERT_EQ(Y_FileInfo(P("new.iff").c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.TotalPages, 2);
    // inserted at page 1 of the two
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.Flags |= SAVEFILEOPTION_INSERTPAGE;
    so.PageNumber = 1;
    struct_YORL_Bitmap c;
    MakeBitmap(c, 5, 3);
    ASSERT_EQ(Y_SaveBitmap(P("new.iff").c_str(), &c, FILE_IFF_CAT, 24, 0, &so), YX_OK);
    // Loads each page and answers the widths. The pictures are 12, 9, 5 and later 3 pixels wide,
    // so the list alone tells which page sits where.
    auto widths = [&]() {
        std::vector<int> w;
        struct_file_information info;
        Y_FileInfo(P("new.iff").c_str(), &info, FILEINFO_TOTALPAGES, nullptr);
        for (int pg = 1; pg <= info.TotalPages; ++pg) {
            Img img;
            EXPECT_EQ(LoadImg(P("new.iff"), img, 24, pg), YX_OK);
            w.push_back(img.w);
        }
        return w;
    };
    EXPECT_EQ(widths(), std::vector<int>({5, 12, 9}));
    // page 2 replaced
    Y_GetDefaultSaveFileOption(&so);
    so.Flags |= SAVEFILEOPTION_REPLACEPAGE;
    so.PageNumber = 2;
    MakeBitmap(c, 3, 2);
    ASSERT_EQ(Y_SaveBitmap(P("new.iff").c_str(), &c, FILE_IFF_CAT, 24, 0, &so), YX_OK);
    EXPECT_EQ(widths(), std::vector<int>({5, 3, 9}));
    // the container's size still matches the file
    std::vector<uint8_t> f = ReadFile(P("new.iff"));
    // Bytes 4 to 7 hold the CAT's size, which leaves out the first 8 bytes. Moving forms must keep
    // it true as well as appending them.
    EXPECT_EQ((f[4] << 24 | f[5] << 16 | f[6] << 8 | f[7]) + 8, static_cast<int>(f.size()));
    // deleting: the last page, then errors
    EXPECT_EQ(Y_DeletePage(P("new.iff").c_str(), -1, 0, nullptr), YX_OK);
    EXPECT_EQ(widths(), std::vector<int>({5, 3}));
    EXPECT_EQ(Y_DeletePage(P("new.iff").c_str(), 1, 0, nullptr), YX_OK);
    EXPECT_EQ(widths(), std::vector<int>({3}));
    // The last remaining page may not go; page 2 of the same file gives the other status, because
    // the page number is tested first.
    EXPECT_EQ(Y_DeletePage(P("new.iff").c_str(), 1, 0, nullptr), -311);
    EXPECT_EQ(Y_DeletePage(P("new.iff").c_str(), 2, 0, nullptr), YX_ERR_PAGE_NOT_FOUND);
    WriteFile(P("cat3.iff"), Cat(forms));
    EXPECT_EQ(Y_DeletePage(P("cat3.iff").c_str(), 4, 0, nullptr), YX_ERR_PAGE_NOT_FOUND);
    f = ReadFile(P("new.iff"));
    EXPECT_EQ((f[4] << 24 | f[5] << 16 | f[6] << 8 | f[7]) + 8, static_cast<int>(f.size()));
    // a CAT is only added to a CAT
    EXPECT_EQ(Y_SaveBitmap(P("one.iff").c_str(), &c, FILE_IFF_CAT, 24, 0, nullptr), YX_ERR_FORMAT);
    Y_FreeBitmap(&a);
    Y_FreeBitmap(&b);
    Y_FreeBitmap(&c);
}

TEST_F(Iff, HeaderAndByteRun1AsDocumented) {
    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 640, 480);
    ASSERT_EQ(Y_SaveBitmap(P("a.iff").c_str(), &bmp, FILE_IFF_ILBM, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    std::vector<uint8_t> f = ReadFile(P("a.iff"));
    // 640 and 480 share the divisor 160, which leaves 4 and 3.
    EXPECT_EQ(f[20 + 14], 4); // x aspect
    EXPECT_EQ(f[20 + 15], 3);
    EXPECT_EQ(f[20 + 10], 1); // ByteRun1
    // 1-bit rows of 32 pixels: each row is 4 plane bytes
    struct Case {
        std::vector<uint8_t> row, coded;
    };
    // Rows of 4 bytes fill the plane row exactly, so no padding enters the code. 0xFE stands for 3
    // equal bytes, 0xFD for 4, and 0x03 for 4 literal bytes.
    const Case cases[] = {
        {{1, 2, 3, 3}, {0x03, 1, 2, 3, 3}},       // a closing pair joins the literal
        {{1, 1, 1, 2}, {0xFE, 1, 0x00, 2}},       // a last byte alone
        {{7, 7, 7, 7}, {0xFD, 7}},
        {{1, 2, 3, 4}, {0x03, 1, 2, 3, 4}},
    };
    const std::vector<RGBQUAD> pal = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    for (const Case &c : cases) {
        MakeFromRows(bmp, 32, 1, 1, c.row, pal);
        ASSERT_EQ(Y_SaveBitmap(P("r.iff").c_str(), &bmp, FILE_IFF_ILBM, 1, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        f = ReadFile(P("r.iff"));
        // The FORM header takes 12 bytes, BMHD 28, a CMAP of two colours 14 and the BODY header 8,
        // which puts the coded bytes at 62.
        const size_t body = 12 + 28 + 14 + 8;
        ASSERT_GE(f.size(), body + c.coded.size());
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + body, f.begin() + static_cast<long>(body + c.coded.size())), c.coded);
    }
    // 200 equal bytes: runs of 128 and 72
    MakeFromRows(bmp, 1600, 1, 1, std::vector<uint8_t>(200, 0), pal);
    ASSERT_EQ(Y_SaveBitmap(P("r.iff").c_str(), &bmp, FILE_IFF_ILBM, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    f = ReadFile(P("r.iff"));
    // 257 - 128 is 0x81 and 257 - 72 is 0xB9; 128 is the longest run one packet holds.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 62, f.begin() + 66), std::vector<uint8_t>({0x81, 0, 0xB9, 0}));
    MakeBitmap(bmp, 4, 4);
    EXPECT_EQ(Y_SaveBitmap(P("x.iff").c_str(), &bmp, FILE_IFF_ILBM, 16, 0, nullptr), YX_ERR_BPP);
    Y_FreeBitmap(&bmp);
}

// A form by hand: planes of the given pixels, optional colour map and CAMG.
std::vector<uint8_t> Form(int w, int h, int planes, const std::vector<uint32_t> &px, bool cmap, int masking = 0,
                          int bodyCut = 0) {
    auto chunk = [](const char *id, const std::vector<uint8_t> &d) {
        std::vector<uint8_t> c(id, id + 4);
        const auto n = Be32(static_cast<uint32_t>(d.size()));
        c.insert(c.end(), n.begin(), n.end());
        c.insert(c.end(), d.begin(), d.end());
        if (d.size() & 1) c.push_back(0);
        return c;
    };
    const size_t pr = ((static_cast<size_t>(w) + 15) / 16) * 2;
    std::vector<uint8_t> body;
    for (int y = 0; y < h; ++y)
        for (int k = 0; k < planes + (masking == 1 ? 1 : 0); ++k) {
            // The row of a mask plane stays 0, as no picture bit belongs to it; a reader that took
            // it for picture data would get the following rows out of step.
            std::vector<uint8_t> row(pr, 0);
            for (int x = 0; x < w; ++x)
                if (k < planes && (px[static_cast<size_t>(y * w + x)] >> k) & 1) row[static_cast<size_t>(x) >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            body.insert(body.end(), row.begin(), row.end());
        }
    // The bytes go before the chunk is built, so the BODY's size agrees with its data and just the
    // rows come out short.
    body.resize(body.size() - static_cast<size_t>(bodyCut));
    // The compression byte is 0, so these forms take the raw branch of the row reader and not
    // ByteRun1.
    std::vector<uint8_t> bmhd = {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), static_cast<uint8_t>(h >> 8),
                                 static_cast<uint8_t>(h), 0, 0, 0, 0, static_cast<uint8_t>(planes),
                                 static_cast<uint8_t>(masking), 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    std::vector<uint8_t> form = {'I', 'L', 'B', 'M'};
    for (const auto &c : {chunk("BMHD", bmhd)}) form.insert(form.end(), c.begin(), c.end());
    if (cmap) {
        std::vector<uint8_t> m;
        // Red and green step with the index while blue stays at 200, so a wrong index changes the
        // colour; products above 255 wrap, as 31 * 9 = 279 does to 23.
        for (int i = 0; i < (1 << planes); ++i) m.insert(m.end(), {static_cast<uint8_t>(i * 9), static_cast<uint8_t>(i * 5), 200});
        const auto c = chunk("CMAP", m);
        form.insert(form.end(), c.begin(), c.end());
    }
    const auto b = chunk("BODY", body);
    form.insert(form.end(), b.begin(), b.end());
    return chunk("FORM", form);
}

TEST_F(Iff, PlanesWithoutMapsMasksAndBrokenFiles) {
    std::vector<uint32_t> px(20 * 3);
    // 13 shares no factor with 256, so the 60 pixels get 60 different values; pixel 20 wraps from
    // 260 to 4.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint32_t>(i * 13 % 256);
    // 8 planes without a colour map: gray levels
    WriteFile(P("g.iff"), Form(20, 3, 8, px, false));
    Img got, want;
    ASSERT_EQ(LoadImg(P("g.iff"), got), YX_OK);
    for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(got.v[3 * i], px[i]) << i;
    // 5 planes with a map are delivered at 5 bits
    for (auto &v : px) v &= 31;
    WriteFile(P("p5.iff"), Form(20, 3, 5, px, true));
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(P("p5.iff").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 5);
    Oracle(P("p5.iff"), want);
    ASSERT_EQ(LoadImg(P("p5.iff"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, want));
    // a mask plane is skipped; a transparent colour has none
    for (int masking : {1, 2}) {
        WriteFile(P("m.iff"), Form(20, 3, 5, px, true, masking));
        Oracle(P("m.iff"), want);
        ASSERT_EQ(LoadImg(P("m.iff"), got), YX_OK);
        EXPECT_TRUE(SameImage(got, want)) << masking;
    }
    // one byte behind the container; a LIST; a BODY shorter than its rows
    std::vector<uint8_t> f = Form(20, 3, 5, px, true);
    f.push_back(0);
    WriteFile(P("tail.iff"), f);
    // Either answer will do, a failure or another format, as long as the file is not taken for an
    // ILBM form.
    EXPECT_FALSE(Y_FileInfo(P("tail.iff").c_str(), &fi, 0, nullptr) == YX_OK && fi.Format == FILE_IFF_ILBM);
    f = Form(20, 3, 5, px, true);
    std::copy_n("LIST", 4, f.begin());
    WriteFile(P("list.iff"), f);
    EXPECT_NE(LoadImg(P("list.iff"), got), YX_OK);
    // A row takes 5 planes of 4 bytes, so 53 of the 60 bytes remain: two rows are whole and the
    // third has 13 bytes.
    WriteFile(P("short.iff"), Form(20, 3, 5, px, true, 0, 7));
    EXPECT_EQ(LoadImg(P("short.iff"), got), YX_ERR_READ);
    WriteFile(P("cat0.iff"), Cat({}));
    EXPECT_NE(LoadImg(P("cat0.iff"), got), YX_OK);
    // lower-case chunk ids are read too
    f = Form(20, 3, 5, px, true);
    const uint8_t body[] = {'B', 'O', 'D', 'Y'};
    auto at = std::search(f.begin(), f.end(), body, body + 4);
    ASSERT_NE(at, f.end());
    std::copy_n("body", 4, at);
    WriteFile(P("lower.iff"), f);
    ASSERT_EQ(LoadImg(P("lower.iff"), got), YX_OK);
    // want still holds the last reading from the masking loop, which has the same pixels and
    // colours.
    EXPECT_TRUE(SameImage(got, want));
}

TEST_F(Iff, TruncatedFilesAnswerAStatus) {
    // Cuts are tried on a single form and on a CAT of two, so that both kinds of file are met
    // ending early.
    Sh("ppmtoilbm " + P("src.ppm") + " > " + P("t.iff") + " 2>/dev/null");
    TruncationSweep(P("t.iff"), P("cut.iff"));
    WriteFile(P("tc.iff"), Cat({ReadFile(P("t.iff")), ReadFile(P("t.iff"))}));
    TruncationSweep(P("tc.iff"), P("cut.iff"));
}

} // namespace
