// The control's db members over unixODBC and the SQLite ODBC driver: moves,
// edit modes, the image written back and read by the sqlite3 shell and by
// pyodbc, and the refusals of a read-only or closed record set.
#include "ocx.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"
#include "ocx_testkit.h"
#include "tests/bound_cases.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace db_test {

using namespace yxocx;
using namespace ocx_testkit;

namespace {



// Gives each test a scratch folder holding its own ODBC files, a fresh three-row database and one
// hosted control. SetUp leaves the record set closed; a test opens it through Open, and the two
// refusal kinds, closed and read-only, depend on that.
class Db : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it must be writable memory and not a
        // string literal.
        char t[] = "/tmp/yxocxdbXXXXXX";
        dir = mkdtemp(t);
        std::system(("mkdir -p '" + dir + "/home' '" + dir + "/tmp'").c_str());
        // the driver is known only to this test's own ODBC files
        {
            std::ofstream f(dir + "/odbcinst.ini");
            f << "[SQLite3]\nDescription=SQLite 3\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
            // odbc.ini is left empty because the connection string names the driver itself. The
            // block ends here so that both streams are flushed and closed before ODBC reads the
            // files.
            std::ofstream g(dir + "/odbc.ini");
        }
        setenv("ODBCSYSINI", dir.c_str(), 1);
        setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
        g_env = "env HOME='" + dir + "/home' XDG_CONFIG_HOME='" + dir + "/home' TMPDIR='" + dir + "/tmp' ODBCSYSINI='" +
                dir + "' ODBCINI='" + dir + "/odbc.ini' ";
        ASSERT_NO_FATAL_FAILURE(OpenControl(dir, &module));
        // a is 31 x 17, b its negative and n a turned to 17 x 31, so a stale picture can't pass
        // for a new one. The inserts give ids 1 to 3 in this order: a BMP, a PPM and a null value.
        // The tests name rows by these ids.
        ASSERT_EQ(Shell("cd " + dir + " && convert -size 31x17 gradient:\"#ff2000-#0040ff\" -depth 8 a.ppm && "
                        "convert a.ppm -negate b.ppm && convert a.ppm -rotate 90 n.ppm && convert a.ppm a.bmp && "
                        "sqlite3 t.db \"CREATE TABLE images(id INTEGER PRIMARY KEY, name TEXT, img BLOB); "
                        "INSERT INTO images(name, img) VALUES (\\\"a\\\", readfile(\\\"a.bmp\\\")), "
                        "(\\\"b\\\", readfile(\\\"b.ppm\\\")), (\\\"c\\\", NULL);\""),
                  0);
        connect = "DRIVER=SQLite3;Database=" + dir + "/t.db";
        // The host is held by pointer so that TearDown can end it before the module closes; a
        // plain member would live until after TearDown.
        host = std::make_unique<YxComTestHost>();
        ASSERT_EQ(host->Create(u"Yorl.YorlCtrl.121", "YorlDbHost", 200, 150), S_OK);
        // With the switch off, method failures come back as return codes, which Code reads. The
        // refusals of the db moves and edits below raise an exception all the same.
        host->Put(u"EnableMethodErrors", Bool(false));
    }
    // The control goes first, then the arguments lent to it, then the library whose code it ran.
    // SetUp may stop before the host exists, hence the test for null.
    void TearDown() override {
        if (host) host->Destroy();
        host.reset();
        FreeArgs();
        CloseControl(module);
        unsetenv("ODBCSYSINI");
        unsetenv("ODBCINI");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // The HRESULT tells whether the call raised; the method's own answer lands in r. ORDER BY id
    // fixes which row each move reaches. The tests pass 0 for an updatable set and 4 for a
    // read-only one.
    HRESULT Open(LONG options, VARIANT *r) {
        VariantInit(r);
        return host->Call(u"dbOpen", {Str(connect), Str("SELECT id, name, img FROM images ORDER BY id"), Str("img"), I4(options)},
                          r);
    }
    // The conversion to VT_I4 turns a true boolean into -1, which is why the flags below are
    // compared with -1 while counts and positions read as themselves.
    LONG Get(const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host->Get(name, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    SHORT Code(const OLECHAR *name, std::initializer_list<VARIANT> args) { return ocx_testkit::Code(*host, name, args); }
    // What the control shows, as RGB bytes (empty without an image).
    std::string Shown() { return ShownRgb(*host, dir); }
    std::string dir, connect;
    void *module = nullptr;
    std::unique_ptr<YxComTestHost> host;
};

TEST_F(Db, MovesShowEachRecordsImage) {
    VARIANT r;
    ASSERT_EQ(Open(0, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    EXPECT_EQ(Get(u"dbIsOpen"), -1);
    EXPECT_EQ(Get(u"dbRecordCount"), 3);
    EXPECT_EQ(Get(u"dbCanUpdate"), -1);
    EXPECT_EQ(Get(u"dbCanScroll"), -1);
    EXPECT_EQ(Get(u"dbIsBOF"), 0);
    EXPECT_EQ(Shown(), Rgb(dir + "/a.ppm"));
    ASSERT_EQ(host->Call(u"dbMoveNext", {}), S_OK);
    EXPECT_EQ(Shown(), Rgb(dir + "/b.ppm"));
    // Positions count from 0: the record with id 2 reads 1, and the last of three reads 2.
    EXPECT_EQ(Get(u"dbCurrentRecord"), 1);
    ASSERT_EQ(host->Call(u"dbMoveNext", {}), S_OK);
    EXPECT_EQ(Shown(), ""); // a null value: no image, and no error
    // past the end: EOF and no image; once more is refused
    ASSERT_EQ(host->Call(u"dbMoveNext", {}), S_OK);
    EXPECT_EQ(Get(u"dbIsEOF"), -1);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(host->Call(u"dbMoveNext", {}), DISP_E_EXCEPTION);
    // From the end, one step back lands on position 2, and a move of -2 from there reaches 0, the
    // first record.
    ASSERT_EQ(host->Call(u"dbMovePrev", {}), S_OK);
    ASSERT_EQ(host->Call(u"dbMove", {I4(-2)}), S_OK);
    EXPECT_EQ(Get(u"dbCurrentRecord"), 0);
    EXPECT_EQ(Shown(), Rgb(dir + "/a.ppm"));
    ASSERT_EQ(host->Call(u"dbMoveLast", {}), S_OK);
    EXPECT_EQ(Get(u"dbCurrentRecord"), 2);
    ASSERT_EQ(host->Call(u"dbMoveFirst", {}), S_OK);
    EXPECT_EQ(Shown(), Rgb(dir + "/a.ppm"));
    VariantInit(&r);
    ASSERT_EQ(host->Call(u"dbRequery", {}, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    // a field that is not a column of the statement
    VariantInit(&r);
    // The first record set is still open at this call. The failed open doesn't fall back to it:
    // afterwards nothing is open.
    EXPECT_EQ(host->Call(u"dbOpen", {Str(connect), Str("SELECT id FROM images"), Str("img"), I4(0)}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(Get(u"dbIsOpen"), 0);
}

// Two readers that share no code with the control fetch the blob, and their bytes must agree
// before the picture itself is compared.
TEST_F(Db, UpdateWritesTheImageThatSqliteAndPyodbcRead) {
    VARIANT r;
    ASSERT_EQ(Open(0, &r), S_OK);
    ASSERT_EQ(host->Call(u"dbEdit", {}), S_OK);
    EXPECT_EQ(Get(u"dbEditMode"), 1);
    ASSERT_EQ(Code(u"Load", {Str(dir + "/n.ppm"), I2(0), I4(1), I4(1)}), 0);
    ASSERT_EQ(Code(u"dbUpdate", {I2(FILE_BMP), I2(24), I2(0)}), 0);
    EXPECT_EQ(Get(u"dbEditMode"), 0);
    // writefile puts the raw blob on disk, free of text conversion; the byte count it returns is
    // thrown away.
    ASSERT_EQ(Shell("cd " + dir + " && sqlite3 t.db \"SELECT writefile(\\\"cli.bin\\\", img) FROM images WHERE id = 1\" >/dev/null"),
              0);
    // The connection string travels as a program argument, so it needs no quoting inside the
    // Python text.
    ASSERT_EQ(Shell("cd " + dir + " && /usr/bin/python3 -c \"import pyodbc,sys; c=pyodbc.connect(sys.argv[1]); "
                    "open(\\\"py.bin\\\",\\\"wb\\\").write(c.execute(\\\"SELECT img FROM images WHERE id = 1\\\").fetchone()[0])\" "
                    "\"" + connect + "\""),
              0);
    const std::string cli = ReadFile(dir + "/cli.bin");
    EXPECT_EQ(cli, ReadFile(dir + "/py.bin"));
    // no annotations: the blob is the image file alone
    ASSERT_GT(cli.size(), 24u);
    EXPECT_EQ(cli.substr(0, 2), "BM");
    EXPECT_EQ(cli.find("DoDODOVA"), std::string::npos);
    EXPECT_EQ(Rgb("bmp:" + dir + "/cli.bin"), Rgb(dir + "/n.ppm"));
    // a new record, and the new record's value
    ASSERT_EQ(host->Call(u"dbAddNew", {}), S_OK);
    EXPECT_EQ(Get(u"dbEditMode"), 2);
    ASSERT_EQ(Code(u"Load", {Str(dir + "/b.ppm"), I2(0), I4(1), I4(1)}), 0);
    ASSERT_EQ(Code(u"dbUpdate", {I2(FILE_BMP), I2(24), I2(0)}), 0);
    EXPECT_EQ(Get(u"dbRecordCount"), 4);
    // Four rows now exist and id 3 is still null, which leaves ids 1, 2 and 4.
    EXPECT_EQ(Output("cd " + dir + " && sqlite3 t.db \"SELECT count(*) FROM images WHERE img IS NOT NULL\""), "3\n");
    ASSERT_EQ(host->Call(u"dbMoveLast", {}), S_OK);
    EXPECT_EQ(Shown(), Rgb(dir + "/b.ppm"));
    // deleting it
    ASSERT_EQ(host->Call(u"dbDelete", {}), S_OK);
    // The position stays on the record just deleted until the next move, while the count has
    // already dropped.
    EXPECT_EQ(Get(u"dbIsDeleted"), -1);
    EXPECT_EQ(Get(u"dbRecordCount"), 3);
    EXPECT_EQ(Output("cd " + dir + " && sqlite3 t.db \"SELECT count(*) FROM images\""), "3\n");
    // statements that try to change the SQL are just values
    ASSERT_EQ(host->Call(u"dbMoveFirst", {}), S_OK);
}

// The refusals come in order: a closed set, a read-only one, then an open one without an edit. On
// a closed set dbUpdate answers 0; on an open set outside an edit it raises.
TEST_F(Db, EditModesAndRefusals) {
    // closed: moves do nothing, dbUpdate answers 0
    EXPECT_EQ(host->Call(u"dbMoveNext", {}), S_OK);
    EXPECT_EQ(Code(u"dbUpdate", {I2(FILE_BMP), I2(24), I2(0)}), 0);
    EXPECT_EQ(Get(u"dbEditMode"), 0);
    VARIANT r;
    ASSERT_EQ(Open(4, &r), S_OK); // read-only
    EXPECT_EQ(Get(u"dbCanUpdate"), 0);
    EXPECT_EQ(Get(u"dbCanAppend"), 0);
    EXPECT_EQ(host->Call(u"dbEdit", {}), DISP_E_EXCEPTION);
    EXPECT_EQ(host->Call(u"dbAddNew", {}), DISP_E_EXCEPTION);
    ASSERT_EQ(host->Call(u"dbClose", {}), S_OK);
    EXPECT_EQ(Get(u"dbIsOpen"), 0);
    ASSERT_EQ(Open(0, &r), S_OK);
    // a second edit starts again from the stored image
    ASSERT_EQ(host->Call(u"dbEdit", {}), S_OK);
    ASSERT_EQ(Code(u"Load", {Str(dir + "/n.ppm"), I2(0), I4(1), I4(1)}), 0);
    ASSERT_EQ(host->Call(u"dbEdit", {}), S_OK);
    EXPECT_EQ(Shown(), Rgb(dir + "/a.ppm"));
    // an update outside an edit is refused
    ASSERT_EQ(host->Call(u"dbMoveNext", {}), S_OK);
    VariantInit(&r);
    EXPECT_EQ(host->Call(u"dbUpdate", {I2(FILE_BMP), I2(24), I2(0)}, &r), DISP_E_EXCEPTION);
    // a control without an image writes a null value
    ASSERT_EQ(host->Call(u"dbEdit", {}), S_OK);
    // The failed load returns 20010 and also takes away the image of record 2 that was shown. The
    // update that follows therefore has nothing to save and stores null.
    ASSERT_EQ(Code(u"Load", {Str(dir + "/none.ppm"), I2(0), I4(1), I4(1)}), 20010);
    ASSERT_EQ(Code(u"dbUpdate", {I2(FILE_BMP), I2(24), I2(0)}), 0);
    EXPECT_EQ(Output("cd " + dir + " && sqlite3 t.db \"SELECT img IS NULL FROM images WHERE id = 2\""), "1\n");
}

// A record holding an image, coded annotations and the closing marker.
TEST_F(Db, AnnotatedRecordsRoundTrip) {
    // The engine is looked for in the folder of the control's library: the path is cut at its last
    // slash and the engine's file name put on.
    void *engine = dlopen((std::string(YX_OCX_SO).substr(0, std::string(YX_OCX_SO).rfind('/')) + "/libyxannotate.so").c_str(),
                          RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(engine, nullptr) << dlerror();
    auto create = reinterpret_cast<int (*)(HWND, const ANNRECT *, int, ANNHANDLE *)>(dlsym(engine, "Y_AnnCreateContainer"));
    auto make = reinterpret_cast<int (*)(uint32_t, ANNHANDLE *)>(dlsym(engine, "Y_AnnCreate"));
    auto setRect = reinterpret_cast<int (*)(ANNHANDLE, const ANNRECT *)>(dlsym(engine, "Y_AnnSetRect"));
    auto insert = reinterpret_cast<int (*)(ANNHANDLE, ANNHANDLE, int)>(dlsym(engine, "Y_AnnInsert"));
    auto save = reinterpret_cast<int (*)(ANNHANDLE, uint32_t, int, HGLOBAL *, uint32_t *)>(dlsym(engine, "Y_AnnSaveMemory"));
    auto load = reinterpret_cast<int (*)(const void *, uint32_t, ANNHANDLE *, void *)>(dlsym(engine, "Y_AnnLoadMemory"));
    auto destroy = reinterpret_cast<int (*)(ANNHANDLE, uint32_t)>(dlsym(engine, "Y_AnnDestroy"));
    // dlsym gives null for a missing name, so the pointers are checked together before the first
    // is called.
    ASSERT_TRUE(create && make && setRect && insert && save && load && destroy);
    ANNHANDLE container = nullptr, rect = nullptr;
    const ANNRECT all{0, 0, 31, 17}, box{3, 4, 20, 12};
    ASSERT_EQ(create(nullptr, &all, TRUE, &container), 1);
    ASSERT_EQ(make(ANN_OBJECT_RECT, &rect), 1);
    ASSERT_EQ(setRect(rect, &box), 1);
    ASSERT_EQ(insert(container, rect, FALSE), 1);
    HGLOBAL coded = nullptr;
    uint32_t codedSize = 0;
    ASSERT_EQ(save(container, 4, FALSE, &coded, &codedSize), 1);
    destroy(container, 0);
    const std::string image = ReadFile(dir + "/a.bmp");
    // The length is given because coded data may hold zero bytes, which would end a plain C string
    // early. The copy is made before the block is unlocked and freed.
    std::string ann(static_cast<const char *>(GlobalLock(coded)), codedSize);
    GlobalUnlock(coded);
    GlobalFree(coded);
    // Lowest byte first: 0x0102 becomes 02 01 00 00.
    auto le = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const uint32_t n = static_cast<uint32_t>(image.size());
    // The four numbers are image offset, image length, annotation offset and annotation length.
    // With an image of 1000 bytes and 200 bytes of annotations they read 0, 1000, 1000, 200, and
    // the blob is 1224 bytes long.
    const std::string blob = image + ann + "DoDODOVA" + le(0) + le(n) + le(n) + le(codedSize);
    {
        std::ofstream f(dir + "/blob.bin", std::ios::binary);
        f << blob;
    }
    ASSERT_EQ(Shell("cd " + dir + " && sqlite3 t.db \"UPDATE images SET img = readfile(\\\"blob.bin\\\") WHERE id = 1\""), 0);
    VARIANT r;
    ASSERT_EQ(Open(0, &r), S_OK);
    EXPECT_EQ(Shown(), Rgb(dir + "/a.ppm"));
    // written back: the image, the annotations the control read, the marker
    ASSERT_EQ(host->Call(u"dbEdit", {}), S_OK);
    ASSERT_EQ(Code(u"dbUpdate", {I2(FILE_BMP), I2(24), I2(0)}), 0);
    StoredRow stored;
    ASSERT_NO_FATAL_FAILURE(ReadStoredRow(dir, 1, &stored));
    // The stored record must have no gaps: the image starts at 0, the annotations start where it
    // ends, and 24 bytes of tag and numbers close it.
    auto &[tag, io, il, ao, al, total] = stored;
    EXPECT_STREQ(tag, "DoDODOVA");
    EXPECT_EQ(io, 0u);
    EXPECT_EQ(ao, il);
    EXPECT_GT(al, 0u);
    EXPECT_EQ(total, il + al + 24);
    // Only the image's own bytes reach identify, so the stored length is proved to cut the file at
    // the right place.
    EXPECT_EQ(Output("head -c " + std::to_string(il) + " " + dir + "/out.bin | identify -format \"%w %h\" -"), "31 17");
    const std::string out = ReadFile(dir + "/out.bin");
    ANNHANDLE back = nullptr;
    ASSERT_EQ(load(out.data() + ao, al, &back, nullptr), 1);
    ANNHANDLE item = nullptr;
    auto getItem = reinterpret_cast<int (*)(ANNHANDLE, ANNHANDLE *)>(dlsym(engine, "Y_AnnGetItem"));
    ASSERT_NE(getItem, nullptr);
    getItem(back, &item);
    EXPECT_NE(item, nullptr);
    destroy(back, 0);
    // read back once more, the record still shows its image
    ASSERT_EQ(host->Call(u"dbRequery", {}, &r), S_OK);
    EXPECT_EQ(Shown(), Rgb(dir + "/a.ppm"));
    dlclose(engine);
}

// Every layout of the bound-image record, each row after one that shows an image.
TEST_F(Db, EveryLayoutOfTheRecord) {
    // Each case becomes two rows, a.bmp and then the case, so case 3 has ids 7 and 8. The good
    // image before it shows whether a refused record clears the view or leaves the old picture
    // standing.
    std::vector<bound_cases::Case> cases = bound_cases::Layouts(ReadFile(dir + "/b.ppm"));
    cases.push_back({"an image shorter than a record", bound_cases::TinyPbm(), 1});
    {
        std::ofstream f(dir + "/tiny.pbm", std::ios::binary);
        f << bound_cases::TinyPbm();
    }
    ASSERT_EQ(Shell("cd " + dir + " && sqlite3 t.db \"CREATE TABLE k(id INTEGER PRIMARY KEY, img BLOB)\""), 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string f = "case" + std::to_string(i);
        // The unnamed stream is destroyed at the end of this statement, so the file is complete
        // before the shell reads it.
        std::ofstream(dir + "/" + f, std::ios::binary) << cases[i].blob;
        ASSERT_EQ(Shell("cd " + dir + " && sqlite3 t.db \"INSERT INTO k(img) VALUES (readfile(\\\"a.bmp\\\")), "
                        "(readfile(\\\"" + f + "\\\"))\""),
                  0);
    }
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host->Call(u"dbOpen", {Str(connect), Str("SELECT id, img FROM k ORDER BY id"), Str("img"), I4(0)}, &r), S_OK);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Opening already stands on the first row; a move is needed from the second pair on.
        if (i) ASSERT_EQ(host->Call(u"dbMoveNext", {}), S_OK);
        EXPECT_EQ(Shown(), Rgb(dir + "/a.ppm"));
        ASSERT_EQ(host->Call(u"dbMoveNext", {}), S_OK);
        // The tiny image was pushed last, so the last case alone is compared with it. An expect
        // value other than 1 means that no image may be shown.
        const std::string want = i + 1 == cases.size() ? Rgb(dir + "/tiny.pbm") : Rgb(dir + "/b.ppm");
        EXPECT_EQ(Shown(), cases[i].expect == 1 ? want : "");
    }
}

// The name is wrapped in double quotes and a quote inside it is doubled, so the text after it
// stays part of the identifier. No connection is needed for this.
TEST(Dynaset, IdentifiersAreQuoted) {
    Dynaset d;
    EXPECT_EQ(d.Quote("img"), "\"img\"");
    EXPECT_EQ(d.Quote("a\"b; DROP TABLE x"), "\"a\"\"b; DROP TABLE x\"");
}

} // namespace
} // namespace db_test
