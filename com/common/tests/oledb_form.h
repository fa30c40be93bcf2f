// What the data-bound controls' tests stand on: a folder with images made
// by ImageMagick, a database made by the sqlite3 shell whose table "pics"
// holds them, the SQLite provider's data source opened on it, and the
// table's row position as a bound form holds it, with the rows to move to.
#pragma once

#include <yx/yxoledb.h>

#include <oledbsqlite.h>
#include <pnm_oracle.h>
#include <tests/oledb_props.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace oledb_form {

struct Text {
    explicit Text(const std::u16string &s) : b(SysAllocStringLen(s.data(), UINT(s.size()))) {}
    ~Text() { SysFreeString(b); }
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
    BSTR b;
};

class Form {
public:
    // rows: a.ppm, b.ppm (its negative), a null column, a.ppm as a BMP
    bool Open() {
        char t[] = "/tmp/yxoledbformXXXXXX";
        if (!mkdtemp(t)) return false;
        dir = t;
        if (!pnm_oracle::Run("cd '" + dir + "' && convert -size 31x17 gradient:'#ff2000-#0040ff' -depth 8 a.ppm && "
                             "convert a.ppm -negate b.ppm && convert a.ppm BMP3:d.bmp && "
                             "sqlite3 t.db \"CREATE TABLE pics(id INTEGER PRIMARY KEY, name TEXT, img BLOB, n INTEGER); "
                             "INSERT INTO pics(name, img, n) VALUES ('a', readfile('a.ppm'), 1), "
                             "('b', readfile('b.ppm'), 2), ('none', NULL, 3), ('d', readfile('d.bmp'), 4);\""))
            return false;
        if (CoCreateInstance(CLSID_YxOleDbSqlite, nullptr, CLSCTX_INPROC_SERVER, IID_DataSource,
                             reinterpret_cast<void **>(&source)) != S_OK)
            return false;
        const std::string db = P("t.db");
        if (SetStringProperty(source, DBPROPSET_DBINIT, DBPROP_INIT_DATASOURCE, std::u16string(db.begin(), db.end())) != S_OK)
            return false;
        form = Position(u"pics", &rowset, &rows);
        return form != nullptr;
    }
    void Close() {
        Drop(form, rowset, rows);
        form = nullptr;
        rowset = nullptr;
        if (source) source->Release();
        source = nullptr;
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
        dir.clear();
    }

    // A member's row position, its row set and its rows (at most 16).
    IRowPosition *Position(const std::u16string &member, IRowset **rs, std::vector<HROW> *out) {
        Text m(member);
        IUnknown *u = nullptr;
        if (source->getDataMember(m.b, IID_IRowPosition, &u) != S_OK || !u) return nullptr;
        auto *pos = static_cast<IRowPosition *>(static_cast<void *>(u));
        *rs = nullptr;
        if (FAILED(pos->GetRowset(IID_IRowset, reinterpret_cast<IUnknown **>(rs)))) {
            pos->Release();
            return nullptr;
        }
        out->resize(16);
        HROW *p = out->data();
        DBCOUNTITEM n = 0;
        if (FAILED((*rs)->GetNextRows(0, 0, 16, &n, &p))) n = 0;
        out->resize(n);
        return pos;
    }
    static void Drop(IRowPosition *pos, IRowset *rs, std::vector<HROW> &r) {
        if (rs && !r.empty()) rs->ReleaseRows(r.size(), r.data(), nullptr, nullptr, nullptr);
        r.clear();
        if (rs) rs->Release();
        if (pos) {
            pos->ClearRowPosition();
            pos->Release();
        }
    }

    HRESULT MoveTo(size_t i) { return form->SetRowPosition(0, rows[i], DBPOSITION_OK); }
    std::string P(const std::string &n) const { return dir + "/" + n; }
    std::string Sql(const std::string &q) const {
        std::string out = pnm_oracle::Capture("sqlite3 '" + P("t.db") + "' \"" + q + "\" 2>&1");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // a file's pixels as ImageMagick reads them
    pnm_oracle::Image Oracle(const std::string &file) {
        pnm_oracle::Run("convert '" + file + "' -depth 8 ppm:'" + file + ".oracle.ppm'");
        return pnm_oracle::ReadPnm(file + ".oracle.ppm");
    }

    std::string dir;
    DataSource *source = nullptr;
    IRowPosition *form = nullptr;
    IRowset *rowset = nullptr;
    std::vector<HROW> rows;
};

} // namespace oledb_form
