// yxdemo: creates bitmaps in each memory kind, writes and reads rows, keeps a
// 1-bit page compressed and prints what it did.
#include <yx/yxkernel.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Matches whole values, not single bits: ALLOC_COMPRESSED without ALLOC_MAPPED gives "?", as does
// a new kind until it has a case here.
const char *KindName(int kind) {
    switch (kind) {
    case ALLOC_MAPPED: return "one block";
    case ALLOC_TILESONLY: return "tiles";
    case ALLOC_CALLERMEMORY: return "caller memory";
    case ALLOC_COMPRESSED | ALLOC_MAPPED: return "compressed";
    default: return "?";
    }
}

// Reports what the bitmap's flags say after allocation, not the kind asked for. The first matching
// test wins, so the order decides when several flags are set.
const char *StorageName(const struct_YORL_Bitmap &b) {
    if (b.uFlags & BITMAP_COMPRESSED) return "compressed runs";
    if (b.uFlags & BITMAP_TILED) return "page-file tiles";
    if (b.uFlags & BITMAP_CALLERMEMORY) return "caller's block";
    if (b.uFlags & BITMAP_GLOBALMEMORY) return "global memory";
    return "one page-file section";
}

// The result is always false, so a caller can report and leave in one return statement.
bool Fail(const char *what, int status) {
    std::printf("  %s failed with status %d\n", what, status);
    return false;
}

// Writes a gradient row by row and reads it back.
bool RoundTrip(int kind, int width, int height, int bpp) {
    struct_YORL_Bitmap bmp;
    int rc = Y_InitBitmap(&bmp, width, height, bpp);
    if (rc != YX_OK) return Fail("Y_InitBitmap", rc);
    rc = Y_AllocateBitmap(&bmp, kind);
    if (rc != YX_OK) return Fail("Y_AllocateBitmap", rc);
    // Declared outside the if so that the block outlives the row calls and Y_FreeBitmap below.
    std::vector<unsigned char> caller;
    if (kind == ALLOC_CALLERMEMORY) {
        // The size comes from the bitmap, so this has to follow Y_AllocateBitmap, and the pointer
        // must be set before the first row is written.
        caller.assign(bmp.uDataSize, 0);
        rc = Y_SetBitmapDataPointer(&bmp, caller.data(), bmp.uDataSize);
        if (rc != YX_OK) return Fail("Y_SetBitmapDataPointer", rc);
    }
    // Only the bytes that hold pixels carry data; row padding is not kept by every storage form.
    const size_t used = (static_cast<size_t>(width) * bpp + 7) / 8;
    std::vector<unsigned char> row(bmp.nBytesPerLine), back(bmp.nBytesPerLine);
    // The bytes depend only on i and y, so the read loop can rebuild the expected row instead of
    // keeping a copy: byte 2 of row 5 is 14 + 15 = 29.
    auto pattern = [&](int y) {
        std::fill(row.begin(), row.end(), 0);
        for (size_t i = 0; i < used; ++i) row[i] = static_cast<unsigned char>((i * 7 + y * 3) & 0xFF);
        // Clears the bits past the last pixel. 257 pixels of 12 bits are 3084 bits, so used is 386
        // and the last byte keeps its upper 4 bits (mask 0xF0).
        if ((width * bpp) % 8) row[used - 1] &= static_cast<unsigned char>(0xFF << (8 - (width * bpp) % 8));
    };
    bool same = true;
    for (int y = 0; y < height; ++y) {
        pattern(y);
        Y_PutBitmapRow(&bmp, row.data(), y, bmp.nBytesPerLine);
    }
    // Reading starts only after all rows are written, so a write that spoils another row shows up
    // too. It stops at the first difference.
    for (int y = 0; y < height && same; ++y) {
        pattern(y);
        Y_GetBitmapRow(&bmp, back.data(), y, bmp.nBytesPerLine);
        same = std::memcmp(row.data(), back.data(), used) == 0;
    }
    std::printf("  %-14s %5d x %-5d %2d bpp  %7d bytes/row  stored as %-22s rows %s\n", KindName(kind), width,
                height, bpp, bmp.nBytesPerLine, StorageName(bmp), same ? "read back unchanged" : "DIFFER");
    Y_FreeBitmap(&bmp);
    return same;
}

// A 1-bit page of redacted-looking text lines kept as run lengths.
bool CompressedPage() {
    const int width = 2480, height = 3508;
    struct_YORL_Bitmap page;
    Y_InitBitmap(&page, width, height, 1);
    int rc = Y_AllocateBitmap(&page, ALLOC_MAPPED | ALLOC_COMPRESSED);
    if (rc != YX_OK) return Fail("Y_AllocateBitmap(compressed)", rc);
    std::vector<unsigned char> row(page.nBytesPerLine), back(page.nBytesPerLine);
    uint64_t plain = 0;
    bool same = true;
    // Both passes build the rows with the same code: the first stores them, the second compares.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            // Inks 12 rows of every 36 inside the margins: rows 201 to 203, then 228 to 239.
            // Pixels go in from the high bit, so x = 163 sets 0x10 in byte 20.
            if ((y / 12) % 3 == 1 && y > 200 && y < height - 200)
                for (int x = 150; x < width - 150; ++x)
                    if (((x / 9) % 5) != 0 && ((x / 40) % 7) != 3) row[x / 8] |= 0x80 >> (x % 8);
            if (pass == 0) {
                Y_PutBitmapRow(&page, row.data(), y, page.nBytesPerLine);
                plain += page.nBytesPerLine;
            } else {
                Y_GetBitmapRow(&page, back.data(), y, page.nBytesPerLine);
                if (std::memcmp(row.data(), back.data(), row.size()) != 0) same = false;
            }
        }
    }
    // Taken before the trim, because the message shows both sizes.
    uint32_t before = page.uDataSize;
    Y_TrimBitmapHeap(&page);
    std::printf("  1-bit page %d x %d: %llu plain bytes kept in a row heap of %u bytes (%u after trim), rows %s\n",
                width, height, static_cast<unsigned long long>(plain), before, page.uDataSize,
                same ? "read back unchanged" : "DIFFER");
    Y_FreeBitmap(&page);
    return same;
}

} // namespace

int main() {
    struct_version_information v;
    Y_VersionInfo(&v);
    std::printf("%s %d.%d (level %d, built %s %s)\n", v.szProduct, v.nMajor, v.nMinor, v.nLevel, v.szDate, v.szTime);
    std::printf("Bitmaps in each memory kind:\n");
    bool ok = true;
    // The &= evaluates its right side even when ok is already false, so one failing kind does not
    // skip the others.
    ok &= RoundTrip(ALLOC_MAPPED, 640, 480, 24);
    ok &= RoundTrip(ALLOC_TILESONLY, 1000, 700, 32);
    ok &= RoundTrip(ALLOC_CALLERMEMORY, 333, 211, 8);
    ok &= RoundTrip(ALLOC_MAPPED, 257, 100, 12);
    ok &= RoundTrip(ALLOC_COMPRESSED | ALLOC_MAPPED, 1700, 40, 1);
    std::printf("Compressed 1-bit rows:\n");
    ok &= CompressedPage();
    std::printf(ok ? "All done.\n" : "Something went wrong.\n");
    return ok ? 0 : 1;
}
