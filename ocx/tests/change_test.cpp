// The control's bitmap list kept in step when the bitmap is replaced by an
// empty one, and what a Change handler sees at each replacement.
#include "ocx.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace change_test {

using namespace yxocx;

namespace {

// A bitmap block of the toolkit's hand-over table, w x h, 24 bits.
struct Record {
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    struct_YORL_Bitmap *b = static_cast<struct_YORL_Bitmap *>(GlobalLock(mem));
    Record(int w, int h) {
        Y_CreateBitmap(b, 1, w, h, 24, 4, nullptr, 0, nullptr, 0);
        YxHandOverRecord(mem, YXHANDOVER_RECORD);
    }
    ~Record() {
        Y_FreeBitmap(b);
        YxHandOverForget(mem);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    LONG handle() const { return static_cast<LONG>(reinterpret_cast<uintptr_t>(mem)); }
};

LONG Long(YxComTestHost &host, const OLECHAR *name) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Get(name, &r), S_OK);
    VariantChangeType(&r, &r, 0, VT_I4);
    return r.lVal;
}

// The bitmap's width, 0 when there is no bitmap (the getter raises 20002 then).
LONG Width(YxComTestHost &host) {
    VARIANT r;
    VariantInit(&r);
    const HRESULT hr = host.Get(u"BitmapWidth", &r);
    if (hr == DISP_E_EXCEPTION && static_cast<uint32_t>(host.LastException().scode) == 0x800A0000u + 20002) return 0;
    EXPECT_EQ(hr, S_OK);
    VariantChangeType(&r, &r, 0, VT_I4);
    return r.lVal;
}

SHORT Code(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> args) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Call(name, args, &r), S_OK);
    VariantChangeType(&r, &r, 0, VT_I2);
    return r.iVal;
}

// What a Change handler reads when the event comes.
struct Seen {
    LONG count, index, width, dataChanged;
    bool operator==(const Seen &o) const {
        return count == o.count && index == o.index && width == o.width && dataChanged == o.dataChanged;
    }
};

class Change : public testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/yxocxchangeXXXXXX";
        dir = mkdtemp(t);
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitialize(nullptr);
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        module = dlopen(YX_OCX_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"));
        ASSERT_EQ(reg(), S_OK);
        ASSERT_EQ(host.Create(u"Yorl.YorlCtrl.121", "YorlChangeHost", 160, 120), S_OK);
        ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
        host.OnEvent(u"Change", [this](YxComTestHost &h, DISPID, VARIANT *, UINT) {
            seen.push_back(Seen{Long(h, u"BitmapListCount"), Long(h, u"BitmapListIndex"), Width(h),
                                Long(h, u"DataChanged")});
        });
    }
    void TearDown() override {
        host.Destroy();
        CoFreeUnusedLibraries();
        dlclose(module);
        CoUninitialize();
        unsetenv("YX_REGISTRY_DIR");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir;
    void *module = nullptr;
    YxComTestHost host;
    std::vector<Seen> seen;
};

} // namespace

// An empty bitmap put in the place of a list item deletes that item: the next
// item moves up to the index, or the last one is shown when the index was the
// last; when only that item was left the list goes and the view is empty.
TEST_F(Change, AnEmptyBitmapDeletesTheShownItem) {
    Record a(30, 20), b(12, 8), c(7, 5);
    ASSERT_EQ(host.Put(u"Bitmap", I4(a.handle())), S_OK);
    ASSERT_EQ(Code(host, u"InsertBitmapListItem", {I2(-1), I4(b.handle())}), 0);
    ASSERT_EQ(Code(host, u"InsertBitmapListItem", {I2(-1), I4(c.handle())}), 0);
    ASSERT_EQ(host.Put(u"BitmapListIndex", I2(1)), S_OK);
    ASSERT_EQ(Long(host, u"BitmapWidth"), 12);
    ASSERT_EQ(host.Put(u"DataChanged", Bool(false)), S_OK);
    seen.clear();

    const struct {
        LONG count, index, width;
    } steps[] = {
        {2, 1, 7},  // the next item moved up to index 1
        {1, 0, 30}, // index 1 was the last: the last item left is shown
        {0, 0, 0},  // the only item: no list, no image
    };
    for (const auto &s : steps) {
        ASSERT_EQ(host.Put(u"Bitmap", I4(0)), S_OK);
        EXPECT_EQ(Long(host, u"BitmapListCount"), s.count);
        EXPECT_EQ(Long(host, u"BitmapListIndex"), s.index);
        EXPECT_EQ(Width(host), s.width);
    }
    EXPECT_EQ(Long(host, u"BitmapList"), 0) << "the list is gone";
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Get(u"BitmapBits", &r), DISP_E_EXCEPTION) << "nothing to read the bits of";
    // each replacement fired Change once, after the list and the view were updated
    const std::vector<Seen> want = {{2, 1, 7, VARIANT_TRUE}, {1, 0, 30, VARIANT_TRUE}, {0, 0, 0, VARIANT_TRUE}};
    EXPECT_EQ(seen, want);
}

// A bitmap put over an allocated item replaces it in place: the list keeps
// its count and Change fires with the new size already in the view.
TEST_F(Change, ABitmapPutReplacesTheShownItemInPlace) {
    Record a(30, 20), b(12, 8), c(9, 9);
    ASSERT_EQ(host.Put(u"Bitmap", I4(a.handle())), S_OK);
    ASSERT_EQ(Code(host, u"InsertBitmapListItem", {I2(-1), I4(b.handle())}), 0);
    seen.clear();
    ASSERT_EQ(host.Put(u"Bitmap", I4(c.handle())), S_OK);
    EXPECT_EQ(seen, std::vector<Seen>({{2, 0, 9, VARIANT_TRUE}}));
    ASSERT_EQ(host.Put(u"BitmapListIndex", I2(1)), S_OK);
    EXPECT_EQ(Long(host, u"BitmapWidth"), 12);
    ASSERT_EQ(host.Put(u"BitmapListIndex", I2(0)), S_OK);
    EXPECT_EQ(Long(host, u"BitmapWidth"), 9) << "the item holds the new image";
}

// A control whose library finds no annotation engine beside it makes no
// container and answers the annotation members as not available; the new
// bitmap, its list and Change go on as ever.
TEST_F(Change, WithoutTheAnnotationEngineNoContainerIsMade) {
    const std::string lone = dir + "/lone";
    ASSERT_EQ(std::system(("mkdir -p '" + lone + "' && cp '" YX_OCX_SO "' '" + lone + "/libyxocx.so'").c_str()), 0);
    void *copy = dlopen((lone + "/libyxocx.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(copy, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(copy, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK); // the class now names the copy
    {
        YxComTestHost bare;
        ASSERT_EQ(bare.Create(u"Yorl.YorlCtrl.121", "YorlChangeHost", 160, 120), S_OK);
        ASSERT_EQ(bare.Put(u"EnableMethodErrors", Bool(false)), S_OK);
        std::vector<Seen> bareSeen;
        bare.OnEvent(u"Change", [&bareSeen](YxComTestHost &h, DISPID, VARIANT *, UINT) {
            bareSeen.push_back(Seen{Long(h, u"BitmapListCount"), Long(h, u"BitmapListIndex"), Width(h),
                                    Long(h, u"DataChanged")});
        });
        Record a(30, 20);
        ASSERT_EQ(bare.Put(u"Bitmap", I4(a.handle())), S_OK);
        EXPECT_EQ(bareSeen, std::vector<Seen>({{1, 0, 30, VARIANT_TRUE}}));
        EXPECT_EQ(Long(bare, u"AnnContainer"), 0);
        VARIANT r;
        VariantInit(&r);
        ASSERT_EQ(bare.Call(u"AnnCreate", {I2(ANN_OBJECT_RECT), Bool(true), Bool(true)}, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_I4);
        EXPECT_EQ(r.lVal, 0) << "no object without the engine";
        EXPECT_EQ(Code(bare, u"AnnSaveTag", {Bool(false), Bool(false)}), 20016);
        EXPECT_EQ(Long(bare, u"AnnContainer"), 0);
        // the view itself goes on: a second image replaces the first in the list
        Record b(12, 8);
        ASSERT_EQ(bare.Put(u"Bitmap", I4(b.handle())), S_OK);
        EXPECT_EQ(Width(bare), 12);
        EXPECT_EQ(Long(bare, u"BitmapListCount"), 1);
        bare.Destroy();
    }
    CoFreeUnusedLibraries();
    // the class names the library beside the engine again
    ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"))(), S_OK);
    dlclose(copy);
}

} // namespace change_test
