// Putting bitmaps into the control: the Bitmap writer by copy and by
// reference, nil, self assignment, and the OCXBitmap block both ways.
#include "imagekit.h"

#include <yx/yxcom.h>
#include <yx/yxcomraster.h>

#include "handover.h"

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;
using imagekit::Pixels;

namespace {

int ListCount(TYORLImage *c) {
  uint32_t n = 0;
  if (c->BitmapList()) Y_GetBitmapListCount(c->BitmapList(), &n);
  return static_cast<int>(n);
}

bool AllZero(const struct_YORL_Bitmap &b) {
  const auto *p = reinterpret_cast<const unsigned char *>(&b);
  for (size_t i = 0; i < sizeof b; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

class HandOver : public ImageTest {};

// Each case: RefBitmap, the source, and what the control and the source
// hold afterwards.
TEST_F(HandOver, BitmapWriterCopiesOrMoves) {
  for (bool ref : {false, true}) {
    SCOPED_TRACE(ref ? "RefBitmap" : "copy");
    img->SetRefBitmap(ref);
    struct_YORL_Bitmap src;
    MakeBitmap(&src, 40, 30, 3);
    const std::vector<BYTE> want = Pixels(&src);
    void *data = src.pData;
    img->SetBitmap(&src);
    EXPECT_EQ(img->LastError(), 1);
    ASSERT_TRUE(img->ImagePresent());
    ASSERT_NE(img->GetBitmap(), nullptr);
    EXPECT_EQ(Pixels(img->GetBitmap()), want);
    EXPECT_EQ(img->BitmapWidth(), 40);
    EXPECT_EQ(img->BitmapHeight(), 30);
    EXPECT_EQ(img->SrcWidth(), 40);
    if (ref) {
      // one owner: the control took the image, the source handle is zeroed
      EXPECT_TRUE(AllZero(src));
      EXPECT_EQ(img->GetBitmap()->pData, data);
    } else {
      EXPECT_TRUE(IsAllocated(&src));
      EXPECT_NE(img->GetBitmap()->pData, data);
      Y_FreeBitmap(&src);
    }
  }
  EXPECT_EQ(ListCount(img), 1);
}

// nil drops the current item; the item then at the index is shown, and an
// empty list leaves the control empty.
TEST_F(HandOver, NilDropsTheCurrentItem) {
  struct_YORL_Bitmap a;
  MakeBitmap(&a, 10, 10, 1);
  img->SetBitmap(&a);
  img->SetBitmap(nullptr);
  EXPECT_FALSE(img->ImagePresent());
  EXPECT_EQ(img->GetBitmap(), nullptr);
  EXPECT_EQ(img->BitmapList(), nullptr);
  EXPECT_EQ(img->LastError(), 1);
  // on an empty control nil changes nothing and succeeds
  img->SetBitmap(nullptr);
  EXPECT_EQ(img->LastError(), 1);
  Y_FreeBitmap(&a);
}

// The control's own Bitmap, or a handle that shares its image data, given
// back: nothing changes and nothing is zeroed, with RefBitmap on or off.
TEST_F(HandOver, SelfAssignmentChangesNothing) {
  struct_YORL_Bitmap a;
  MakeBitmap(&a, 20, 12, 9);
  const std::vector<BYTE> want = Pixels(&a);
  img->SetBitmap(&a);
  Y_FreeBitmap(&a);
  for (bool ref : {false, true}) {
    SCOPED_TRACE(ref ? "RefBitmap" : "copy");
    img->SetRefBitmap(ref);
    int changes = 0;
    img->OnChange = [&](vcl::TObject *) { ++changes; };
    void *data = img->GetBitmap()->pData;
    img->SetBitmap(img->GetBitmap());
    EXPECT_EQ(img->LastError(), 1);
    ASSERT_TRUE(img->ImagePresent());
    EXPECT_EQ(img->GetBitmap()->pData, data);
    EXPECT_EQ(Pixels(img->GetBitmap()), want);
    EXPECT_EQ(changes, 0);
    // a copy of the handle shares the item's data
    struct_YORL_Bitmap alias;
    std::memcpy(&alias, img->GetBitmap(), sizeof alias);
    img->SetBitmap(&alias);
    EXPECT_EQ(Pixels(img->GetBitmap()), want);
    EXPECT_FALSE(AllZero(alias));
    EXPECT_EQ(ListCount(img), 1);
  }
}

// A copy that fails leaves the control empty and reports through the
// writer (raised with method errors on, kept in LastError with them off).
TEST_F(HandOver, FailedCopyEmptiesTheControl) {
  struct_YORL_Bitmap a;
  MakeBitmap(&a, 10, 10);
  img->SetBitmap(&a);
  struct_YORL_Bitmap hollow;
  Y_InitBitmap(&hollow, 10, 10, 24);  // sized but holding no data
  EXPECT_THROW(img->SetBitmap(&hollow), EYorlImageError);
  EXPECT_NE(img->LastError(), 1);
  EXPECT_FALSE(img->ImagePresent());
  img->SetEnableMethodErrors(false);
  img->SetBitmap(&a);
  img->SetBitmap(&hollow);
  EXPECT_NE(img->LastError(), 1);
  EXPECT_FALSE(img->ImagePresent());
  Y_FreeBitmap(&a);
}

// The OCXBitmap block: the same block and copy on a second read, known to
// the hand-over table while it lives, forgotten when the image changes;
// another control takes it; nil frees it.
TEST_F(HandOver, OCXBitmapReadTwiceThenChanged) {
  EXPECT_EQ(img->GetOCXBitmap(), nullptr);
  struct_YORL_Bitmap a;
  MakeBitmap(&a, 16, 8, 5);
  const std::vector<BYTE> want = Pixels(&a);
  img->SetBitmap(&a);
  Y_FreeBitmap(&a);
  HGLOBAL first = img->GetOCXBitmap();
  ASSERT_NE(first, nullptr);
  auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(first));
  void *copy = rec->pData;
  GlobalUnlock(first);
  EXPECT_NE(copy, img->GetBitmap()->pData);
  EXPECT_EQ(img->GetOCXBitmap(), first);
  rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(first));
  EXPECT_EQ(rec->pData, copy);
  GlobalUnlock(first);
  EXPECT_EQ(YxHandOverKind(first), YXHANDOVER_RECORD);

  TYORLImage *other = NewImage("YORLImage2", form);
  other->SetRefBitmap(true);
  other->SetOCXBitmap(first);
  EXPECT_EQ(other->LastError(), 1);
  EXPECT_EQ(Pixels(other->GetBitmap()), want);
  EXPECT_TRUE(other->RefBitmap());
  // the block still holds its own copy
  rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(first));
  EXPECT_TRUE(IsAllocated(rec));
  GlobalUnlock(first);

  img->SetBitmapXRes(300);  // the image changed: the copy goes
  EXPECT_EQ(YxHandOverKind(first), 0);
  HGLOBAL second = img->GetOCXBitmap();
  ASSERT_NE(second, nullptr);
  img->SetOCXBitmap(nullptr);
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_EQ(YxHandOverKind(second), 0);
}

// A hand-over block such as the main control and the COM objects give out
// is copied even with RefBitmap on: its owner keeps its image.
TEST_F(HandOver, HandOverBlockIsCopiedEvenByReference) {
  struct_YORL_Bitmap owned;
  MakeBitmap(&owned, 12, 9, 7);
  const std::vector<BYTE> want = Pixels(&owned);
  yxcom::HandOverBlock block;
  ASSERT_TRUE(block.Valid());
  ASSERT_NE(block.BuildHandOver(&owned, nullptr, nullptr, 0), nullptr);
  img->SetRefBitmap(true);
  img->SetOCXBitmap(block.Handle());
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_TRUE(img->RefBitmap());
  EXPECT_TRUE(IsAllocated(&owned));
  EXPECT_EQ(Pixels(img->GetBitmap()), want);
  EXPECT_NE(img->GetBitmap()->pData, owned.pData);
  Y_FreeBitmap(&owned);
}

// Global blocks the hand-over table does not know are never read: a block
// that looks like a bitmap record with pointers into nowhere gives -13.
TEST_F(HandOver, ForeignBlockIsRefused) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(struct_YORL_Bitmap));
  auto *fake = static_cast<struct_YORL_Bitmap *>(GlobalLock(h));
  fake->nWidth = fake->nHeight = 100;
  fake->nBitsPerPixel = 24;
  fake->uFlags = 1;
  fake->pData = reinterpret_cast<void *>(0x10);
  GlobalUnlock(h);
  try {
    img->SetOCXBitmap(h);
    ADD_FAILURE() << "no exception";
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nError code: -13\nOCXBitmap: Invalid parmameter passed ");
  }
  EXPECT_EQ(img->LastError(), -13);
  EXPECT_FALSE(img->ImagePresent());
  // a forged integer is refused the same way
  img->SetEnableMethodErrors(false);
  img->SetOCXBitmap(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(0x7ffff123)));
  EXPECT_EQ(img->LastError(), -13);
  GlobalFree(h);
}

// The view perspective writer: 1 is refused with -16, 2 turns the data.
TEST_F(HandOver, ViewPerspectiveWriter) {
  EXPECT_THROW(img->SetBitmapView(2), EYorlImageError);
  EXPECT_EQ(img->LastError(), -2);
  struct_YORL_Bitmap a;
  MakeBitmap(&a, 6, 4, 2);
  img->SetBitmap(&a);
  img->SetEnableMethodErrors(false);
  img->SetBitmapView(1);
  EXPECT_EQ(img->LastError(), -16);
  img->SetBitmapView(2);
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_EQ(img->ViewPerspective(), 2);
  EXPECT_EQ(img->GetBitmap()->nViewPerspective, 2);
  Y_FreeBitmap(&a);
}

// The dialog component changed the bitmap in place and says so with 0x87D0:
// the control takes the image as changed (its OCXBitmap copy goes), and
// refuses while an operation of its own runs.
TEST_F(HandOver, DataUpdatedMessage) {
  struct_YORL_Bitmap a;
  MakeBitmap(&a, 8, 8, 1);
  img->SetRefBitmap(true);
  img->SetBitmap(&a);
  HGLOBAL copy = img->GetOCXBitmap();
  int changes = 0;
  img->OnChange = [&](vcl::TObject *) { ++changes; };
  SendMessageA(img->Handle(), 0x87D0, 0, 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(YxHandOverKind(copy), 0);
  img->OnStatus = [&](vcl::TObject *, int) {
    SendMessageA(img->Handle(), 0x87D0, 0, 0);
    EXPECT_EQ(img->LastError(), 0);
  };
  img->SetStatus(true);
  changes = 0;
  img->ChangeImage("Invert", [](struct_YORL_Bitmap *b) {
    void *user = nullptr;
    STATUSCALLBACK cb = Y_GetStatusCallBack(&user);
    return cb ? cb(50, user) : 1;
  });
  EXPECT_EQ(changes, 1);  // the operation's own OnChange only
}
