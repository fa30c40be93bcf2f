// The registers: live bitmap objects, the callback dispatch rule, the object
// manager with a stand-in companion, and status callbacks by thread.
#include <yx/yxclasslib.h>
#include "testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <tuple>
#include <thread>
#include <vector>

namespace {

TEST(Registry, BitmapObjectsAreLiveFromConstructionToDestruction) {
    const int before = _BitmapDictionary.GetCount();
    auto *b = new YBitmapBase;
    EXPECT_EQ(_BitmapDictionary.IsItem(b), 1);
    EXPECT_EQ(_BitmapDictionary.GetCount(), before + 1);
    delete b;
    EXPECT_EQ(_BitmapDictionary.IsItem(b), 0);
    EXPECT_EQ(_BitmapDictionary.GetCount(), before);
    YBase plain;
    EXPECT_EQ(_BitmapDictionary.IsItem(&plain), 0);
}

class RowWatcher : public YBitmapBase {
public:
    int ColorResBitmapCallBack(struct_YORL_Bitmap *, BYTE *, int nLines) override {
        ++calls;
        return answer + nLines;
    }
    int calls = 0;
    int answer = 0;
};

// A callback reaches its object only while the object is live and its
// callback switch is exactly 1.
TEST(Registry, CallbackDispatch) {
    auto *gone = new RowWatcher;
    delete gone;
    EXPECT_EQ(YBitmapBase::ColorResBitmapCS(nullptr, nullptr, 1, gone), -1059);
    EXPECT_EQ(YBitmapBase::ColorResBitmapCS(nullptr, nullptr, 1, nullptr), -1059);
    YBase notABitmap;
    EXPECT_EQ(YBitmapBase::ColorResBitmapCS(nullptr, nullptr, 1, &notABitmap), -1059);

    RowWatcher w;
    w.answer = -101;
    for (auto [switchValue, result, calls] : {std::tuple{0u, 1, 0}, {2u, 1, 0}, {1u, -100, 1}}) {
        w.EnableCallBack(switchValue);
        w.calls = 0;
        EXPECT_EQ(YBitmapBase::ColorResBitmapCS(nullptr, nullptr, 1, &w), result) << switchValue;
        EXPECT_EQ(w.calls, calls) << switchValue;
    }
}

// A stand-in companion of kind 0 until the file class lands.
struct Companion : YBase {
    virtual ~Companion() = default;
    static int made, deleted;
    std::vector<YBase *> boundTo;
    static YBase *Create() {
        ++made;
        return new Companion;
    }
};
int Companion::made = 0;
int Companion::deleted = 0;

// A class derived from the bitmap object with a manager of its own, which
// hands on what its table lacks as every manager does.
class Derived : public YBitmapBase {
public:
    static YBase *Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)()) {
        if (m_pfnCreate[nType]) {
            if (ppfnCreate) *ppfnCreate = m_pfnCreate[nType];
            return Yorl_GetObject(nType, pOwner, m_pfnCreate[nType]);
        }
        return YBitmapBase::Yorl_ObjectManager(nType, pOwner, ppfnCreate ? ppfnCreate : &m_pfnCreate[nType]);
    }
    YBase *ScreenCapture() override { return Yorl_ObjectManager(YORL_SCREENCAPTURE_OBJECT, this, nullptr); }
    static YBase *(*m_pfnCreate[16])();
    // what the base class's table holds
    static YBase *(*&BaseTable(int kind))() { return YBitmapBase::m_pfnCreate[kind]; }
};
YBase *(*Derived::m_pfnCreate[16])() = {};

TEST(Registry, ObjectManagerMakesOnceAndBindsEveryTime) {
    YBitmapBase first;
    // the manager's first call fills its table
    EXPECT_NE(dynamic_cast<YScreenCapture *>(first.ScreenCapture()), nullptr);
    YBase *(*const builtIn)() = Derived::BaseTable(YORL_SCREENCAPTURE_OBJECT);
    EXPECT_NE(builtIn, nullptr);
    // a factory of the test's own in its place
    Derived::BaseTable(YORL_SCREENCAPTURE_OBJECT) = &Companion::Create;
    YxClassLibTestSetCompanion(
        YORL_SCREENCAPTURE_OBJECT, [](YBase *c, YBase *owner) { static_cast<Companion *>(c)->boundTo.push_back(owner); },
        [](YBase *c) {
            ++Companion::deleted;
            delete static_cast<Companion *>(c);
        });
    {
        Derived owner;
        EXPECT_EQ(Derived::m_pfnCreate[YORL_SCREENCAPTURE_OBJECT], nullptr);
        YBase *file = owner.ScreenCapture();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(owner.ScreenCapture(), file);
        EXPECT_EQ(Companion::made, 1);
        EXPECT_EQ(static_cast<Companion *>(file)->boundTo, (std::vector<YBase *>{&owner, &owner}));
        // the factory the base used is now in the derived class's own table
        EXPECT_EQ(Derived::m_pfnCreate[YORL_SCREENCAPTURE_OBJECT], &Companion::Create);
        // a slot given is filled too
        YBase *(*slot)() = nullptr;
        EXPECT_EQ(YBitmapBase::Yorl_ObjectManager(YORL_SCREENCAPTURE_OBJECT, &owner, &slot), file);
        EXPECT_EQ(slot, &Companion::Create);
        // the vector kinds give null to a bitmap owner
        EXPECT_EQ(owner.VectorFile(), nullptr);
        EXPECT_EQ(owner.VectorObject(), nullptr);
        EXPECT_EQ(Companion::deleted, 0);
    }
    // the owner deleted its companion
    EXPECT_EQ(Companion::deleted, 1);
    EXPECT_EQ(Yorl_GetObject(static_cast<tagYWRAPPEROBJECTTYPE>(16), &first, &Companion::Create), nullptr);
    YBase notABitmap;
    EXPECT_EQ(Yorl_GetObject(YORL_FILE_OBJECT, &notABitmap, &Companion::Create), nullptr);
    EXPECT_EQ(Companion::made, 1);
    Derived::BaseTable(YORL_SCREENCAPTURE_OBJECT) = builtIn;
    Derived::m_pfnCreate[YORL_SCREENCAPTURE_OBJECT] = nullptr;
    YxClassLibTestSetCompanion(YORL_SCREENCAPTURE_OBJECT, nullptr, nullptr);
}

// An owner of a bitmap object of its own (a bitmap list, a playback).
struct BitmapOwner : YBase {
    YBitmapBase *bitmap = nullptr;
};

TEST(Registry, BitmapObjectOfAnOwner) {
    BitmapOwner owner;
    EXPECT_EQ(Yorl_GetBitmapObject(YORL_BITMAPLIST_BITMAP, &owner, &YBitmapBase::Yorl_CreateYBitmapBase), nullptr);
    YxClassLibTestSetBitmapMember(YORL_BITMAPLIST_BITMAP, [](YBase *o) { return &static_cast<BitmapOwner *>(o)->bitmap; });
    YBitmapBase *made = Yorl_GetBitmapObject(YORL_BITMAPLIST_BITMAP, &owner, &YBitmapBase::Yorl_CreateYBitmapBase);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(owner.bitmap, made);
    EXPECT_EQ(_BitmapDictionary.IsItem(made), 1);
    EXPECT_EQ(Yorl_GetBitmapObject(YORL_BITMAPLIST_BITMAP, &owner, &YBitmapBase::Yorl_CreateYBitmapBase), made);
    EXPECT_EQ(Yorl_GetBitmapObject(static_cast<tagYWRAPPERBITMAPMEMBER>(2), &owner, &YBitmapBase::Yorl_CreateYBitmapBase),
              nullptr);
    delete made;
    YxClassLibTestSetBitmapMember(YORL_BITMAPLIST_BITMAP, nullptr);
}

// Each object counts its progress reports and the threads they came on.
class Progressing : public YBitmapBase {
public:
    using YBitmapBase::YBitmapBase;
    int StatusCallBack(int nPercent) override {
        ++reports;
        if (std::this_thread::get_id() != owner) ++strangers;
        last = nPercent;
        return 1;
    }
    std::thread::id owner;
    int reports = 0, strangers = 0, last = -1;
};

TEST(StatusCallBacks, EachThreadReachesOnlyItsOwnObject) {
    constexpr int kThreads = 2, kRounds = 40;
    std::vector<std::unique_ptr<Progressing>> objects;
    for (int i = 0; i < kThreads; ++i) {
        objects.push_back(std::make_unique<Progressing>(96, 96, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0));
        objects.back()->EnableStatusCallBack(1);
    }
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            Progressing &mine = *objects[size_t(i)];
            mine.owner = std::this_thread::get_id();
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round)
                if ((round % 2 ? mine.Flip() : mine.Fill(0x10203)) != 1) ++failures[size_t(i)];
            // nothing is registered for this thread any more
            if (YBase::StatusCS(50, nullptr) != 1) ++failures[size_t(i)];
        });
    for (std::thread &t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(failures[size_t(i)], 0) << i;
        EXPECT_GE(objects[size_t(i)]->reports, kRounds) << i;
        EXPECT_EQ(objects[size_t(i)]->strangers, 0) << i;
        EXPECT_EQ(objects[size_t(i)]->last, 100) << i;
    }
    // with no operation registered, the thread's callback is cleared
    void *user = reinterpret_cast<void *>(1);
    EXPECT_EQ(_pY_GetStatusCallBack(&user), nullptr);
}

TEST(StatusCallBacks, TheSwitchOffMeansNoReports) {
    Progressing p(64, 64, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    p.owner = std::this_thread::get_id();
    EXPECT_EQ(p.Flip(), 1);
    EXPECT_EQ(p.reports, 0);
    // an application's own callback on the thread is replaced, not kept
    _pY_SetStatusCallBack([](int, void *) { return -5; }, nullptr);
    EXPECT_EQ(p.Flip(), 1);
    void *user = nullptr;
    EXPECT_EQ(_pY_GetStatusCallBack(&user), nullptr);
    p.EnableStatusCallBack(1);
    EXPECT_EQ(p.Reverse(), 1);
    EXPECT_GT(p.reports, 0);
}

} // namespace
