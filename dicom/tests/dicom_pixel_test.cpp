// Pixel data: the frame model on hand-made data sets, decoding against
// pydicom and dcmj2pnm, encoding checked by dcmdrle, dcmdjpeg and pydicom,
// and the file plug-in through the file engine.
#include "dicom_pixel.h"
#include "dicom_test_util.h"

#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace dicom_pixel_test {

using namespace dictest;

namespace {

// Ties one bitmap to a scope. The zeroed struct carries no BITMAP_ALLOCATED flag, so a Bmp that
// was not filled, or a test left early by an ASSERT, is destroyed without a free. Hand it on by
// reference: a copy would carry the same flag and free the same bitmap a second time.
struct Bmp {
    struct_YORL_Bitmap b;
    Bmp() { std::memset(&b, 0, sizeof b); }
    ~Bmp() {
        if (b.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&b);
    }
};

// Rows of a bitmap without their padding.
std::vector<uint8_t> Rows(struct_YORL_Bitmap *b) {
    // Counts the bytes that hold pixels, for whole-byte depths: 37 pixels of 24 bits give 111.
    // nBytesPerLine may be larger, so the full line is read into a buffer and only this front part
    // is kept; padding bytes would otherwise spoil comparisons between bitmaps.
    const size_t row = static_cast<size_t>(b->nWidth) * b->nBitsPerPixel / 8;
    std::vector<uint8_t> line(b->nBytesPerLine), out;
    for (int y = 0; y < b->nHeight; ++y) {
        Y_GetBitmapRow(b, line.data(), y, static_cast<uint32_t>(line.size()));
        out.insert(out.end(), line.begin(), line.begin() + static_cast<ptrdiff_t>(row));
    }
    return out;
}

std::vector<uint8_t> PnmPixels(const std::vector<uint8_t> &f) {
    // P5/P6 header: magic, width, height, maxval, one whitespace
    size_t i = 0;
    // Each round skips white space and then takes either a comment up to its line end or one
    // field; only fields count towards the four. The bounds checks let a file that ends inside its
    // header fall out of the loop.
    for (int fields = 0; fields < 4 && i < f.size();) {
        while (i < f.size() && std::isspace(f[i])) ++i;
        if (i < f.size() && f[i] == '#')
            while (i < f.size() && f[i] != '\n') ++i;
        else {
            while (i < f.size() && !std::isspace(f[i])) ++i;
            ++fields;
        }
    }
    // After the fourth field i stands on the single white-space byte, so the pixels start one
    // further: in "P5 4 2 255\n" i is 10 and the pixels begin at 11. The min turns a file without
    // pixels, or an empty one, into an empty vector.
    return std::vector<uint8_t>(f.begin() + static_cast<ptrdiff_t>(std::min(i + 1, f.size())), f.end());
}

// A gray 16-bit or 8-bit or 24-bit bitmap filled from a pattern.
void MakeBitmap(Bmp &m, int w, int h, int bits, uint32_t seed) {
    ASSERT_EQ(Y_CreateBitmap(&m.b, ALLOC_MAPPED, w, h, bits, bits == 16 ? ORDER_GRAY : ORDER_BGR, nullptr, 0, nullptr,
                             0),
              YX_OK);
    std::vector<uint8_t> row(m.b.nBytesPerLine);
    uint32_t s = seed;
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < row.size(); ++i) {
            // The generator steps for run bytes too, so the noise at a given place does not depend
            // on which bytes became runs. The unsigned arithmetic wraps by definition.
            s = s * 1103515245u + 12345u;
            // runs and noise, so that run-length coding has work both ways
            row[i] = static_cast<uint8_t>(((i / 7) % 3 == 0) ? (y * 3 + i / 21) : (s >> 16));
        }
        // The second byte of each word is the high one, so keeping its lower four bits limits the
        // words to 0..4095.
        if (bits == 16)
            for (int x = 0; x < w; ++x) row[2 * x + 1] &= 0x0F; // 12 bits
        Y_PutBitmapRow(&m.b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    if (bits == 16) {
        // Declares the 12 significant bits that the mask above left. A test that wants a full
        // 16-bit source has to raise nHighBit to 15 itself.
        m.b.nLowBit = 0;
        m.b.nHighBit = 11;
    }
    if (bits == 8) {
        // Entry i is the gray i, so an index and the gray it shows are the same number and 8-bit
        // rows can be compared directly.
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
        Y_PutBitmapColors(&m.b, 0, 256, pal);
    }
}

// Collects what the command prints on its standard output; the exit status is dropped, and a
// command that can't be started gives an empty string. Callers therefore add 2>&1 for error text
// and judge success by the output or by the files left behind.
std::string Shell(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

uint32_t Long(YDicomDS &ds, uint32_t tag) {
    // Starts from a value no frame count here can equal, so a lookup that writes nothing can't
    // pass for a correct count.
    uint32_t v = 0xFFFFFFFF;
    ds.FindGetValue(nullptr, tag, &v, 0, 1, VALUE_KIND_LONG);
    return v;
}

// A native 8-bit gray data set of w x h and n frames, frame k filled with k + 1.
void NativeGray(YDicomDS &ds, uint32_t w, uint32_t h, uint32_t n) {
    const uint32_t one = 1, eight = 8, seven = 7;
    ds.FindSetValue(nullptr, dicpix::kRows, &h, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kColumns, &w, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kSamples, &one, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kBitsAllocated, &eight, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kBitsStored, &eight, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kHighBit, &seven, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kPhotometric, "MONOCHROME2", 11, VALUE_KIND_CHAR);
    DICOMELEMENT *p = ds.InsertElement(nullptr, 0, dicpix::kPixelData, VR_OB, 0, ELEMENT_INDEX_MAX);
    std::vector<uint8_t> v;
    // frame k: 0, 255, then k + 1 (a full range, so bytes are copied as they are)
    for (uint32_t k = 0; k < n; ++k) {
        // For 3 x 2 and k = 1 the frame is 0, 255, 2, 2, 2, 2, so the fill value tells which frame
        // was read after others have been deleted.
        v.insert(v.end(), {0, 255});
        v.insert(v.end(), w * h - 2, static_cast<uint8_t>(k + 1));
    }
    ds.SetBinaryValue(p, v.data(), static_cast<uint32_t>(v.size()));
}

// An encapsulated element under the RLE syntax with items of these lengths
// (the first is the offset table).
DICOMELEMENT *Encapsulated(YDicomDS &ds, const std::vector<uint32_t> &items) {
    NativeGray(ds, 4, 4, 0);
    ds.SetTS(DS_LITTLE_ENDIAN | DS_EXPLICIT_VR, DICOM_IMAGE_COMPRESSION_RLE);
    DICOMELEMENT *p = ds.FindFirstElement(nullptr, dicpix::kPixelData, 1);
    ds.DeleteElement(p);
    // The fifth argument is 1 for the elements in these tests that hold children (this one, the
    // sequence and its item) and 0 for those that hold a value.
    p = ds.InsertElement(nullptr, 0, dicpix::kPixelData, VR_OB, 1, ELEMENT_INDEX_MAX);
    for (uint32_t n : items) {
        // Appending at ELEMENT_INDEX_MAX keeps the items in list order, so the first length
        // becomes the first child, where Table looks for the offsets.
        DICOMELEMENT *it = ds.InsertElement(p, 1, dicpix::kItem, VR_OB, 0, ELEMENT_INDEX_MAX);
        // The filler is no meaningful run-length frame. It serves tests that count, describe or
        // delete items; a test that decodes puts its own bytes into the item first.
        std::vector<uint8_t> b(n, 0x55);
        if (n) ds.SetBinaryValue(it, b.data(), n);
    }
    return p;
}

std::vector<uint32_t> Table(YDicomDS &ds, DICOMELEMENT *p) {
    // Children are linked through DICOMLINK and cast back to the element, which relies on Link
    // standing at the start of DICOMELEMENT. The element must have at least one child. An empty
    // first item gives an empty vector.
    auto *t = reinterpret_cast<DICOMELEMENT *>(p->Link.pFirstChild);
    std::vector<uint32_t> v(t->nLength / 4);
    if (!v.empty()) ds.GetBinaryValue(t, v.data(), 0, t->nLength);
    return v;
}

} // namespace

// ---- the frame model ---------------------------------------------------------------

TEST(DicomPixelFrames, NativeCountsDeletesAndDescribes) {
    YDicomDS ds;
    NativeGray(ds, 3, 2, 4);
    DICOMELEMENT *p = ds.FindFirstElement(nullptr, dicpix::kPixelData, 1);
    EXPECT_EQ(ds.GetCountImage(p), 4u);
    // Frame numbers in these calls start at 0, so with four frames the number 4 is the first one
    // out of range.
    DICOMIMAGE d;
    // past the last frame: an error, with the count reported all the same
    EXPECT_EQ(ds.GetInfoImage(p, &d, 4), DICOM_ERROR_IMAGE);
    EXPECT_EQ(d.Frames, 4u);
    EXPECT_EQ(d.Rows, 2u);
    EXPECT_EQ(ds.GetInfoImage(p, &d, 1), DICOM_SUCCESS);
    EXPECT_EQ(d.BitsPerPixel, 8u);
    EXPECT_EQ(d.Gray, 1u);
    // delete frame 1 (value 2): frames 1, 3, 4 remain
    EXPECT_EQ(ds.DeleteImage(p, 1, 1), DICOM_SUCCESS);
    EXPECT_EQ(ds.GetCountImage(p), 3u);
    Bmp b;
    // Index 1 now names what was frame 2, filled with 2 + 1 = 3. Reading it shows that the later
    // frames moved down and not just that the count fell.
    ASSERT_EQ(ds.GetImage(p, &b.b, 1, 0, 0, nullptr, nullptr), DICOM_SUCCESS);
    EXPECT_EQ(Rows(&b.b), (std::vector<uint8_t>{0, 255, 3, 3, 3, 3}));
    // a frame that does not exist: success, nothing done
    EXPECT_EQ(ds.DeleteImage(p, 7, 1), DICOM_SUCCESS);
    // A null element means the whole data set; here that is the same single pixel element.
    EXPECT_EQ(ds.GetCountImage(nullptr), 3u);
    // more than there are: to the end, and the last one takes the element
    EXPECT_EQ(ds.DeleteImage(p, 0, 10), DICOM_SUCCESS);
    // The element that p pointed to has been removed, so p must not be used from here on and the
    // remaining checks search from the top.
    EXPECT_EQ(ds.FindFirstElement(nullptr, dicpix::kPixelData, 1), nullptr);
    EXPECT_EQ(ds.GetCountImage(nullptr), 0u);
}

// A photometric value outside the list is refused before the element
// changes: no blank frame is left behind.
TEST(DicomPixelFrames, ARefusedInsertLeavesTheFrames) {
    YDicomDS ds;
    NativeGray(ds, 3, 2, 4);
    DICOMELEMENT *p = ds.FindFirstElement(nullptr, dicpix::kPixelData, 1);
    const uint32_t length = p->nLength;
    Bmp b;
    // The bitmap is a good frame taken from the same data set, which leaves the photometric value
    // as the only reason to refuse the inserts below.
    ASSERT_EQ(ds.GetImage(p, &b.b, 1, 0, 0, nullptr, nullptr), DICOM_SUCCESS);
    // 0 and 4 lie right beside accepted values, since 1 and 3 are stored successfully by other
    // tests here; 0xFFFF is the far end of the type.
    for (uint16_t photometric : {0, 4, 0xFFFF}) {
        EXPECT_EQ(ds.InsertImage(p, &b.b, 1, 0, photometric, 8, 0, nullptr, nullptr), DICOM_ERROR_PHOTOMETRIC)
            << photometric;
        EXPECT_EQ(ds.GetCountImage(p), 4u);
        // The raw length is checked beside the count, because the count could stay at 4 while a
        // few stray bytes were added.
        EXPECT_EQ(p->nLength, length);
    }
}

TEST(DicomPixelFrames, EncapsulatedItemsAndOffsetTable) {
    // The first item is the offset table, so {0, 10, 20, 30} holds three frames and {4, 6} one. A
    // lone item is the special case: 8 bytes still count as one frame, while 2 or 0 bytes count as
    // none.
    struct Case {
        std::vector<uint32_t> items;
        uint32_t frames;
    } cases[] = {{{0, 10, 20, 30}, 3}, {{8}, 1}, {{2}, 0}, {{0}, 0}, {{4, 6}, 1}};
    for (const Case &c : cases) {
        YDicomDS ds;
        DICOMELEMENT *p = Encapsulated(ds, c.items);
        EXPECT_EQ(ds.GetCountImage(p), c.frames) << c.items.size();
    }
    YDicomDS ds;
    DICOMELEMENT *p = Encapsulated(ds, {0, 10, 20, 30});
    // The hand-made table is empty, so it has to be built once before its entries can be checked.
    ASSERT_EQ(DicomPixel::RefreshImage(ds, p), DICOM_SUCCESS);
    // An offset counts from the first frame's item and includes the 8-byte item headers: the
    // second frame starts at 8 + 10 = 18, the third at 18 + 8 + 20 = 46.
    EXPECT_EQ(Table(ds, p), (std::vector<uint32_t>{0, 18, 46}));
    EXPECT_EQ(ds.DeleteImage(p, 0, 1), DICOM_SUCCESS);
    // DeleteImage rewrites the table itself, without a RefreshImage call. The 20-byte frame is now
    // first, so the next one starts at 8 + 20 = 28.
    EXPECT_EQ(Table(ds, p), (std::vector<uint32_t>{0, 28}));
    // Two frames are left and five are asked for; the deletion stops at the end and takes the
    // element with its offset table along.
    EXPECT_EQ(ds.DeleteImage(p, 0, 5), DICOM_SUCCESS);
    EXPECT_EQ(ds.FindFirstElement(nullptr, dicpix::kPixelData, 1), nullptr);
    // an item that is not an item: malformed
    YDicomDS bad;
    DICOMELEMENT *q = Encapsulated(bad, {0, 10});
    // A child with a tag other than the item tag makes the element malformed, even though the
    // proper items stand before it.
    bad.InsertElement(q, 1, 0x00100010, VR_LO, 0, ELEMENT_INDEX_MAX);
    DICOMIMAGE d;
    EXPECT_EQ(bad.GetInfoImage(q, &d, 0), DICOM_ERROR_IMAGE);
}

TEST(DicomPixelFrames, GlobalNumberingAcrossElements) {
    YDicomDS ds;
    NativeGray(ds, 2, 2, 2);
    // a second Pixel Data element inside a sequence item, with its own attributes
    DICOMELEMENT *sq = ds.InsertElement(nullptr, 0, 0x00400100, VR_SQ, 1, ELEMENT_INDEX_MAX);
    DICOMELEMENT *item = ds.InsertElement(sq, 1, dicpix::kItem, 0, 1, ELEMENT_INDEX_MAX);
    const uint32_t one = 1, eight = 8, seven = 7, three = 3;
    // The first element of the item serves as the anchor: the FindSetValue calls that start from
    // it add the other attributes at its level. Samples per pixel and the photometric value are
    // not set there, so describing the nested frames needs the top-level ones.
    DICOMELEMENT *rows = ds.InsertElement(item, 1, dicpix::kRows, VR_US, 0, ELEMENT_INDEX_MAX);
    ds.FindSetValue(rows, dicpix::kRows, &one, 1, VALUE_KIND_LONG);
    ds.FindSetValue(rows, dicpix::kColumns, &three, 1, VALUE_KIND_LONG);
    ds.FindSetValue(rows, dicpix::kBitsAllocated, &eight, 1, VALUE_KIND_LONG);
    ds.FindSetValue(rows, dicpix::kBitsStored, &eight, 1, VALUE_KIND_LONG);
    ds.FindSetValue(rows, dicpix::kHighBit, &seven, 1, VALUE_KIND_LONG);
    // A second argument of 0 places the new element beside rows, not beneath it, so the pixel data
    // shares a level with its own size attributes.
    DICOMELEMENT *p2 = ds.InsertElement(rows, 0, dicpix::kPixelData, VR_OB, 0, ELEMENT_INDEX_MAX);
    // Three frames of 3 x 1; the last byte of each (9, 8, 7) tells them apart.
    const uint8_t v[9] = {0, 255, 9, 0, 255, 8, 0, 255, 7};
    ds.SetBinaryValue(p2, v, 9);
    EXPECT_EQ(ds.GetCountImage(p2), 3u);
    EXPECT_EQ(ds.GetCountImage(nullptr), 5u);
    // tree order: the sequence (0040,0100) stands before the top-level element
    Bmp b;
    ASSERT_EQ(ds.GetImage(nullptr, &b.b, 1, 0, 0, nullptr, nullptr), DICOM_SUCCESS);
    EXPECT_EQ(b.b.nWidth, 3);
    EXPECT_EQ(Rows(&b.b), (std::vector<uint8_t>{0, 255, 8})); // attributes looked up upwards
    Bmp t;
    // The nested element takes the global numbers 0 to 2, so 3 is the first top-level frame. Its
    // width of 2 shows that the attributes changed together with the element.
    ASSERT_EQ(ds.GetImage(nullptr, &t.b, 3, 0, 0, nullptr, nullptr), DICOM_SUCCESS);
    EXPECT_EQ(t.b.nWidth, 2);
    Bmp c;
    // Three nested and two top-level frames make 0 to 4 the valid numbers, so 5 is one past the
    // end.
    EXPECT_EQ(ds.GetImage(nullptr, &c.b, 5, 0, 0, nullptr, nullptr), DICOM_ERROR_IMAGE);
    // Global frames 1 and 2 both lie in the nested element, which keeps one frame; with the two at
    // the top level three remain.
    EXPECT_EQ(ds.DeleteImage(nullptr, 1, 2), DICOM_SUCCESS);
    EXPECT_EQ(ds.GetCountImage(p2), 1u);
    EXPECT_EQ(ds.GetCountImage(nullptr), 3u);
}

TEST(DicomPixelFrames, BadAttributesGiveAClearStatus) {
    // Each case spoils a valid 4 x 4 data set in one way. Tag 0 is no attribute but the mark for
    // setting rows and columns together.
    struct Case {
        const char *what;
        uint32_t tag, value;
        uint16_t status;
    } cases[] = {
        {"bits allocated 32", dicpix::kBitsAllocated, 32, DICOM_ERROR_BITSPERPIXEL},
        {"bits stored 0", dicpix::kBitsStored, 0, DICOM_ERROR_BITSPERPIXEL},
        {"bits stored above allocated", dicpix::kBitsStored, 9, DICOM_ERROR_BITSPERPIXEL},
        {"high bit out of range", dicpix::kHighBit, 8, DICOM_ERROR_BITSPERPIXEL},
        {"high bit below stored", dicpix::kHighBit, 3, DICOM_ERROR_BITSPERPIXEL},
        {"lying rows", dicpix::kRows, 60000, DICOM_SUCCESS},  // one short frame: zero-filled
        {"huge rows and columns", 0, 65535, DICOM_ERROR_RANGE},
        {"no columns", dicpix::kColumns, 0, DICOM_ERROR_IMAGE},
    };
    // A fresh data set per case keeps one bad attribute from hiding the next. The lying rows ask
    // for 60000 x 4 = 240,000 bytes where 16 exist and still succeed, while 65535 x 65535 is over
    // four thousand million pixels and is refused for its range.
    for (const Case &c : cases) {
        YDicomDS ds;
        NativeGray(ds, 4, 4, 1);
        if (c.tag) {
            ds.FindSetValue(nullptr, c.tag, &c.value, 1, VALUE_KIND_LONG);
        } else {
            ds.FindSetValue(nullptr, dicpix::kRows, &c.value, 1, VALUE_KIND_LONG);
            ds.FindSetValue(nullptr, dicpix::kColumns, &c.value, 1, VALUE_KIND_LONG);
        }
        Bmp b;
        EXPECT_EQ(ds.GetImage(nullptr, &b.b, 0, 0, 0, nullptr, nullptr), c.status) << c.what;
    }
    YDicomDS ds;
    NativeGray(ds, 4, 4, 1);
    ds.FindSetValue(nullptr, dicpix::kPhotometric, "RGBA", 4, VALUE_KIND_CHAR);
    DICOMIMAGE d;
    EXPECT_EQ(ds.GetInfoImage(nullptr, &d, 0), DICOM_ERROR_PHOTOMETRIC);
    // The description is filled as far as it can be even when an error is returned, so the size is
    // known although the photometric value is not.
    EXPECT_EQ(d.Rows, 4u);
    YDicomDS jls;
    NativeGray(jls, 4, 4, 1);
    // Only the transfer syntax is changed and the pixel bytes stay native, so the refusal rests on
    // the syntax alone.
    jls.SetTS(DS_LITTLE_ENDIAN | DS_EXPLICIT_VR, DICOM_IMAGE_COMPRESSION_JPEGLS_LOSSLESS);
    Bmp b;
    EXPECT_EQ(jls.GetImage(nullptr, &b.b, 0, 0, 0, nullptr, nullptr), DICOM_ERROR_COMPRESSION);
    // lossy JPEG holds at most 12 bits: a 16-bit source is refused, not cut to 8
    Bmp deep;
    MakeBitmap(deep, 8, 8, 16, 4);
    // Undoes the 12-bit limit that MakeBitmap declared. The words themselves still fit 12 bits, so
    // it is the declared depth that gets the source refused.
    deep.b.nHighBit = 15;
    YDicomDS lossy;
    EXPECT_EQ(lossy.SetImage(nullptr, &deep.b, DICOM_IMAGE_COMPRESSION_JPEG_LOSSY, 1, 16, 2, nullptr, nullptr),
              DICOM_ERROR_BITSPERPIXEL);
    // The refused call must not leave a pixel element with a frame behind.
    EXPECT_EQ(lossy.GetCountImage(nullptr), 0u);
}

TEST(DicomPixelFrames, RunLengthFramesAreBoundedToTheirItem) {
    // 16-bit 2x2: the high bytes in the first segment
    YDicomDS ds;
    // An empty offset table and one empty frame item; the item gets its run-length bytes further
    // down, and the 4 x 4 8-bit attributes are replaced first.
    DICOMELEMENT *p = Encapsulated(ds, {0, 0});
    const uint32_t two = 2, sixteen = 16, fifteen = 15;
    for (uint32_t t : {dicpix::kRows, dicpix::kColumns}) ds.FindSetValue(nullptr, t, &two, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kBitsAllocated, &sixteen, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kBitsStored, &sixteen, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kHighBit, &fifteen, 1, VALUE_KIND_LONG);
    auto *item = reinterpret_cast<DICOMELEMENT *>(p->Link.pLastChild);
    // A run-length frame opens with a 64-byte header of little-endian 32-bit numbers: the segment
    // count and then the segment offsets from the start of the frame. Here there are two segments,
    // at 64 and 66. Each value fits one byte, so setting the lowest byte is enough.
    std::vector<uint8_t> rle(64, 0);
    rle[0] = 2;
    rle[4] = 64;
    rle[8] = 66;
    // A control byte above 0x80 repeats the next byte 257 - n times, so 0xFD gives 257 - 253 = 4
    // copies of 0x12. One below 0x80 copies the next n + 1 bytes, so 0x03 takes four literals.
    rle.insert(rle.end(), {0xFD, 0x12, 0x03, 0x01, 0x02, 0x03, 0x04}); // high bytes 12 x4; low 1 2 3 4
    ds.SetBinaryValue(item, rle.data(), static_cast<uint32_t>(rle.size()));
    Bmp b;
    ASSERT_EQ(ds.GetImage(p, &b.b, 0, 0, 0, nullptr, nullptr), DICOM_SUCCESS);
    // The two byte planes are woven into little-endian words, low byte first: the first pixel is
    // 0x1201.
    EXPECT_EQ(Rows(&b.b), (std::vector<uint8_t>{1, 0x12, 2, 0x12, 3, 0x12, 4, 0x12}));
    // a segment offset past the item
    rle[8] = 200;
    ds.SetBinaryValue(item, rle.data(), static_cast<uint32_t>(rle.size()));
    Bmp c;
    // The item is 71 bytes long, so a second segment at 200 would start outside it. The reader has
    // to report that and not run on into whatever follows.
    EXPECT_EQ(ds.GetImage(p, &c.b, 0, 0, 0, nullptr, nullptr), DICOM_ERROR_READ);
    // a header cut short
    ds.SetBinaryValue(item, rle.data(), 20);
    Bmp d;
    // The 20 bytes still contain the count and both offsets, yet fall short of the 64 that the
    // header takes.
    EXPECT_EQ(ds.GetImage(p, &d.b, 0, 0, 0, nullptr, nullptr), DICOM_ERROR_READ);
}

TEST(DicomPixelFrames, AppendingFrameAfterFrameStaysCheap) {
    // Each append also rewrites Number of Frames (and, encapsulated, the
    // offset table), so the pixel value stops ending the value file; it must
    // not be copied again on every append.
    const uint32_t kFrames = 300;
    Bmp f[3];
    for (int k = 0; k < 3; ++k) MakeBitmap(f[k], 24, 16, 16, static_cast<uint32_t>(k + 1));
    for (uint16_t compression : {uint16_t(0), uint16_t(1)}) {
        YDicomDS ds;
        uint64_t stored = 0;
        // k equals the number of frames already stored, so each insert lands at the end.
        for (uint32_t k = 0; k < kFrames; ++k)
            ASSERT_EQ(ds.InsertImage(nullptr, &f[k % 3].b, k, compression, 1, 16, 0, nullptr, nullptr), DICOM_SUCCESS)
                << compression << " " << k;
        ASSERT_EQ(ds.GetCountImage(nullptr), kFrames);
        EXPECT_EQ(Long(ds, dicpix::kNumberOfFrames), kFrames);
        DICOMELEMENT *p = ds.FindFirstElement(nullptr, dicpix::kPixelData, 1);
        ASSERT_TRUE(p);
        // Compressed frames are items, so their lengths are summed over the children, the offset
        // table among them; a native value is one length.
        if (compression)
            for (DICOMLINK *l = p->Link.pFirstChild; l; l = l->pNext) stored += reinterpret_cast<DICOMELEMENT *>(l)->nLength;
        else
            stored = p->nLength;
        // The native size is known exactly: 300 x 24 x 16 x 2 = 230,400 bytes, which puts the
        // limit below at 756,736. Copying the growing value on every append would write about 34.7
        // million bytes. For run-length data only a positive sum can be expected.
        EXPECT_EQ(compression ? stored > 0 : stored == uint64_t(kFrames) * 24 * 16 * 2, true);
        // copying the value on every append made this grow with the square of the frames
        EXPECT_LT(ds.GetValueFile()->GetSize(), 3 * stored + 65536) << compression;
        // First, second, middle and last frame; as k % 3 they are 0, 1, 2 and 2, so all three
        // source bitmaps are read back.
        for (uint32_t k : {0u, 1u, 149u, 299u}) {
            Bmp back;
            ASSERT_EQ(ds.GetImage(nullptr, &back.b, k, 0, 0, nullptr, nullptr), DICOM_SUCCESS) << k;
            EXPECT_EQ(Rows(&back.b), Rows(&f[k % 3].b)) << compression << " " << k;
        }
    }
}

TEST(DicomPixelFrames, WindowTableAndRescale) {
    // 16-bit unsigned 12 stored: no window gives a ramp over the measured range
    YDicomDS ds;
    const uint32_t one = 1, sixteen = 16, twelve = 12, eleven = 11, w = 4;
    ds.FindSetValue(nullptr, dicpix::kRows, &one, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kColumns, &w, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kBitsAllocated, &sixteen, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kBitsStored, &twelve, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kHighBit, &eleven, 1, VALUE_KIND_LONG);
    ds.FindSetValue(nullptr, dicpix::kPhotometric, "MONOCHROME2", 11, VALUE_KIND_CHAR);
    DICOMELEMENT *p = ds.InsertElement(nullptr, 0, dicpix::kPixelData, VR_OW, 0, ELEMENT_INDEX_MAX);
    const uint16_t v[4] = {100, 200, 300, 1100};
    ds.SetBinaryValue(p, v, 8);
    Bmp a;
    ASSERT_EQ(ds.GetImage(p, &a.b, 0, 0, 0, nullptr, nullptr), DICOM_SUCCESS);
    ASSERT_TRUE(a.b.pLUT);
    // The table has an entry for each 12-bit word, 2^12 = 4096, although the samples only span 100
    // to 1100.
    EXPECT_EQ(a.b.nLUTLength, 4096);
    EXPECT_TRUE(a.b.uFlags & BITMAP_USELUT);
    EXPECT_EQ(a.b.nHighBit, 11);
    EXPECT_EQ(a.b.pLUT[100].rgbRed, 0);
    // The ramp runs from the smallest to the largest sample: (600 - 100) / 1000 x 255 = 127.5,
    // rounded to 128.
    EXPECT_EQ(a.b.pLUT[600].rgbRed, 128);
    EXPECT_EQ(a.b.pLUT[1100].rgbRed, 255);
    // a window in rescaled units; slope 0 is taken as 1
    const double c = 0, width = 201, intercept = -500, slope = 0;
    ds.FindSetValue(nullptr, dicpix::kWindowCenter, &c, 1, VALUE_KIND_DOUBLE);
    ds.FindSetValue(nullptr, dicpix::kWindowWidth, &width, 1, VALUE_KIND_DOUBLE);
    ds.FindSetValue(nullptr, dicpix::kRescaleIntercept, &intercept, 1, VALUE_KIND_DOUBLE);
    ds.FindSetValue(nullptr, dicpix::kRescaleSlope, &slope, 1, VALUE_KIND_DOUBLE);
    Bmp b;
    ASSERT_EQ(ds.GetImage(p, &b.b, 0, 0, 0, nullptr, nullptr), DICOM_SUCCESS);
    EXPECT_EQ(b.b.pLUT[399].rgbRed, 0);
    EXPECT_EQ(b.b.pLUT[500].rgbRed, 128);
    EXPECT_EQ(b.b.pLUT[601].rgbRed, 255);
    // MONOCHROME1: words inverted, the table with them
    ds.FindSetValue(nullptr, dicpix::kPhotometric, "MONOCHROME1", 11, VALUE_KIND_CHAR);
    Bmp m;
    ASSERT_EQ(ds.GetImage(p, &m.b, 0, 0, 0, nullptr, nullptr), DICOM_SUCCESS);
    uint16_t word;
    Y_GetBitmapRow(&m.b, &word, 0, 2);
    // Inverting within 12 bits turns the first sample 100 into 3995.
    EXPECT_EQ(word, 4095 - 100);
    // Since the words are inverted, the entry for a stored value v sits at 4095 - v. The stored
    // 399, black under MONOCHROME2, is now white, and 601 is black.
    EXPECT_EQ(m.b.pLUT[4095 - 399].rgbRed, 255);
    EXPECT_EQ(m.b.pLUT[4095 - 601].rgbRed, 0);
}

// ---- decoding against pydicom and dcmj2pnm ------------------------------------------------

TEST(DicomPixelOracle, DecodesAsPydicomAndDcmj2pnm) {
    TempDir dir;
    const std::string cmd = "/usr/bin/python3 " YX_SOURCE_DIR "/dicom/tests/pixel_oracle.py decode " + dir.path + " 2>&1";
    const std::string log = Shell(cmd);
    std::ifstream manifest(dir.File("manifest.txt"));
    // Shell hides the exit status, so the manifest is the sign that the script ran; its captured
    // output is shown if the file is missing.
    ASSERT_TRUE(manifest.good()) << "pixel_oracle.py failed (python3-pydicom, python3-numpy, dcmtk):\n" << log;
    std::string line;
    int frames = 0, worstDisplay = 0;
    std::string worstName;
    std::map<std::string, int> worstLossy;
    std::map<std::string, double> meanLossy;
    while (std::getline(manifest, line)) {
        // A manifest line holds the DICOM file, the frame from 0, the tolerance, the kind of
        // samples, the file of expected bytes and the display file or "-". The fields are split at
        // white space, so a path must not contain any.
        std::istringstream in(line);
        std::string path, kind, exp, disp;
        int frame, tol;
        in >> path >> frame >> tol >> kind >> exp >> disp;
        YDicomDS ds;
        ASSERT_EQ(ds.LoadDS(path.c_str(), 0), DICOM_SUCCESS) << path;
        Bmp b;
        ASSERT_EQ(ds.GetImage(nullptr, &b.b, static_cast<uint32_t>(frame), 0, 0, nullptr, nullptr), DICOM_SUCCESS)
            << path << " frame " << frame;
        const std::vector<uint8_t> got = Rows(&b.b), want = ReadBytes(exp);
        // This has to hold before the comparison, because the loops index both vectors by the size
        // of got.
        ASSERT_EQ(got.size(), want.size()) << path << " " << kind;
        int worst = 0;
        double sum = 0;
        if (kind == "gray16") {
            // Compares only the significant bits: with nLowBit 0 and nHighBit 11 the mask is 4095,
            // and differences in the unused upper bits are ignored on both sides.
            const uint32_t mask = (1u << (b.b.nHighBit - b.b.nLowBit + 1)) - 1;
            for (size_t i = 0; i < got.size(); i += 2) {
                const int g = ((got[i] | got[i + 1] << 8) >> b.b.nLowBit) & mask;
                const int w = ((want[i] | want[i + 1] << 8) >> b.b.nLowBit) & mask;
                worst = std::max(worst, std::abs(g - w));
                sum += std::abs(g - w);
            }
            sum /= static_cast<double>(got.size() / 2);
        } else {
            for (size_t i = 0; i < got.size(); ++i) {
                worst = std::max(worst, std::abs(got[i] - want[i]));
                sum += std::abs(got[i] - want[i]);
            }
            sum /= static_cast<double>(got.size());
        }
        // Tolerance 0 demands equal samples. Otherwise a tenth of it bounds the mean difference,
        // so 10 allows a mean of 1.0, and the worst difference is only reported.
        if (tol == 0) {
            EXPECT_EQ(worst, 0) << path << " frame " << frame << " " << kind;
        } else {
            // lossy frames: the codec and libjpeg round and upsample chroma
            // differently, so a sharp edge may differ much, the mean little
            EXPECT_LE(sum, tol / 10.0) << path << " frame " << frame << " " << kind << " worst " << worst;
            // Kept for the printed figures alone. The key is the file name, so for a file with
            // several lossy frames the last one stands.
            worstLossy[path.substr(path.rfind('/') + 1)] = worst;
            meanLossy[path.substr(path.rfind('/') + 1)] = sum;
        }
        if (disp != "-") {
            // the display: each word through the window table
            const std::vector<uint8_t> pgm = ReadBytes(disp);
            const size_t pixels = static_cast<size_t>(b.b.nWidth) * b.b.nHeight;
            ASSERT_GE(pgm.size(), pixels) << disp;
            // The pixels are the last width x height bytes of the image file, so its header need
            // not be parsed.
            const uint8_t *shown = pgm.data() + pgm.size() - pixels;
            ASSERT_TRUE(b.b.pLUT) << path;
            // The mask is right only for a table length that is a power of two, as 4096 gives
            // 0xFFF. It keeps the index inside the table whatever the unused bits hold.
            const uint32_t mask = static_cast<uint32_t>(b.b.nLUTLength - 1);
            int d = 0;
            for (size_t i = 0; i < pixels; ++i) {
                // Two bytes are taken per pixel, so a display file may accompany 16-bit frames
                // only.
                const uint32_t word = got[2 * i] | got[2 * i + 1] << 8;
                d = std::max(d, std::abs(b.b.pLUT[(word >> b.b.nLowBit) & mask].rgbRed - shown[i]));
            }
            EXPECT_LE(d, 2) << path << " frame " << frame << ": display differs from dcmj2pnm";
            if (d > worstDisplay) worstDisplay = d, worstName = path;
        }
        ++frames;
    }
    // Guards against a manifest that was cut short or is empty, which the loop would accept
    // without a failure.
    EXPECT_GT(frames, 60);
    // yxconvert DICOM to 8-bit PNM next to dcm2pnm (its window: min-max or the file's)
    char self[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the one byte held back supply it. The
    // converter is then looked for in the directory of the test program itself.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string yxconvert = self;
    yxconvert = yxconvert.substr(0, yxconvert.rfind('/')) + "/yxconvert";
    struct Conv {
        // The second string holds extra options for dcm2pnm: +Wm windows from the minimum to the
        // maximum and +Wi 1 takes the first window of the file, so that both programs map the
        // samples alike.
        const char *file, *peer;
    } convs[] = {{"g8", ""}, {"g8n", "+Wm"}, {"rgb", ""}, {"pal", ""}, {"g12one", "+Wm"}, {"m1", "+Wm"}, {"win", "+Wi 1"},
                 {"rgb_rle", ""}, {"g12_rle", "+Wm"}};
    for (const Conv &c : convs) {
        const std::string in = dir.File(std::string(c.file) + ".dcm"), ours = dir.File("ours.pnm"),
                          theirs = dir.File("theirs.pnm");
        // The file name decides the output depth, so a new colour case must begin with "rgb" or
        // extend this test; otherwise it is converted to gray.
        const bool colour = std::string(c.file).rfind("rgb", 0) == 0 || std::string(c.file) == "pal";
        ASSERT_EQ(std::system((yxconvert + " --format " + (colour ? "PPM" : "PGM") + " --bpp " + (colour ? "24" : "8") +
                               " '" + in + "' '" + ours + "' > /dev/null 2>&1").c_str()), 0) << c.file;
        ASSERT_EQ(std::system(("dcm2pnm +op " + std::string(c.peer) + " '" + in + "' '" + theirs + "' > /dev/null 2>&1").c_str()), 0)
            << c.file;
        // Only the pixels are compared, since the two programs may lay out their headers
        // differently.
        const std::vector<uint8_t> a = PnmPixels(ReadBytes(ours)), b = PnmPixels(ReadBytes(theirs));
        ASSERT_EQ(a.size(), b.size()) << c.file;
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
        EXPECT_LE(worst, 1) << c.file;
        std::printf("[ figures  ] yxconvert %s next to dcm2pnm: worst difference %d\n", c.file, worst);
    }
    std::printf("[ figures  ] %d frames; worst display difference from dcmj2pnm %d (%s)\n", frames, worstDisplay,
                worstName.c_str());
    for (auto &[n, w] : worstLossy)
        std::printf("[ figures  ] lossy %s: worst sample difference %d, mean %.2f\n", n.c_str(), w, meanLossy[n]);
}

// ---- encoding, read back by dcmdrle, dcmdjpeg and pydicom -----------------------------------

namespace {

// The samples of a bitmap as a DICOM frame holds them: words, gray bytes, or R, G, B.
std::vector<uint8_t> Samples(struct_YORL_Bitmap *b) {
    std::vector<uint8_t> v = Rows(b);
    // 24-bit rows come as B, G, R, so the outer bytes of each triple are exchanged. Gray bytes and
    // words pass unchanged.
    if (b->nBitsPerPixel == 24)
        for (size_t i = 0; i + 2 < v.size(); i += 3) std::swap(v[i], v[i + 2]);
    return v;
}

// Splits a line such as "a.dcm frames=2 table=0,18" into name = a.dcm, frames = 2 and table =
// 0,18. The first word is taken as the name whatever it is, the first '=' divides a word, and
// later words without one are skipped.
std::map<std::string, std::string> Fields(const std::string &line) {
    std::map<std::string, std::string> f;
    std::istringstream in(line);
    std::string w;
    in >> w;
    f["name"] = w;
    while (in >> w) {
        const size_t eq = w.find('=');
        if (eq != std::string::npos) f[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return f;
}

} // namespace

TEST(DicomPixelOracle, StoredFramesReadBackByDcmtkAndPydicom) {
    TempDir dir;
    std::string kept;
    // With the variable set the files go to the named directory and stay there for inspection.
    if (const char *keep = std::getenv("YX_DICOM_KEEP")) kept = dir.path = keep;
    struct Case {
        const char *name;
        int bits;
        uint16_t compression, photometric;
        int quality;
    } cases[] = {
        {"g16_none", 16, 0, 1, 0}, {"g16_rle", 16, 1, 1, 0}, {"g16_jll", 16, 2, 1, 0},
        {"g8_none", 8, 0, 1, 0},   {"g8_rle", 8, 1, 1, 0},   {"g8_jll", 8, 2, 1, 0},   {"g8_jlossy", 8, 3, 1, 2},
        {"c24_none", 24, 0, 3, 0}, {"c24_rle", 24, 1, 3, 0}, {"c24_jll", 24, 2, 3, 0}, {"c24_jlossy", 24, 3, 3, 2},
        {"g12_jlossy", 16, 3, 1, 2},
    };
    std::ofstream list(dir.File("list.txt"));
    std::map<std::string, std::vector<uint32_t>> tables;
    for (const Case &c : cases) {
        Bmp a, b, d;
        // 37 x 21 is 777 pixels, so an 8-bit gray frame has an odd number of bytes.
        MakeBitmap(a, 37, 21, c.bits, 1);
        MakeBitmap(b, 37, 21, c.bits, 2);
        MakeBitmap(d, 37, 21, c.bits, 3);
        YDicomDS ds;
        ds.FindSetValue(nullptr, 0x00080016, "1.2.840.10008.5.1.4.1.1.7", 25, VALUE_KIND_CHAR);
        ASSERT_EQ(ds.SetImage(nullptr, &a.b, c.compression, c.photometric, c.bits, c.quality, nullptr, nullptr),
                  DICOM_SUCCESS) << c.name;
        // past the end appends; before the first puts it first: d, a, b; then a goes
        ASSERT_EQ(ds.InsertImage(nullptr, &b.b, 99, c.compression, c.photometric, c.bits, c.quality, nullptr, nullptr),
                  DICOM_SUCCESS) << c.name;
        ASSERT_EQ(ds.InsertImage(nullptr, &d.b, 0, c.compression, c.photometric, c.bits, c.quality, nullptr, nullptr),
                  DICOM_SUCCESS) << c.name;
        EXPECT_EQ(Long(ds, dicpix::kNumberOfFrames), 3u) << c.name;
        // The order is d, a, b at this point, so index 1 removes a and leaves d before b. The
        // expected bytes below are written in that order.
        ASSERT_EQ(ds.DeleteImage(nullptr, 1, 1), DICOM_SUCCESS);
        // the count follows a deleted frame, native or an encapsulated item
        EXPECT_EQ(Long(ds, dicpix::kNumberOfFrames), 2u) << c.name;
        ASSERT_EQ(ds.GetCountImage(nullptr), 2u);
        // our own reading of what we stored
        for (int k = 0; k < 2; ++k) {
            Bmp back;
            ASSERT_EQ(ds.GetImage(nullptr, &back.b, k, 0, 0, nullptr, nullptr), DICOM_SUCCESS) << c.name;
            // Quality 0 marks the lossless cases, which must come back exactly. 8-bit frames only
            // have to be readable here; their samples are compared by the outside readers.
            if (c.quality == 0 && c.bits != 8) EXPECT_EQ(Samples(&back.b), Samples(k ? &b.b : &d.b)) << c.name << " " << k;
        }
        ASSERT_EQ(ds.SaveDS(dir.File(std::string(c.name) + ".dcm").c_str(), DS_METAHEADER_PRESENT | DS_GROUP_LENGTHS),
                  DICOM_SUCCESS) << c.name;
        std::vector<uint8_t> raw = Samples(&d.b), second = Samples(&b.b);
        raw.insert(raw.end(), second.begin(), second.end());
        ASSERT_TRUE(WriteBytes(dir.File(std::string(c.name) + ".raw"), raw));
        // The script's line is the file, its raw samples, rows, columns, samples per pixel, bits
        // and a lossy flag. Rows come before columns, the reverse of MakeBitmap's order.
        list << c.name << ".dcm " << c.name << ".raw 21 37 " << (c.bits == 24 ? 3 : 1) << " " << (c.bits == 16 ? 16 : 8)
             << " " << (c.quality ? 1 : 0) << "\n";
        if (c.compression) {
            DICOMELEMENT *p = ds.FindFirstElement(nullptr, dicpix::kPixelData, 1);
            // Compressed pixel data is stored as OB for 16-bit samples too.
            ASSERT_TRUE(p && p->nVR == VR_OB) << c.name;
            tables[std::string(c.name) + ".dcm"] = Table(ds, p);
        }
    }
    // The script reads this list, so it must be closed, and with that flushed, before the script
    // starts.
    list.close();
    const std::string out =
        Shell("/usr/bin/python3 " YX_SOURCE_DIR "/dicom/tests/pixel_oracle.py check " + dir.path + " 2>&1");
    std::istringstream lines(out);
    std::string line;
    int seen = 0;
    while (std::getline(lines, line)) {
        auto f = Fields(line);
        // Standard error is mixed into the output, so lines without a frames field are not
        // results.
        if (!f.count("frames")) continue;
        ++seen;
        const std::string &n = f["name"];
        EXPECT_FALSE(f.count("error")) << line;
        EXPECT_EQ(f["frames"], "2") << line;
        EXPECT_EQ(f["dcmdump"], "ok") << line;
        // lossy frames say so, with their method and ratio; deep gray takes the 12-bit process
        const bool lossy = n.find("jlossy") != std::string::npos;
        // The field joins the lossy mark, the method and the ratio with slashes. "01/ISO_10918_1/"
        // is 15 characters long, so the ratio starts at position 15.
        EXPECT_EQ(f["lossy"].substr(0, lossy ? 15 : 4), lossy ? "01/ISO_10918_1/" : "-/-/") << line;
        if (lossy) EXPECT_GT(std::stod(f["lossy"].substr(15)), 0.0) << line;
        if (n == "g12_jlossy.dcm") EXPECT_EQ(f["ts"], "1.2.840.10008.1.2.4.51") << line;
        for (const char *who : {"pydicom", "dcmdrle", "dcmdjpeg"}) {
            // A reader may have no result for a file, so its field is looked up with count first.
            // Indexing alone would add an empty entry, and stod throws on an empty string.
            if (f.count(std::string(who) + ":maxdiff")) EXPECT_EQ(f[std::string(who) + ":maxdiff"], "0") << line;
            if (f.count(std::string(who) + ":psnr")) {
                EXPECT_GE(std::stod(f[std::string(who) + ":psnr"]), 30.0) << line;
                std::printf("[ figures  ] %s: %s PSNR %s dB\n", n.c_str(), who, f[std::string(who) + ":psnr"].c_str());
            }
        }
        if (tables.count(n)) {
            std::string want;
            // Joins our own offsets in the script's notation. The "0," required below means that
            // the first frame starts at 0 and that a second entry follows.
            for (uint32_t v : tables[n]) want += (want.empty() ? "" : ",") + std::to_string(v);
            EXPECT_EQ(f["table"], want) << line;
            EXPECT_EQ(want.substr(0, 2), "0,") << line;
        }
    }
    // One result for each of the 12 cases; without this a script that failed at once would leave
    // nothing to check and pass.
    EXPECT_EQ(seen, 12) << out;
    // With its path cleared, the TempDir no longer names the kept directory when it goes out of
    // scope.
    if (!kept.empty()) dir.path.clear();
}

// ---- the file plug-in, through the file engine --------------------------------------------

namespace {

// The defaults are loaded before the page is set, because loading them afterwards would overwrite
// it. fi is cleared, so a failed call leaves no details from an earlier file.
int Page(const std::string &path, int page, struct_file_information *fi) {
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = page;
    std::memset(fi, 0, sizeof *fi);
    return Y_FileInfo(path.c_str(), fi, 0, &lo);
}

} // namespace

TEST(DicomPlugin, PagesInformationAndComments) {
    TempDir dir;
    // three frames in one element, frame k filled from seed k
    YDicomDS ds;
    Bmp f[3];
    for (int k = 0; k < 3; ++k) {
        MakeBitmap(f[k], 20, 10, 8, static_cast<uint32_t>(k + 7));
        ASSERT_EQ(ds.InsertImage(nullptr, &f[k].b, 99, 0, 1, 8, 0, nullptr, nullptr), DICOM_SUCCESS);
    }
    const std::string multi = dir.File("multi.dcm");
    ASSERT_EQ(ds.SaveDS(multi.c_str(), DS_METAHEADER_PRESENT), DICOM_SUCCESS);
    // Pages count from 1, unlike the frames of YDicomDS: 0 reads as the first page, and a number
    // past the end, 9, as the last.
    struct {
        int page, want;
    } pages[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {9, 3}};
    for (auto p : pages) {
        struct_file_information fi;
        ASSERT_EQ(Page(multi, p.page, &fi), YX_OK) << p.page;
        EXPECT_EQ(fi.PageNumber, p.want);
        EXPECT_EQ(fi.TotalPages, 3);
        EXPECT_EQ(fi.Format, FILE_DICOM_GRAY);
        EXPECT_EQ(fi.Width, 20);
        EXPECT_STREQ(fi.Compression, "None");
        _LOADFILEOPTION lo;
        Y_GetDefaultLoadFileOption(&lo);
        lo.PageNumber = p.page;
        Bmp b;
        Y_InitBitmap(&b.b, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(multi.c_str(), &b.b, 0, ORDER_BGR, &lo, nullptr), YX_OK);
        // Page n shows frame n - 1. Comparing the pixels proves that the page was really loaded
        // and not just reported.
        EXPECT_EQ(Rows(&b.b), Rows(&f[p.want - 1].b)) << p.page;
    }
    // comments: set ones come back; a missing Series Number reads "0"
    char text[64] = {};
    // The returned length includes the terminator: 2 for "0", and 9 for the eight letters of
    // "Doe^Jane".
    EXPECT_EQ(Y_ReadFileComment(multi.c_str(), CMNT_SZSERIESNUMBER, text, sizeof text, nullptr), 2);
    EXPECT_STREQ(text, "0");
    // Set comments are kept outside the bitmap and picked up by the next save, so they are set
    // before it and cleared right after it, before another save could carry them.
    Y_SetComment(CMNT_SZPATIENTNAME, "Doe^Jane", 9);
    Y_SetComment(CMNT_SZSERIESNUMBER, "12th", 5);
    const std::string named = dir.File("named.dcm");
    ASSERT_EQ(Y_SaveBitmap(named.c_str(), &f[0].b, FILE_DICOM_GRAY, 8, 0, nullptr), YX_OK);
    Y_SetComment(CMNT_SZPATIENTNAME, nullptr, 0);
    Y_SetComment(CMNT_SZSERIESNUMBER, nullptr, 0);
    EXPECT_EQ(Y_ReadFileComment(named.c_str(), CMNT_SZPATIENTNAME, text, sizeof text, nullptr), 9);
    EXPECT_STREQ(text, "Doe^Jane");
    EXPECT_EQ(Y_ReadFileComment(named.c_str(), CMNT_SZSERIESNUMBER, text, sizeof text, nullptr), 3);
    // Only the leading digits of "12th" survive, because Series Number holds an integer.
    EXPECT_STREQ(text, "12");
    // JPEG-LS: described, not decoded
    const std::string jls = "/usr/lib/python3/dist-packages/pydicom/data/test_files/MR_small_jpeg_ls_lossless.dcm";
    struct_file_information fi;
    // Size and depth come from the attributes, so the file can be described even though loading it
    // ends with a format error.
    ASSERT_EQ(Page(jls, 1, &fi), YX_OK);
    EXPECT_EQ(fi.Width, 64);
    EXPECT_EQ(fi.BitsPerPixel, 16);
    Bmp j;
    Y_InitBitmap(&j.b, 0, 0, 0);
    EXPECT_EQ(Y_LoadBitmap(jls.c_str(), &j.b, 0, ORDER_BGR, nullptr, nullptr), YX_ERR_FORMAT);
}

TEST(DicomPlugin, SavedFormatsReadBackByPeers) {
    TempDir dir;
    // All six use quality 0, so the samples must come back exactly, from our own loader and from
    // the other readers.
    struct Case {
        int format, bits, quality;
        const char *compression;
        bool colour;
    } cases[] = {{FILE_DICOM_GRAY, 8, 0, "None", false},       {FILE_DICOM_COLOR, 24, 0, "None", true},
                 {FILE_DICOM_RLE_GRAY, 8, 0, "Run Length", false}, {FILE_DICOM_RLE_COLOR, 24, 0, "Run Length", true},
                 {FILE_DICOM_JPEG_GRAY, 8, 0, "JPEG Lossless", false},
                 {FILE_DICOM_JPEG_COLOR, 24, 0, "JPEG Lossless", true}};
    std::ofstream list(dir.File("list.txt"));
    for (const Case &c : cases) {
        Bmp src;
        MakeBitmap(src, 33, 17, c.bits, static_cast<uint32_t>(c.format));
        const std::string name = "f" + std::to_string(c.format) + ".dcm";
        ASSERT_EQ(Y_SaveBitmap(dir.File(name).c_str(), &src.b, c.format, c.bits, c.quality, nullptr), YX_OK) << c.format;
        struct_file_information fi;
        ASSERT_EQ(Page(dir.File(name), 1, &fi), YX_OK) << c.format;
        EXPECT_EQ(fi.Format, c.format);
        EXPECT_STREQ(fi.Compression, c.compression);
        Bmp back;
        Y_InitBitmap(&back.b, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(dir.File(name).c_str(), &back.b, 0, ORDER_BGR, nullptr, nullptr), YX_OK);
        EXPECT_EQ(Samples(&back.b), Samples(&src.b)) << c.format;
        ASSERT_TRUE(WriteBytes(dir.File(name + ".raw"), Samples(&src.b)));
        list << name << " " << name << ".raw 17 33 " << (c.colour ? 3 : 1) << " 8 0\n";
    }
    // an 8-bit colour bitmap as format 90: PALETTE COLOR with 256-entry tables
    Bmp pal;
    MakeBitmap(pal, 16, 8, 8, 5);
    RGBQUAD colours[256];
    // The three channels differ, so the colour table can't be mistaken for a gray one. The byte
    // cast wraps i * 3: 100 gives 300 - 256 = 44.
    for (int i = 0; i < 256; ++i) colours[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
    Y_PutBitmapColors(&pal.b, 0, 256, colours);
    ASSERT_EQ(Y_SaveBitmap(dir.File("pal.dcm").c_str(), &pal.b, FILE_DICOM_COLOR, 8, 0, nullptr), YX_OK);
    YDicomDS ds;
    ASSERT_EQ(ds.LoadDS(dir.File("pal.dcm").c_str(), 0), DICOM_SUCCESS);
    DICOMIMAGE d;
    ASSERT_EQ(ds.GetInfoImage(nullptr, &d, 0), DICOM_SUCCESS);
    EXPECT_STREQ(d.PhotometricString, "PALETTE COLOR");
    EXPECT_EQ(d.RedEntries, 256u);
    EXPECT_EQ(d.RedBits, 16u);
    uint16_t green[256];
    ASSERT_EQ(ds.FindGetValue(nullptr, 0x00281202, green, 0, 256, VALUE_KIND_SHORT), 256u);
    // An 8-bit colour is widened to 16 bits by 257, which repeats the byte: 245 x 257 = 62965, or
    // 0xF5F5. Thus 255 reaches 65535 exactly.
    EXPECT_EQ(green[10], (255 - 10) * 257);
    list.close();
    const std::string out =
        Shell("/usr/bin/python3 " YX_SOURCE_DIR "/dicom/tests/pixel_oracle.py check " + dir.path + " 2>&1");
    std::istringstream lines(out);
    std::string line;
    int seen = 0;
    while (std::getline(lines, line)) {
        auto f = Fields(line);
        if (!f.count("frames")) continue;
        ++seen;
        EXPECT_EQ(f["frames"], "1") << line;
        EXPECT_EQ(f["dcmdump"], "ok") << line;
        for (const char *who : {"pydicom", "dcmdrle", "dcmdjpeg"})
            if (f.count(std::string(who) + ":maxdiff")) EXPECT_EQ(f[std::string(who) + ":maxdiff"], "0") << line;
    }
    // Six is the number of listed formats; pal.dcm is checked above and is not in the list.
    EXPECT_EQ(seen, 6) << out;

    // plug-in saves as a validator and a storage peer take them (lossy JPEG too)
    Bmp colour;
    MakeBitmap(colour, 33, 17, 24, 11);
    std::string files[3];
    const int kinds[3] = {FILE_DICOM_COLOR, FILE_DICOM_RLE_COLOR, FILE_DICOM_JPEG_COLOR};
    for (int i = 0; i < 3; ++i) {
        files[i] = dir.File("store" + std::to_string(i) + ".dcm");
        // The JPEG file alone gets a quality other than 0, which makes it lossy and fits the
        // syntax proposed for it below.
        ASSERT_EQ(Y_SaveBitmap(files[i].c_str(), &colour.b, kinds[i], 24, i == 2 ? 20 : 0, nullptr), YX_OK);
        const std::string v = Shell("dciodvfy '" + files[i] + "' 2>&1");
        EXPECT_EQ(v.find("Error"), std::string::npos) << v;
        // A validator that did not run would print no "Error" either; the name of the recognised
        // object type shows that it read the file.
        EXPECT_NE(v.find("SCImage"), std::string::npos) << v;
    }
    // The process number spreads the port over 20000 to 39999, so test runs side by side seldom
    // meet.
    const std::string port = std::to_string(20000 + getpid() % 20000);
    std::system(("mkdir -p '" + dir.File("scp") + "'").c_str());
    // The receiver starts in the background, and the short sleep gives it time to listen. Each
    // sender proposes the syntax of its file: the default, -xr for run-length and -xy for lossy
    // JPEG, so the order must match kinds. R remembers a failure across all three, and the
    // receiver is killed before the script exits with it.
    const std::string script = "storescp +xa -od '" + dir.File("scp") + "' " + port + " & S=$!; sleep 0.5; R=0; " +
                               "storescu 127.0.0.1 " + port + " '" + files[0] + "' || R=1; " +
                               "storescu -xr 127.0.0.1 " + port + " '" + files[1] + "' || R=1; " +
                               "storescu -xy 127.0.0.1 " + port + " '" + files[2] + "' || R=1; kill $S; exit $R";
    EXPECT_EQ(std::system(("( " + script + " ) > /dev/null 2>&1").c_str()), 0) << "storescu";
    // Three files in the directory show that each object was stored under a name of its own and
    // none replaced another.
    EXPECT_EQ(Shell("ls '" + dir.File("scp") + "' | wc -l"), "3\n");
}

} // namespace dicom_pixel_test
