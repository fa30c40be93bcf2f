/*
 * Checks the GDI palette calls, from creation through reading, writing, resizing, nearest-colour
 * search and deletion, against expected values. The tests build their palettes through one helper
 * that packs a vector of entries into a LOGPALETTE, and each test owns and deletes the handle it
 * makes. The search is checked twice: by hand for ties, then for a random palette against numpy,
 * which reads the colours from a temporary file and sends the expected indices back through a
 * pipe. That last test needs python3 with numpy and fails without them.
 */
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// LOGPALETTE already holds one entry, so the buffer has room for one more than is used. The vector
// zeroes it and frees it on return, so CreatePalette must have taken what it needs by then. The
// count is a WORD, so at most 65535 entries fit.
HPALETTE MakePalette(const std::vector<PALETTEENTRY> &entries) {
    std::vector<uint8_t> buf(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto *lp = reinterpret_cast<LOGPALETTE *>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) lp->palPalEntry[i] = entries[i];
    return CreatePalette(lp);
}

bool Same(const PALETTEENTRY &a, const PALETTEENTRY &b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}

TEST(Palettes, EntriesKeepTheirFlags) {
    std::vector<PALETTEENTRY> e = {{1, 2, 3, 0}, {4, 5, 6, PC_RESERVED}, {7, 8, 9, PC_EXPLICIT}, {10, 11, 12, PC_NOCOLLAPSE}};
    HPALETTE h = MakePalette(e);
    ASSERT_NE(h, nullptr);
    // A count of 0 with no buffer asks only for the palette's size.
    EXPECT_EQ(GetPaletteEntries(h, 0, 0, nullptr), 4u);
    PALETTEENTRY out[8] = {};
    EXPECT_EQ(GetPaletteEntries(h, 0, 8, out), 4u); // clipped to the palette
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Same(out[i], e[i])) << i;
    EXPECT_EQ(GetPaletteEntries(h, 3, 8, out), 1u);
    EXPECT_TRUE(Same(out[0], e[3]));
    EXPECT_EQ(GetPaletteEntries(h, 4, 1, out), 0u);

    PALETTEENTRY set[2] = {{200, 201, 202, PC_NOCOLLAPSE}, {100, 101, 102, PC_RESERVED}};
    // Five entries are asked for from index 2 of a palette of four, so just indices 2 and 3 are
    // written. The array holds only those two; the count must be clipped before it is read.
    EXPECT_EQ(SetPaletteEntries(h, 2, 5, set), 2u);
    EXPECT_EQ(SetPaletteEntries(h, 4, 1, set), 0u);
    GetPaletteEntries(h, 0, 4, out);
    EXPECT_TRUE(Same(out[1], e[1]));
    EXPECT_TRUE(Same(out[2], set[0]));
    EXPECT_TRUE(Same(out[3], set[1]));

    // For a palette GetObject gives the entry count as a WORD: 2 bytes written, 2 returned as the
    // size needed when there is no buffer, and 0 when the buffer is a byte too small.
    WORD count = 0;
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(h), sizeof count, &count), 2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(h), 0, nullptr), 2);
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(h), 1, &count), 0);

    // Growing keeps the old entries and zeroes the new ones, so index 5 reads as black without
    // flags. Shrinking to 2 drops the tail, and a size of 0 is refused.
    EXPECT_TRUE(ResizePalette(h, 6));
    EXPECT_EQ(GetPaletteEntries(h, 0, 8, out), 6u);
    EXPECT_TRUE(Same(out[3], set[1]));
    EXPECT_TRUE(Same(out[5], PALETTEENTRY{0, 0, 0, 0}));
    EXPECT_TRUE(ResizePalette(h, 2));
    EXPECT_EQ(GetPaletteEntries(h, 0, 0, nullptr), 2u);
    EXPECT_FALSE(ResizePalette(h, 0));
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(h)));
}

TEST(Palettes, StaleAndBadHandles) {
    YxLiveCounts before, after;
    YxTestLiveCounts(&before);
    HPALETTE h = MakePalette({{1, 1, 1, 0}});
    YxTestLiveCounts(&after);
    // The live count must go up by one and come back after the delete, which shows that the object
    // itself is released and not just its handle.
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects + 1);
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(h)));
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    PALETTEENTRY pe{};
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(h)));
    EXPECT_EQ(GetPaletteEntries(h, 0, 0, nullptr), 0u);
    EXPECT_EQ(SetPaletteEntries(h, 0, 1, &pe), 0u);
    EXPECT_FALSE(ResizePalette(h, 4));
    EXPECT_EQ(GetNearestPaletteIndex(h, RGB(1, 1, 1)), CLR_INVALID);
    EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), CLR_INVALID);
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(h), 2, &pe), 0);
    // A kernel handle is not a GDI object.
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(ev)));
    CloseHandle(ev);
    // No palette without entries.
    LOGPALETTE empty{0x300, 0, {{0, 0, 0, 0}}};
    EXPECT_EQ(CreatePalette(&empty), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    // A device context is not deleted with DeleteObject.
    HDC dc = GetDC(nullptr);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(dc)));
    // The release still succeeds, so the refused DeleteObject left the device context alive.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
}

TEST(Palettes, NearestTiesGoToTheFirst) {
    HPALETTE h = MakePalette({{10, 10, 10, 0}, {0, 0, 0, 0}, {20, 20, 20, 0}, {0, 0, 0, 0}, {255, 0, 0, 0}});
    // Each channel is 5 away from both greys, so both squared distances are 3 * 25 = 75, and the
    // lower index must win.
    EXPECT_EQ(GetNearestPaletteIndex(h, RGB(15, 15, 15)), 0u); // 0 and 2 are equally near
    EXPECT_EQ(GetNearestPaletteIndex(h, RGB(0, 0, 0)), 1u);    // 1 and 3 are equal
    EXPECT_EQ(GetNearestPaletteIndex(h, RGB(200, 40, 40)), 4u);
    EXPECT_EQ(GetNearestPaletteIndex(h, 0x01000000 | RGB(16, 16, 16)), 2u); // the top byte is ignored
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

// Against numpy's argmin over squared distances (which also picks the first
// of equal minima) for random palettes with many duplicates.
TEST(Palettes, NearestMatchesNumpy) {
    // The fixed seed gives the same palette on every run, so an index that fails can be looked at
    // again.
    std::mt19937 rng(12345);
    std::vector<PALETTEENTRY> pal(256);
    for (auto &e : pal) {
        // Coarse channel values make ties common.
        e = PALETTEENTRY{static_cast<BYTE>((rng() % 9) * 32), static_cast<BYTE>((rng() % 9) * 32),
                         static_cast<BYTE>((rng() % 9) * 32), 0};
    }
    std::vector<COLORREF> colours(3000);
    for (auto &c : colours) c = RGB(rng() % 256, rng() % 256, rng() % 256);

    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    ASSERT_NE(GetTempFileNameA(dir, "YPN", 0, path), 0u);
    {
        FILE *f = fopen(path, "w");
        ASSERT_NE(f, nullptr);
        for (auto &e : pal) fprintf(f, "%d %d %d\n", e.peRed, e.peGreen, e.peBlue);
        fprintf(f, "--\n");
        for (COLORREF c : colours) fprintf(f, "%d %d %d\n", GetRValue(c), GetGValue(c), GetBValue(c));
        fclose(f);
    }
    // The text before "--" becomes the palette and the text after it the colours. Broadcasting
    // gives a table of 3000 by 256 squared distances, and argmin along each row prints one index
    // per colour. The 64-bit integers keep the squares of negative differences exact.
    std::string cmd = std::string("/usr/bin/python3 -c \"import numpy as np,sys\n"
                                  "t=open(sys.argv[1]).read().split('--')\n"
                                  "p=np.array([l.split() for l in t[0].split(chr(10)) if l.strip()],dtype=np.int64)\n"
                                  "c=np.array([l.split() for l in t[1].split(chr(10)) if l.strip()],dtype=np.int64)\n"
                                  "d=((c[:,None,:]-p[None,:,:])**2).sum(axis=2)\n"
                                  "print(' '.join(map(str,d.argmin(axis=1))))\" ") + path;
    FILE *pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<unsigned> expected;
    unsigned v;
    while (fscanf(pipe, "%u", &v) == 1) expected.push_back(v);
    // The exit status is known only here, once the output has been read to its end; a failed
    // import shows up as a status other than 0.
    ASSERT_EQ(pclose(pipe), 0) << "python3 with numpy is needed";
    unlink(path);
    ASSERT_EQ(expected.size(), colours.size());

    HPALETTE h = MakePalette(pal);
    for (size_t i = 0; i < colours.size(); ++i)
        ASSERT_EQ(GetNearestPaletteIndex(h, colours[i]), expected[i]) << i;
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

} // namespace
