// The RasterOLEDB control in a headless container, bound to the SQLite
// provider beside a Raster object, with a form that moves the row position
// as a bound form does: rows made by ImageMagick and the sqlite3 shell load
// to ImageMagick's pixels, saves are read back by sqlite3's writefile(), a
// Python struct reader and identify, and the design-time answers.
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators
#include "yxcomoledb.h"

#include <yx/yxannotate.h>
#include <yx/yxcomraster.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxolelink.h>
#include <yx/yxoledb.h>

#include <gtest/gtest.h>
#include <oledbsqlite.h>
#include <pnm_oracle.h>
#include <tests/bound_cases.h>
#include <tests/bound_test.h>
#include <tests/oledb_form.h>
#include <tests/oledb_props.h>
#include <tests/raster_pixels.h>
#include <yxcom_testing.h>
#include <yxcom_testkit.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bound_test::ErrorText;

// Drives the control through its COM interfaces and judges it by the events it fires, the Raster's
// pixels and the bytes left in the database. The fixture registers the servers, opens a database
// form and hosts a run-time control with a Raster attached. A test moves to a row, binds, then
// moves again: leaving a row triggers the save and arriving triggers the load. Stored results are
// checked with outside tools, so the control's own reader does not vouch for its writer.
const OLECHAR *const kProgId = u"YorlRasterOLEDB.YorlRasterOLEDB.121";
constexpr HRESULT kDesign = static_cast<HRESULT>(0x8000FEBFu);
// Turns a negative status into the number an event carries: Code(-10) is 20010 and Code(-100) is
// 20100, both within a SHORT.
constexpr SHORT Code(int status) { return static_cast<SHORT>(20000 - status); }

bool Shell(const std::string &c) { return pnm_oracle::Run(c); }

using oledb_form::Text;

// A file that cannot be opened reads as an empty string, so the failure shows up in the caller's
// comparison.
std::string ReadFile(const std::string &f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}



// Holds what the tests share: one control in run mode, its Raster and the form's row position.
// Binding is left to each test, because several need to prepare a row or the provider first.
class OleDbControlTest : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        // Registration comes before the first Create, which finds its class by name.
        ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
        ASSERT_EQ(RegisterServer(YX_COMOLEDB_SO), S_OK);
        ASSERT_EQ(RegisterServer(YX_OLEDBSQLITE_SO), S_OK);
        Module(YX_COMRASTER_SO);
        Module(YX_COMOLEDB_SO);
        Module(YX_OLEDBSQLITE_SO);
        ASSERT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&raster)), S_OK);
        ASSERT_TRUE(db.Open());
        dir = db.dir;
        // Shortcuts to what the form opened; TearDown leaves them to db.Close() and does not
        // release them itself.
        source = db.source;
        form = db.form;
        rowset = db.rowset;
        rows = db.rows;
        host = NewHost(true, &ctl);
        ASSERT_NE(ctl, nullptr);
        // The Raster is attached before any binding: with none, LoadTarget() answers -2 and a row
        // has nowhere to go.
        ASSERT_EQ(ctl->put_Raster(raster), S_OK);
        // With method errors off, an error text found later was raised in spite of this setting.
        ctl->put_EnableMethodErrors(VARIANT_FALSE);
    }
    // Runs even after a failed SetUp, hence the null checks. The control goes first, so that its
    // binding is detached while the database is still open.
    void TearDown() override {
        Drop(host, ctl);
        db.Close();
        if (raster) raster->Release();
        // Error information belongs to the thread and would otherwise leak into the next test.
        SetErrorInfo(0, nullptr);
        YxComKit::TearDown();
    }

    // Hosts a control in run or design mode and hands its interface to the caller, who owns that
    // reference and gives both back through Drop(). The checks are EXPECTs since a fatal assertion
    // cannot be used in a function that returns a value.
    YxComTestHost *NewHost(bool userMode, IYorlRasterOLEDB **out) {
        auto *h = new YxComTestHost;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = userMode ? VARIANT_TRUE : VARIANT_FALSE;
        // -709 is the ambient UserMode property; it is set before Create so that the control sees
        // the mode from its start.
        h->SetAmbient(-709, v);
        EXPECT_EQ(h->Create(kProgId, "oledb control host", 32, 32), S_OK);
        *out = nullptr;
        if (h->Control()) h->Control()->QueryInterface(IID_IYorlRasterOLEDB, reinterpret_cast<void **>(out));
        return h;
    }
    static void Drop(YxComTestHost *h, IYorlRasterOLEDB *c) {
        if (c) c->Release();
        delete h;
    }

    // Sets source, member and field in that order; once the field names a usable column, the
    // current row loads at once. A failed ASSERT here leaves just this helper, not the calling
    // test.
    void Bind(IYorlRasterOLEDB *c, const std::u16string &field = u"img") {
        ASSERT_EQ(c->putref_DataSource(source), S_OK);
        Text m(u"pics"), f(field);
        ASSERT_EQ(c->put_DataMember(m.b), S_OK);
        ASSERT_EQ(c->put_DataField(f.b), S_OK);
    }
    // Takes an index from 0 while the table's ids start at 1: MoveTo(1) reaches the row with id 2.
    HRESULT MoveTo(size_t i) { return db.MoveTo(i); }
    // the statuses of one event, in order
    std::vector<SHORT> Fired(const char16_t *name) {
        std::vector<SHORT> out;
        for (const auto &e : host->Events())
            if (e.name == name && !e.args.empty()) out.push_back(e.args[0].iVal);
        return out;
    }
    std::string Sql(const std::string &q) const { return db.Sql(q); }
    std::string P(const std::string &n) const { return db.P(n); }
    pnm_oracle::Image Pixels() { return raster_pixels::Of(raster); }
    pnm_oracle::Image Oracle(const std::string &file) { return db.Oracle(file); }
    static int MaxDiff(const pnm_oracle::Image &a, const pnm_oracle::Image &b) { return raster_pixels::MaxDiff(a, b); }
    // A refused getter leaves h at 0, so the list is then asked of no container.
    std::vector<uint32_t> Objects() {
        LONG h = 0;
        ctl->get_AnnContainer(&h);
        return bound_test::ObjectKinds(h);
    }

    oledb_form::Form db;
    std::string dir;
    IYorlRaster *raster = nullptr;
    DataSource *source = nullptr;
    YxComTestHost *host = nullptr;
    IYorlRasterOLEDB *ctl = nullptr;
    IRowPosition *form = nullptr;
    IRowset *rowset = nullptr;
    std::vector<HROW> rows;
};

TEST_F(OleDbControlTest, EachRowChangeLoadsTheRowIntoTheRaster) {
    // The indexes 0 to 3 used below rely on this count.
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(MoveTo(0), S_OK);
    Bind(ctl);
    // the binding's own load: the row the form stands on
    EXPECT_EQ(Fired(u"DataLoaded"), (std::vector<SHORT>{0}));
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("a.ppm"))), 0);
    host->ClearEvents();
    // The move fires both events: the save of the row being left reports 0 even with nothing
    // dirty, then the new row loads.
    ASSERT_EQ(MoveTo(1), S_OK);
    EXPECT_EQ(Fired(u"DataSaved"), (std::vector<SHORT>{0})); // nothing to save
    EXPECT_EQ(Fired(u"DataLoaded"), (std::vector<SHORT>{0}));
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("b.ppm"))), 0);
    ASSERT_EQ(MoveTo(3), S_OK);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("d.bmp"))), 0);
    // a null column: nothing loads
    host->ClearEvents();
    ASSERT_EQ(MoveTo(2), S_OK);
    EXPECT_EQ(Fired(u"DataLoaded"), (std::vector<SHORT>{Code(-10)}));
    // The failed load leaves the Raster alone, so it still shows the row visited before.
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("d.bmp"))), 0);
}

TEST_F(OleDbControlTest, TheFieldMustNameAnImageColumnExactly) {
    ASSERT_EQ(MoveTo(0), S_OK);
    // A prefix of a name, another case, another prefix and a real column of an unsuitable type:
    // none of them may bind.
    for (const char16_t *field : {u"n", u"IMG", u"im", u"id"}) {
        host->ClearEvents();
        Bind(ctl, field);
        EXPECT_TRUE(Fired(u"DataLoaded").empty());
        // Moving away and back shows that no row listener was left behind by the refused field.
        ASSERT_EQ(MoveTo(1), S_OK);
        ASSERT_EQ(MoveTo(0), S_OK);
        EXPECT_TRUE(host->Events().empty()) << "not bound: no events";
    }
    // a text column binds
    host->ClearEvents();
    Bind(ctl, u"name");
    // One event proves the binding; its status is not checked, as the text need not be an image.
    EXPECT_EQ(Fired(u"DataLoaded").size(), 1u);
    // a row set on no row
    form->ClearRowPosition();
    host->ClearEvents();
    Text img(u"img");
    // Putting the field again binds anew with the source and member already set. With no current
    // row the load reports 20145, which is Code(-145).
    ASSERT_EQ(ctl->put_DataField(img.b), S_OK);
    EXPECT_EQ(Fired(u"DataLoaded"), (std::vector<SHORT>{20145}));
    // no source: member and field are cleared
    ASSERT_EQ(ctl->putref_DataSource(nullptr), S_OK);
    BSTR m = nullptr, f = nullptr;
    ctl->get_DataMember(&m);
    ctl->get_DataField(&f);
    // SysStringLen gives 0 for a null BSTR too, so null and empty both pass.
    EXPECT_EQ(SysStringLen(m) + SysStringLen(f), 0u);
    SysFreeString(m);
    SysFreeString(f);
    // A non-null start value shows that the getter itself writes the null.
    IUnknown *u = reinterpret_cast<IUnknown *>(1);
    EXPECT_EQ(ctl->get_DataSource(&u), S_OK);
    EXPECT_EQ(u, nullptr);
}

// Stores one image in several layouts, one per row, and walks the rows. A layout expected to load
// must give a.ppm's pixels; the others must report a failure.
TEST_F(OleDbControlTest, EveryStoredLayoutLoads) {
    const std::string ppm = ReadFile(P("a.ppm"));
    std::string sql = "CREATE TABLE l(id INTEGER PRIMARY KEY, img BLOB); INSERT INTO l(img) VALUES ";
    const auto cases = bound_cases::Layouts(ppm);
    for (size_t i = 0; i < cases.size(); ++i) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the shell reads it.
        std::ofstream(P("l" + std::to_string(i)), std::ios::binary) << cases[i].blob;
        // For two cases this gives "(readfile('l0')), (readfile('l1'))", so rows are inserted in
        // the order of the cases.
        sql += std::string(i ? ", " : "") + "(readfile('l" + std::to_string(i) + "'))";
    }
    ASSERT_TRUE(Shell("cd '" + dir + "' && sqlite3 t.db \"" + sql + ";\""));
    Text m(u"l");
    IRowset *rs = nullptr;
    std::vector<HROW> r;
    // The form's own position stands on another table, so this one needs its own row set and
    // position.
    IRowPosition *pos = db.Position(u"l", &rs, &r);
    ASSERT_NE(pos, nullptr);
    // Equal counts let r[i] be paired with cases[i].
    ASSERT_EQ(r.size(), cases.size());
    ASSERT_EQ(ctl->putref_DataSource(source), S_OK);
    Text f(u"img");
    ASSERT_EQ(ctl->put_DataMember(m.b), S_OK);
    ASSERT_EQ(ctl->put_DataField(f.b), S_OK);
    for (size_t i = 0; i < cases.size(); ++i) {
        // Emptied before each move, or the image of the previous row could pass for a fresh load.
        raster->put_Bitmap(0);
        host->ClearEvents();
        ASSERT_EQ(pos->SetRowPosition(0, r[i], DBPOSITION_OK), cases[i].expect == 1 ? S_OK : S_OK) << cases[i].name;
        const auto loaded = Fired(u"DataLoaded");
        ASSERT_EQ(loaded.size(), 1u) << cases[i].name;
        if (cases[i].expect == 1) {
            EXPECT_EQ(loaded[0], 0) << cases[i].name;
            EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("a.ppm"))), 0) << cases[i].name;
        } else {
            EXPECT_NE(loaded[0], 0) << cases[i].name;
            // Just the -7 cases fix the exact number, 20007; for other failures any nonzero status
            // will do.
            if (cases[i].expect == -7) EXPECT_EQ(loaded[0], Code(-7)) << cases[i].name;
        }
    }
    oledb_form::Form::Drop(pos, rs, r);
}

// Follows annotations through a full round trip: copied into the control, saved when the row is
// left, checked as raw bytes, then loaded again on return.
TEST_F(OleDbControlTest, ADirtyImageIsStoredWithItsAnnotationsAndComesBack) {
    ASSERT_EQ(MoveTo(1), S_OK);
    Bind(ctl);
    ctl->put_DataSaveFormat(FILE_PPM_BINARY);
    ctl->put_DataSaveBits(24);
    // two objects drawn through the engine on a container of the client's
    ANNHANDLE mine = bound_test::TwoObjects();
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(ctl->put_AnnContainer(bound_test::HandleValue(mine)), S_OK);
    Y_AnnDestroy(mine, 0); // the control took a copy
    // The flag is set by hand; it is what makes the next move write the row.
    ASSERT_EQ(ctl->put_DataDirty(VARIANT_TRUE), S_OK);
    host->ClearEvents();
    ASSERT_EQ(MoveTo(0), S_OK);
    EXPECT_EQ(Fired(u"DataSaved"), (std::vector<SHORT>{0}));
    VARIANT_BOOL dirty = VARIANT_TRUE;
    ctl->get_DataDirty(&dirty);
    // A successful save clears the flag, so the following move does not write again.
    EXPECT_EQ(dirty, VARIANT_FALSE);
    EXPECT_TRUE(Objects().empty()) << "row 1 holds a plain image";

    // image, coded annotations, then the record: read by a struct reader and identify
    ASSERT_TRUE(Shell("cd '" + dir + "' && sqlite3 t.db \"SELECT writefile('row2.blob', img) FROM pics WHERE id = 2\" >/dev/null"));
    // The record is the last 24 bytes, little-endian: an 8-byte tag and four 4-byte numbers, 8 + 4
    // * 4 = 24.
    const std::string fields = pnm_oracle::Capture(
        "python3 -c \"import struct,sys; b=open(sys.argv[1],'rb').read(); t,io,il,ao,al=struct.unpack('<8s4I', b[-24:]); "
        "print(t.decode(), io, il, ao, al, len(b))\" '" + P("row2.blob") + "'");
    // io starts at 9 because its expected value is 0, which an unset variable must not match by
    // chance.
    unsigned io = 9, il = 0, ao = 0, al = 0, total = 0;
    char tag[16] = {};
    ASSERT_EQ(std::sscanf(fields.c_str(), "%15s %u %u %u %u %u", tag, &io, &il, &ao, &al, &total), 6) << fields;
    EXPECT_STREQ(tag, "DoDODOVA");
    EXPECT_EQ(io, 0u);
    // The annotations start where the image ends, with no gap, and the record follows them
    // directly.
    EXPECT_EQ(ao, il);
    EXPECT_GT(al, 0u);
    EXPECT_EQ(total, il + al + 24);
    // Cutting the file at il bytes shows that the image part is a complete file by itself.
    EXPECT_EQ(pnm_oracle::Capture("head -c " + std::to_string(il) + " '" + P("row2.blob") + "' | identify -format '%m %w %h' -"),
              "PPM 31 17");

    // back to the row: both come back
    ASSERT_EQ(MoveTo(1), S_OK);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("b.ppm"))), 0);
    // The order matters too: the objects come back as they were inserted.
    ASSERT_EQ(Objects(), (std::vector<uint32_t>{ANN_OBJECT_RECT, ANN_OBJECT_ELLIPSE}));
    LONG h = 0;
    ctl->get_AnnContainer(&h);
    ANNHANDLE c = reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(h)), first = nullptr;
    ASSERT_EQ(Y_AnnGetItem(c, &first), 1);
    ANNRECT got{};
    Y_AnnGetRect(first, &got);
    // Coordinates are compared as well as kinds, so a rectangle restored at the wrong place fails.
    EXPECT_DOUBLE_EQ(got.left, 2);
    EXPECT_DOUBLE_EQ(got.bottom, 9);
    // a value that is no annotation handle is refused, raised whatever EnableMethodErrors says
    EXPECT_EQ(ctl->put_AnnContainer(12345), static_cast<HRESULT>(0x800A0000u | 20013));
    // Zero is accepted, unlike other values that are no handle, and empties the container.
    EXPECT_EQ(ctl->put_AnnContainer(0), S_OK);
    EXPECT_TRUE(Objects().empty());
}

TEST_F(OleDbControlTest, ANullColumnGetsThePlaceholderThenTheImage) {
    ASSERT_EQ(MoveTo(0), S_OK);
    Bind(ctl);
    ctl->put_DataSaveFormat(FILE_PPM_BINARY);
    ctl->put_DataSaveBits(24);
    // This load fails, which leaves the earlier image in the Raster as the one to be saved into
    // the null row.
    ASSERT_EQ(MoveTo(2), S_OK); // the null row: the Raster keeps a.ppm
    ASSERT_EQ(ctl->put_DataDirty(VARIANT_TRUE), S_OK);
    host->ClearEvents();
    ASSERT_EQ(MoveTo(0), S_OK);
    EXPECT_EQ(Fired(u"DataSaved"), (std::vector<SHORT>{0}));
    // no container: the image alone, without a record
    ASSERT_TRUE(Shell("cd '" + dir + "' && sqlite3 t.db \"SELECT writefile('row3.blob', img) FROM pics WHERE id = 3\" >/dev/null"));
    EXPECT_EQ(pnm_oracle::Capture("identify -format '%m %w %h' '" + P("row3.blob") + "'"), "PPM 31 17");
    // instr gives 0 when the tag is absent; the cast makes it a comparison of bytes.
    EXPECT_EQ(Sql("SELECT instr(img, CAST('DoDODOVA' AS BLOB)) FROM pics WHERE id = 3"), "0");
    EXPECT_EQ(MaxDiff(Oracle(P("row3.blob")), Oracle(P("a.ppm"))), 0);
}

// Makes the provider rule refuse a save and checks that nothing is lost: the row position, the
// stored bytes and the dirty flag stay as they were. A smaller image then gets through the same
// binding.
TEST_F(OleDbControlTest, ARefusedSaveKeepsTheRowAndTheDirtyFlag) {
    // an image above 65536 bytes through the provider file the rule names
    ASSERT_TRUE(Shell("cd '" + dir + "' && convert -size 160x150 gradient:red-blue -depth 8 big.ppm && "
                      "sqlite3 t.db \"UPDATE pics SET img = readfile('big.ppm') WHERE id = 1\""));
    // The property is set before Bind(), so it is in place when the control connects to the
    // source.
    ASSERT_EQ(SetStringProperty(source, DBPROPSET_DATASOURCEINFO, DBPROP_PROVIDERFILENAME, u"MSJTOR35.DLL"), S_OK);
    ASSERT_EQ(MoveTo(0), S_OK);
    Bind(ctl);
    ctl->put_DataSaveFormat(FILE_PPM_BINARY);
    ctl->put_DataSaveBits(24);
    const std::string before = Sql("SELECT hex(img) FROM pics WHERE id = 1");
    ASSERT_EQ(ctl->put_DataDirty(VARIANT_TRUE), S_OK);
    host->ClearEvents();
    // A failed save vetoes the move itself, so the caller sees the error and no load follows.
    EXPECT_NE(MoveTo(1), S_OK);
    EXPECT_EQ(Fired(u"DataSaved"), (std::vector<SHORT>{Code(-5)}));
    EXPECT_TRUE(Fired(u"DataLoaded").empty());
    EXPECT_EQ(ErrorText(), u"Yorl Error: Error writing file"); // forced, though method errors are off
    HROW now = 0;
    ASSERT_EQ(form->GetRowPosition(nullptr, &now, nullptr), S_OK);
    EXPECT_EQ(now, rows[0]);
    // GetRowPosition hands out a reference on the row, which has to be given back.
    rowset->ReleaseRows(1, &now, nullptr, nullptr, nullptr);
    VARIANT_BOOL dirty = VARIANT_FALSE;
    ctl->get_DataDirty(&dirty);
    EXPECT_EQ(dirty, VARIANT_TRUE) << "the edit is kept for the next try";
    EXPECT_EQ(Sql("SELECT hex(img) FROM pics WHERE id = 1"), before);
    // a small image goes through
    SHORT s = 0;
    // The flag is still set from the refused try, so replacing the image is enough: 20 * 20 * 3 is
    // 1200 bytes.
    raster->CreateBitmap(20.0f, 20.0f, 24, &s);
    host->ClearEvents();
    EXPECT_EQ(MoveTo(1), S_OK);
    EXPECT_EQ(Fired(u"DataSaved"), (std::vector<SHORT>{0}));
    EXPECT_EQ(Sql("SELECT length(img) < 65536 FROM pics WHERE id = 1"), "1");
}

TEST_F(OleDbControlTest, CancellingProgressStopsTheLoad) {
    ASSERT_EQ(MoveTo(0), S_OK);
    Bind(ctl);
    ctl->put_EnableProgressEvent(VARIANT_TRUE);
    int calls = 0;
    bool veto = true;
    // Switching the property off inside the handler is the signal to cancel. The lambda holds
    // calls and veto by reference, so the test can change its behaviour later.
    host->OnEvent(u"ProgressStatus", [&](YxComTestHost &, DISPID, VARIANT *, UINT) {
        ++calls;
        if (veto) ctl->put_EnableProgressEvent(VARIANT_FALSE);
    });
    host->ClearEvents();
    // A cancelled load does not undo the move; it shows up just as status 20100 in the event.
    ASSERT_EQ(MoveTo(1), S_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Fired(u"DataLoaded"), (std::vector<SHORT>{Code(-100)}));
    // without the handler's veto every band reports, up to 100
    veto = false;
    // The handler turned the property off, so it must be switched on again for the second pass.
    ctl->put_EnableProgressEvent(VARIANT_TRUE);
    host->ClearEvents();
    ASSERT_EQ(MoveTo(0), S_OK);
    const auto pct = Fired(u"ProgressStatus");
    ASSERT_FALSE(pct.empty());
    EXPECT_EQ(pct.back(), 100);
    EXPECT_EQ(Fired(u"DataLoaded"), (std::vector<SHORT>{0}));
}

// Uses a second control, hosted in design mode beside the fixture's, and checks which getters
// refuse, that binding loads nothing, and what a property browser is offered.
TEST_F(OleDbControlTest, DesignModeRefusesTheRunTimeGettersAndBindsNothing) {
    IYorlRasterOLEDB *d = nullptr;
    YxComTestHost *h = NewHost(false, &d);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(MoveTo(0), S_OK);
    IYorlRaster *r = nullptr;
    LONG ann = 0;
    VARIANT_BOOL dirty = 0;
    EXPECT_EQ(d->get_Raster(&r), kDesign);
    EXPECT_EQ(ErrorText(), u"Get not supported in design mode");
    EXPECT_EQ(d->get_AnnContainer(&ann), kDesign);
    EXPECT_EQ(d->get_DataDirty(&dirty), kDesign);
    // Starting from -1 shows that the 0 was written by the getter.
    SHORT bits = -1;
    EXPECT_EQ(d->get_DataSaveBits(&bits), S_OK);
    EXPECT_EQ(bits, 0);
    Bind(d);
    EXPECT_TRUE(h->Events().empty()) << "nothing loads at design time";
    // the browser lists the columns, without the bookmark
    IPerPropertyBrowsing *b = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&b)), S_OK);
    CALPOLESTR strings{};
    CADWORD cookies{};
    // 3 is the id of the field property, whose choices are the column names of the bound table.
    ASSERT_EQ(b->GetPredefinedStrings(3, &strings, &cookies), S_OK);
    std::string names;
    for (ULONG i = 0; i < strings.cElems; ++i) {
        // Narrowed one unit at a time, which is enough for the plain ASCII column names here. Each
        // string is freed on its own; the two arrays are freed after the cookies have been used.
        names += std::string(strings.pElems[i], strings.pElems[i] + std::char_traits<char16_t>::length(strings.pElems[i])) + "\n";
        CoTaskMemFree(strings.pElems[i]);
    }
    // The shell prints one name per line in table order, so the order is compared as well as the
    // names.
    EXPECT_EQ(names, pnm_oracle::Capture("sqlite3 '" + P("t.db") + "' \"SELECT name FROM pragma_table_info('pics')\""));
    VARIANT v;
    // A cookie stands for a choice: the third one must lead back to the third column.
    ASSERT_EQ(b->GetPredefinedValue(3, cookies.pElems[2], &v), S_OK);
    EXPECT_EQ(std::u16string(v.bstrVal), u"img");
    VariantClear(&v);
    CoTaskMemFree(strings.pElems);
    CoTaskMemFree(cookies.pElems);
    ASSERT_EQ(b->GetPredefinedStrings(14, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 2u);
    EXPECT_EQ(std::u16string(strings.pElems[0]), u"True");
    // The cookies are the two values of a VARIANT_BOOL, -1 for true and 0 for false.
    EXPECT_EQ(cookies.pElems[0], DWORD(-1));
    EXPECT_EQ(std::u16string(strings.pElems[1]), u"False");
    EXPECT_EQ(cookies.pElems[1], 0u);
    for (ULONG i = 0; i < strings.cElems; ++i) CoTaskMemFree(strings.pElems[i]);
    CoTaskMemFree(strings.pElems);
    CoTaskMemFree(cookies.pElems);
    BSTR shown = nullptr;
    ASSERT_EQ(b->GetDisplayString(5, &shown), S_OK);
    EXPECT_EQ(std::u16string(shown), u"True");
    SysFreeString(shown);
    EXPECT_EQ(b->GetDisplayString(12, &shown), E_NOTIMPL);
    b->Release();
    // a control without column information has no list for the field
    IPerPropertyBrowsing *b2 = nullptr;
    ASSERT_EQ(ctl->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&b2)), S_OK);
    // The fixture's control was not bound in this test, so it knows no columns.
    EXPECT_EQ(b2->GetPredefinedStrings(3, &strings, &cookies), E_NOTIMPL);
    b2->Release();
    Drop(h, d);
}

TEST_F(OleDbControlTest, TheControlDrawsItsIcon) {
    std::vector<BYTE> rgb(32 * 32 * 3);
    ASSERT_TRUE(host->ReadPixels(0, 0, 32, 32, rgb.data()));
    // Rows are packed with three bytes a pixel: (15, 8) starts at (8 * 32 + 15) * 3 = 813.
    const auto at = [&](int x, int y) { return rgb.data() + (y * 32 + x) * 3; };
    // the drum of three discs, white on black
    EXPECT_EQ(at(15, 8)[0] & at(15, 8)[1] & at(15, 8)[2], 255);
    EXPECT_EQ(at(15, 11)[0] | at(15, 11)[1] | at(15, 11)[2], 0);
    EXPECT_EQ(at(15, 20)[0] & at(15, 20)[1] & at(15, 20)[2], 255);
    EXPECT_EQ(at(2, 15)[0] | at(2, 15)[1] | at(2, 15)[2], 0);
}

// Covers the saved stream and its version check, the fixed size, and the interfaces that a
// container may ask for but that mostly answer with set results.
TEST_F(OleDbControlTest, PersistenceExtentAndTheStubs) {
    // a new control's stream: version 3.0 and the defaults
    IYorlRasterOLEDB *fresh = nullptr;
    YxComTestHost *fh = NewHost(true, &fresh);
    ASSERT_NE(fresh, nullptr);
    IPersistStreamInit *ps = nullptr;
    ASSERT_EQ(fresh->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void **>(&ps)), S_OK);
    IStream *s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ASSERT_EQ(ps->Save(s, TRUE), S_OK);
    HGLOBAL g = nullptr;
    GetHGlobalFromStream(s, &g);
    STATSTG st{};
    s->Stat(&st, STATFLAG_NONAME);
    // The length comes from Stat, as the memory block can be larger than the stream. The copy is
    // made before the release, which frees the block.
    std::string bytes(static_cast<const char *>(GlobalLock(g)), size_t(st.cbSize.QuadPart));
    GlobalUnlock(g);
    s->Release();
    YxPropSet set;
    size_t used = 0;
    ASSERT_EQ(YxPropSetReadBytes(bytes.data(), bytes.size(), set, &used), S_OK);
    EXPECT_EQ(set.major, 3);
    EXPECT_EQ(set.minor, 0);
    struct Want {
        const char16_t *name;
        LONG value;
    } wants[] = {{u"DataSaveFormat", 5}, {u"DataSaveQuality", 255}, {u"EnableMethodErrors", -1},
                 {u"EnableProgressEvent", 0}, {u"DataLoadBits", 0}, {u"DataSaveBits", 0}};
    for (const Want &w : wants) {
        const VARIANT *v = set.Find(w.name);
        ASSERT_NE(v, nullptr);
        VARIANT i;
        VariantInit(&i);
        // Converted to one type first, since the stored types may differ; a true boolean becomes
        // -1.
        ASSERT_EQ(VariantChangeType(&i, v, 0, VT_I4), S_OK);
        EXPECT_EQ(i.lVal, w.value) << std::string(w.name, w.name + std::char_traits<char16_t>::length(w.name));
    }
    // loaded back, then a later framework's stream is refused
    const auto load = [&](const std::string &b) {
        IStream *in = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &in);
        in->Write(b.data(), ULONG(b.size()), nullptr);
        LARGE_INTEGER zero{};
        // Writing leaves the position at the end, so without the rewind Load would find nothing to
        // read.
        in->Seek(zero, STREAM_SEEK_SET, nullptr);
        const HRESULT hr = ps->Load(in);
        in->Release();
        return hr;
    };
    // 80 differs from the stored 255, so the check tells a real load from one that did nothing.
    fresh->put_DataSaveQuality(80);
    EXPECT_EQ(load(bytes), S_OK);
    SHORT q = 0;
    fresh->get_DataSaveQuality(&q);
    EXPECT_EQ(q, 255);
    for (int minor : {1, 0x100}) {
        std::string later = bytes;
        // Patches the version bytes: 1 gives 3.1, while 0x100 carries into the major number and
        // gives 4.0.
        later[4] = char(3 + (minor >> 8));
        later[6] = char(minor & 0xFF);
        fresh->put_DataSaveQuality(80);
        EXPECT_EQ(load(later), E_FAIL) << minor;
        fresh->get_DataSaveQuality(&q);
        EXPECT_EQ(q, 80) << "nothing loaded";
    }
    ps->Release();
    Drop(fh, fresh);
    // the fixed extent
    IOleObject *o = nullptr;
    ASSERT_EQ(ctl->QueryInterface(IID_IOleObject, reinterpret_cast<void **>(&o)), S_OK);
    SIZEL before{}, asked{YxHimetricFromPixels(100, 96), YxHimetricFromPixels(100, 96)};
    ASSERT_EQ(o->GetExtent(DVASPECT_CONTENT, &before), S_OK);
    // Another size is refused and the old one stays; asking for the current size succeeds.
    EXPECT_EQ(o->SetExtent(DVASPECT_CONTENT, &asked), E_FAIL);
    SIZEL after{};
    o->GetExtent(DVASPECT_CONTENT, &after);
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, before.cy);
    EXPECT_EQ(before.cx, YxHimetricFromPixels(32, 96));
    EXPECT_EQ(o->SetExtent(DVASPECT_CONTENT, &before), S_OK);
    o->Release();
    // the link stubs and an object that is always running
    IUnknown *link = nullptr;
    ASSERT_EQ(ctl->QueryInterface(IID_IOleLink, reinterpret_cast<void **>(&link)), S_OK);
    // A non-null start value shows that the failing call still clears its output.
    IMoniker *mk = reinterpret_cast<IMoniker *>(1);
    // The pointer came from a query for IOleLink, so going through void * restores its true type.
    EXPECT_EQ(static_cast<IOleLink *>(static_cast<void *>(link))->GetSourceMoniker(&mk), E_FAIL);
    EXPECT_EQ(mk, nullptr);
    EXPECT_EQ(static_cast<IOleLink *>(static_cast<void *>(link))->BindIfRunning(), E_NOTIMPL);
    link->Release();
    IRunnableObject *run = nullptr;
    ASSERT_EQ(ctl->QueryInterface(IID_IRunnableObject, reinterpret_cast<void **>(&run)), S_OK);
    EXPECT_TRUE(run->IsRunning());
    CLSID c{};
    EXPECT_EQ(run->GetRunningClass(&c), E_UNEXPECTED);
    run->Release();
    for (const IID *iid : {&IID_IRowPositionChange, &IID_DataSourceListener, &IID_IProvideClassInfo2, &IID_IViewObjectEx,
                           &IID_IQuickActivate, &IID_IPersistPropertyBag, &IID_IConnectionPointContainer}) {
        IUnknown *x = nullptr;
        EXPECT_EQ(ctl->QueryInterface(*iid, reinterpret_cast<void **>(&x)), S_OK);
        if (x) x->Release();
    }
}

} // namespace
