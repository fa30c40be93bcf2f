// The ODBC object over unixODBC and the SQLite driver, from a client that
// registered the Raster and ODBC servers in a scratch registry: rows loaded
// into a Raster at each move (pixels against ImageMagick), the blobs it
// writes read back by the sqlite3 shell and identify, annotations stored
// beside the image, and the rows that hold nothing or no image.
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators
#include "yxcomodbc.h"

#include <yx/yxannotate.h>
#include <yx/yxcomraster.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <gtest/gtest.h>
#include <pnm_oracle.h>
#include <tests/bound_cases.h>
#include <tests/bound_test.h>
#include <tests/raster_pixels.h>
#include <yxcom_testkit.h>
#include <yxplat_testing.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bound_test::ErrorText;

using pnm_oracle::ReadPnm;

bool Shell(const std::string &c) { return pnm_oracle::Run(c); }
constexpr SHORT Code(int status) { return static_cast<SHORT>(20000 - status); }

struct Name {
    explicit Name(const std::string &s) {
        std::u16string w(s.begin(), s.end());
        b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
    ~Name() { SysFreeString(b); }
    Name(const Name &) = delete;
    Name &operator=(const Name &) = delete;
    BSTR b;
};

std::string ReadFile(const std::string &f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
uint32_t Le32(const std::string &s, size_t at) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data() + at);
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
std::string Hex(const std::string &s) {
    static const char *d = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : s) h += d[c >> 4], h += d[c & 15];
    return h;
}


class OdbcTest : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        // the driver manager keeps process-wide records it frees only with
        // the process: it stays loaded, as in a host that links it, when
        // the server goes
        static void *const odbc = dlopen("libodbc.so.2", RTLD_NOW | RTLD_NODELETE);
        ASSERT_NE(odbc, nullptr);
        char t[] = "/tmp/yxcomodbcXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        // the driver is known only to this test's own ODBC files
        {
            std::ofstream f(dir + "/odbcinst.ini");
            f << "[SQLite3]\nDescription=SQLite 3\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
            std::ofstream g(dir + "/odbc.ini");
        }
        setenv("ODBCSYSINI", dir.c_str(), 1);
        setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
        ASSERT_TRUE(Shell("cd '" + dir + "' && convert -size 31x17 gradient:'#ff2000-#0040ff' -depth 8 a.ppm && "
                          "convert a.ppm -negate b.ppm && convert -size 20x12 gradient:white-black -depth 8 c.pgm && "
                          "convert a.ppm -quality 90 d.jpg && printf 'no image here' > junk.bin && "
                          "sqlite3 t.db \"CREATE TABLE images(id INTEGER PRIMARY KEY, img BLOB); "
                          "INSERT INTO images(img) VALUES (readfile('a.ppm')), (readfile('b.ppm')), "
                          "(readfile('c.pgm'));\""));
        connect = "DRIVER=SQLite3;Database=" + dir + "/t.db";
        ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
        ASSERT_EQ(RegisterServer(YX_COMODBC_SO), S_OK);
        Module(YX_COMRASTER_SO);
        Module(YX_COMODBC_SO);
        ASSERT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&raster)), S_OK);
        ASSERT_EQ(Create(u"YorlRasterODBC.YorlRasterODBC", IID_IYorlRasterODBC, reinterpret_cast<void **>(&db)), S_OK);
        ASSERT_EQ(sink.Connect(db, DIID__YorlRasterODBCEvents), S_OK);
        ASSERT_EQ(db->put_Raster(raster), S_OK);
        db->put_EnableMethodErrors(VARIANT_FALSE);
        YxTestUserLogClear();
    }
    void TearDown() override {
        sink.Disconnect();
        sink.Clear();
        if (db) db->Release();
        if (raster) raster->Release();
        SetErrorInfo(0, nullptr);
        unsetenv("ODBCSYSINI");
        unsetenv("ODBCINI");
        std::system(("rm -rf '" + dir + "'").c_str());
        YxComKit::TearDown();
    }
    std::string P(const std::string &n) const { return dir + "/" + n; }
    std::string Sql(const std::string &q) const {
        std::string out = pnm_oracle::Capture("sqlite3 '" + P("t.db") + "' \"" + q + "\" 2>&1");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    VARIANT_BOOL Open(const std::string &sql, LONG options = 0, HRESULT *hr = nullptr) {
        Name c(connect), s(sql), f("img");
        VARIANT_BOOL r = VARIANT_TRUE;
        const HRESULT h = db->dbOpen(c.b, s.b, f.b, options, &r);
        if (hr) *hr = h;
        return r;
    }
    size_t Changes() const { return sink.Events().size(); }
    bool Holds() {
        LONG v = 0;
        raster->get_Bitmap(&v);
        return v != 0;
    }
    pnm_oracle::Image Pixels() { return raster_pixels::Of(raster); }
    pnm_oracle::Image Oracle(const std::string &file) {
        Shell("convert '" + file + "' -depth 8 ppm:'" + file + ".oracle.ppm'");
        return ReadPnm(file + ".oracle.ppm");
    }
    static int MaxDiff(const pnm_oracle::Image &a, const pnm_oracle::Image &b) { return raster_pixels::MaxDiff(a, b); }
    std::vector<uint32_t> Objects() {
        LONG h = 0;
        db->get_AnnContainer(&h);
        return bound_test::ObjectKinds(h);
    }

    std::string dir, connect;
    IYorlRaster *raster = nullptr;
    IYorlRasterODBC *db = nullptr;
    YxComRecordingSink sink;
};

TEST_F(OdbcTest, EachMoveLoadsItsRowIntoTheRaster) {
    // a table name, from which the record set builds its query
    ASSERT_EQ(Open("images"), VARIANT_TRUE);
    EXPECT_EQ(Changes(), 1u);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("a.ppm"))), 0);
    const char *rows[] = {"a.ppm", "b.ppm", "c.pgm"};
    for (int i = 1; i < 3; ++i) {
        ASSERT_EQ(db->dbMoveNext(), S_OK);
        EXPECT_EQ(MaxDiff(Pixels(), Oracle(P(rows[i]))), 0) << rows[i];
        EXPECT_EQ(Changes(), size_t(i + 1));
    }
    LONG n = 0;
    db->get_dbRecordCount(&n);
    EXPECT_EQ(n, 3);
    db->dbMovePrev();
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("b.ppm"))), 0);
    db->dbMoveFirst();
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("a.ppm"))), 0);
    db->dbMove(2);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("c.pgm"))), 0);
    VARIANT_BOOL b = VARIANT_FALSE;
    db->get_dbCanAppend(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    db->get_dbCanUpdate(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    db->dbRequery(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("a.ppm"))), 0);

    // the caller's own statement, and a fresh record set after dbClose
    db->dbClose();
    db->get_dbIsOpen(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    ASSERT_EQ(Open("SELECT id, img FROM images ORDER BY id DESC"), VARIANT_TRUE);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("c.pgm"))), 0);
    db->dbMoveLast();
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("a.ppm"))), 0);
}

TEST_F(OdbcTest, BadConnectAndClosedRecordSet) {
    connect = "DRIVER=NoSuchDriver;Database=" + P("t.db");
    HRESULT hr = S_OK;
    EXPECT_EQ(Open("images", 0, &hr), VARIANT_FALSE);
    EXPECT_EQ(hr, S_FALSE); // although method errors are off
    EXPECT_EQ(ErrorText(), u"Yorl Error: Error reading file");
    VARIANT_BOOL b = VARIANT_TRUE;
    db->get_dbIsOpen(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    // a closed record set: moves do nothing, getters answer 0
    EXPECT_EQ(db->dbMoveNext(), S_OK);
    EXPECT_EQ(db->dbMoveFirst(), S_OK);
    EXPECT_EQ(Changes(), 0u);
    LONG n = -1;
    db->get_dbRecordCount(&n);
    EXPECT_EQ(n, 0);
    SHORT r = -1;
    EXPECT_EQ(db->dbUpdate(FILE_BMP, 24, 0, &r), S_OK);
    EXPECT_EQ(r, 0);
    // a missing column is a database error too
    connect = "DRIVER=SQLite3;Database=" + P("t.db");
    Name c(connect), s("images"), f("nosuch");
    EXPECT_EQ(db->dbOpen(c.b, s.b, f.b, 0, &b), S_FALSE);
    EXPECT_EQ(b, VARIANT_FALSE);
}

TEST_F(OdbcTest, UpdateWritesTheTrailingRecord) {
    ASSERT_EQ(Open("images"), VARIANT_TRUE);
    db->dbMoveNext();
    LONG h = -1;
    db->get_AnnContainer(&h);
    EXPECT_EQ(h, 0); // nothing drawn
    ASSERT_EQ(db->dbEdit(), S_OK);
    SHORT r = -1;
    ASSERT_EQ(db->dbUpdate(FILE_BMP, 24, 0, &r), S_OK);
    EXPECT_EQ(r, 0);
    ASSERT_TRUE(Shell("cd '" + dir + "' && sqlite3 t.db \"SELECT writefile('row2.blob', img) FROM images WHERE id = 2\" >/dev/null"));
    const std::string blob = ReadFile(P("row2.blob"));
    ASSERT_GE(blob.size(), 24u);
    const std::string tail = blob.substr(blob.size() - 24);
    EXPECT_EQ(tail.substr(0, 8), "DoDODOVA");
    const uint32_t I = Le32(tail, 12), A = Le32(tail, 20);
    EXPECT_EQ(Le32(tail, 8), 0u);
    EXPECT_EQ(Le32(tail, 16), I);
    EXPECT_EQ(blob.size(), size_t(I) + A + 24);
    // the image part is the BMP that identify reads
    const std::string id = pnm_oracle::Capture("head -c " + std::to_string(I) + " '" + P("row2.blob") +
                                               "' | identify -format '%m %w %h' -");
    EXPECT_EQ(id, "BMP3 31 17");
    // read back with a move
    db->dbMoveFirst();
    db->dbMoveNext();
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("b.ppm"))), 0);
}

TEST_F(OdbcTest, AnnotationsComeBackWithTheImage) {
    ASSERT_EQ(Open("images"), VARIANT_TRUE);
    // two objects drawn through the engine on a container of the client's
    ANNHANDLE mine = bound_test::TwoObjects();
    ASSERT_NE(mine, nullptr);
    const size_t before = Changes();
    ASSERT_EQ(db->put_AnnContainer(bound_test::HandleValue(mine)), S_OK);
    EXPECT_EQ(Changes(), before + 1);
    Y_AnnDestroy(mine, 0); // the object took a copy
    EXPECT_EQ(Objects(), (std::vector<uint32_t>{ANN_OBJECT_RECT, ANN_OBJECT_ELLIPSE}));

    ASSERT_EQ(db->dbEdit(), S_OK);
    SHORT r = -1;
    ASSERT_EQ(db->dbUpdate(FILE_PPM_BINARY, 24, 0, &r), S_OK);
    EXPECT_EQ(r, 0);
    db->dbMoveNext();
    EXPECT_TRUE(Objects().empty());
    db->dbMovePrev();
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("a.ppm"))), 0);
    ASSERT_EQ(Objects(), (std::vector<uint32_t>{ANN_OBJECT_RECT, ANN_OBJECT_ELLIPSE}));
    LONG h = 0;
    db->get_AnnContainer(&h);
    ANNHANDLE first = nullptr;
    ASSERT_EQ(Y_AnnGetItem(reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(h)), &first), 1);
    ANNRECT got{};
    Y_AnnGetRect(first, &got);
    EXPECT_DOUBLE_EQ(got.left, 2);
    EXPECT_DOUBLE_EQ(got.bottom, 9);
    // the annotations stand between the image and the record
    const std::string blob = Sql("SELECT hex(img) FROM images WHERE id = 1");
    const std::string ppm = ReadFile(P("a.ppm"));
    EXPECT_EQ(blob.substr(0, 4), Hex("P6"));
    // a value that is no annotation handle is refused, raised whatever EnableMethodErrors says
    EXPECT_EQ(db->put_AnnContainer(12345), static_cast<HRESULT>(0x800A0000u | 20013));
    // put 0 empties the container
    db->put_AnnContainer(0);
    db->get_AnnContainer(&h);
    EXPECT_EQ(h, 0);
}

TEST_F(OdbcTest, RowsWithoutAnImageEmptyTheRaster) {
    // a JPEG, then a null row, then bytes that are no image
    ASSERT_TRUE(Shell("cd '" + dir + "' && sqlite3 t.db \"CREATE TABLE m(id INTEGER PRIMARY KEY, img BLOB); "
                      "INSERT INTO m(img) VALUES (readfile('d.jpg')), (NULL), (readfile('junk.bin')), (x'');\""));
    ASSERT_EQ(Open("m"), VARIANT_TRUE);
    EXPECT_LE(MaxDiff(Pixels(), Oracle(P("d.jpg"))), 3);
    db->dbMoveNext();
    EXPECT_FALSE(Holds()); // the JPEG does not stand for the null row
    EXPECT_EQ(Changes(), 2u);
    EXPECT_TRUE(Objects().empty());
    // writing the null row back keeps it null
    ASSERT_EQ(db->dbEdit(), S_OK);
    SHORT r = -1;
    EXPECT_EQ(db->dbUpdate(FILE_BMP, 24, 0, &r), S_OK);
    EXPECT_EQ(Sql("SELECT typeof(img) FROM m WHERE id = 2"), "null");
    db->dbMoveFirst();
    ASSERT_TRUE(Holds());
    db->dbMove(2);
    EXPECT_FALSE(Holds()); // no image in it
    EXPECT_EQ(Changes(), 4u);
    db->dbMoveNext();
    EXPECT_FALSE(Holds()); // an empty value

    // a row that does not load is the load's status: dbOpen says False, the set stays open
    db->dbClose();
    db->put_EnableMethodErrors(VARIANT_TRUE);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Open("SELECT id, img FROM m WHERE id = 3", 0, &hr), VARIANT_FALSE);
    EXPECT_EQ(hr, S_OK);
    VARIANT_BOOL b = VARIANT_FALSE;
    db->get_dbIsOpen(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_FALSE(Holds());
}

TEST_F(OdbcTest, EveryLayoutOfTheRecord) {
    // each layout in a row of its own, between rows that show an image, so
    // a row without one cannot pass for it by keeping the previous image
    const std::string gray = ReadFile(P("c.pgm"));
    std::vector<bound_cases::Case> cases = bound_cases::Layouts(gray);
    cases.push_back({"an image shorter than a record", bound_cases::TinyPbm(), 1});
    ASSERT_TRUE(Shell("cd '" + dir + "' && sqlite3 t.db 'CREATE TABLE k(id INTEGER PRIMARY KEY, img BLOB)'"));
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string f = P("case" + std::to_string(i));
        std::ofstream(f, std::ios::binary) << cases[i].blob;
        ASSERT_TRUE(Shell("cd '" + dir + "' && sqlite3 t.db \"INSERT INTO k(img) VALUES (readfile('a.ppm')), "
                          "(readfile('" + f + "'))\""));
    }
    std::ofstream(P("tiny.pbm"), std::ios::binary) << bound_cases::TinyPbm();
    ASSERT_EQ(Open("k"), VARIANT_TRUE);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (i) db->dbMoveNext();
        ASSERT_TRUE(Holds());
        sink.Clear();
        db->dbMoveNext();
        EXPECT_EQ(Changes(), 1u);
        if (cases[i].expect == 1)
            EXPECT_EQ(MaxDiff(Pixels(), Oracle(P(i + 1 == cases.size() ? "tiny.pbm" : "c.pgm"))), 0);
        else
            EXPECT_FALSE(Holds());
    }
}

TEST_F(OdbcTest, EditsAppendsAndTheRasterGone) {
    ASSERT_EQ(Open("images"), VARIANT_TRUE);
    // a second dbEdit cancels the first and reloads the record
    ASSERT_EQ(db->dbEdit(), S_OK);
    raster->put_Bitmap(0);
    const size_t before = Changes();
    ASSERT_EQ(db->dbEdit(), S_OK);
    EXPECT_EQ(Changes(), before + 1);
    EXPECT_EQ(MaxDiff(Pixels(), Oracle(P("a.ppm"))), 0);
    SHORT mode = -1;
    db->get_dbEditMode(&mode);
    EXPECT_EQ(mode, 1);

    // an empty Raster writes a null column
    raster->put_Bitmap(0);
    SHORT r = -1;
    EXPECT_EQ(db->dbUpdate(FILE_BMP, 24, 0, &r), S_OK);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Sql("SELECT typeof(img) FROM images WHERE id = 1"), "null");

    // a new record starts empty, and takes the image put into the Raster after dbAddNew
    db->dbMoveNext();
    ASSERT_EQ(db->dbAddNew(), S_OK);
    EXPECT_FALSE(Holds());
    db->get_dbEditMode(&mode);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(db->dbUpdate(FILE_PPM_BINARY, 24, 0, &r), S_OK);
    EXPECT_EQ(Sql("SELECT count(*) || typeof(img) FROM images WHERE id = 4"), "1null");
    ASSERT_EQ(db->dbAddNew(), S_OK);
    raster->CreateBitmap(1.0f, 1.0f, 24, &r);
    ASSERT_TRUE(Holds());
    EXPECT_EQ(db->dbUpdate(FILE_PPM_BINARY, 24, 0, &r), S_OK);
    EXPECT_EQ(Sql("SELECT count(*) FROM images"), "5");
    EXPECT_EQ(Sql("SELECT substr(hex(img), 1, 4) FROM images WHERE id = 5"), Hex("P6"));

    // no Raster: 20002, raised with method errors on
    db->put_Raster(nullptr);
    IYorlRaster *none = reinterpret_cast<IYorlRaster *>(1);
    EXPECT_EQ(db->get_Raster(&none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    db->dbEdit();
    EXPECT_EQ(db->dbUpdate(FILE_BMP, 24, 0, &r), S_OK);
    EXPECT_EQ(r, Code(-2));
    db->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(db->dbUpdate(FILE_BMP, 24, 0, &r), static_cast<HRESULT>(0x800A0000u | 20002));
}

TEST_F(OdbcTest, ADatabaseErrorInUpdateIsShownAndCancelled) {
    ASSERT_EQ(Open("images"), VARIANT_TRUE);
    ASSERT_EQ(db->dbEdit(), S_OK);
    // the table goes under the record set's feet
    ASSERT_EQ(Sql("DROP TABLE images"), "");
    YxTestUserLogClear();
    SHORT r = -1;
    EXPECT_EQ(db->dbUpdate(FILE_BMP, 24, 0, &r), S_OK);
    EXPECT_EQ(r, Code(0));
    ASSERT_EQ(YxTestUserLogCount(), 1);
    YxTestUserLogEntry e{};
    ASSERT_TRUE(YxTestUserLogGet(0, &e));
    EXPECT_STREQ(e.szCaption, "Error!");
    SHORT mode = -1;
    db->get_dbEditMode(&mode);
    EXPECT_EQ(mode, 0);
}

TEST_F(OdbcTest, UnregisteringLeavesTheTypeLibrary) {
    auto upper = [](std::string t) {
        for (char &c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return t;
    };
    const std::string lib = "FB92CDC5-9FCB-4AAD-A737-BEB6F17D0C99";
    std::string text = upper(RegistryText());
    ASSERT_NE(text.find("YORLRASTERODBC.YORLRASTERODBC.121"), std::string::npos);
    ASSERT_NE(text.find(lib), std::string::npos);
    EXPECT_EQ(UnregisterServer(YX_COMODBC_SO), S_OK);
    text = upper(RegistryText());
    EXPECT_EQ(text.find("YORLRASTERODBC.YORLRASTERODBC"), std::string::npos);
    EXPECT_NE(text.find(lib), std::string::npos);
    EXPECT_EQ(UnregisterServer(YX_COMODBC_SO), S_OK); // nothing left: still S_OK
}

} // namespace
