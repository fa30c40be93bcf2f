// The ODBC object over unixODBC and the SQLite driver: dbMoveNext over
// 1,000 rows of 200 KB 8-bit PGM images (each move loads the row into the
// Raster) beside pyodbc fetching the same column, and 1,000 dbUpdate calls
// beside pyodbc updating the row with the same bytes, in one run. Rows per
// second are the items processed.
#include "yxcomraster.h"

#include "yxcomodbc.h"

#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>

namespace {

// Sets the rows in t.db, the updates per pass and the items reported, so the rates stay comparable
// when it changes.
constexpr int kRows = 1000;

// Widens char by char, which is right for ASCII only. The caller frees the string.
BSTR Bstr(const std::string &s) {
    std::u16string w(s.begin(), s.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Writes a private ODBC configuration, makes two databases and ties one ODBC object to one Raster.
// A failed step aborts, so the benchmarks need not check the members.
struct Fixture {
    Fixture() {
        char t[] = "/tmp/yxodbcbenchXXXXXX";
        dir = mkdtemp(t);
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        {
            // The inner block closes both files, and so flushes them, before anything reads them.
            // The section name must match DRIVER=SQLite3 in the connection strings; odbc.ini stays
            // empty because no data source name is used.
            std::ofstream f(dir + "/odbcinst.ini");
            f << "[SQLite3]\nDescription=SQLite 3\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
            std::ofstream g(dir + "/odbc.ini");
        }
        // Set before the first connection. The Python child inherits both variables, so pyodbc
        // finds the same driver entry as the object.
        setenv("ODBCSYSINI", dir.c_str(), 1);
        setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        for (const char *so : {YX_COMRASTER_SO, YX_COMODBC_SO}) {
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            if (!m) std::abort();
            reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"))();
        }
        // 500 x 400 gray: 200,000 bytes of samples
        const std::string make =
            "cd '" + dir + "' && convert -size 500x400 -seed 5 plasma:fractal -colorspace Gray -depth 8 pgm:g.pgm && "
            "sqlite3 t.db \"CREATE TABLE images(id INTEGER PRIMARY KEY, img BLOB); "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
            ") INSERT INTO images(img) SELECT readfile('g.pgm') FROM n;\" && "
            "sqlite3 u.db \"CREATE TABLE images(id INTEGER PRIMARY KEY, img BLOB); "
            "INSERT INTO images(img) VALUES (readfile('g.pgm'));\"";
        // t.db holds kRows copies of the picture under ids 1 to 1000, and u.db a single row for
        // the updates. The steps are joined by &&, so a failure in one gives a nonzero status
        // here.
        if (std::system(make.c_str()) != 0) std::abort();
        CLSID c;
        CLSIDFromProgID(u"YorlRaster.YorlRaster", &c);
        CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRaster, reinterpret_cast<void **>(&raster));
        CLSIDFromProgID(u"YorlRasterODBC.YorlRasterODBC", &c);
        CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRasterODBC, reinterpret_cast<void **>(&db));
        if (!raster || !db) std::abort();
        // Attached once, before any dbOpen, so that the moves have a Raster to load into.
        db->put_Raster(raster);
    }
    ~Fixture() { std::system(("rm -rf '" + dir + "'").c_str()); }
    // Closes what the previous benchmark left open, since one object serves both databases. ok
    // starts false, so a call that leaves it alone counts as a failure.
    bool Open(const char *file) {
        db->dbClose();
        BSTR c = Bstr("DRIVER=SQLite3;Database=" + dir + "/" + file), s = Bstr("images"), f = Bstr("img");
        VARIANT_BOOL ok = VARIANT_FALSE;
        db->dbOpen(c, s, f, 0, &ok);
        SysFreeString(c);
        SysFreeString(s);
        SysFreeString(f);
        return ok == VARIANT_TRUE;
    }
    // seconds pyodbc takes for the job, timed inside the interpreter
    double Python(const std::string &job) {
        // The clock starts after the import and the connection, so neither is counted. The job is
        // pasted into a double-quoted shell string: single quotes are fine in it, but a double
        // quote, dollar sign or backtick would be taken by the shell. With autocommit each UPDATE
        // is its own transaction.
        const std::string cmd = "/usr/bin/python3 -c \"import pyodbc, sys, time\n"
                                "c = pyodbc.connect(sys.argv[1], autocommit=True)\n"
                                "t = time.perf_counter()\n" + job + "\n"
                                "print(time.perf_counter() - t)\" 'DRIVER=SQLite3;Database=" + dir + "/";
        // The job's text picks the database: one containing UPDATE runs on u.db, any other on
        // t.db. The added quote closes the one opened before DRIVER.
        FILE *p = popen((cmd + (job.find("UPDATE") != std::string::npos ? "u.db" : "t.db") + "'").c_str(), "r");
        double s = -1;
        if (p) {
            // Without a number to read, as when Python raises an error, the result is -1, which
            // the callers treat as a failure.
            if (std::fscanf(p, "%lf", &s) != 1) s = -1;
            pclose(p);
        }
        return s;
    }
    std::string dir;
    IYorlRaster *raster = nullptr;
    IYorlRasterODBC *db = nullptr;
};

Fixture &F() {
    static Fixture f;
    return f;
}

void BM_OdbcMoveNext(benchmark::State &state) {
    Fixture &f = F();
    if (!f.Open("t.db")) return state.SkipWithError("dbOpen failed");
    for (auto _ : state) {
        // dbMoveFirst reaches row 1 and the loop makes 999 more moves, so a pass visits 1,000
        // rows, as the item count says.
        f.db->dbMoveFirst();
        for (int i = 1; i < kRows; ++i) f.db->dbMoveNext();
        LONG v = 0;
        f.raster->get_Bitmap(&v);
        if (!v) state.SkipWithError("no image in the Raster");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OdbcMoveNext)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PyodbcFetch(benchmark::State &state) {
    Fixture &f = F();
    for (auto _ : state) {
        // Taking len of each value makes the job touch every fetched blob, not just step over the
        // rows.
        const double s = f.Python("n = sum(len(r[0]) > 0 for r in c.execute('SELECT img FROM images'))");
        if (s < 0) state.SkipWithError("pyodbc failed");
        // Goes with UseManualTime: the reported time is the one measured inside Python, without
        // the start of the shell and interpreter.
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PyodbcFetch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// u.db has one row, so each dbEdit and dbUpdate pair rewrites that same row. Nothing here draws
// into the Raster; the picture it already holds is what gets saved.
void BM_OdbcUpdate(benchmark::State &state) {
    Fixture &f = F();
    if (!f.Open("u.db")) return state.SkipWithError("dbOpen failed");
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) {
            f.db->dbEdit();
            SHORT r = -1;
            f.db->dbUpdate(FILE_PGM_BINARY, 8, 0, &r);
            if (r != 0) return state.SkipWithError("dbUpdate failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
// One iteration is already 1,000 updates.
BENCHMARK(BM_OdbcUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The bytes are whatever row 1 holds at the time. They match the object's output only if
// BM_OdbcUpdate ran earlier in the same process; run alone through a filter, this benchmark starts
// from the plain PGM file. The one SELECT is timed along with the 1,000 updates.
void BM_PyodbcUpdate(benchmark::State &state) {
    Fixture &f = F();
    for (auto _ : state) {
        // the bytes the object writes: the image file and its 24-byte record
        const double s = f.Python("b = c.execute('SELECT img FROM images WHERE id = 1').fetchone()[0]\n"
                                  "for i in range(" + std::to_string(kRows) + "):\n"
                                  "    c.execute('UPDATE images SET img = ? WHERE id = ?', b, 1)");
        if (s < 0) state.SkipWithError("pyodbc failed");
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PyodbcUpdate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
