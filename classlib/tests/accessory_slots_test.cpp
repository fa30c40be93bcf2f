// The accessory classes' virtual members in their documented slot order.
#include <yx/yxclasslib.h>

#include "slots.h"

#include <gtest/gtest.h>

namespace {

// Classes whose destructor is slot 1.
template <class M> size_t First(M m) { return Slot(m, 1); }
// Classes without a virtual destructor.
template <class M> size_t NoDestructor(M m) { return Slot(m, 1000); }

// Compares the slot of each listed virtual member with a fixed number, counting from 1. Code built
// against these classes calls by slot, so inserting or reordering virtual members in a header
// makes this fail. Only selected members are checked.
TEST(AccessorySlots, InOrder) {
    using R = YBitmapRgn;
    EXPECT_EQ(First(&R::IsValid), 2u);
    EXPECT_EQ(First(&R::SetBitmap), 3u);
    EXPECT_EQ(First(&R::Free), 4u);
    EXPECT_EQ(First(&R::CreateMaskFromBitmapRgn), 5u);
    // IsPtInRgn is overloaded, so the cast picks which overload's member pointer is meant; without
    // it the template argument cannot be deduced.
    EXPECT_EQ(First(static_cast<int (R::*)(int, int)>(&R::IsPtInRgn)), 6u);
    EXPECT_EQ(First(static_cast<int (R::*)(POINT *)>(&R::IsPtInRgn)), 7u);
    EXPECT_EQ(First(&R::SetRgnPolygon), 13u);
    EXPECT_EQ(First(&R::GetRgnArea), 17u);
    EXPECT_EQ(First(&R::BitmapHasRgn), 20u);

    EXPECT_EQ(First(&YPrint::SetBitmap), 2u);
    EXPECT_EQ(First(&YPrint::Print), 3u);
    EXPECT_EQ(First(&YPrint::PrintFast), 4u);

    EXPECT_EQ(First(&YScanner::SetWindow), 2u);
    EXPECT_EQ(First(&YScanner::SetBitmap), 3u);
    // The two YScanner members above take slots 2 and 3, and the first members checked for YTwain
    // and YIsis follow at 4.
    EXPECT_EQ(First(&YTwain::EnumSourcesCallBack), 4u);
    EXPECT_EQ(First(&YTwain::AcquireCallBack), 5u);
    EXPECT_EQ(First(&YTwain::Acquire), 6u);
    EXPECT_EQ(First(&YTwain::SetProperties), 10u);
    EXPECT_EQ(First(&YTwain::CloseSession), 12u);
    EXPECT_EQ(First(&YIsis::AcquireMultiCallBack), 4u);
    EXPECT_EQ(First(&YIsis::IsAvailable), 5u);
    EXPECT_EQ(First(&YIsis::AcquireMulti), 7u);
    EXPECT_EQ(First(&YIsis::GetTagLong), 14u);
    EXPECT_EQ(First(&YIsis::SetScanOptions), 15u);

    // With no destructor among the virtual members, numbering starts at 1 for the first callback.
    EXPECT_EQ(NoDestructor(&YImageListControl::MsgProcCallBack), 1u);
    EXPECT_EQ(NoDestructor(&YImageListControl::ItemSelected), 2u);

    // the screen capture's destructor is slot 3
    using S = YScreenCapture;
    // The destructor sits between the callbacks and the rest: they take 1 and 2, and SetBitmap
    // comes after it at 4.
    EXPECT_EQ(Slot(&S::ScreenCaptureCallBack, 3), 1u);
    EXPECT_EQ(Slot(&S::CaptureHotKeyCallBack, 3), 2u);
    EXPECT_EQ(Slot(&S::SetBitmap, 3), 4u);
    EXPECT_EQ(Slot(&S::IsValid, 3), 5u);
    EXPECT_EQ(Slot(&S::SetDefaultObjectOptions, 3), 14u);
    EXPECT_EQ(Slot(&S::CaptureWallpaper, 3), 15u);
    EXPECT_EQ(Slot(&S::CaptureWindow, 3), 20u);
    EXPECT_EQ(Slot(&S::CaptureAreaOptionDlg, 3), 24u);
    EXPECT_EQ(Slot(&S::SetCaptureOptionDlg, 3), 27u);
    EXPECT_EQ(Slot(&S::CaptureGetResCount, 3), 30u);

    // the handle owners' destructors are virtual: their callbacks follow it
    EXPECT_EQ(First(&YContainer::ContainerCallBack), 2u);
    EXPECT_EQ(First(&YToolbar::ToolbarCallBack), 2u);
    EXPECT_EQ(First(&YAutomation::EnumContainersCallBack), 2u);
}

} // namespace
