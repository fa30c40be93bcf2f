// What the WMF plug-in writes, as libUEMF reads it: every record of our
// EMF and WMF saves (drawings and bitmaps) listed by libUEMF's record
// printers, which refuse a record whose size or fields reach past it; the
// record types in order; the headers' counts against the records; and a
// raster save's stretched DIB, which must hold the bitmap exactly.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vflt_test_util.h"

#include <gtest/gtest.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <uemf.h>
#include <uemf_print.h>
#include <uemf_safe.h>
#include <uwmf.h>
#include <uwmf_print.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using flttest::Img;
using flttest::TempDir;
using namespace vt;

namespace {

// What the callback prints on the standard output.
template <class F> std::string Printed(F &&print) {
    std::fflush(stdout);
    FILE *tmp = std::tmpfile();
    if (!tmp) return {};
    const int saved = dup(1);
    dup2(fileno(tmp), 1);
    print();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    std::rewind(tmp);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
    std::fclose(tmp);
    return out;
}

// A metafile's records as libUEMF's printers list them.
struct Rec {
    std::string name; // "U_EMR_HEADER", "U_WMR_EOF", ...
    std::string text; // what the printer said of it
    // The number printed after a field name ("ihObject:"), or -1.
    long Value(const char *field) const {
        const size_t p = text.find(std::string("\n") + "   " + field);
        if (p == std::string::npos) return -1;
        return std::strtol(text.c_str() + p + 4 + std::strlen(field), nullptr, 0);
    }
};
struct Listing {
    std::string head;     // the WMF headers as printed
    std::vector<Rec> recs;
    std::vector<size_t> at; // each record's offset
    bool whole = false;     // all accepted, and the end-of-file record ends the data

    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (const Rec &r : recs) n.push_back(r.name.substr(6));
        return n;
    }
    // The names without the records that only set state or handle objects.
    std::vector<std::string> Drawing() const {
        static const char *state[] = {"SET", "SELECT", "CREATE", "DELETE", "SAVEDC", "RESTOREDC", "MOVETO",
                                      "INTERSECTCLIP", "EXCLUDECLIP", "EXTSELECTCLIP", "REALIZE", "COMMENT",
                                      "HEADER", "EOF", "ESCAPE", "EXTCREATE", "BEGINPATH", "ENDPATH"};
        std::vector<std::string> out;
        for (const std::string &n : Names())
            if (std::none_of(std::begin(state), std::end(state), [&](const char *s) { return n.rfind(s, 0) == 0; }))
                out.push_back(n);
        return out;
    }
};

void Split(Listing &l, const std::string &text, const char *prefix) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) l.recs.push_back(Rec{line.substr(0, line.find(' ')), ""});
        else if (l.recs.empty()) l.head += line + "\n";
        else l.recs.back().text += "\n" + line;
    }
}

uint32_t U32(const std::vector<char> &f, size_t at) {
    uint32_t v;
    std::memcpy(&v, &f[at], 4);
    return v;
}

Listing ListEmf(std::vector<char> &f) {
    Listing l;
    const std::string text = Printed([&] {
        size_t off = 0;
        for (int n = 0; off + 8 <= f.size(); ++n) {
            const int r = U_emf_onerec_print(f.data(), f.data() + f.size(), n, static_cast<int>(off));
            if (r < 0 || !U_emf_record_safe(f.data() + off)) return;
            l.at.push_back(off);
            if (r == 0) { // the end-of-file record
                l.whole = off + U32(f, off + 4) == f.size();
                return;
            }
            off += static_cast<size_t>(r);
        }
    });
    Split(l, text, "U_EMR_");
    return l;
}

Listing ListWmf(std::vector<char> &f) {
    Listing l;
    const std::string text = Printed([&] {
        const int head = wmfheader_print(f.data(), f.data() + f.size());
        if (head <= 0) return;
        size_t off = static_cast<size_t>(head);
        for (int n = 0; off + 6 <= f.size(); ++n) {
            const int r = U_wmf_onerec_print(f.data(), f.data() + f.size(), n, off);
            if (r < 0) return;
            l.at.push_back(off);
            if (r == 0) {
                l.whole = off + 2 * static_cast<size_t>(U32(f, off)) == f.size();
                return;
            }
            off += static_cast<size_t>(r);
        }
    });
    Split(l, text, "U_WMR_");
    return l;
}

// Object handles as the records use them: an EMF creates into the slot it
// names, a WMF into the lowest free one; selects and deletes name a live
// slot (EMF stock objects have the high bit). Answers the slots needed, or
// -1 at the first misuse.
long Handles(const Listing &l, bool emf) {
    std::vector<bool> live;
    long most = 0;
    for (const Rec &r : l.recs) {
        const std::string n = r.name.substr(6);
        long slot = -1;
        if (n.rfind("CREATE", 0) == 0 || n.rfind("EXTCREATE", 0) == 0) {
            if (emf) {
                for (const char *f : {"ihPen:", "ihBrush:", "ihFont:", "ihPal:", "ihObject:"})
                    if ((slot = r.Value(f)) >= 0) break;
                if (slot <= 0) return -1; // slot 0 is the metafile itself
            } else {
                slot = 0;
                while (slot < static_cast<long>(live.size()) && live[static_cast<size_t>(slot)]) ++slot;
            }
            if (slot >= static_cast<long>(live.size())) live.resize(static_cast<size_t>(slot) + 1, false);
            if (live[static_cast<size_t>(slot)]) return -1;
            live[static_cast<size_t>(slot)] = true;
            most = std::max(most, slot + 1);
        } else if (n == "SELECTOBJECT" || n == "DELETEOBJECT" || n == "SELECTPALETTE") {
            slot = r.Value(n == "SELECTPALETTE" ? (emf ? "ihPal:" : "Palette:") : emf ? "ihObject:" : "Object:");
            if (slot < 0 && emf && r.Value("StockObject:") >= 0) continue;
            if (slot < 0 || slot >= static_cast<long>(live.size()) || !live[static_cast<size_t>(slot)]) return -1;
            if (n == "DELETEOBJECT") live[static_cast<size_t>(slot)] = false;
        }
    }
    return most;
}

std::vector<char> Bytes(const std::string &path) {
    const std::vector<uint8_t> b = flttest::ReadFile(path);
    return std::vector<char>(b.begin(), b.end());
}

} // namespace

// A drawing saved as EMF and as WMF: every record is one libUEMF accepts,
// the end-of-file record ends the data, the headers count what is there,
// objects are created, selected and deleted through live slots, and the
// drawing records come in the order drawn.
TEST(WmfRecords, VectorSavesAreWellFormed) {
    Drawing d;
    ActiveLayer(&d);
    _VECTORRECTANGLE r = Rect(P(0, 0), P(80, -60), Pen(RGB(0, 0, 0), 1), Brush(RGB(0, 0, 255)));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    AddLine(&d, P(100, -10), P(200, -100));
    ASSERT_EQ(AddRound(&d, VECTOR_ELLIPSE, P(150, -50), 30, 20, Pen(RGB(255, 0, 0), 3), Brush(RGB(0, 255, 0))), YX_OK);
    ASSERT_EQ(AddArc(&d, VECTOR_ARC, P(50, -80), 15, 0, 90, Pen()), YX_OK);
    const RECT vp{0, 0, 200, 100};
    Y_VecSetViewport(&d, &vp);
    Y_VecSetParallelogram(&d, nullptr, nullptr);
    Y_VecSetOrigin(&d, nullptr);
    Y_VecSetCamera(&d, nullptr);
    const std::string dir = TempDir("wmfrec");
    for (const int format : {FILE_EMF, FILE_WMF}) {
        const bool emf = format == FILE_EMF;
        SCOPED_TRACE(emf ? "emf" : "wmf");
        const std::string path = dir + (emf ? "/v.emf" : "/v.wmf");
        ASSERT_EQ(Y_VecSaveFile(path.c_str(), &d, format, nullptr), YX_OK);
        std::vector<char> f = Bytes(path);
        const Listing l = emf ? ListEmf(f) : ListWmf(f);
        EXPECT_TRUE(l.whole) << l.recs.size() << " records accepted";
        ASSERT_EQ(l.recs.size(), l.at.size());
        ASSERT_GE(l.recs.size(), 3u);
        EXPECT_EQ(l.Names().back(), "EOF");
        const long slots = Handles(l, emf);
        EXPECT_GE(slots, 1);
        if (emf) {
            EXPECT_EQ(l.Names().front(), "HEADER");
            U_EMRHEADER h;
            std::memcpy(&h, f.data(), sizeof h);
            EXPECT_EQ(h.nBytes, f.size());
            EXPECT_EQ(h.nRecords, l.recs.size());
            EXPECT_GE(static_cast<long>(h.nHandles), slots);
            // the background, the rectangle, the line, the ellipse's path,
            // the arc's Bézier
            EXPECT_EQ(l.Drawing(), (std::vector<std::string>{"BITBLT", "POLYGON16", "POLYLINE16", "POLYBEZIERTO16",
                                                             "POLYBEZIERTO16", "POLYBEZIERTO16", "POLYBEZIERTO16",
                                                             "CLOSEFIGURE", "STROKEANDFILLPATH", "POLYBEZIER16"}));
        } else {
            U_WMRPLACEABLE place{};
            U_WMRHEADER h{};
            ASSERT_GT(wmfheader_get(f.data(), f.data() + f.size(), &place, &h), 0);
            EXPECT_EQ(place.Key, 0u); // a plain metafile
            uint32_t words, most = 0;
            std::memcpy(&words, h.Sizew, 4);
            EXPECT_EQ(2 * static_cast<size_t>(words), f.size());
            for (size_t at : l.at) most = std::max(most, U32(f, at));
            EXPECT_EQ(h.maxSize, most);
            EXPECT_GE(static_cast<long>(h.nObjects), slots);
            // the background, the rectangle, the line, the ellipse's path
            // and the arc's Bézier flattened (a WMF has neither)
            EXPECT_EQ(l.Drawing(), (std::vector<std::string>{"PATBLT", "POLYGON", "POLYLINE", "POLYGON", "POLYLINE"}));
            // the arc's curve has more points than its four control points
            const auto arc = std::find_if(l.recs.rbegin(), l.recs.rend(), [](const Rec &r) { return r.name == "U_WMR_POLYLINE"; });
            ASSERT_NE(arc, l.recs.rend());
            EXPECT_NE(arc->text.find("[4]:"), std::string::npos) << arc->text;
        }
    }
}

// Bitmaps of 24 and 8 bits saved as EMF and WMF: the records in their
// order, the stretch covering the picture one to one, the DIB header, and
// the DIB's colours and rows equal to the bitmap's, exactly.
TEST(WmfRecords, RasterSavesAreOneStretchedDib) {
    YxTestSetScreen(32, 1024, 768, nullptr, 0);
    const int w = 30, h = 20;
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
    const std::string dir = TempDir("wmfrecr");
    std::vector<std::vector<uint8_t>> pictures; // each bitmap as RGB, the top row first
    for (const int bits : {24, 8}) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, w, h, bits);
        if (bits == 24) bmp.nOrder = ORDER_BGR;
        ASSERT_EQ(Y_AllocateBitmap(&bmp, 1), YX_OK);
        if (bits == 8) ASSERT_EQ(Y_PutBitmapColors(&bmp, 0, 256, pal), YX_OK);
        std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(static_cast<size_t>(bmp.nBytesPerLine), 0));
        Y_AccessBitmap(&bmp);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (bits == 8) rows[y][x] = static_cast<uint8_t>(x * 8 + y);
                else rows[y][3 * x] = static_cast<uint8_t>(x * 8), rows[y][3 * x + 1] = static_cast<uint8_t>(y * 12), rows[y][3 * x + 2] = 99;
            }
            Y_PutBitmapRow(&bmp, rows[y].data(), y, static_cast<uint32_t>(rows[y].size()));
        }
        Y_ReleaseBitmap(&bmp);
        // the file's rows come bottom first, 4-byte aligned
        const size_t line = (static_cast<size_t>(w) * bits / 8 + 3) & ~size_t{3};
        auto row = [&](int fileRow) { // the bitmap's row stored there
            return rows[bmp.nViewPerspective == BOTTOM_LEFT ? fileRow : h - 1 - fileRow];
        };
        const int colours = bits == 8 ? 256 : 0;
        // the DIB of a record: header, colours (blue, green, red, 0) and rows
        auto checkDib = [&](const char *dib) {
            U_BITMAPINFOHEADER bh;
            std::memcpy(&bh, dib, sizeof bh);
            EXPECT_EQ(bh.biSize, 40u);
            EXPECT_EQ(bh.biWidth, w);
            EXPECT_EQ(bh.biHeight, h);
            EXPECT_EQ(bh.biPlanes, 1);
            EXPECT_EQ(bh.biBitCount, bits);
            EXPECT_EQ(bh.biCompression, 0u);
            EXPECT_EQ(bh.biSizeImage, line * h);
            EXPECT_EQ(bh.biClrUsed, static_cast<uint32_t>(colours));
            for (int i = 0; i < colours; ++i)
                EXPECT_EQ(0, std::memcmp(dib + 40 + 4 * i, &pal[i], 4)) << "colour " << i;
            const char *bitsAt = dib + 40 + 4 * colours;
            for (int r = 0; r < h; ++r)
                EXPECT_EQ(0, std::memcmp(bitsAt + line * r, row(r).data(), static_cast<size_t>(w) * bits / 8)) << "row " << r;
        };
        for (const int format : {FILE_EMF, FILE_WMF}) {
            const bool emf = format == FILE_EMF;
            SCOPED_TRACE(std::string(emf ? "emf " : "wmf ") + std::to_string(bits));
            const std::string path = dir + "/r" + std::to_string(bits) + (emf ? ".emf" : ".wmf");
            ASSERT_EQ(Y_SaveBitmap(path.c_str(), &bmp, format, bits, 0, nullptr), YX_OK);
            std::vector<char> f = Bytes(path);
            const Listing l = emf ? ListEmf(f) : ListWmf(f);
            EXPECT_TRUE(l.whole) << l.recs.size() << " records accepted";
            ASSERT_EQ(l.recs.size(), l.at.size());
            if (emf) {
                ASSERT_EQ(l.Names(), (std::vector<std::string>{"HEADER", "SETMAPMODE", "SETVIEWPORTORGEX",
                                                               "SETVIEWPORTEXTEX", "SETWINDOWORGEX", "SETWINDOWEXTEX",
                                                               "STRETCHDIBITS", "EOF"}));
                U_EMRHEADER hd;
                std::memcpy(&hd, f.data(), sizeof hd);
                EXPECT_EQ(hd.nBytes, f.size());
                EXPECT_EQ(hd.rclBounds.right, w);
                EXPECT_EQ(hd.rclBounds.bottom, h);
                EXPECT_EQ(l.recs[1].Value("iMode:"), MM_ANISOTROPIC);
                // both extents (height, width): the same ratio, so no distortion
                U_EMRSETVIEWPORTEXTEX vpe, wne;
                std::memcpy(&vpe, &f[l.at[3]], sizeof vpe);
                std::memcpy(&wne, &f[l.at[5]], sizeof wne);
                EXPECT_EQ(vpe.szlExtent.cx, h);
                EXPECT_EQ(vpe.szlExtent.cy, w);
                EXPECT_EQ(wne.szlExtent.cx, h);
                EXPECT_EQ(wne.szlExtent.cy, w);
                U_EMRSTRETCHDIBITS s;
                const char *rec = &f[l.at[6]];
                std::memcpy(&s, rec, sizeof s);
                EXPECT_EQ(s.Dest.x, 0);
                EXPECT_EQ(s.Dest.y, 0);
                EXPECT_EQ(s.cDest.x, w);
                EXPECT_EQ(s.cDest.y, h);
                EXPECT_EQ(s.Src.x, 0);
                EXPECT_EQ(s.cSrc.x, w);
                EXPECT_EQ(s.cSrc.y, h);
                EXPECT_EQ(s.dwRop, 0xCC0020u);
                EXPECT_EQ(s.iUsageSrc, 0u);
                EXPECT_EQ(s.offBmiSrc, 80u);
                EXPECT_EQ(s.cbBmiSrc, 40u + 4 * colours);
                EXPECT_EQ(s.offBitsSrc, s.offBmiSrc + s.cbBmiSrc);
                EXPECT_EQ(s.cbBitsSrc, line * h);
                EXPECT_EQ(s.emr.nSize, s.offBitsSrc + s.cbBitsSrc);
                checkDib(rec + s.offBmiSrc);
                // the end: the palette (red, green, blue, 0) at 8 bits, none at 24
                U_EMREOF eof;
                std::memcpy(&eof, &f[l.at[7]], sizeof eof);
                EXPECT_EQ(eof.emr.nSize, 20u + 4 * colours);
                EXPECT_EQ(eof.cbPalEntries, static_cast<uint32_t>(colours));
                EXPECT_EQ(eof.offPalEntries, colours ? 16u : 0u);
                EXPECT_EQ(U32(f, f.size() - 4), eof.emr.nSize);
                for (int i = 0; i < colours; ++i) {
                    const uint8_t *e = reinterpret_cast<const uint8_t *>(&f[l.at[7] + 16 + 4 * i]);
                    EXPECT_EQ(std::vector<int>({e[0], e[1], e[2]}), std::vector<int>({pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue}));
                }
            } else {
                std::vector<std::string> want = {"SETMAPMODE", "SETWINDOWORG", "SETWINDOWEXT"};
                if (colours) want.insert(want.end(), {"CREATEPALETTE", "SELECTPALETTE", "REALIZEPALETTE"});
                want.insert(want.end(), {"STRETCHDIB", "EOF"});
                ASSERT_EQ(l.Names(), want);
                U_WMRPLACEABLE place{};
                U_WMRHEADER hd{};
                ASSERT_GT(wmfheader_get(f.data(), f.data() + f.size(), &place, &hd), 0);
                EXPECT_EQ(place.Key, 0x9AC6CDD7u);
                EXPECT_EQ(place.Dst.left, 0);
                EXPECT_EQ(place.Dst.right, w);
                EXPECT_EQ(place.Dst.bottom, h);
                EXPECT_EQ(place.Inch, bmp.nXResolution);
                EXPECT_NE(l.head.find("Calculated_Checksum:" + std::to_string(place.Checksum)), std::string::npos) << l.head;
                uint32_t words, most = 0;
                std::memcpy(&words, hd.Sizew, 4);
                EXPECT_EQ(22 + 2 * static_cast<size_t>(words), f.size());
                for (size_t at : l.at) most = std::max(most, U32(f, at));
                EXPECT_EQ(hd.maxSize, most);
                EXPECT_EQ(hd.nObjects, colours ? 1 : 0);
                EXPECT_EQ(Handles(l, false), colours ? 1 : 0);
                U_POINT16 ext;
                ASSERT_GT(U_WMRSETWINDOWEXT_get(&f[l.at[2]], &ext), 0);
                EXPECT_EQ(ext.x, w);
                EXPECT_EQ(ext.y, h);
                if (colours) {
                    U_PALETTE lp;
                    const char *entries = nullptr;
                    ASSERT_GT(U_WMRCREATEPALETTE_get(&f[l.at[3]], &lp, &entries), 0);
                    ASSERT_EQ(lp.NumEntries, colours);
                    for (int i = 0; i < colours; ++i) {
                        const uint8_t *e = reinterpret_cast<const uint8_t *>(entries + 4 * i);
                        EXPECT_EQ(std::vector<int>({e[0], e[1], e[2]}), std::vector<int>({pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue}));
                    }
                }
                U_POINT16 dst, cdst, src, csrc;
                uint16_t usage;
                uint32_t rop;
                const char *dib = nullptr;
                ASSERT_GT(U_WMRSTRETCHDIB_get(&f[l.at[want.size() - 2]], &dst, &cdst, &src, &csrc, &usage, &rop, &dib), 0);
                EXPECT_EQ(dst.x, 0);
                EXPECT_EQ(dst.y, 0);
                EXPECT_EQ(cdst.x, w);
                EXPECT_EQ(cdst.y, h);
                EXPECT_EQ(src.x, 0);
                EXPECT_EQ(csrc.x, w);
                EXPECT_EQ(csrc.y, h);
                EXPECT_EQ(usage, 0);
                EXPECT_EQ(rop, 0xCC0020u);
                ASSERT_NE(dib, nullptr);
                checkDib(dib);
            }
        }
        std::vector<uint8_t> rgb;
        for (int top = 0; top < h; ++top)
            for (int x = 0; x < w; ++x) {
                const std::vector<uint8_t> &src = row(h - 1 - top);
                if (bits == 8) rgb.insert(rgb.end(), {pal[src[x]].rgbRed, pal[src[x]].rgbGreen, pal[src[x]].rgbBlue});
                else rgb.insert(rgb.end(), {src[3 * x + 2], src[3 * x + 1], src[3 * x]});
            }
        pictures.push_back(rgb);
        Y_FreeBitmap(&bmp);
    }
    // The same files drawn by the outside players, in one batch: emf2svg
    // embeds the stretched DIB as a PNG, which is the bitmap exactly; wmf2gd
    // draws the WMF at its size, resampling by its own rounding: each of its
    // pixels lies within the colours of the bitmap's pixel and neighbours.
    std::string batch = "exec 2>/dev/null; cd '" + dir + "'";
    for (const char *bits : {"24", "8"})
        batch += std::string(" && emf2svg-conv -i r") + bits + ".emf -o r" + bits + ".svg && grep -o 'base64,[^\"]*' r" +
                 bits + ".svg | cut -c8- | base64 -d | pngtopnm > e" + bits + ".ppm && wmf2gd --maxsize --maxwidth=" +
                 std::to_string(w) + " --maxheight=" + std::to_string(h) + " -o r" + bits + ".png r" + bits +
                 ".wmf && convert r" + bits + ".png -alpha off -depth 8 w" + bits + ".ppm";
    Output(batch);
    for (size_t k = 0; k < pictures.size(); ++k)
        for (const char *player : {"e", "w"}) {
            const std::string name = player + std::string(k ? "8" : "24");
            SCOPED_TRACE(name);
            Img img;
            ASSERT_TRUE(flttest::ReadPnm(dir + "/" + name + ".ppm", img));
            ASSERT_EQ(img.w, w);
            ASSERT_EQ(img.h, h);
            const std::vector<uint8_t> &want = pictures[k];
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const size_t i = (static_cast<size_t>(y) * w + x) * 3 + c;
                        if (*player == 'e') {
                            differ += img.v[i] != want[i];
                            continue;
                        }
                        int lo = 255, hi = 0;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
                                const int v = want[(static_cast<size_t>(yy) * w + xx) * 3 + c];
                                lo = std::min(lo, v), hi = std::max(hi, v);
                            }
                        differ += static_cast<int>(img.v[i]) < lo - 2 || static_cast<int>(img.v[i]) > hi + 2;
                    }
            EXPECT_EQ(differ, 0);
        }
    // loaded back, an EMF's palette tells the depth the load reports: none
    // 32 bits, 16 entries 4, 256 entries 8 (the header's count of the end
    // record's palette, which a raster save leaves at 0)
    const std::vector<uint8_t> saved = flttest::ReadFile(dir + "/r8.emf");
    for (const uint32_t entries : {0u, 16u, 256u}) {
        // the end record remade with that many entries of the palette
        std::vector<uint8_t> eight(saved.begin(), saved.end() - (20 + 4 * 256));
        const uint32_t size = 20 + 4 * entries;
        for (const uint32_t v : {14u, size, entries, entries ? 16u : 0u})
            eight.insert(eight.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
        for (uint32_t i = 0; i < entries; ++i) eight.insert(eight.end(), {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue, 0});
        eight.insert(eight.end(), {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0});
        const uint32_t bytes = static_cast<uint32_t>(eight.size());
        std::memcpy(&eight[48], &bytes, 4);
        std::memcpy(&eight[68], &entries, 4);
        const std::string path = dir + "/p" + std::to_string(entries) + ".emf";
        flttest::WriteFile(path, eight);
        struct_YORL_Bitmap b;
        Y_InitBitmap(&b, 0, 0, 0);
        struct_file_information fi{};
        ASSERT_EQ(Y_LoadBitmap(path.c_str(), &b, 24, ORDER_BGR, nullptr, &fi), YX_OK);
        EXPECT_EQ(fi.BitsPerPixel, entries == 0 ? 32 : entries == 16 ? 4 : 8) << entries;
        Y_FreeBitmap(&b);
    }
}
