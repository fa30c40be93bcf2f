// The change protocol and the progress road: a stopped operation puts the
// image back and fires no OnChange, nested controls get their own
// progress, a second operation inside one is refused, and the message of
// a failing operation.
#include "imagekit.h"

#include <algorithm>

#include <yx/yximgproc.h>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;
using imagekit::Pixels;

class Change : public ImageTest {
 protected:
  void Give(TYORLImage *c, int w = 64, int h = 48) {
    struct_YORL_Bitmap a;
    MakeBitmap(&a, w, h, 11);
    c->SetBitmap(&a);
    Y_FreeBitmap(&a);
  }
  static int Invert(TYORLImage *c) { return c->ChangeImage("Invert", [](struct_YORL_Bitmap *b) { return Y_InvertBitmap(b); }); }
};

TEST_F(Change, InvertRunsWithProgressAndOneChange) {
  Give(img);
  const std::vector<BYTE> before = Pixels(img->GetBitmap());
  int changes = 0, calls = 0;
  img->OnChange = [&](vcl::TObject *) { ++changes; };
  img->OnStatus = [&](vcl::TObject *s, int) {
    EXPECT_EQ(s, img);
    EXPECT_EQ(img->GetBitmap(), nullptr);  // the operation has the bitmap open
    ++calls;
  };
  img->SetStatus(true);
  EXPECT_EQ(Invert(img), 1);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(changes, 1);
  const std::vector<BYTE> after = Pixels(img->GetBitmap());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0], 255 - before[0]);
  EXPECT_FALSE(img->StatusCallBackSet());
  EXPECT_EQ(TYORLImage::StatusChainHead(), nullptr);
}

// A handler that turns progress off stops the operation: status 0, the
// image as it was, no OnChange; raised only with method errors on.
TEST_F(Change, StopThroughOnStatus) {
  Give(img);
  const std::vector<BYTE> before = Pixels(img->GetBitmap());
  int changes = 0, calls = 0;
  for (bool errors : {false, true}) {
    SCOPED_TRACE(errors ? "method errors" : "quiet");
    img->SetEnableMethodErrors(errors);
    changes = calls = 0;
    img->OnChange = [&](vcl::TObject *) { ++changes; };
    img->OnStatus = [&](vcl::TObject *, int) {
      if (++calls == 2) img->SetStatus(false);
    };
    img->SetStatus(true);
    if (errors) {
      try {
        Invert(img);
        ADD_FAILURE() << "no exception";
      } catch (const EYorlImageError &e) {
        EXPECT_EQ(e.Message, "YORLImage1 \nError code: 0\nInvert: Function not successful ");
      }
    } else {
      EXPECT_EQ(Invert(img), 0);
    }
    EXPECT_EQ(img->LastError(), 0);
    EXPECT_TRUE(TYORLImage::OperationStopped());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Pixels(img->GetBitmap()), before);
    EXPECT_FALSE(img->EnableProgressEvent());
  }
  // turning progress off with no operation running stops nothing later
  img->SetStatus(false);
  img->SetEnableMethodErrors(true);
  EXPECT_EQ(Invert(img), 1);
  EXPECT_FALSE(TYORLImage::OperationStopped());
  EXPECT_EQ(changes, 1);
}

// The first control's handler processes the second: the second's progress
// goes to its own handler, and the first gets progress again afterwards.
TEST_F(Change, NestedControlsGetTheirOwnProgress) {
  TYORLImage *second = NewImage("YORLImage2", form);
  Give(img);
  Give(second);
  std::vector<std::string> seen;
  bool nested = false;
  img->OnStatus = [&](vcl::TObject *s, int) {
    seen.push_back("1");
    EXPECT_EQ(s, img);
    if (!nested) {
      nested = true;
      EXPECT_EQ(Invert(second), 1);
      seen.push_back("back");
    }
  };
  second->OnStatus = [&](vcl::TObject *s, int) {
    EXPECT_EQ(s, second);
    seen.push_back("2");
  };
  img->SetStatus(true);
  second->SetStatus(true);
  EXPECT_EQ(Invert(img), 1);
  const auto back = std::find(seen.begin(), seen.end(), "back");
  ASSERT_NE(back, seen.end());
  EXPECT_EQ(seen.front(), "1");
  EXPECT_GT(std::count(seen.begin(), back, "2"), 0);
  EXPECT_GT(std::count(back, seen.end(), "1"), 0);
  EXPECT_EQ(std::count(back, seen.end(), "2"), 0);
  EXPECT_EQ(TYORLImage::StatusChainHead(), nullptr);
}

// A second operation of the same control inside a running one is refused.
TEST_F(Change, ProcessingNotAllowedInsideAnOperation) {
  Give(img);
  int refused = 0;
  img->OnStatus = [&](vcl::TObject *, int) {
    if (refused) return;
    try {
      Invert(img);
    } catch (const EYorlImageError &e) {
      ++refused;
      EXPECT_EQ(e.Message, "YORLImage1 \nError code: 0\nProcessing not allowed: Function not successful ");
    }
    EXPECT_THROW(img->SetBitmap(nullptr), EYorlImageError);
  };
  img->SetStatus(true);
  img->SetEnableMethodErrors(false);  // the refusal raises whatever the switch says
  EXPECT_EQ(Invert(img), 1);
  EXPECT_EQ(refused, 1);
  EXPECT_TRUE(img->ImagePresent());
}

// The three-line message of a failing operation with method errors on;
// with them off only LastError keeps the status; a missing image raises.
TEST_F(Change, FailureMessagesAndLastError) {
  try {
    Invert(img);
    ADD_FAILURE();
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nInvert: Image not allocated.");
  }
  EXPECT_EQ(img->LastError(), -2);
  Give(img);
  auto fail = [](struct_YORL_Bitmap *) { return -13; };
  try {
    img->ChangeImage("Smooth", fail);
    ADD_FAILURE();
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nError code: -13\nSmooth: Invalid parmameter passed ");
    EXPECT_STREQ(e.ClassName(), "EYorlImageError");
  }
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->ChangeImage("Smooth", fail), -13);
  EXPECT_EQ(img->LastError(), -13);
  EXPECT_EQ(img->GetErrorMessage(), "Invalid parmameter passed");
  img->ResetMethodErrors();
  img->SetEnableMethodErrors(true);
  img->RestoreMethodErrors();
  EXPECT_FALSE(img->EnableMethodErrors());
  try {
    img->InvalidPropertyValue("PaintGamma");
    ADD_FAILURE();
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \n PaintGamma: Invalid value passed.");
  }
  EXPECT_EQ(img->LastError(), -13);
}
