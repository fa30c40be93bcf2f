// Frames of the DICOM component as bitmaps, against pydicom's pixel arrays
// and dcmtk's decoders.
#include <Dicomvcl.h>

#include <Yorlvcl.h>

#include <gtest/gtest.h>
#include <yx/vcl/forms.h>
#include <yxplat_testing.h>

#include "dicomkit.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace yorlvcl;
using namespace dicomkit;

namespace {

std::string g_pixels;

// the 16-bit samples of a gray bitmap, row after row, as pydicom writes them
std::string Words(struct_YORL_Bitmap *b) {
  std::string out;
  std::vector<uint8_t> row(static_cast<size_t>(b->nBytesPerLine) + 4);
  for (int y = 0; y < b->nHeight; ++y) {
    Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(b->nWidth * 2));
    out.append(reinterpret_cast<const char *>(row.data()), static_cast<size_t>(b->nWidth) * 2);
  }
  return out;
}

class DicomPixels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_pixels = Fixtures();
    ASSERT_FALSE(g_pixels.empty()) << "the fixtures";
  }
  void SetUp() override {
    dc = std::make_unique<TYORLDicom>(nullptr);
    dc->SetName("YORLDicom1");
  }
  void Load(const char *file) {
    ASSERT_EQ(dc->LoadDS(g_pixels + "/" + file, 0), 1) << file;
    ASSERT_EQ(dc->FindFirstElement(0x7FE00010, false), 1) << file;
  }
  std::unique_ptr<TYORLDicom> dc;
};

TEST_F(DicomPixels, FramesEqualPydicomsPixelArrays) {
  for (const char *file : {"native16.dcm", "rle.dcm", "jpegll.dcm", "implicit.dcm", "big.dcm"}) {
    Load(file);
    ASSERT_EQ(dc->BitmapCount(), 3) << file;
    for (uint32_t k = 0; k < 3; ++k) {
      ASSERT_EQ(dc->GetBitmapValue(k, 0, ORDER_GRAY), 1) << file << " frame " << k;
      struct_YORL_Bitmap *b = dc->Bitmap();
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(b->nBitsPerPixel, 16);
      EXPECT_EQ(Words(b), Slurp(g_pixels + "/frame" + std::to_string(k) + ".raw")) << file << " frame " << k;
    }
    ASSERT_EQ(dc->GetImageInformation(0), 1);
    EXPECT_EQ(dc->Rows(), 12u);
    EXPECT_EQ(dc->Columns(), 16u);
    EXPECT_EQ(dc->BitsAllocated(), 16u);
    EXPECT_EQ(dc->Frames(), 3u);
    EXPECT_EQ(dc->PhotometricString(), "MONOCHROME2");
    // past the last frame: -13, and no image is left
    dc->SetEnableMethodErrors(false);
    EXPECT_EQ(dc->GetBitmapValue(3, 0, ORDER_GRAY), -13);
    dc->SetEnableMethodErrors(true);
  }
  // the list road gives the same frames
  Load("rle.dcm");
  ASSERT_EQ(dc->GetBitmapListValue(1, 2, 0, ORDER_GRAY), 1);
  EXPECT_EQ(dc->BitmapListCount(), 2);
  dc->SetEnableMethodErrors(false);
  EXPECT_EQ(dc->GetBitmapListValue(2, 2, 0, ORDER_GRAY), -13);
}

TEST_F(DicomPixels, EncodedFramesComeBackThroughDcmtk) {
  for (const auto &c : {std::pair<int, const char *>{DICOM_IMAGE_COMPRESSION_RLE, "dcmdrle"},
                        {DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS, "dcmdjpeg"}}) {
    Load("native16.dcm");
    ASSERT_EQ(dc->GetBitmapValue(0, 0, ORDER_GRAY), 1);
    ASSERT_EQ(dc->SetBitmapValue(c.first, DICOM_IMAGE_PHOTOMETRIC_MONOCHROME2, 16, 0), 1) << c.second;
    EXPECT_EQ(dc->BitmapCount(), 1);
    const std::string out = g_pixels + "/encoded.dcm", plain = g_pixels + "/decoded.dcm",
                      raw = g_pixels + "/decoded.raw";
    ASSERT_EQ(dc->SaveDS(out, DS_METAHEADER_PRESENT), 1);
    ASSERT_EQ(std::system((std::string(c.second) + " '" + out + "' '" + plain + "'").c_str()), 0) << c.second;
    ASSERT_EQ(std::system(("/usr/bin/python3 " YX_DICOM_FIXTURES_PY " frame '" + plain + "' 0 '" + raw + "'").c_str()), 0);
    EXPECT_EQ(Slurp(raw), Slurp(g_pixels + "/frame0.raw")) << c.second;
  }
  // without an image there is nothing to encode
  dc->SetBitmap(nullptr);
  dc->SetEnableMethodErrors(false);
  EXPECT_EQ(dc->SetBitmapValue(DICOM_IMAGE_COMPRESSION_RLE, 1, 16, 0), -2);
}

TEST_F(DicomPixels, ProgressAndAHandlerThatStops) {
  Load("native16.dcm");
  std::vector<int> seen;
  dc->OnProgressStatus = [&](TObject *sender, int percent) {
    EXPECT_EQ(sender, dc.get());
    seen.push_back(percent);
  };
  ASSERT_EQ(dc->GetBitmapValue(0, 0, ORDER_GRAY), 1);
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.back(), 100);
  // a copy of the frame goes in as a fourth, with progress
  struct_YORL_Bitmap copy{};
  ASSERT_EQ(Y_CopyBitmap(&copy, dc->Bitmap()), 1);
  seen.clear();
  ASSERT_EQ(dc->InsertBitmapValue(&copy, 3, DICOM_IMAGE_COMPRESSION_RLE, 1, 16, 0), 1);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(dc->BitmapCount(), 4);
  EXPECT_EQ(dc->DeleteBitmapValue(3, 1), 1);
  EXPECT_EQ(dc->BitmapCount(), 3);
  Y_FreeBitmap(&copy);
  // a handler that stops: -100 after one call, no image
  seen.clear();
  dc->OnProgressStatus = [&](TObject *, int percent) {
    seen.push_back(percent);
    dc->SetEnableProgressEvent(false);
  };
  dc->SetEnableMethodErrors(false);
  EXPECT_EQ(dc->GetBitmapValue(1, 0, ORDER_GRAY), -100);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(dc->Bitmap(), nullptr);
  EXPECT_EQ(dc->GetErrorMsg(), GetErrorStr(-100));
  // a handler cannot pull the data set or the image from under the decode
  dc->SetEnableProgressEvent(true);
  int refused = 0;
  dc->OnProgressStatus = [&](TObject *, int) {
    dc->ResetDS();
    dc->SetBitmap(nullptr);
    refused += dc->LastError() == -13;
  };
  EXPECT_EQ(dc->GetBitmapValue(2, 0, ORDER_GRAY), 1);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(dc->BitmapCount(), 3);
  EXPECT_EQ(Words(dc->Bitmap()), Slurp(g_pixels + "/frame2.raw"));
  // a handler's exception stops the decode and reaches the caller
  dc->OnProgressStatus = [&](TObject *, int) { throw vcl::Exception("from the handler"); };
  try {
    dc->GetBitmapValue(0, 0, ORDER_GRAY);
    ADD_FAILURE() << "nothing raised";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message, "from the handler");
  }
  EXPECT_EQ(dc->Bitmap(), nullptr);
}

// The demo's road: the image control takes the frame by reference, so the
// component's handle is zeroed and exactly one owner frees the image.
TEST_F(DicomPixels, TheImageControlTakesTheFrameByReference) {
  YxTestSetScreen(24, 1024, 768, nullptr, 0);
  auto *form = new vcl::TForm(vcl::Application);
  auto *img = new TYORLImage(form);
  img->SetParent(form);
  img->SetRefBitmap(true);
  Load("native16.dcm");
  ASSERT_EQ(dc->GetBitmapValue(1, 0, ORDER_GRAY), 1);
  img->SetBitmap(dc->Bitmap());
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_EQ(dc->Bitmap(), nullptr) << "the handle went over";
  ASSERT_NE(img->GetBitmap(), nullptr);
  EXPECT_EQ(Words(img->GetBitmap()), Slurp(g_pixels + "/frame1.raw"));
  dc.reset();  // frees nothing the control holds
  delete form;
}

}  // namespace
