// The OLE DB bitmap control in a headless container over the SQLite
// provider: a Raster's bitmap used in place and replaced by row moves (its
// list slot holding the new image), the control's own bitmap handed out as a
// block, design-time refusals, and a copy of the control alone in a folder,
// which works without the annotation engine.
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators
#include "yxcomoledbctl.h"

#include <yx/yxannotate.h>
#include <yx/yxcomraster.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <gtest/gtest.h>
#include <handover.h>
#include <pnm_oracle.h>
#include <tests/bound_test.h>
#include <tests/oledb_form.h>
#include <tests/raster_pixels.h>
#include <yxcom_testing.h>
#include <yxcom_testkit.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bound_test::ErrorText;
using oledb_form::Text;

const OLECHAR *const kProgId = u"YorlOLEDB.YorlOleDBCtrl.121";
constexpr HRESULT kDesign = static_cast<HRESULT>(0x8000FEBFu);
constexpr HRESULT Raised(int status) { return static_cast<HRESULT>(0x800A0000u | unsigned(20000 - status)); }

// The pixels of a bitmap handed out as a block, as 8-bit RGB.
pnm_oracle::Image PixelsOf(LONG value) {
    yxcom::HandOverView view;
    pnm_oracle::Image out;
    if (yxcom::OpenHandOver(value, &view) != 1 || !view.Bitmap()) return out;
    return raster_pixels::OfBitmap(view.Bitmap());
}

class OleDbCtlTest : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
        ASSERT_EQ(RegisterServer(YX_OLEDBSQLITE_SO), S_OK);
        Module(YX_COMRASTER_SO);
        Module(YX_OLEDBSQLITE_SO);
        ASSERT_TRUE(db.Open());
    }
    void TearDown() override {
        Drop(host, ctl);
        host = nullptr;
        ctl = nullptr;
        db.Close();
        if (raster) raster->Release();
        SetErrorInfo(0, nullptr);
        YxComKit::TearDown();
        if (!lonely.empty()) std::system(("rm -rf '" + lonely + "'").c_str());
    }
    // the control from the path given, registered there
    void Start(const std::string &so, bool userMode = true) {
        ASSERT_EQ(RegisterServer(so), S_OK);
        Module(so);
        host = new YxComTestHost;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = userMode ? VARIANT_TRUE : VARIANT_FALSE;
        host->SetAmbient(-709, v);
        ASSERT_EQ(host->Create(kProgId, "oledb bitmap control host", 32, 32), S_OK);
        ASSERT_EQ(host->Control()->QueryInterface(IID_Iyxodbctl, reinterpret_cast<void **>(&ctl)), S_OK);
        ctl->put_EnableMethodErrors(VARIANT_FALSE);
    }
    static void Drop(YxComTestHost *h, Iyxodbctl *c) {
        if (c) c->Release();
        delete h;
    }
    void Bind() {
        ASSERT_EQ(ctl->putref_DataSource(db.source), S_OK);
        Text m(u"pics"), f(u"img");
        ASSERT_EQ(ctl->put_DataMember(m.b), S_OK);
        ASSERT_EQ(ctl->put_DataField(f.b), S_OK);
    }
    std::vector<SHORT> Fired(const char16_t *name) {
        std::vector<SHORT> out;
        for (const auto &e : host->Events())
            if (e.name == name && !e.args.empty()) out.push_back(e.args[0].iVal);
        return out;
    }
    LONG Bitmap() {
        LONG v = -1;
        EXPECT_EQ(ctl->get_Bitmap(&v), S_OK);
        return v;
    }

    oledb_form::Form db;
    YxComTestHost *host = nullptr;
    Iyxodbctl *ctl = nullptr;
    IYorlRaster *raster = nullptr;
    std::string lonely;
};

TEST_F(OleDbCtlTest, ARastersBitmapIsReplacedInPlaceAndItsListSlotHoldsIt) {
    Start(YX_COMOLEDBCTL_SO);
    ASSERT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&raster)), S_OK);
    SHORT r = 0;
    ASSERT_EQ(raster->CreateBitmap(5.0f, 5.0f, 24, &r), S_OK);
    YxComRecordingSink changes;
    ASSERT_EQ(changes.Connect(raster, DIID__YorlRasterEvents), S_OK);
    LONG block = 0;
    ASSERT_EQ(raster->get_Bitmap(&block), S_OK);
    ASSERT_NE(block, 0);
    ASSERT_EQ(ctl->put_Bitmap(block), S_OK);
    EXPECT_EQ(Bitmap(), block) << "the Raster's own block comes back";

    ASSERT_EQ(db.MoveTo(0), S_OK);
    Bind();
    EXPECT_EQ(Fired(u"DataLoaded"), (std::vector<SHORT>{0}));
    EXPECT_EQ(raster_pixels::MaxDiff(raster_pixels::Of(raster), db.Oracle(db.P("a.ppm"))), 0);
    host->ClearEvents();
    ASSERT_EQ(db.MoveTo(1), S_OK);
    EXPECT_EQ(Fired(u"DataLoaded"), (std::vector<SHORT>{0}));
    EXPECT_EQ(raster_pixels::MaxDiff(raster_pixels::Of(raster), db.Oracle(db.P("b.ppm"))), 0);
    // the owner heard of each change and stored the handle in its list
    bool told = false;
    for (const auto &e : changes.Events())
        if (e.id == 1 && !e.args.empty() && (e.args[0].lVal & 7) == 7) told = true;
    EXPECT_TRUE(told);
    SHORT count = 0;
    raster->get_BitmapListCount(&count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(raster->put_BitmapListIndex(0), S_OK);
    EXPECT_EQ(raster_pixels::MaxDiff(raster_pixels::Of(raster), db.Oracle(db.P("b.ppm"))), 0);

    // a dirty image goes from the Raster into the row
    ctl->put_DataSaveFormat(FILE_PPM_BINARY);
    ctl->put_DataSaveBits(24);
    ASSERT_EQ(raster->CreateBitmap(9.0f, 4.0f, 24, &r), S_OK);
    ASSERT_EQ(ctl->put_Bitmap(0), S_OK);
    ASSERT_EQ(raster->get_Bitmap(&block), S_OK);
    ASSERT_EQ(ctl->put_Bitmap(block), S_OK);
    ctl->put_DataDirty(VARIANT_TRUE);
    ASSERT_EQ(db.MoveTo(0), S_OK);
    ASSERT_TRUE(pnm_oracle::Run("cd '" + db.dir + "' && sqlite3 t.db \"SELECT writefile('row2.blob', img) FROM pics WHERE id = 2\" >/dev/null"));
    EXPECT_EQ(pnm_oracle::Capture("identify -format '%m %w %h' '" + db.P("row2.blob") + "'"), "PPM 9 4");

    // the owner goes: the control no longer reads its block
    changes.Disconnect();
    raster->Release();
    raster = nullptr;
    EXPECT_EQ(Bitmap(), 0);
    host->ClearEvents();
    ASSERT_EQ(db.MoveTo(1), S_OK);
    EXPECT_EQ(Fired(u"DataLoaded"), (std::vector<SHORT>{0}));
    const LONG own = Bitmap();
    ASSERT_NE(own, 0);
    // the row holds what was saved into it above
    EXPECT_EQ(raster_pixels::MaxDiff(PixelsOf(own), db.Oracle(db.P("row2.blob"))), 0);
}

TEST_F(OleDbCtlTest, TheOwnBitmapAndItsBlock) {
    Start(YX_COMOLEDBCTL_SO);
    EXPECT_EQ(Bitmap(), 0) << "empty at first";
    ASSERT_EQ(db.MoveTo(3), S_OK);
    Bind();
    const LONG own = Bitmap();
    ASSERT_NE(own, 0);
    EXPECT_EQ(raster_pixels::MaxDiff(PixelsOf(own), db.Oracle(db.P("d.bmp"))), 0);
    // a Raster copies it, or takes it by reference, whereupon the control has an empty 1 x 1 bitmap
    ASSERT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&raster)), S_OK);
    ASSERT_EQ(raster->put_Bitmap(own), S_OK);
    EXPECT_EQ(raster_pixels::MaxDiff(raster_pixels::Of(raster), db.Oracle(db.P("d.bmp"))), 0);
    raster->put_RefBitmap(VARIANT_TRUE);
    ASSERT_EQ(raster->put_Bitmap(Bitmap()), S_OK);
    EXPECT_EQ(raster_pixels::MaxDiff(raster_pixels::Of(raster), db.Oracle(db.P("d.bmp"))), 0);
    yxcom::HandOverView view;
    ASSERT_EQ(yxcom::OpenHandOver(Bitmap(), &view), 1);
    EXPECT_EQ(view.Bitmap()->nWidth, 1);
    // Bitmap 0 empties it; values that hold no bitmap are refused, forced
    ASSERT_EQ(ctl->put_Bitmap(0), S_OK);
    EXPECT_EQ(Bitmap(), 0);
    EXPECT_EQ(ctl->put_Bitmap(12345), Raised(-2));
    EXPECT_EQ(Bitmap(), 0);
    // the browser maps no property to a page
    IPerPropertyBrowsing *b = nullptr;
    ASSERT_EQ(ctl->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&b)), S_OK);
    CLSID page{};
    EXPECT_EQ(b->MapPropertyToPage(3, &page), E_INVALIDARG);
    EXPECT_EQ(b->MapPropertyToPage(4, &page), E_INVALIDARG);
    b->Release();
}

TEST_F(OleDbCtlTest, TheControlDrawsItsFrameAndIcon) {
    Start(YX_COMOLEDBCTL_SO);
    std::vector<BYTE> rgb(32 * 32 * 3);
    ASSERT_TRUE(host->ReadPixels(0, 0, 32, 32, rgb.data()));
    const auto at = [&](int x, int y) { return rgb.data() + (y * 32 + x) * 3; };
    // the black frame around the bounds, the icon's white drum inside
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(at(i, 0)[0] | at(i, 0)[1] | at(i, 0)[2], 0) << i;
        EXPECT_EQ(at(0, i)[0] | at(0, i)[1] | at(0, i)[2], 0) << i;
    }
    EXPECT_EQ(at(15, 8)[0] & at(15, 8)[1] & at(15, 8)[2], 255);
    EXPECT_EQ(at(15, 11)[0] | at(15, 11)[1] | at(15, 11)[2], 0) << "the line between two discs";
}

TEST_F(OleDbCtlTest, DesignModeRefusesTheBitmapBothWays) {
    Start(YX_COMOLEDBCTL_SO, false);
    LONG v = 0;
    EXPECT_EQ(ctl->get_Bitmap(&v), kDesign);
    EXPECT_EQ(ErrorText(), u"Get not supported in design mode");
    EXPECT_EQ(ctl->put_Bitmap(0), kDesign);
    EXPECT_EQ(ErrorText(), u"Put not supported in design mode");
    EXPECT_EQ(ctl->get_AnnContainer(&v), kDesign);
}

TEST_F(OleDbCtlTest, AnnotationsGoThroughTheEngineBesideTheControl) {
    Start(YX_COMOLEDBCTL_SO);
    ASSERT_EQ(db.MoveTo(1), S_OK);
    Bind();
    ctl->put_DataSaveFormat(FILE_PPM_BINARY);
    ctl->put_DataSaveBits(24);
    ANNHANDLE mine = nullptr, rect = nullptr;
    ASSERT_EQ(Y_AnnCreate(ANN_OBJECT_CONTAINER, &mine), 1);
    ASSERT_EQ(Y_AnnCreate(ANN_OBJECT_RECT, &rect), 1);
    const ANNRECT rc{1, 1, 8, 6};
    Y_AnnSetRect(rect, &rc);
    ASSERT_EQ(Y_AnnInsert(mine, rect, 0), 1);
    ASSERT_EQ(ctl->put_AnnContainer(static_cast<LONG>(reinterpret_cast<uintptr_t>(mine))), S_OK);
    Y_AnnDestroy(mine, 0);
    ctl->put_DataDirty(VARIANT_TRUE);
    ASSERT_EQ(db.MoveTo(0), S_OK);
    EXPECT_EQ(db.Sql("SELECT hex(substr(img, length(img) - 23, 8)) FROM pics WHERE id = 2"), "446F444F444F5641");
    ASSERT_EQ(db.MoveTo(1), S_OK);
    LONG h = 0;
    ctl->get_AnnContainer(&h);
    EXPECT_EQ(bound_test::ObjectKinds(h), (std::vector<uint32_t>{ANN_OBJECT_RECT}));
    EXPECT_EQ(raster_pixels::MaxDiff(PixelsOf(Bitmap()), db.Oracle(db.P("b.ppm"))), 0);
}

TEST_F(OleDbCtlTest, WithoutTheEngineImagesStillLoadAndSave) {
    // a copy of the control alone in a folder: no engine beside it
    char t[] = "/tmp/yxoledbctlaloneXXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    lonely = t;
    ASSERT_TRUE(pnm_oracle::Run(std::string("cp '") + YX_COMOLEDBCTL_SO + "' '" + lonely + "/libyxcomoledbctl.so'"));
    Start(lonely + "/libyxcomoledbctl.so");
    ASSERT_EQ(db.MoveTo(0), S_OK);
    Bind();
    EXPECT_EQ(Fired(u"DataLoaded"), (std::vector<SHORT>{0}));
    EXPECT_EQ(raster_pixels::MaxDiff(PixelsOf(Bitmap()), db.Oracle(db.P("a.ppm"))), 0);
    LONG h = -1;
    EXPECT_EQ(ctl->get_AnnContainer(&h), S_OK);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(ctl->put_AnnContainer(0), Raised(-16));
    EXPECT_EQ(ErrorText(), u"Yorl Error: Feature not available");
    // the image goes into the null row alone
    ctl->put_DataSaveFormat(FILE_PPM_BINARY);
    ctl->put_DataSaveBits(24);
    ASSERT_EQ(db.MoveTo(2), S_OK);
    ctl->put_DataDirty(VARIANT_TRUE);
    host->ClearEvents();
    ASSERT_EQ(db.MoveTo(0), S_OK);
    EXPECT_EQ(Fired(u"DataSaved"), (std::vector<SHORT>{0}));
    ASSERT_TRUE(pnm_oracle::Run("cd '" + db.dir + "' && sqlite3 t.db \"SELECT writefile('row3.blob', img) FROM pics WHERE id = 3\" >/dev/null"));
    EXPECT_EQ(raster_pixels::MaxDiff(db.Oracle(db.P("row3.blob")), db.Oracle(db.P("a.ppm"))), 0);
}

} // namespace
