// Encapsulated PostScript: grey pictures written as PostScript and read
// back, rendered by Ghostscript; other writers' PostScript; binary EPS files
// whose TIFF or metafile previews are read through a window on the file.
#include "flt_test_util.h"
#include "vflt_test_util.h"

#include <gtest/gtest.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using flttest::Img;
using flttest::TempDir;

namespace {

// The pattern's row y from the top.
std::vector<uint8_t> Pattern(int w, int y) {
    // Samples wrap at 256: row 0 starts 0, 7, 14, and at x = 37 the sum 259 is stored as 3. A step
    // down adds 13, so neighbouring rows differ.
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
    return row;
}

// A w x h 8-bit grey bitmap of a pattern the rows can be told apart by.
struct_YORL_Bitmap Grey(int w, int h) {
    // The bitmap is returned by value and the caller releases it with Y_FreeBitmap. Its palette
    // maps index i to grey i, so a stored sample is itself the grey level and compares directly
    // with Pattern.
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, w, h, 8);
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    b.hPalette = Y_CreatePalette(pal, 256);
    b.nColors = 256;
    EXPECT_EQ(Y_AllocateBitmap(&b, 1), YX_OK);
    b.nViewPerspective = TOP_LEFT;
    // The temporary row lives until this full expression ends, so its data pointer holds for the
    // whole call.
    for (int y = 0; y < h; ++y) Y_PutBitmapRow(&b, Pattern(w, y).data(), y, static_cast<uint32_t>(w));
    return b;
}

std::vector<uint8_t> Row(struct_YORL_Bitmap &b, int y) {
    // The vector has the stored line length, which padding can make longer than the picture's
    // width. Callers that compare with Pattern have to cut it or stop at the width.
    std::vector<uint8_t> r(static_cast<size_t>(b.nBytesPerLine));
    Y_GetBitmapRow(&b, r.data(), y, static_cast<uint32_t>(r.size()));
    return r;
}

std::vector<std::string> LinesOf(const std::string &text) {
    // Splits at CR LF pairs and keeps empty lines between them, which the row lengths below depend
    // on. A terminator at the end of the text adds no empty entry, and a bare LF does not split,
    // so the header checks also cover the line endings.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t e = text.find("\r\n", at);
        if (e == std::string::npos) {
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, e - at));
        at = e + 2;
    }
    return out;
}

std::string Text(const std::string &file) {
    const auto b = flttest::ReadFile(file);
    return std::string(b.begin(), b.end());
}

void Le32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    // Overwrites four bytes in place, lowest first: 0x01020304 becomes 04 03 02 01. The vector
    // does not grow, so at + 3 must already lie inside it.
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

} // namespace

// The program written: its header, 120-digit lines, rows of 60 bytes
// followed by an empty line; what Ghostscript draws of it at 96 dpi is the
// source, and it reads back as the 8-bit grey bitmap it was.
TEST(EpsFilter, GreyPicturesWrittenAndReadBack) {
    const std::string dir = TempDir("eps");
    struct Case {
        int w, h;
    };
    // At 60 bytes a line, 130 leaves a short third line of 10 bytes, 60 fills its line exactly,
    // and 100 is the picture Ghostscript draws afterwards.
    for (const Case c : {Case{100, 60}, Case{130, 3}, Case{60, 2}}) {
        struct_YORL_Bitmap b = Grey(c.w, c.h);
        const std::string file = dir + "/g" + std::to_string(c.w) + ".eps";
        ASSERT_EQ(Y_SaveBitmap(file.c_str(), &b, FILE_EPS, 8, 0, nullptr), YX_OK);
        const auto lines = LinesOf(Text(file));
        // Fatal, because the checks below index lines up to 19 without testing the size again.
        ASSERT_GT(lines.size(), 20u);
        EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
        EXPECT_EQ(lines[1], "%%TemplateBox:0 0 " + std::to_string(c.w) + " " + std::to_string(c.h));
        // Points are 3/4 of a pixel in integer division: 100 x 60 gives 75 x 45, but 130 x 3 gives
        // 97 x 2. The width 130 expected further down therefore cannot be recovered from this box.
        EXPECT_EQ(lines[2], "%%BoundingBox: 0 0 " + std::to_string(c.w * 3 / 4) + " " + std::to_string(c.h * 3 / 4));
        EXPECT_EQ(lines[4], "/width " + std::to_string(c.w) + " def");
        EXPECT_EQ(lines[18], "dopic");
        std::vector<size_t> lengths;
        // The hex digits start right after "dopic" at index 18. A row of 130 bytes gives 120, 120
        // and 20 digits; a row of 60 bytes gives 120 digits and then the empty line.
        for (size_t i = 19; i < lines.size() && lines[i] != "%%Trailer"; ++i) lengths.push_back(lines[i].size());
        if (c.w == 130) EXPECT_EQ(lengths, (std::vector<size_t>{120, 120, 20, 120, 120, 20, 120, 120, 20}));
        if (c.w == 60) EXPECT_EQ(lengths, (std::vector<size_t>{120, 0, 120, 0}));
        EXPECT_EQ(lines[lines.size() - 2], "%%Trailer");
        EXPECT_EQ(lines.back(), "showpage");
        EXPECT_EQ(lines[19].substr(0, 6), "00070E"); // the top row first

        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_EPS);
        EXPECT_EQ(fi.Width, c.w);
        EXPECT_EQ(fi.Height, c.h);
        EXPECT_EQ(fi.BitsPerPixel, 8);
        struct_YORL_Bitmap back;
        Y_InitBitmap(&back, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(file.c_str(), &back, 0, ORDER_RGB, nullptr, nullptr), YX_OK);
        ASSERT_EQ(back.nWidth, c.w);
        ASSERT_EQ(back.nBitsPerPixel, 8);
        RGBQUAD pal[256];
        ASSERT_EQ(Y_GetPaletteEntries(back.hPalette, 0, 256, pal), 256);
        // One entry stands for the identity palette; with it, comparing indices below is comparing
        // greys.
        EXPECT_EQ(pal[200].rgbRed, 200);
        for (int y = 0; y < c.h; ++y) {
            auto r = Row(back, y);
            // Drops the padding, which would otherwise make the vectors differ in length.
            r.resize(static_cast<size_t>(c.w));
            EXPECT_EQ(r, Pattern(c.w, y)) << y;
        }
        Y_FreeBitmap(&back);
        Y_FreeBitmap(&b);
    }
    // Ghostscript at 96 dpi: 0.75 points a pixel, so the source's own size
    const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r96 -sDEVICE=pgmraw -o '" + dir +
                           "/g.pgm' '" + dir + "/g100.eps' 2>&1";
    Output(gs);
    struct_YORL_Bitmap drawn;
    Y_InitBitmap(&drawn, 0, 0, 0);
    // Asks for 8 bits so that Row yields one grey byte per pixel.
    ASSERT_EQ(Y_LoadBitmap((dir + "/g.pgm").c_str(), &drawn, 8, ORDER_RGB, nullptr, nullptr), YX_OK);
    ASSERT_EQ(drawn.nWidth, 100);
    ASSERT_EQ(drawn.nHeight, 60);
    int differ = 0;
    for (int y = 0; y < 60; ++y) {
        const auto a = Pattern(100, y), g = Row(drawn, y);
        for (int x = 0; x < 100; ++x) {
            // Both bytes are promoted to int before the subtraction, so the difference can be
            // negative and does not wrap.
            differ = std::max(differ, std::abs(a[x] - g[x]));
        }
    }
    EXPECT_LE(differ, 1); // Ghostscript's grey levels round some samples down by one
    Y_FreeBitmap(&drawn);
}

TEST(EpsFilter, RequestsItRefuses) {
    const std::string dir = TempDir("epsbad");
    Plugin p("yxfeps.so");
    ASSERT_NE(p.save, nullptr);
    struct_YORL_Bitmap b = Grey(8, 2);
    FLTSAVEPARAMS sp{};
    const std::string out = dir + "/c.eps";
    sp.pszFile = out.c_str();
    sp.pBitmap = &b;
    sp.nFormat = FILE_EPS;
    // The bitmap has 8 bits; the request for 24 alone must bring the refusal.
    sp.nBitsPerPixel = 24;
    EXPECT_EQ(p.save(&sp), YX_ERR_BPP);
    Y_FreeBitmap(&b);
    // a file that takes only the first 400 bytes: the answer is -5
    // (the engine hands the callbacks user data of its own: the budget is static)
    struct Budget {
        // A local class cannot have static data members, so the counter is a static inside a
        // function that returns a reference to it.
        static uint32_t &Left() {
            static uint32_t left = 0;
            return left;
        }
        static int Write(YFILE h, const void *p, uint32_t n, void *) {
            // Writes what the budget still covers and returns that count. With 400 left, two
            // writes of 300 return 300 and 100, and further ones return 0 without reaching the
            // file.
            const uint32_t take = n < Left() ? n : Left();
            Left() -= take;
            return take ? Y_OsWrite(h, p, take) : 0;
        }
    };
    struct_YORL_Bitmap big = Grey(100, 60);
    // The picture needs 60 x 200 = 12000 hex digits, far over the budget. The counter is set
    // before the handler goes in.
    Budget::Left() = 400;
    Y_RedirectIO(nullptr, nullptr, Budget::Write, nullptr, nullptr, nullptr);
    const int s = Y_SaveBitmap((dir + "/short.eps").c_str(), &big, FILE_EPS, 8, 0, nullptr);
    // Takes the handler out before the status is checked, so the tests that follow do not write
    // through the spent budget.
    Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(s, YX_ERR_WRITE);
    Y_FreeBitmap(&big);

    FLTLOADPARAMS lp{};
    struct_file_information fi{};
    // The format announced is TIFF, which this plug-in has to turn down.
    fi.Format = FILE_TIF;
    lp.pFileInfo = &fi;
    lp.pszFile = out.c_str();
    EXPECT_EQ(p.load(&lp), YX_ERR_FORMAT);
}

// PostScript of other writers: a colour image's operands are found before
// the operator; pnmtops's program (its image read through a procedure of
// its own) is not one the reader knows. Through the engine such files go to
// the PDF plug-in first, which renders every PostScript page: the reader is
// asked here directly.
TEST(EpsFilter, OtherWritersPostScript) {
    const std::string dir = TempDir("epsother");
    const std::string colour = dir + "/colour.eps";
    flttest::WriteFile(colour, [] {
        // The string is 64 x 3 = 192 bytes, one row of RGB, and "false 3" means one data source
        // with three components, hence 24 bits from 8 per sample. No pixel data follows: the
        // information call must manage with the operands.
        const std::string s = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 64 48\n/picstr 192 string def\n"
                              "64 48 8 [64 0 0 48 0 0] {currentfile picstr readhexstring pop} false 3 colorimage\n";
        return std::vector<uint8_t>(s.begin(), s.end());
    }());
    Plugin p("yxfeps.so");
    ASSERT_NE(p.info, nullptr);
    struct_file_information fi{};
    {
        YFILE h = Y_RedirectedOpen(colour.c_str(), Y_O_BINARY, Y_S_IREAD);
        ASSERT_GE(h, 0);
        FLTINFOPARAMS ip{};
        ip.hFile = h;
        ip.pFileInfo = &fi;
        ASSERT_EQ(p.info(&ip), YX_OK);
        Y_RedirectedClose(h);
    }
    EXPECT_EQ(fi.Format, FILE_EPS);
    EXPECT_EQ(fi.Width, 64);
    EXPECT_EQ(fi.Height, 48);
    EXPECT_EQ(fi.BitsPerPixel, 24);

    Output("printf 'P2 4 2 255 0 50 100 150 200 250 30 60\\n' > '" + dir + "/p.pgm' && pnmtops -noturn '" + dir +
           "/p.pgm' > '" + dir + "/p.ps' 2>/dev/null");
    YFILE h = Y_RedirectedOpen((dir + "/p.ps").c_str(), Y_O_BINARY, Y_S_IREAD);
    ASSERT_GE(h, 0);
    FLTINFOPARAMS ip{};
    ip.hFile = h;
    ip.pFileInfo = &fi;
    // An unknown program is answered with 0, not with an error code. The structure still holds the
    // values of the colour file, so the return value is what tells.
    EXPECT_EQ(p.info(&ip), 0);
    Y_RedirectedClose(h);
}

// Binary EPS files made by epstool: the TIFF preview (and the metafile one
// when there is no TIFF) read through the preview plug-ins as whole files.
TEST(EpsFilter, BinaryFilesReadThroughTheirPreviews) {
    const std::string dir = TempDir("epsbin");
    flttest::WriteFile(dir + "/t.eps", [] {
        const std::string s = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 30\n"
                              "newpath 5 5 moveto 35 5 lineto 35 25 lineto closepath fill\nshowpage\n";
        return std::vector<uint8_t>(s.begin(), s.end());
    }());
    // The steps are chained, so a failed one leaves later files missing and the assertions below
    // report it. The extracted previews are the reference for reading through the window.
    Output("cd '" + dir + "' && epstool --quiet --add-tiff-preview --device tiffg3 t.eps tif.eps >/dev/null 2>&1 && "
           "epstool --quiet --add-metafile-preview t.eps wmf.eps >/dev/null 2>&1 && "
           "epstool --quiet --extract-preview tif.eps preview.tif >/dev/null 2>&1 && "
           "epstool --quiet --extract-preview wmf.eps preview.wmf >/dev/null 2>&1");
    struct Want {
        const char *file, *preview;
        int format;
    };
    for (const Want w : {Want{"tif.eps", "preview.tif", FILE_EPSTIFF}, Want{"wmf.eps", "preview.wmf", FILE_EPSWMF}}) {
        const std::string file = dir + "/" + w.file;
        struct_file_information fi{}, pf{};
        ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, nullptr), YX_OK) << w.file;
        EXPECT_EQ(fi.Format, w.format);
        ASSERT_EQ(Y_FileInfo((dir + "/" + w.preview).c_str(), &pf, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Width, pf.Width);
        EXPECT_EQ(fi.Height, pf.Height);
        struct_YORL_Bitmap a, b;
        Y_InitBitmap(&a, 0, 0, 0);
        Y_InitBitmap(&b, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(file.c_str(), &a, 24, ORDER_BGR, nullptr, nullptr), YX_OK) << w.file;
        ASSERT_EQ(Y_LoadBitmap((dir + "/" + w.preview).c_str(), &b, 24, ORDER_BGR, nullptr, nullptr), YX_OK);
        ASSERT_EQ(a.nHeight, b.nHeight);
        // Counts dark bytes, because two blank pictures would also agree row by row.
        int ink = 0;
        for (int y = 0; y < a.nHeight; ++y) {
            const auto ra = Row(a, y);
            EXPECT_EQ(ra, Row(b, y)) << w.file << " row " << y;
            for (uint8_t v : ra) ink += v < 128;
        }
        EXPECT_GT(ink, 0) << w.file; // the triangle is there
        Y_FreeBitmap(&a);
        Y_FreeBitmap(&b);
    }

    // the previews as outside tools show them: tiff2rgba's pixels are the
    // TIFF load's exactly; wmf2gd's drawing at the same size has its ink
    // within a pixel of the WMF load's
    {
        std::vector<Img> ours(2);
        for (int k = 0; k < 2; ++k) {
            struct_YORL_Bitmap a;
            Y_InitBitmap(&a, 0, 0, 0);
            ASSERT_EQ(Y_LoadBitmap((dir + (k ? "/wmf.eps" : "/tif.eps")).c_str(), &a, 24, ORDER_BGR, nullptr, nullptr), YX_OK);
            ours[k].w = a.nWidth, ours[k].h = a.nHeight;
            for (int top = 0; top < a.nHeight; ++top) {
                // Turns a bottom-up bitmap over, since the PNM files list the top row first: with
                // 30 rows, top 0 is then stored row 29.
                const auto r = Row(a, a.nViewPerspective == BOTTOM_LEFT ? a.nHeight - 1 - top : top);
                // The load was in BGR order and PNM holds RGB, so the outer two bytes change
                // places.
                for (int x = 0; x < a.nWidth; ++x) ours[k].v.insert(ours[k].v.end(), {r[3 * x + 2], r[3 * x + 1], r[3 * x]});
            }
            Y_FreeBitmap(&a);
        }
        // The metafile is drawn at the size of our own load, because the pixels are compared in
        // place with no shift.
        Output("cd '" + dir + "' && exec 2>/dev/null && tiff2rgba preview.tif rgba.tif && tifftopnm rgba.tif > t.ppm && "
               "wmf2gd --maxsize --maxwidth=" + std::to_string(ours[1].w) + " --maxheight=" + std::to_string(ours[1].h) +
               " -o w.png preview.wmf && convert w.png -alpha off -depth 8 w.ppm");
        Img t, w;
        ASSERT_TRUE(flttest::ReadPnm(dir + "/t.ppm", t));
        ASSERT_TRUE(flttest::ReadPnm(dir + "/w.ppm", w));
        ASSERT_EQ(t.w, ours[0].w);
        ASSERT_EQ(t.h, ours[0].h);
        EXPECT_TRUE(t.v == ours[0].v);
        ASSERT_EQ(w.w, ours[1].w);
        ASSERT_EQ(w.h, ours[1].h);
        auto ink = [](const Img &m, int x, int y) {
            if (x < 0 || y < 0 || x >= m.w || y >= m.h) return false;
            const uint32_t *p = &m.v[(static_cast<size_t>(y) * m.w + x) * 3];
            // The mean of the three channels is below 128.
            return p[0] + p[1] + p[2] < 3 * 128;
        };
        int inkOurs = 0, inkTheirs = 0, lonely = 0;
        for (int y = 0; y < w.h; ++y)
            for (int x = 0; x < w.w; ++x) {
                inkOurs += ink(ours[1], x, y), inkTheirs += ink(w, x, y);
                for (int k = 0; k < 2; ++k) {
                    // Pass 0 looks for our ink in theirs, pass 1 for theirs in ours. A pixel
                    // without ink starts as near, which skips the search and keeps it out of the
                    // count.
                    const Img &a = k ? w : ours[1], &b = k ? ours[1] : w;
                    bool near = !ink(a, x, y);
                    for (int dy = -1; dy <= 1 && !near; ++dy)
                        for (int dx = -1; dx <= 1 && !near; ++dx) near = ink(b, x + dx, y + dy);
                    lonely += !near;
                }
            }
        EXPECT_GT(inkOurs, 50);
        // The counts may differ by a tenth plus 2: 62 for 600 pixels. Of both inks together one in
        // a hundred may be lonely, 12 of 1200.
        EXPECT_NEAR(inkOurs, inkTheirs, inkTheirs / 10 + 2);
        EXPECT_LE(lonely, (inkOurs + inkTheirs) / 100);
    }

    // threads read previews at the same time, each through its own window
    {
        // Sized before the threads start and not resized after, so each thread writes its own
        // element without a lock. The elements are read after both joins.
        std::vector<std::vector<uint8_t>> rows(2);
        auto loadAll = [&](int k) {
            for (int i = 0; i < 5; ++i) {
                struct_YORL_Bitmap a;
                Y_InitBitmap(&a, 0, 0, 0);
                const std::string f = dir + (k ? "/wmf.eps" : "/tif.eps");
                if (Y_LoadBitmap(f.c_str(), &a, 24, ORDER_BGR, nullptr, nullptr) != YX_OK) return;
                rows[k] = Row(a, a.nHeight / 2);
                Y_FreeBitmap(&a);
            }
        };
        std::thread t0(loadAll, 0), t1(loadAll, 1);
        t0.join();
        t1.join();
        for (int k = 0; k < 2; ++k) {
            struct_YORL_Bitmap b;
            Y_InitBitmap(&b, 0, 0, 0);
            ASSERT_EQ(Y_LoadBitmap((dir + (k ? "/preview.wmf" : "/preview.tif")).c_str(), &b, 24, ORDER_BGR, nullptr,
                                   nullptr),
                      YX_OK);
            EXPECT_EQ(rows[k], Row(b, b.nHeight / 2)) << k;
            Y_FreeBitmap(&b);
        }
    }

    // both previews: read through the TIFF one; neither: not this format
    auto tif = flttest::ReadFile(dir + "/tif.eps");
    const auto wmf = flttest::ReadFile(dir + "/wmf.eps");
    ASSERT_GT(tif.size(), 30u);
    std::vector<uint8_t> both = tif;
    // The header holds little-endian fields: the metafile's offset at byte 12 and its length at
    // 16, the TIFF's offset at 20.
    const uint32_t wmfAt = static_cast<uint32_t>(wmf[12] | wmf[13] << 8 | wmf[14] << 16 | wmf[15] << 24);
    const uint32_t wmfLen = static_cast<uint32_t>(wmf[16] | wmf[17] << 8 | wmf[18] << 16 | wmf[19] << 24);
    // Added in 64 bits, so a large offset and length cannot wrap past the check that guards the
    // copy below.
    ASSERT_LE(uint64_t{wmfAt} + wmfLen, wmf.size());
    // The metafile goes on the end, so its offset is the size before the insert. Nothing in front
    // of it moves, and the TIFF's offset stays valid.
    Le32(both, 12, static_cast<uint32_t>(both.size()));
    Le32(both, 16, wmfLen);
    both.insert(both.end(), wmf.begin() + wmfAt, wmf.begin() + wmfAt + wmfLen);
    flttest::WriteFile(dir + "/both.eps", both);
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo((dir + "/both.eps").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_EPSTIFF);

    std::vector<uint8_t> none = tif;
    // Just the two offsets are cleared; the preview bytes remain in the file, so a zero offset has
    // to be enough to mean no preview.
    Le32(none, 12, 0);
    Le32(none, 20, 0);
    flttest::WriteFile(dir + "/none.eps", none);
    Plugin p("yxfeps.so");
    YFILE h = Y_RedirectedOpen((dir + "/none.eps").c_str(), Y_O_BINARY, Y_S_IREAD);
    ASSERT_GE(h, 0);
    FLTINFOPARAMS ip{};
    ip.hFile = h;
    ip.pFileInfo = &fi;
    EXPECT_EQ(p.info(&ip), 0);
    Y_RedirectedClose(h);
}
