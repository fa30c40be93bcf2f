// The Bitmap hand-over between the main control and a companion owner: a
// picture made by ImageMagick, loaded by one main control, taken by the
// owner (or an image-list item), handed on to a second main control, equal
// at every step.
#include "ctlframe.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Follows one picture through a chain of Bitmap properties and compares it at each stop.
// ImageMagick writes a file, a first control loads it, and its Bitmap value goes to an owner or an
// image-list item, whose own value then goes to a second control. Values travel as 32-bit numbers
// in VARIANTs, and OpenHandOver turns them back into records for comparison. The servers must be
// registered before the hosts create their controls.
VARIANT Text(const std::string &s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(std::u16string(s.begin(), s.end()).c_str());
    return v;
}
VARIANT Short(SHORT n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = n;
    return v;
}

// Compares only the bytes that hold pixels, stepping by each record's own row length, so different
// padding doesn't count as a difference. A 13-pixel row at 24 bits is 39 bytes, and at 1 bit it is
// (13 + 7) / 8 = 2.
bool Same(const struct_YORL_Bitmap *a, const struct_YORL_Bitmap *b) {
    if (a->nWidth != b->nWidth || a->nHeight != b->nHeight || a->nBitsPerPixel != b->nBitsPerPixel) return false;
    // rows as each record lays them out
    const int bytes = (a->nWidth * a->nBitsPerPixel + 7) / 8;
    for (int y = 0; y < a->nHeight; ++y)
        if (std::memcmp(static_cast<const BYTE *>(a->pData) + static_cast<size_t>(y) * a->nBytesPerLine,
                        static_cast<const BYTE *>(b->pData) + static_cast<size_t>(y) * b->nBytesPerLine, bytes))
            return false;
    return true;
}

// Asks the control afresh on each call and converts the answer to VT_I4, whatever integer type the
// property has.
LONG BitmapValue(YxComTestHost &host) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(host.Get(u"Bitmap", &v), S_OK);
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    return v.lVal;
}

class MainControlHandOver : public YxComKit {};

TEST_F(MainControlHandOver, PictureThroughTheOwnerAndBack) {
    const std::string pic = RegistryDir() + "/gradient.ppm";
    // The picture is made at run time in the test's registry directory, so the test needs
    // ImageMagick's convert at this path.
    ASSERT_EQ(std::system(("/usr/bin/convert -size 13x7 gradient:red-blue '" + pic + "'").c_str()), 0);
    ASSERT_EQ(RegisterServer(YX_OCX_SO), S_OK);
    YxComTestHost first, second;
    ASSERT_EQ(first.Create(u"Yorl.YorlCtrl.121", "handover host", 100, 80), S_OK);
    ASSERT_EQ(second.Create(u"Yorl.YorlCtrl.121", "handover host", 100, 80), S_OK);
    VARIANT r;
    VariantInit(&r);
    VARIANT name = Text(pic);
    const HRESULT loaded = first.Call(u"Load", {name, Short(0), YxComLongArg(1), YxComLongArg(1)}, &r);
    // The name is released before the result is checked, because a failed ASSERT returns at once
    // and would leave the string allocated.
    VariantClear(&name);
    ASSERT_EQ(loaded, S_OK);
    // The call succeeding is not enough: the method's own return value must be 0 as well.
    ASSERT_EQ(r.iVal, 0);

    yxctl::BitmapOwner owner;
    bool force = true;
    ASSERT_EQ(owner.Put(BitmapValue(first), &force), 1);
    EXPECT_FALSE(force);
    {
        // The inner block closes this view before the owner's value is passed on.
        yxcom::HandOverView loaded;
        ASSERT_EQ(yxcom::OpenHandOver(BitmapValue(first), &loaded), 1);
        EXPECT_EQ(owner.Record()->nWidth, 13);
        EXPECT_EQ(owner.Record()->nHeight, 7);
        EXPECT_TRUE(Same(loaded.Bitmap(), owner.Record()));
    }
    // and on to the second control through the owner's own block
    ASSERT_EQ(second.Put(u"Bitmap", YxComLongArg(owner.Get())), S_OK);
    yxcom::HandOverView back;
    ASSERT_EQ(yxcom::OpenHandOver(BitmapValue(second), &back), 1);
    // The second control is compared with the owner, which was compared with the first, so the
    // three hold the same picture.
    EXPECT_TRUE(Same(back.Bitmap(), owner.Record()));
    first.Destroy();
    second.Destroy();
}

TEST_F(MainControlHandOver, PictureThroughAnImageListItemAndBack) {
    const std::string pic = RegistryDir() + "/swirl.ppm";
    ASSERT_EQ(std::system(("/usr/bin/convert -size 17x11 gradient:orange-navy -swirl 90 '" + pic + "'").c_str()), 0);
    ASSERT_EQ(RegisterServer(YX_OCX_SO), S_OK);
    // The image list lives in its own module, so this test registers two servers.
    ASSERT_EQ(RegisterServer(YX_IMAGELISTCTL_SO), S_OK);
    {
        YxComTestHost first, second, list;
        ASSERT_EQ(first.Create(u"Yorl.YorlCtrl.121", "handover host", 100, 80), S_OK);
        ASSERT_EQ(second.Create(u"Yorl.YorlCtrl.121", "handover host", 100, 80), S_OK);
        ASSERT_EQ(list.Create(u"YorlImgList.YorlImgListCtrl.121", "handover host", 200, 150), S_OK);
        VARIANT r;
        VariantInit(&r);
        VARIANT name = Text(pic);
        ASSERT_EQ(first.Call(u"Load", {name, Short(0), YxComLongArg(1), YxComLongArg(1)}, &r), S_OK);
        VariantClear(&name);
        ASSERT_EQ(r.iVal, 0);
        VARIANT label = Text("swirl");
        // Passes the first control's Bitmap value with a label; the new entry is then read back as
        // item 0.
        ASSERT_EQ(list.Call(u"Insert", {YxComLongArg(BitmapValue(first)), label, YxComLongArg(0)}, &r), S_OK);
        VariantClear(&label);
        EXPECT_EQ(r.iVal, 0);
        VARIANT item;
        VariantInit(&item);
        ASSERT_EQ(list.Get(u"Item", &item, {YxComLongArg(0)}), S_OK);
        // Must hold before pdispVal is used below.
        ASSERT_EQ(item.vt, VT_DISPATCH);
        // the item's picture on to the second control
        VARIANT handle;
        VariantInit(&handle);
        ASSERT_EQ(YxComCallByName(item.pdispVal, u"Bitmap", DISPATCH_PROPERTYGET, {}, &handle), S_OK);
        ASSERT_EQ(second.Put(u"Bitmap", YxComLongArg(handle.lVal)), S_OK);
        {
            yxcom::HandOverView a, b;
            ASSERT_EQ(yxcom::OpenHandOver(BitmapValue(first), &a), 1);
            ASSERT_EQ(yxcom::OpenHandOver(BitmapValue(second), &b), 1);
            // The width of the generated picture, which shows that the second control really took
            // it; two equal but empty images would not pass.
            EXPECT_EQ(b.Bitmap()->nWidth, 17);
            EXPECT_TRUE(Same(a.Bitmap(), b.Bitmap()));
        }
        // an item's picture set from a control leaves the control's intact
        ASSERT_EQ(YxComCallByName(item.pdispVal, u"Bitmap", DISPATCH_PROPERTYPUT, {YxComLongArg(BitmapValue(second))}),
                  S_OK);
        {
            // Both controls are read again after the item was given the second one's picture. Had
            // the item taken the pixels instead of copying them, the second would no longer match
            // the first.
            yxcom::HandOverView a, b;
            ASSERT_EQ(yxcom::OpenHandOver(BitmapValue(first), &a), 1);
            ASSERT_EQ(yxcom::OpenHandOver(BitmapValue(second), &b), 1);
            EXPECT_TRUE(Same(a.Bitmap(), b.Bitmap()));
        }
        // Gives back the item's reference while the list control still exists.
        VariantClear(&item);
        first.Destroy();
        second.Destroy();
        list.Destroy();
    }
}

} // namespace
