// The RasterOLEDB control over the SQLite provider: 1,000 row moves over
// rows of 200 KB 8-bit PGM images, each loading its row into the Raster
// (through DataLoaded), beside reading the same blobs with
// sqlite3_blob_read and loading them with Y_LoadMemory directly, in one
// run. Rows per second are the items processed.
#include "yxcomraster.h"

#include "yxcomoledb.h"

#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxoledb.h>

#include <benchmark/benchmark.h>
#include <oledbsqlite.h>
#include <sqlite3.h>
#include <tests/oledb_props.h>
#include <yxcom_testing.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// Sizes the table, the array of row handles, the expected event count and the items reported.
constexpr int kRows = 1000;

// Joins a hosted control to a provider's row position. The benchmark moves that position itself,
// and the control, bound to the same source and member, follows and loads the row into the Raster.
// A failed step that is checked here aborts the program.
struct Fixture {
    Fixture() {
        char t[] = "/tmp/yxoledbbenchXXXXXX";
        dir = mkdtemp(t);
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        // The control is hosted on this thread, and ActiveX controls expect a single-threaded
        // apartment.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        for (const char *so : {YX_COMRASTER_SO, YX_COMOLEDB_SO, YX_OLEDBSQLITE_SO}) {
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            if (!m) std::abort();
            reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"))();
        }
        // 500 x 400 gray: 200,000 bytes of samples
        const std::string make =
            "cd '" + dir + "' && convert -size 500x400 -seed 5 plasma:fractal -colorspace Gray -depth 8 pgm:g.pgm && "
            "sqlite3 t.db \"CREATE TABLE images(id INTEGER PRIMARY KEY, img BLOB); "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
            ") INSERT INTO images(img) SELECT readfile('g.pgm') FROM n;\"";
        // The ids run from 1 to 1000, which BM_BlobReadAndLoad relies on when it opens blobs by
        // row number.
        if (std::system(make.c_str()) != 0) std::abort();
        CLSID c;
        CLSIDFromProgID(u"YorlRaster.YorlRaster", &c);
        CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRaster, reinterpret_cast<void **>(&raster));
        CoCreateInstance(CLSID_YxOleDbSqlite, nullptr, CLSCTX_INPROC_SERVER, IID_DataSource,
                         reinterpret_cast<void **>(&source));
        if (!raster || !source) std::abort();
        const std::string db = dir + "/t.db";
        // The database path has to be in place before getDataMember asks the source for the table.
        if (SetStringProperty(source, DBPROPSET_DBINIT, DBPROP_INIT_DATASOURCE, std::u16string(db.begin(), db.end())) != S_OK)
            std::abort();
        if (host.Create(u"YorlRasterOLEDB.YorlRasterOLEDB.121", "oledb bench host", 32, 32) != S_OK) std::abort();
        // The benchmark needs only the number of events, which EventCount still gives.
        host.KeepEvents(false);
        host.Control()->QueryInterface(IID_IYorlRasterOLEDB, reinterpret_cast<void **>(&ctl));
        if (!ctl) std::abort();
        ctl->put_Raster(raster);
        BSTR m = SysAllocString(u"images"), f = SysAllocString(u"img");
        IUnknown *u = nullptr;
        // Asks for the row position of the table that the control is later bound to. Moves made
        // through it are what drive the control.
        source->getDataMember(m, IID_IRowPosition, &u);
        // u already holds an IRowPosition pointer, as requested by the IID, so the cast through
        // void changes the type and not the address.
        form = static_cast<IRowPosition *>(static_cast<void *>(u));
        if (!form || FAILED(form->GetRowset(IID_IRowset, reinterpret_cast<IUnknown **>(&rowset)))) std::abort();
        rows.resize(kRows);
        // A non-null p makes GetNextRows fill this vector instead of allocating an array of its
        // own. Taking all the handles here leaves only SetRowPosition for the timed loop.
        HROW *p = rows.data();
        DBCOUNTITEM n = 0;
        rowset->GetNextRows(0, 0, kRows, &n, &p);
        if (n != kRows) std::abort();
        // Bound last, with the Raster already attached, so a load set off by the binding has
        // somewhere to go.
        ctl->putref_DataSource(source);
        ctl->put_DataMember(m);
        ctl->put_DataField(f);
        SysFreeString(m);
        SysFreeString(f);
    }
    ~Fixture() { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
    IYorlRaster *raster = nullptr;
    DataSource *source = nullptr;
    YxComTestHost host;
    IYorlRasterOLEDB *ctl = nullptr;
    IRowPosition *form = nullptr;
    IRowset *rowset = nullptr;
    std::vector<HROW> rows;
};

Fixture &F() {
    static Fixture f;
    return f;
}

void BM_OleDbRowMoves(benchmark::State &state) {
    Fixture &f = F();
    for (auto _ : state) {
        // The host's count keeps growing over the setup and earlier passes, so only the difference
        // is tested: 2 x 1,000 = 2,000 events per pass.
        const size_t before = f.host.EventCount();
        for (int i = 0; i < kRows; ++i)
            if (f.form->SetRowPosition(0, f.rows[i], DBPOSITION_OK) != S_OK) return state.SkipWithError("move refused");
        // a save (nothing to do) and a load per move
        if (f.host.EventCount() - before != 2 * kRows) return state.SkipWithError("events missing");
        // Checked once per pass, after the last move, so it adds almost nothing to the time per
        // row.
        LONG v = 0;
        f.raster->get_Bitmap(&v);
        if (!v) state.SkipWithError("no image in the Raster");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OleDbRowMoves)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The baseline without OLE DB or the control: each blob is read straight from SQLite and decoded
// from memory. The database is opened once, outside the loop.
void BM_BlobReadAndLoad(benchmark::State &state) {
    Fixture &f = F();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2((f.dir + "/t.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return state.SkipWithError("open failed");
    // Kept across rows, so after the first blob of the largest size no further allocation is
    // needed.
    std::vector<unsigned char> buf;
    struct_YORL_Bitmap bm{};
    _LOADFILEOPTION opts{};
    Y_GetDefaultLoadFileOption(&opts);
    for (auto _ : state) {
        for (int i = 1; i <= kRows; ++i) {
            sqlite3_blob *b = nullptr;
            // i is the rowid, which an INTEGER PRIMARY KEY column stands for. The 0 after it opens
            // the blob for reading only.
            if (sqlite3_blob_open(db, "main", "images", "img", i, 0, &b) != SQLITE_OK) return state.SkipWithError("blob");
            buf.resize(size_t(sqlite3_blob_bytes(b)));
            sqlite3_blob_read(b, buf.data(), int(buf.size()), 0);
            sqlite3_blob_close(b);
            // The decoder gets the exact blob size, and 1 means success. The bitmap is freed after
            // each row, so its allocation is counted every time.
            if (Y_LoadMemory(buf.data(), &bm, 0, 1, 3, nullptr, nullptr, uint32_t(buf.size()), &opts, nullptr) != 1)
                return state.SkipWithError("load failed");
            Y_FreeBitmap(&bm);
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}
// Same iteration count and wall-clock timing as BM_OleDbRowMoves, so the two rates can be set side
// by side.
BENCHMARK(BM_BlobReadAndLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
