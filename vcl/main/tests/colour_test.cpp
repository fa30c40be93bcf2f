// Colour resolution, grey scale, the window level of deep grey images and
// the value tables, against ImageMagick, netpbm, numpy and pydicom.
#include "imagekit.h"

#include <yx/yximgproc.h>

#include <functional>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;
using imagekit::Pixels;
using imagekit::Ppm;
using imagekit::Rgb;
using imagekit::Sh;
using imagekit::Slurp;

namespace {

using Bmp = struct_YORL_Bitmap;

/* The words a Python script printed, as numbers. */
std::vector<long> Numbers(const std::string &script) {
  std::vector<long> out;
  // The script is wrapped in single quotes for the shell, so it may hold only double quotes
  // itself.
  std::istringstream in(vcltest::Shell("/usr/bin/python3 -c '" + script + "'"));
  // Reading stops at the first word that is not a number, so a failed script gives an empty or
  // short vector; callers check the size before they index it.
  for (long v; in >> v;) out.push_back(v);
  return out;
}

// Shared start of the Python scripts below. The array keeps a channel axis for P5 and P6 alike, so
// pnm(...)[:,:,0] is the red plane of a colour file and the only plane of a grey one.
const char kReadPnm[] =
    "import numpy as np,sys\n"
    "def pnm(p):\n"
    "  d=open(p,\"rb\").read(); f=d.split(maxsplit=4); w,h,m=int(f[1]),int(f[2]),int(f[3])\n"
    "  c=3 if f[0]==b\"P6\" else 1\n"
    "  return np.frombuffer(f[4],dtype=np.uint8)[:w*h*c].reshape(h,w,c)\n";

/* The grey bytes of a binary PGM. */
std::vector<BYTE> Pgm(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  f >> magic >> w >> h >> max;
  // Exactly one whitespace byte parts the header from the pixels. Skipping more with >> could
  // swallow a first pixel whose value happens to be 10 or 32.
  f.get();
  std::vector<BYTE> px(static_cast<size_t>(w) * h);
  f.read(reinterpret_cast<char *>(px.data()), static_cast<std::streamsize>(px.size()));
  return px;
}

}  // namespace

// Adds a reproducible colour picture to the image fixture; the window level tests build on it too.
class Colour : public ImageTest {
 protected:
  // The fixed seed makes each call draw the same pixels. A row is 61 * 3 = 183 bytes, not a
  // multiple of four, so row padding comes into play.
  std::string Picture() {
    const std::string f = dir + "/plasma.ppm";
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and so cannot stand in
    // a function that returns a string.
    EXPECT_EQ(Sh("convert -seed 4 -size 61x43 plasma:fractal -depth 8 '" + f + "'"), 0);
    return f;
  }
};

// The user palette goes to the kernel when the flags ask for it and none
// otherwise; the depth and InfoBits follow and no OnChange fires.
TEST_F(Colour, ColorResPalettesDepthAndNoChange) {
  const std::string f = Picture();
  for (int flags : {CRP_USERPALETTE, CRP_OPTIMIZEDPALETTE}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(img->Load(f, 0, 1, 1), 1);
    RGBQUAD pal[256] = {};
    for (int i = 0; i < 256; ++i) {
      // Red equals the index, so all 256 entries differ; entry 100 is (100, 155, 44), as 300 & 255
      // is 44.
      const uint32_t c = RGB(i, 255 - i, (i * 3) & 255);
      img->SetUserValue(i, c);
      EXPECT_EQ(img->GetUserValue(i), c);
      // RGBQUAD holds blue first while a COLORREF holds red in its low byte, so the channels are
      // taken out one by one instead of copying the number.
      pal[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
    Bmp want;
    Y_InitBitmap(&want, 0, 0, 0);
    // The expected image comes straight from the kernel and must be made before ColorRes changes
    // the source. The dithering choice sits in the upper 16 bits of the flag word.
    ASSERT_EQ(Y_ColorResBitmap(img->GetBitmap(), &want, 8, uint32_t(flags) | (CRD_FLOYDSTEINDITHERING << 16),
                               flags == CRP_USERPALETTE ? pal : nullptr, nullptr, 256, nullptr, nullptr),
              1);
    int changes = 0;
    // Set after Load, so that only events from ColorRes are counted.
    img->OnChange = [&](vcl::TObject *) { ++changes; };
    EXPECT_EQ(img->ColorRes(8, flags, CRD_FLOYDSTEINDITHERING, 256), 1);
    // The handler refers to a counter that ends with this pass of the loop, so it has to go before
    // the next Load could call it.
    img->OnChange = nullptr;
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(img->InfoBits, 8);
    EXPECT_EQ(img->BitmapBits(), 8);
    EXPECT_TRUE(Pixels(img->GetBitmap()) == Pixels(&want));
    RGBQUAD got[256];
    Y_GetBitmapColors(img->GetBitmap(), 0, 256, got);
    if (flags == CRP_USERPALETTE) EXPECT_EQ(std::memcmp(got, pal, sizeof pal), 0);
    Bmp item;
    Y_GetBitmapListItem(img->BitmapList(), 0, &item);
    // The first list entry and the control's bitmap must share one pixel block after the
    // conversion; a differing pointer would mean that the list still holds the old image. For the
    // same reason item is not freed here.
    EXPECT_EQ(item.pData, img->GetBitmap()->pData);
    Y_FreeBitmap(&want);
  }
}

// Stopped through OnStatus: 0, no exception whatever the switch says, the
// depth, InfoBits and every byte kept, no OnChange.
TEST_F(Colour, StoppedColorResKeepsTheImage) {
  const std::string f = Picture();
  ASSERT_EQ(img->Load(f, 0, 1, 1), 1);
  const int info = img->InfoBits;
  const std::vector<BYTE> before = Pixels(img->GetBitmap());
  int changes = 0, calls = 0;
  img->OnChange = [&](vcl::TObject *) { ++changes; };
  img->OnStatus = [&](vcl::TObject *, int) {
    if (++calls == 3) img->SetStatus(false);
  };
  img->SetStatus(true);
  img->SetEnableMethodErrors(true);
  // With method errors on, a stopped ChangeImage raises, but a stopped ColorRes must simply return
  // 0; an exception here would fail the test.
  EXPECT_EQ(img->ColorRes(4, CRP_FIXEDPALETTE, 0, 16), 0);
  // Still 3 at the end, so no progress call came after the one that asked for the stop.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(img->BitmapBits(), 24);
  EXPECT_EQ(img->InfoBits, info);
  EXPECT_TRUE(Pixels(img->GetBitmap()) == before);
  EXPECT_FALSE(img->StatusCallBackSet());
}

// GrayScale(8) within one level of ppmtopgm; the colour count equals
// identify's; the histogram and the value range equal numpy's.
TEST_F(Colour, QueriesAgainstImageMagickNetpbmAndNumpy) {
  const std::string f = Picture();
  ASSERT_EQ(img->Load(f, 0, 1, 1), 1);
  EXPECT_EQ(std::to_string(img->GetColorCount()), vcltest::Shell("identify -format %k '" + f + "'"));
  EXPECT_EQ(img->GetHistogram(CHANNEL_RED), 1);
  // minlength makes numpy print all 256 counts even when the brightest levels do not occur, so the
  // size check below holds for whatever picture was drawn.
  std::vector<long> hist = Numbers(std::string(kReadPnm) + "print(*np.bincount(pnm(\"" + f + "\")[:,:,0].ravel(),minlength=256))");
  ASSERT_EQ(hist.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(img->GetHistoValue(i), hist[i]) << i;

  // the kernel's grey is (2R + 5G + B + 4) >> 3, exact against numpy
  const std::string grey = dir + "/grey.pgm";
  // The weights add up to 8, so white stays 255: (2040 + 4) >> 3. A pixel (200, 100, 50) gives 954
  // >> 3 = 119. Widening to int first keeps the sums from wrapping in 8 bits.
  ASSERT_EQ(Sh("/usr/bin/python3 -c '" + std::string(kReadPnm) +
               "a=pnm(sys.argv[1]).astype(int);g=((2*a[:,:,0]+5*a[:,:,1]+a[:,:,2]+4)>>3).astype(np.uint8)\n"
               "open(sys.argv[2],\"wb\").write(b\"P5 %d %d 255\\n\"%(g.shape[1],g.shape[0])+g.tobytes())' '" +
               f + "' '" + grey + "'"),
            0);
  EXPECT_EQ(img->GrayScale(8), 1);
  EXPECT_EQ(img->BitmapBits(), 8);
  EXPECT_NE(img->IsGrayScaleBitmap(), GRAY_NO);
  // In a grey picture the three channels are equal, so the first byte of each triple stands for
  // the pixel and can be set against a PGM.
  const auto first = [](const std::vector<BYTE> &rgb) {
    std::vector<BYTE> g;
    for (size_t i = 0; i < rgb.size(); i += 3) g.push_back(rgb[i]);
    return g;
  };
  EXPECT_TRUE(first(Rgb(img->GetBitmap())) == Pgm(grey));
  // ppmtopgm weighs 0.299, 0.587, 0.114: within one level on a picture of
  // low saturation, where the two weightings meet
  const std::string soft = dir + "/soft.ppm", pgm = dir + "/soft.pgm";
  // Saturation drops to 12 percent with brightness kept. On a strong colour the weightings part:
  // (200, 100, 50) is 119 in the kernel and about 124 in ppmtopgm, well beyond the one level
  // allowed.
  ASSERT_EQ(Sh("convert '" + f + "' -modulate 100,12 '" + soft + "' && ppmtopgm '" + soft + "' > '" + pgm + "'"), 0);
  ASSERT_EQ(img->Load(soft, 0, 1, 1), 1);
  EXPECT_EQ(img->GrayScale(8), 1);
  EXPECT_LE(imagekit::MaxDiff(first(Rgb(img->GetBitmap())), Pgm(pgm)), 1);

  EXPECT_EQ(img->GetHistogram(CHANNEL_MASTER), 1);
  long total = 0;
  for (int i = 0; i < 256; ++i) total += img->GetHistoValue(i);
  // Every pixel falls into exactly one of the 256 bins, so the sum is the pixel count, 2623.
  EXPECT_EQ(total, 61 * 43);
}

// The remap table is what RemapIntensity applies.
TEST_F(Colour, RemapTableDrivesRemapIntensity) {
  Bmp a;
  MakeBitmap(&a, 30, 20);
  img->SetBitmap(&a);
  // Mapping i to 255 - i is an inversion, so the remapped image can be checked against
  // Y_InvertBitmap on the same source.
  for (int i = 0; i < 256; ++i) img->SetRemapValue(i, static_cast<uint8_t>(255 - i));
  EXPECT_EQ(img->GetRemapValue(10), 245);
  EXPECT_EQ(img->RemapIntensity(CHANNEL_MASTER), 1);
  ASSERT_EQ(Y_InvertBitmap(&a), 1);
  EXPECT_TRUE(Pixels(img->GetBitmap()) == Pixels(&a));
  Y_FreeBitmap(&a);
}

// The three tables take indexes 0 to 255. One step outside raises a range error that names the
// table and leaves LastError at 0, and a valid write afterwards sets it to 1.
TEST_F(Colour, TableIndexes) {
  const std::pair<const char *, std::function<void()>> cases[] = {
      {"HistogramTable", [&] { img->GetHistoValue(256); }},
      {"HistogramTable", [&] { img->GetHistoValue(-1); }},
      {"RemapTable", [&] { img->GetRemapValue(256); }},
      {"RemapTable", [&] { img->SetRemapValue(-1, 0); }},
      {"UserPalette", [&] { img->GetUserValue(300); }},
      {"UserPalette", [&] { img->SetUserValue(256, 0); }},
  };
  for (const auto &c : cases) {
    try {
      c.second();
      ADD_FAILURE() << c.first;
    } catch (const vcl::ERangeError &e) {
      EXPECT_EQ(e.Message, std::string("YORLImage1 \n") + c.first + "[]: Index out of range.");
    }
    EXPECT_EQ(img->LastError(), 0);
  }
  img->SetUserValue(0, vcl::clRed);
  EXPECT_EQ(img->GetUserValue(0), static_cast<uint32_t>(vcl::clRed));
  EXPECT_EQ(img->LastError(), 1);
}

// Adds deep grey files with known values and a check for exception texts. The window is the bit
// range from low to high, and its table has 1 << (high - low + 1) entries.
class WindowLevel : public Colour {
 protected:
  /* A 12- or 16-bit grey DICOM file made by pydicom, and its values. */
  std::string Dicom(int bits) {
    const std::string f = dir + "/g" + std::to_string(bits) + ".dcm";
    // 7919 is odd, so its multiples modulo a power of two do not repeat within the 851 pixels. The
    // products reach 6731150, which is why they are formed in 32 bits before being cut to 16. The
    // values are also saved beside the file, as the reference for numpy.
    const std::string py =
        "import numpy as np,pydicom,sys\n"
        "from pydicom.dataset import Dataset,FileMetaDataset\n"
        "from pydicom.uid import ExplicitVRLittleEndian,generate_uid,SecondaryCaptureImageStorage as SC\n"
        "bits=int(sys.argv[2]);h,w=23,37\n"
        "a=(np.arange(h*w,dtype=np.uint32)*7919%(1<<bits)).astype(np.uint16).reshape(h,w)\n"
        "m=FileMetaDataset();m.MediaStorageSOPClassUID=SC;m.MediaStorageSOPInstanceUID=generate_uid()\n"
        "m.TransferSyntaxUID=ExplicitVRLittleEndian\n"
        "d=Dataset();d.file_meta=m;d.SOPClassUID=SC;d.SOPInstanceUID=m.MediaStorageSOPInstanceUID\n"
        "d.Modality=\"OT\";d.PatientName=\"T\";d.Rows=h;d.Columns=w;d.SamplesPerPixel=1\n"
        "d.PhotometricInterpretation=\"MONOCHROME2\";d.BitsAllocated=16;d.BitsStored=bits;d.HighBit=bits-1\n"
        "d.PixelRepresentation=0;d.PixelData=a.tobytes();d.is_little_endian=True;d.is_implicit_VR=False\n"
        "d.save_as(sys.argv[1],write_like_original=False);np.save(sys.argv[1]+\".npy\",a)\n";
    EXPECT_EQ(Sh("/usr/bin/python3 -c '" + py + "' '" + f + "' " + std::to_string(bits)), 0);
    return f;
  }
  // Passes only if the call raises with this text after the control's name. Catching the base
  // class means that the exact exception type is not checked.
  void Expect(const char *text, const std::function<void()> &call) {
    try {
      call();
      ADD_FAILURE() << "no exception: " << text;
    } catch (const vcl::Exception &e) {
      EXPECT_EQ(e.Message, std::string("YORLImage1 \n") + text);
    }
  }
};

TEST_F(WindowLevel, TableEdgesOnA12BitImage) {
  ASSERT_EQ(img->Load(Dicom(12), 12, 1, 1), 1);
  ASSERT_EQ(img->BitmapBits(), 12);
  // Both bits start at 0, a window one bit wide, hence two entries. Bits 4 to 11 below make eight
  // bits and 256 entries.
  EXPECT_EQ(img->GetLevelLUTLength(), 2);
  img->SetLevelHighBit(11);
  img->SetLevelLowBit(4);
  EXPECT_TRUE(img->WindowLevelPending());
  EXPECT_EQ(img->GetLevelLUTLength(), 256);
  EXPECT_EQ(img->GetLevelLUTColor(0), 0);
  EXPECT_EQ(static_cast<uint32_t>(img->GetLevelLUTColor(255)), RGB(254, 254, 254));
  Expect("LevelLUT[]:  Index out of range.", [&] { img->GetLevelLUTColor(256); });
  EXPECT_EQ(img->LastError(), 0);
  // A 12-bit image has bits 0 to 11, so 12 is refused, and the earlier setting of 11 stays.
  Expect("LevelHighBit: Invalid Value Passed.", [&] { img->SetLevelHighBit(12); });
  EXPECT_EQ(img->LastError(), -13);
  Expect("LevelLowBit: Invalid Value Passed.", [&] { img->SetLevelLowBit(12); });
  EXPECT_EQ(img->LevelHighBit(), 11);
  // the next paint applies the window for the display only
  Shown(img, 10, 10);
  EXPECT_FALSE(img->WindowLevelPending());
  EXPECT_EQ(img->GetBitmap()->nLUTLength, 256);
  EXPECT_EQ(img->GetBitmap()->uFlags & 0x800, 0u);
  EXPECT_EQ(img->BitmapBits(), 12);
  // only the display: the data stay 12 bits
  img->WindowLevelConvert = false;
  // Without conversion the depth stays at 12, yet the call still uses up the window: both bits
  // return to 0 and the table length to 2.
  EXPECT_EQ(img->WindowLevel(), 1);
  EXPECT_EQ(img->BitmapBits(), 12);
  EXPECT_EQ(img->LevelLowBit(), 0);
  EXPECT_EQ(img->LevelHighBit(), 0);
  EXPECT_EQ(img->GetLevelLUTLength(), 2);
}

TEST_F(WindowLevel, NotADeepGreyImage) {
  Bmp a;
  MakeBitmap(&a, 20, 10);
  img->SetBitmap(&a);
  Y_FreeBitmap(&a);
  Expect("LevelLowBit: Image should be 12 or 16 bit grayscale.", [&] { img->SetLevelLowBit(1); });
  EXPECT_EQ(img->LastError(), -27);
  img->SetEnableMethodErrors(false);
  // With method errors off the refused setter returns quietly and changes nothing.
  // GetLevelLUTColor has only its result to report through, so it gives back the status -27 in
  // place of a colour.
  img->SetLevelLowBit(1);
  EXPECT_EQ(img->LevelLowBit(), 0);
  EXPECT_EQ(img->GetLevelLUTLength(), 0);
  EXPECT_EQ(img->GetLevelLUTColor(0), -27);
  EXPECT_FALSE(img->WindowLevelPending());
}

// The value range equals numpy's over the pydicom pixels.
TEST_F(WindowLevel, MinMaxAgainstNumpy) {
  for (int bits : {12, 16}) {
    const std::string f = Dicom(bits);
    // Loaded with 0 for the bits argument, where other tests pass the depth; the range must still
    // come out in the file's full values.
    ASSERT_EQ(img->Load(f, 0, 1, 1), 1);
    EXPECT_EQ(img->GetMinMaxVal(), 1);
    const std::vector<long> mm = Numbers("import numpy as np;a=np.load(\"" + f + ".npy\");print(a.min(),a.max())");
    ASSERT_EQ(mm.size(), 2u);
    EXPECT_EQ(img->MinVal(), mm[0]);
    EXPECT_EQ(img->MaxVal(), mm[1]);
    EXPECT_EQ(img->GetMinMaxBits(), 1);
    // Bits count from 0, so 12-bit data peak at bit 11. The second pixel, 7919 % 4096 = 3823,
    // already has it set.
    EXPECT_EQ(img->MaxBit(), bits - 1);
  }
}

// Converted through a colour table, the data equal numpy's lut[(v >> low) & mask].
TEST_F(WindowLevel, ConvertEqualsNumpy) {
  // The windows are 8, 10 and 8 bits wide, giving tables of 256, 1024 and 256 entries. The last
  // one leaves the upper byte out, so the mask matters as well as the shift.
  for (auto [bits, low, high] : {std::tuple{12, 2, 9}, std::tuple{16, 5, 14}, std::tuple{16, 0, 7}}) {
    SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(low) + ".." + std::to_string(high));
    const std::string f = Dicom(bits);
    ASSERT_EQ(img->Load(f, bits, 1, 1), 1);
    ASSERT_EQ(img->BitmapBits(), bits);
    // the values as loaded, from the rows: 16 bits little-endian, or two
    // 12-bit values in three bytes, low nibble first
    {
      // The inner block closes the file before Python reads it. Height and width come first, since
      // the script shapes the rest by them.
      std::ofstream v(dir + "/values.txt");
      Bmp *b = img->GetBitmap();
      // Rows are written in the order y counts them, which matches the picture from the top only
      // in this perspective.
      ASSERT_EQ(b->nViewPerspective, TOP_LEFT);
      v << b->nHeight << " " << b->nWidth;
      std::vector<BYTE> row(static_cast<size_t>(b->nBytesPerLine));
      for (int y = 0; y < b->nHeight; ++y) {
        Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < b->nWidth; ++x) {
          const BYTE *q = &row[bits == 16 ? x * 2 : (x / 2) * 3];
          // For 12 bits, the bytes AB CD EF hold DAB for the even pixel and EFC for the odd one,
          // in hexadecimal.
          const int value = bits == 16 ? q[0] | q[1] << 8 : (x % 2 == 0 ? q[0] | (q[1] & 15) << 8 : q[1] >> 4 | q[2] << 4);
          v << " " << value;
        }
      }
    }
    img->SetLevelHighBit(high);
    img->SetLevelLowBit(low);
    const int n = img->GetLevelLUTLength();
    std::string lut;
    for (int i = 0; i < n; ++i) {
      // Each channel follows its own formula, so swapped channels would show: entry 1 is (37, 16,
      // 254).
      const uint32_t c = RGB((i * 37) & 255, (i * 11 + 5) & 255, 255 - (i & 255));
      img->SetLevelLUTColor(i, static_cast<vcl::TColor>(c));
      lut += std::to_string(c) + ",";
    }
    {
      std::ofstream(dir + "/lut.txt") << lut;
    }
    img->WindowLevelConvert = true;
    ASSERT_EQ(img->WindowLevel(), 1);
    EXPECT_EQ(img->BitmapBits(), 24);
    const std::string want = dir + "/want.ppm";
    // The table length is a power of two, so n - 1 masks the window. With low 5 and 1024 entries,
    // the value 7919 picks entry 247; with low 2 and 256 entries, 3823 >> 2 = 955 picks entry 187.
    const std::string py = "import numpy as np,sys\n"
                           "r=np.loadtxt(sys.argv[6],np.int64);v=r[2:].reshape(r[0],r[1]);low=int(sys.argv[2]);n=int(sys.argv[3])\n"
                           "t=np.array([int(x) for x in open(sys.argv[4]).read().split(\",\") if x],np.int64)\n"
                           "c=t[(v>>low)&(n-1)];h,w=v.shape\n"
                           "rgb=np.stack([c&255,(c>>8)&255,(c>>16)&255],-1).astype(np.uint8)\n"
                           "open(sys.argv[5],\"wb\").write(b\"P6 %d %d 255\\n\"%(w,h)+rgb.tobytes())\n";
    ASSERT_EQ(Sh("/usr/bin/python3 -c '" + py + "' '" + f + "' " + std::to_string(low) + " " + std::to_string(n) + " '" +
                 dir + "/lut.txt' '" + want + "' '" + dir + "/values.txt'"),
              0);
    int w = 0, h = 0;
    const std::vector<BYTE> px = Ppm(want, &w, &h);
    EXPECT_EQ(img->BitmapWidth(), w);
    EXPECT_TRUE(Rgb(img->GetBitmap()) == px);
    EXPECT_EQ(img->LevelLowBit(), 0);
    EXPECT_EQ(img->LevelHighBit(), 0);
  }
}

// A table built for one window and then left by a change of the bits is
// built again at its next use, never read past its end.
TEST_F(WindowLevel, StaleTableIsBuiltAgain) {
  ASSERT_EQ(img->Load(Dicom(16), 0, 1, 1), 1);
  img->SetLevelHighBit(15);
  img->SetLevelLowBit(8);
  // Writing an entry brings the 256-entry table for bits 8 to 15 into being; the next line then
  // widens the window under it.
  img->SetLevelLUTColor(3, vcl::clRed);
  img->SetLevelLowBit(0);  // 65536 entries now, the table had 256
  EXPECT_EQ(img->WindowLevel(), 1);
  // The outcome is 8 bits deep, where the colour table in ConvertEqualsNumpy led to 24.
  EXPECT_EQ(img->BitmapBits(), 8);
}
