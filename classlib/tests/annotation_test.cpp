// The annotation object classes beside the annotation engine driven
// directly: every kind class sets and reads its properties on the same
// object the engine reads, handles are owned, refused by kind and detached,
// and the factory builds the class of each kind.
#include "slots.h"

#include <yx/yxclasslib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

namespace {

// Holds the four libraries loaded for the whole run: SetUp runs before the first test, TearDown
// after the last. Tests that unload the annotation library must therefore load it again before
// they end.
class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_FILE | YL_ANNOTATE;
        // Masks the answer with the wanted bits, so that other loaded libraries don't matter but
        // one missing from the four stops the run here.
        ASSERT_EQ(YBase::LoadLibraries(want) & want, want);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY | YL_FILE | YL_ANNOTATE); }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may. The static
// initialiser registers it before main runs the tests.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// Makes a bare engine object with no wrapper. The caller owns it until a wrapper accepts the
// handle. A failed create is recorded as a non-fatal failure, so the caller still goes on with the
// handle.
ANNHANDLE Engine(UINT kind) {
    ANNHANDLE h = nullptr;
    EXPECT_EQ(_pY_AnnCreate(kind, &h), 1) << kind;
    return h;
}

// Asks the engine for the kind as a probe of whether the handle still names an object. It is also
// called on handles already destroyed, so it rests on the engine answering those with a failure.
// Starting at 255 catches a call that reports success but writes no kind.
bool Alive(void *h) {
    uint32_t kind = 255;
    return _pY_AnnGetType(static_cast<ANNHANDLE>(h), &kind) == 1 && kind != 255;
}

// Every property of the class's groups set through the class and read
// back both through it and from the engine on the same handle.
enum : unsigned { kLine = 1, kFill = 2, kText = 4, kPoints = 8, kPolyFill = 16, kTransparent = 32, kRuler = 64 };

// G picks the property groups at compile time, so a branch that isn't picked is never instantiated
// and C needs only the members of its own groups. YAnnEllipse passes kFill | kLine, which is 3,
// and compiles just the line and fill blocks after the common colour and tag checks. A fatal
// assertion in here leaves this function only, not the test that called it.
template <unsigned G, class C> void CheckGroups(C &a, UINT kind) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    ASSERT_EQ(a.GetType(), kind);
    EXPECT_EQ(a.IsValid(), 1);
    // Fetched once and used for all direct engine calls below, so a setter that replaced the
    // object instead of changing it would show up as a mismatch.
    ANNHANDLE h = static_cast<ANNHANDLE>(a.GetHandle());
    EXPECT_EQ(a.SetForeColor(RGB(10, 20, 30), 0), 1);
    COLORREF c = 0;
    EXPECT_EQ(_pY_AnnGetForeColor(h, &c), 1);
    // The engine's value is held against the constant and the class's getter against the engine's
    // value, so a setter and getter that were wrong in the same way could not cancel out.
    EXPECT_EQ(c, RGB(10, 20, 30));
    EXPECT_EQ(a.GetForeColor(), c);
    EXPECT_EQ(a.SetTag(77, 0), 1);
    EXPECT_EQ(a.GetTag(), 77u);
    if constexpr ((G & kLine) != 0) {
        const int s = a.SetLineWidth(3.5, 0);
        // The start value of -1 can't pass for the expected width if the engine writes nothing.
        // 3.5 has an exact binary form, so comparing doubles for equality is sound here.
        double w = -1;
        const int e = _pY_AnnGetLineWidth(h, &w);
        EXPECT_EQ(s, 1);
        EXPECT_EQ(e, 1);
        EXPECT_EQ(a.GetLineWidth(), w);
        EXPECT_EQ(w, 3.5);
        EXPECT_EQ(a.SetLineStyle(2, 0), 1);
        uint32_t style = 0;
        _pY_AnnGetLineStyle(h, &style);
        EXPECT_EQ(a.GetLineStyle(), style);
        EXPECT_EQ(style, 2u);
    }
    if constexpr ((G & kFill) != 0) {
        EXPECT_EQ(a.SetFillPattern(3, 0), 1);
        uint32_t p = 0;
        _pY_AnnGetFillPattern(h, &p);
        EXPECT_EQ(p, 3u);
        EXPECT_EQ(a.GetFillPattern(), p);
    }
    if constexpr ((G & kText) != 0) {
        char text[] = "a note";
        const int s = a.SetText(text, 0);
        uint32_t len = 0;
        _pY_AnnGetTextLen(h, &len);
        EXPECT_EQ(a.GetTextLen(), len);
        // A kind may refuse the text. Then only the two lengths have to agree, and the content is
        // checked just when the set succeeded. The length leaves out the terminator: "a note"
        // counts 6.
        if (s == 1) {
            EXPECT_EQ(len, 6u);
            char back[32] = {};
            EXPECT_EQ(a.GetText(back), 1);
            EXPECT_STREQ(back, "a note");
        }
    }
    if constexpr ((G & kPoints) != 0) {
        ANNPOINT pts[3] = {{1, 2}, {30, 4}, {15, 40}};
        EXPECT_EQ(a.SetPoints(pts, 3), 1);
        uint32_t n = 0;
        _pY_AnnGetPointCount(h, &n);
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(a.GetPointCount(), n);
        ANNPOINT back[3] = {};
        EXPECT_EQ(a.GetPoints(back), 1);
        // Samples x of the second point and y of the third, which differ from their neighbours, so
        // shifted points or swapped coordinates would be noticed.
        EXPECT_EQ(back[1].x, 30);
        EXPECT_EQ(back[2].y, 40);
    }
    if constexpr ((G & kPolyFill) != 0) {
        EXPECT_EQ(a.SetPolyFillMode(1, 0), 1);
        uint32_t m = 0;
        _pY_AnnGetPolyFillMode(h, &m);
        EXPECT_EQ(a.GetPolyFillMode(), m);
        EXPECT_EQ(m, 1u);
    }
    if constexpr ((G & kTransparent) != 0) {
        EXPECT_EQ(a.SetTransparent(1, 0), 1);
        int t = 0;
        _pY_AnnGetTransparent(h, &t);
        EXPECT_EQ(a.GetTransparent(), t);
        EXPECT_EQ(t, 1);
        EXPECT_EQ(a.SetTransparentColor(RGB(1, 2, 3), 0), 1);
        COLORREF tc = 0;
        EXPECT_EQ(a.GetTransparentColor(&tc), 1);
        EXPECT_EQ(tc, RGB(1, 2, 3));
    }
    if constexpr ((G & kRuler) != 0) {
        EXPECT_EQ(a.SetGaugeLength(12.5, 0), 1);
        double g = 0;
        _pY_AnnGetGaugeLength(h, &g);
        EXPECT_EQ(a.GetGaugeLength(), g);
        EXPECT_EQ(a.SetShowFlags(3, 0), 1);
        UINT f = 0;
        EXPECT_EQ(a.GetShowFlags(&f), 1);
        EXPECT_EQ(f, 3u);
    }
}

// Runs one kind through its class and then through the factory. The factory's wrapper owns what it
// is given, so it gets a copy: with the handle of a itself, two wrappers would destroy one object.
// The pasted name turns YAnnLine into YAnnLine::Yorl_CreateYAnnLine. The ASSERT lines expand
// inside the test body, so a failure in one of them ends the test and the kinds listed after it
// don't run.
#define KIND(C, k, G)                                                                                                   \
    {                                                                                                                  \
        std::unique_ptr<C> a(C::Yorl_Create##C());                                                                     \
        ASSERT_NE(a, nullptr);                                                                                         \
        CheckGroups<G>(*a, k);                                                                                        \
        /* the factory makes the same class from the handle */                                                        \
        ANNHANDLE copy = nullptr;                                                                                      \
        ASSERT_EQ(_pY_AnnCopy(static_cast<ANNHANDLE>(a->GetHandle()), &copy), 1);                                      \
        std::unique_ptr<YAnnotation> made(YAnnotation::CreateAnnObject(copy));                                         \
        ASSERT_NE(made, nullptr);                                                                                      \
        EXPECT_NE(dynamic_cast<C *>(made.get()), nullptr);                                                             \
        EXPECT_EQ(made->GetHandle(), copy);                                                                            \
        EXPECT_EQ(made->GetType(), UINT(k));                                                                           \
        made.reset();                                                                                                  \
        EXPECT_FALSE(Alive(copy)) << "deleting the wrapper destroys the object";                                       \
    }

// Slots of the classes whose destructor is slot 1.
template <class M> size_t AnnSlot(M m) { return Slot(m, 1); }

// Pins the position of chosen virtual members in the table, counted with the destructor at slot 1.
// Adding, removing or moving a virtual can shift the ones after it and break callers built against
// the old order. YAnnotation reaches 87 with SetAutoDefaults, and YAnnRectangle starts its own
// members at 88.
TEST(AnnotationKinds, VirtualSlotsInOrder) {
    using A = YAnnotation;
    EXPECT_EQ(AnnSlot(&A::IsClipboardReady), 2u);
    // The member is overloaded, so the cast names the one whose slot is meant. The other casts in
    // this list do the same.
    EXPECT_EQ(AnnSlot(static_cast<int (A::*)(void *)>(&A::Copy)), 3u);
    EXPECT_EQ(AnnSlot(&A::Destroy), 8u);
    EXPECT_EQ(AnnSlot(static_cast<int (A::*)(YAnnContainer *)>(&A::GetContainer)), 14u);
    EXPECT_EQ(AnnSlot(&A::GetType), 26u);
    EXPECT_EQ(AnnSlot(static_cast<int (A::*)(YBitmapBase *, RECT *)>(&A::Realize)), 35u);
    EXPECT_EQ(AnnSlot(&A::SetTag), 51u);
    EXPECT_EQ(AnnSlot(&A::SetFillMode), 76u);
    EXPECT_EQ(AnnSlot(static_cast<int (A::*)(YAnnAutomation &, UINT)>(&A::SetAutoDefaults)), 87u);
    EXPECT_EQ(AnnSlot(&YAnnRectangle::Create), 88u);
    EXPECT_EQ(AnnSlot(&YAnnRectangle::SetLineWidth), 94u);
    EXPECT_EQ(AnnSlot(&YAnnPolygon::GetNodes), 101u);
    EXPECT_EQ(AnnSlot(&YAnnStamp::GetTransparentColor), 107u);
    EXPECT_EQ(AnnSlot(&YAnnRuler::GetPoints), 104u);
    EXPECT_EQ(AnnSlot(&YAnnCrossProduct::GetPointCount), 105u);
    EXPECT_EQ(AnnSlot(static_cast<int (YAnnProtractor::*)(double *, double *)>(&YAnnProtractor::GetDistance)), 109u);
    EXPECT_EQ(AnnSlot(static_cast<int (YAnnPushPin::*)(YBitmapBase *)>(&YAnnPushPin::GetSecondaryBitmap)), 99u);
    EXPECT_EQ(AnnSlot(&YAnnFreehandHotSpot::GetNodes), 97u);
}

TEST(AnnotationKinds, EveryKindClassAgainstTheEngine) {
    // The last argument states which groups the class must offer, and 0 leaves only the common
    // checks. Kinds 0 and 16 are absent here; the factory test below covers them.
    KIND(YAnnPointer, 1, kLine)
    KIND(YAnnAudioClip, 2, kText)
    KIND(YAnnButton, 3, kText)
    KIND(YAnnEllipse, 4, kFill | kLine)
    KIND(YAnnFreehand, 5, kLine | kPoints)
    KIND(YAnnHilite, 6, 0)
    KIND(YAnnHotSpot, 7, 0)
    KIND(YAnnLine, 8, kLine)
    KIND(YAnnNote, 9, kText)
    KIND(YAnnPolygon, 10, kPolyFill | kFill | kLine | kPoints)
    KIND(YAnnPolyline, 11, kLine | kPoints)
    KIND(YAnnRectangle, 12, kFill | kLine)
    KIND(YAnnRedact, 13, 0)
    KIND(YAnnStamp, 14, kFill | kLine | kText | kTransparent)
    KIND(YAnnText, 15, kText)
    KIND(YAnnRuler, 17, kLine | kRuler)
    KIND(YAnnCrossProduct, 18, kLine | kRuler)
    KIND(YAnnPoint, 19, kTransparent)
    KIND(YAnnProtractor, 20, kLine | kRuler)
    KIND(YAnnVideo, 21, kText)
    KIND(YAnnPushPin, 22, kText)
    KIND(YAnnFreehandHotSpot, 23, kLine | kPoints)
}

TEST(AnnotationKinds, FactoryByKindAndItsRefusals) {
    EXPECT_EQ(YAnnotation::CreateAnnObject(nullptr), nullptr);
    // A handle that was valid once: the factory has to notice that the object is gone, not just
    // that the pointer isn't null.
    ANNHANDLE gone = Engine(12);
    ASSERT_EQ(_pY_AnnDestroy(gone, 0), 1);
    EXPECT_EQ(YAnnotation::CreateAnnObject(gone), nullptr);
    // Covers kinds 0 to 23 without a gap. A kind the engine can't make is recorded as a failure
    // and skipped, so the remaining kinds are still tried.
    for (UINT kind = 0; kind < 24; ++kind) {
        SCOPED_TRACE(kind);
        ANNHANDLE h = nullptr;
        if (_pY_AnnCreate(kind, &h) != 1) {
            ADD_FAILURE() << "the engine makes no object of kind " << kind;
            continue;
        }
        // A separate variable, to show that the factory leaves it unchanged. The constructors that
        // take a handle clear the caller's variable when they accept it, as the next test checks.
        void *mine = h;
        std::unique_ptr<YAnnotation> w(YAnnotation::CreateAnnObject(mine));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(mine, static_cast<void *>(h)) << "the caller's variable keeps its value";
        EXPECT_EQ(w->GetType(), kind);
        EXPECT_EQ(w->IsValid(), 1);
        // These two kinds have no KIND line above, so their class is checked here.
        if (kind == 0) EXPECT_NE(dynamic_cast<YAnnContainer *>(w.get()), nullptr);
        if (kind == 16) EXPECT_NE(dynamic_cast<YAnnAutomation *>(w.get()), nullptr);
        // detached, the object outlives its wrapper
        EXPECT_EQ(w->SetHandle(nullptr), 1);
        // The wrapper is already empty, so its destructor has nothing to destroy. From here the
        // test owns h again and has to destroy it itself.
        w.reset();
        EXPECT_TRUE(Alive(h));
        _pY_AnnDestroy(h, 0);
    }
}

TEST(AnnotationKinds, HandlesAreOwnedAndCheckedByKind) {
    // The argument 1 creates the engine object at once. Any other value, as with later(2) and a(0)
    // below, leaves the wrapper empty.
    YAnnRectangle r(1);
    void *first = r.GetHandle();
    ASSERT_NE(first, nullptr);
    // another kind is refused and the object stays
    ANNHANDLE text = Engine(15);
    // A rectangle takes kind 12 only and answers -1025 for kind 15. After the refusal the test
    // still owns text, which it hands to another wrapper further down.
    EXPECT_EQ(r.SetHandle(text), -1025);
    EXPECT_EQ(r.GetHandle(), first);
    EXPECT_TRUE(Alive(first));
    // the held handle again keeps it
    EXPECT_EQ(r.SetHandle(first), 1);
    EXPECT_TRUE(Alive(first));
    // the same kind destroys the previous object
    ANNHANDLE second = Engine(12);
    // On success r owns second, and the object it held before is destroyed as part of the call.
    EXPECT_EQ(r.SetHandle(second), 1);
    EXPECT_FALSE(Alive(first));
    EXPECT_EQ(r.GetHandle(), second);

    // from-handle constructors: another kind leaves the caller's variable,
    // the same kind takes it and clears it
    void *h = second;
    YAnnText wrong(h);
    EXPECT_EQ(wrong.IsCreated(), 0);
    // A constructor returns no status, so the reason for the refusal is read from the error list,
    // where index 0 gives the latest entry.
    EXPECT_EQ(YBase::GetErrorFromList(0), -1025);
    EXPECT_EQ(h, static_cast<void *>(second));
    h = text;
    YAnnText right(h);
    EXPECT_EQ(right.GetHandle(), static_cast<void *>(text));
    EXPECT_EQ(h, nullptr);
    ANNHANDLE ruler = Engine(17);
    void *hr = ruler;
    // Kind 17 is offered to the classes of kinds 20 and 18, which have ruler properties too: only
    // the exact kind is accepted. The first refusal leaves hr set, so the second constructor gets
    // the same live handle.
    YAnnProtractor notRuler(hr);
    YAnnCrossProduct notRuler2(hr);
    EXPECT_EQ(notRuler.IsCreated(), 0);
    EXPECT_EQ(notRuler2.IsCreated(), 0);
    _pY_AnnDestroy(ruler, 0);

    // creating constructor with anything but 1 makes nothing
    YAnnText later(2);
    EXPECT_EQ(later.IsCreated(), 0);
    EXPECT_EQ(later.Create(), 1);
    EXPECT_EQ(later.GetType(), 15u);

    // a = b: two engine objects; another kind is refused
    YAnnRectangle b(1);
    b.SetForeColor(RGB(200, 100, 50), 0);
    YAnnRectangle a(0);
    // The assignment gives the empty a an object of its own, copied from b. Sharing b's handle
    // would make both destructors destroy one object.
    a = b;
    ASSERT_NE(a.GetHandle(), nullptr);
    EXPECT_NE(a.GetHandle(), b.GetHandle());
    EXPECT_EQ(a.GetForeColor(), RGB(200, 100, 50));
    EXPECT_TRUE(Alive(b.GetHandle()));
    void *kept = a.GetHandle();
    EXPECT_EQ(a.Copy(right), -1025);
    EXPECT_EQ(a.GetHandle(), kept);
    // The qualified name reaches the base class's Create, which takes a kind. It still holds the
    // rectangle to its own kind, so 15 is refused.
    EXPECT_EQ(a.YAnnotation::Create(15), -1025);

    // a plain object refuses every handle
    std::unique_ptr<YAnnotation> plain(YAnnotation::Yorl_CreateYAnnotation());
    // The base class has no kind of its own that a handle could match, so even a live rectangle is
    // refused, both for taking over and for copying.
    EXPECT_EQ(plain->SetHandle(kept), -1025);
    EXPECT_EQ(plain->Copy(kept), -1025);

    // after Destroy: empty, every status member -1017, values their defaults
    EXPECT_EQ(a.Destroy(0), 1);
    EXPECT_EQ(a.IsCreated(), 0);
    EXPECT_FALSE(Alive(kept));
    EXPECT_EQ(a.Destroy(0), -1017);
    EXPECT_EQ(a.SetForeColor(1, 0), -1017);
    EXPECT_EQ(a.Move(1, 1, 0), -1017);
    // Getters that return a value have no room for a status. They answer their default, here 0,
    // and leave -1017 in the error list.
    EXPECT_EQ(a.GetForeColor(), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
    EXPECT_EQ(a.GetTransparent(), -1017);
    EXPECT_EQ(a.GetType(), 255u);
    double d = 0;
    YAnnRuler empty(0);
    // Returns 0 rather than the code, so a caller can tell an empty ruler from a zero distance
    // only by the error list.
    EXPECT_EQ(empty.GetDistance(&d), 0);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
    RECT rc{0, 0, 1, 1};
    // By now a is empty, yet the answer is -1002 and not -1017: the bitmap is checked before the
    // missing object.
    EXPECT_EQ(a.Realize(static_cast<struct_YORL_Bitmap *>(nullptr), &rc), -1002);
    // The address of a RECT stands in for a wrapper that is no bitmap. The call has to find that
    // out and refuse it before drawing.
    EXPECT_EQ(a.Realize(reinterpret_cast<YBitmapBase *>(&rc), &rc), -1002);
}

TEST(AnnotationKinds, PointsRulersAndStamps) {
    YAnnPoint p(1);
    ANNPOINT one{5, 6};
    EXPECT_EQ(p.SetPoints(&one), 1);
    uint32_t n = 0;
    _pY_AnnGetPointCount(static_cast<ANNHANDLE>(p.GetHandle()), &n);
    EXPECT_EQ(n, 1u);
    YAnnRuler r(1);
    // The ends span a 30-40-50 triangle. The result is compared with the engine's and not with 50,
    // which leaves the unit of measure to the engine.
    ANNPOINT ends[2] = {{0, 0}, {30, 40}};
    ASSERT_EQ(r.SetPoints(ends, 2), 1);
    double first = 0, direct = 0, second = -7;
    EXPECT_EQ(r.GetDistance(&first), _pY_AnnGetDistance(static_cast<ANNHANDLE>(r.GetHandle()), &direct, nullptr));
    EXPECT_EQ(first, direct);
    YAnnCrossProduct x(1);
    EXPECT_EQ(x.GetType(), 18u);
    // Only the two statuses are compared. No points were set on this object, so the distances
    // themselves aren't checked.
    EXPECT_EQ(x.GetDistance(&first, &second), _pY_AnnGetDistance(static_cast<ANNHANDLE>(x.GetHandle()), &direct,
                                                                   &direct));
    // the stamp table needs no object
    HMETAFILE mf = nullptr;
    UINT value = 0;
    HANDLE engineMf = nullptr;
    int engineValue = 0;
    EXPECT_EQ(YAnnStamp::GetPredefinedMetafile(1, &mf, &value),
              _pY_AnnGetPredefinedMetafile(1, &engineMf, &engineValue));
    EXPECT_NE(mf, nullptr);
    EXPECT_EQ(value, UINT(engineValue));
    // both are copies the caller owns
    for (HANDLE m : {reinterpret_cast<HANDLE>(mf), engineMf}) {
        // The value that comes with the metafile tells its type, and each type has its own delete
        // function: nonzero means enhanced, zero means the older format.
        if (engineValue)
            DeleteEnhMetaFile(reinterpret_cast<HENHMETAFILE>(m));
        else
            DeleteMetaFile(reinterpret_cast<HMETAFILE>(m));
    }
}

// With the engine unloaded every member answers -1048 and its default.
TEST(AnnotationKinds, WithoutTheLibrary) {
    // Created while the engine is still loaded, so the calls below meet a wrapper that holds a
    // handle but has no library behind it.
    YAnnRectangle r(1);
    ASSERT_NE(r.GetHandle(), nullptr);
    YBase::UnloadLibraries(YL_ANNOTATE);
    ASSERT_EQ(YBase::GetLoadedLibraries() & YL_ANNOTATE, 0ul);
    // A missing library is reported ahead of anything about the object: r with its handle and the
    // empty t further down both get -1048.
    EXPECT_EQ(r.SetForeColor(1, 0), -1048);
    EXPECT_EQ(r.GetForeColor(), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1048);
    EXPECT_EQ(r.GetType(), 255u);
    EXPECT_EQ(r.IsClipboardReady(), 0);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1048);
    EXPECT_EQ(YAnnotation::CreateAnnObject(r.GetHandle()), nullptr);
    YAnnText t(0);
    EXPECT_EQ(t.Create(), -1048);
    EXPECT_EQ(t.IsCreated(), 0);
    // the engine's objects went with it
    r.SetHandle(nullptr);
    // The later tests run in the same process and need the engine back. The wrapper is emptied
    // first, since its destructor would otherwise hand the reloaded engine a handle from before
    // the unload.
    ASSERT_EQ(YBase::LoadLibraries(YL_ANNOTATE) & YL_ANNOTATE, YL_ANNOTATE);
}

// ---- container and automation ---------------------------------------------------------------

int Collect(ANNHANDLE h, void *user) {
    // The user pointer carries the vector to fill. Returning 1 lets the enumeration go on to the
    // next object.
    static_cast<std::vector<void *> *>(user)->push_back(h);
    return 1;
}

// What the engine holds under a container, object by object, in its order.
std::vector<std::string> Describe(void *container) {
    // Gathers the handles first and queries them afterwards. Each object becomes one string of
    // kind, rectangle, colour and text, so two containers can be compared even though their
    // handles differ. The fixture's text object starts with 15 and ends with "16711680 hello",
    // because RGB(0, 0, 255) is 16711680.
    std::vector<void *> all;
    EXPECT_EQ(_pY_AnnEnumerate(static_cast<ANNHANDLE>(container), Collect, &all, ANN_FLAG_RECURSE, nullptr), 1);
    std::vector<std::string> out;
    for (void *o : all) {
        ANNHANDLE h = static_cast<ANNHANDLE>(o);
        uint32_t kind = 255;
        _pY_AnnGetType(h, &kind);
        // Containers are left out, so the size of the result is the number of items: two for the
        // fixture as it is set up.
        if (kind == 0) continue;
        ANNRECT r{};
        _pY_AnnGetRect(h, &r);
        COLORREF c = 0;
        _pY_AnnGetForeColor(h, &c);
        char text[64] = {};
        uint32_t len = 0;
        // The strict comparison keeps one of the 64 bytes for the terminator. Longer text, or a
        // kind without text, leaves the field empty.
        if (_pY_AnnGetTextLen(h, &len) == 1 && len < sizeof text) _pY_AnnGetText(h, text);
        out.push_back(std::to_string(kind) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                      std::to_string(r.right) + "," + std::to_string(r.bottom) + " " + std::to_string(c) + " " +
                      text);
    }
    return out;
}

// Records what the class's Enumerate passes to its virtual callback. The vector isn't cleared
// between runs, so a second Enumerate on the same object would append to the first result.
struct Counting : YAnnContainer {
    int EnumerateCallBack(void *h) override {
        seen.push_back(h);
        return 1;
    }
    std::vector<void *> seen;
};

// Gives each test its own window, temporary folder and container holding a red rectangle and a
// blue text, inserted in that order. After Insert both the container and the item's wrapper hold
// the same engine object, which is why TearDown has to settle who destroys it.
class Containers : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "YxClAnnView";
        RegisterClassA(&wc);
        view = CreateWindowExA(0, "YxClAnnView", "v", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(view, nullptr);
        // An array and not a string literal, because mkdtemp writes the generated name over the X
        // characters in place.
        char dir[] = "/tmp/yxclannXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        ANNRECT all{0, 0, 200, 150};
        ASSERT_EQ(c.Create(view, &all, 1), 1);
        ANNRECT rr{10, 10, 30, 20};
        ASSERT_EQ(rect.SetRect(&rr), 1);
        rect.SetForeColor(RGB(255, 0, 0), 0);
        rect.SetVisible(1, 0, nullptr);
        text.SetVisible(1, 0, nullptr);
        ASSERT_NE(rect.GetHandle(), nullptr);
        ASSERT_NE(c.GetHandle(), nullptr);
        ASSERT_EQ(c.Insert(rect, 0), 1);
        char t[] = "hello";
        ANNRECT tr{40, 40, 120, 60};
        text.SetText(t, 0);
        text.SetRect(&tr);
        text.SetForeColor(RGB(0, 0, 255), 0);
        ASSERT_EQ(c.Insert(text, 0), 1);
    }
    // Both wrappers let go of their handles before the container is destroyed with its items.
    // Their destructors run later still, with the fixture's members, and then find nothing left to
    // destroy.
    void TearDown() override {
        // the container goes first: the items' wrappers then destroy nothing twice
        rect.SetHandle(nullptr);
        text.SetHandle(nullptr);
        c.Destroy(0);
        // The window goes before its class, since a class can't be unregistered while a window of
        // it exists. The next test registers the same name again.
        DestroyWindow(view);
        UnregisterClassA("YxClAnnView", nullptr);
        std::string cmd = "rm -rf '" + folder + "'";
        (void)!system(cmd.c_str());
    }
    HWND view = nullptr;
    std::string folder;
    Counting c;
    // Both items are created with the fixture object, before SetUp runs, so the libraries have to
    // be loaded by then.
    YAnnRectangle rect{1};
    YAnnText text{1};
};

TEST_F(Containers, EnumerationSeesTheEnginesObjectsInItsOrder) {
    std::vector<void *> direct;
    ASSERT_EQ(_pY_AnnEnumerate(static_cast<ANNHANDLE>(c.GetHandle()), Collect, &direct, ANN_FLAG_RECURSE, nullptr), 1);
    ASSERT_EQ(c.Enumerate(ANN_FLAG_RECURSE, nullptr), 1);
    // Compares the vectors element by element, so the order has to match as well as the set of
    // objects.
    EXPECT_EQ(c.seen, direct);
    EXPECT_NE(std::find(c.seen.begin(), c.seen.end(), rect.GetHandle()), c.seen.end());
    EXPECT_NE(std::find(c.seen.begin(), c.seen.end(), text.GetHandle()), c.seen.end());
    // nothing where no object lies
    POINT empty{190, 140};
    UINT result = 77;
    EXPECT_EQ(c.HitTest(&empty, &result), nullptr);
    // the first item through the factory
    std::unique_ptr<YAnnotation> first(c.GetItem());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetType(), 0u);
    first->SetHandle(nullptr); // the container keeps owning it
}

TEST_F(Containers, SavesLoadBackTheSameObjects) {
    // Taken before the first save and used for both formats, so it also shows that saving doesn't
    // change the container.
    const std::vector<std::string> want = Describe(c.GetHandle());
    ASSERT_EQ(want.size(), 2u);
    for (UINT format : {UINT(ANN_FMT_NATIVE), UINT(ANN_FMT_ENCODED)}) {
        SCOPED_TRACE(format);
        std::string path = folder + "/a" + std::to_string(format) + ".ann";
        ASSERT_EQ(c.Save(path.data(), format, 0), 1);
        YAnnContainer back;
        ASSERT_EQ(back.Load(path.data(), nullptr), 1);
        EXPECT_EQ(Describe(back.GetHandle()), want);
        // from memory
        void *mem = nullptr;
        ULONG size = 0;
        ASSERT_EQ(c.SaveMemory(format, 0, &mem, &size), 1);
        ASSERT_GT(size, 0u);
        // Both ends of the range lock the block, which raises its lock count twice, hence the two
        // unlocks below. The bytes are copied out before the block is freed, and the truncated
        // file is cut from the same copy.
        std::vector<BYTE> bytes(static_cast<BYTE *>(GlobalLock(static_cast<HGLOBAL>(mem))),
                                static_cast<BYTE *>(GlobalLock(static_cast<HGLOBAL>(mem))) + size);
        GlobalUnlock(static_cast<HGLOBAL>(mem));
        GlobalUnlock(static_cast<HGLOBAL>(mem));
        GlobalFree(static_cast<HGLOBAL>(mem));
        YAnnContainer fromMemory;
        ASSERT_EQ(fromMemory.LoadMemory(bytes.data(), ULONG(bytes.size())), 1);
        EXPECT_EQ(Describe(fromMemory.GetHandle()), want);

        // a null name and a truncated file keep the container loaded before
        void *held = back.GetHandle();
        // Each failing load below is followed by a check of the handle: a load may replace the old
        // container only after the new one has been read completely.
        EXPECT_EQ(back.Load(nullptr, nullptr), -1023);
        EXPECT_EQ(back.GetHandle(), held);
        std::string cut = folder + "/cut.ann";
        FILE *f = fopen(cut.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size() / 2, f);
        fclose(f);
        // The code depends on where the reader runs out of data, so the test asks only for
        // something other than success.
        EXPECT_NE(back.Load(cut.data(), nullptr), 1);
        EXPECT_EQ(back.GetHandle(), held);
        EXPECT_TRUE(Alive(held));
        EXPECT_EQ(back.LoadMemory(bytes.data(), 3), YBase::GetErrorFromList(0));
        EXPECT_EQ(back.GetHandle(), held);
    }
    YAnnContainer none;
    // Returns a size and not a status, so an empty container answers 0 and puts -1017 in the error
    // list.
    EXPECT_EQ(none.SaveOffset(0, 0, 0, 0), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
    void *mem = nullptr;
    ULONG size = 0;
    EXPECT_EQ(none.SaveMemory(0, 0, &mem, &size), 0);
}

// The annotations as the TIFF tag of the next save through YFile: tiffdump
// shows tag 32932 with the coded form's byte count.
TEST_F(Containers, SaveTagGoesIntoTheNextTiff) {
    // Saves to memory first only to learn the byte count of the coded form, which the tag in the
    // TIFF is expected to have.
    void *mem = nullptr;
    ULONG size = 0;
    ASSERT_EQ(c.SaveMemory(ANN_FMT_ENCODED, 0, &mem, &size), 1);
    GlobalFree(static_cast<HGLOBAL>(mem));
    // Nothing in the calls links c to the page or the file: the tag waits in the library until the
    // next save. SaveTag therefore has to come directly before SaveBitmap.
    ASSERT_EQ(c.SaveTag(ANN_FMT_ENCODED, 0), 1);
    YBitmap page;
    ASSERT_EQ(page.Create(64, 48, 24, ORDER_BGR, nullptr, TOP_LEFT, 1, nullptr, 0), 1);
    std::string path = folder + "/tagged.tif";
    YFile file(&page, path.data());
    ASSERT_EQ(file.SaveBitmap(FILE_TIF, 24, 0, 1, 0), 1);
    _pY_SetTag(0, 0, 0, nullptr);
    std::string dump;
    FILE *p = popen(("tiffdump '" + path + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (fgets(buf, sizeof buf, p)) dump += buf;
    pclose(p);
    // The "<" that follows the count closes the number. Without it, a size of 120 would also match
    // a tag of 1200 bytes.
    EXPECT_NE(dump.find("32932 (0x80a4) BYTE (1) " + std::to_string(size) + "<"), std::string::npos) << dump;
    // and the file loads back to the same objects
    YAnnContainer back;
    ASSERT_EQ(back.Load(path.data(), nullptr), 1);
    EXPECT_EQ(Describe(back.GetHandle()), Describe(c.GetHandle()));
}

TEST_F(Containers, RealizeBurnsAsTheEngineDoesAndUnrealizeRestores) {
    YBitmap mine, theirs;
    // Two equal bitmaps, one burnt through the class and the other by the engine directly, so any
    // difference in their bytes comes from the class.
    for (YBitmap *b : {&mine, &theirs}) {
        ASSERT_EQ(b->Create(200, 150, 24, ORDER_BGR, nullptr, TOP_LEFT, 1, nullptr, 0), 1);
        ASSERT_EQ(b->Fill(RGB(250, 250, 250)), 1);
    }
    struct_YORL_Bitmap *h = mine.GetHandle();
    // A copy of all rows including their padding. Its size is reused for the later snapshots,
    // because all the bitmaps here have the same dimensions and depth.
    const std::vector<BYTE> before(static_cast<BYTE *>(h->pData),
                                   static_cast<BYTE *>(h->pData) + size_t(h->nBytesPerLine) * h->nHeight);
    RECT all{0, 0, 200, 150};
    ASSERT_EQ(c.Realize(&mine, &all, 0), 1);
    ASSERT_EQ(_pY_AnnRealize(theirs.GetHandle(), &all, static_cast<ANNHANDLE>(c.GetHandle()), 0), 1);
    struct_YORL_Bitmap *t = theirs.GetHandle();
    const std::vector<BYTE> burnt(static_cast<BYTE *>(h->pData), static_cast<BYTE *>(h->pData) + before.size());
    EXPECT_EQ(burnt, std::vector<BYTE>(static_cast<BYTE *>(t->pData), static_cast<BYTE *>(t->pData) + before.size()));
    // Guards the comparison above, which would also hold if neither call had drawn anything.
    EXPECT_NE(burnt, before);
    // the red outline of the rectangle at (10, 10)-(30, 20)
    const BYTE *corner = static_cast<BYTE *>(h->pData) + size_t(10) * h->nBytesPerLine + 10 * 3;
    EXPECT_EQ(corner[2], 255);
    EXPECT_EQ(corner[1], 0);
    // a redaction burnt in (redactions only, which keep what they cover)
    // comes out again byte for byte
    YBitmap plain;
    ASSERT_EQ(plain.Create(200, 150, 24, ORDER_BGR, nullptr, TOP_LEFT, 1, nullptr, 0), 1);
    ASSERT_EQ(plain.Fill(RGB(20, 200, 90)), 1);
    struct_YORL_Bitmap *p = plain.GetHandle();
    const std::vector<BYTE> clean(static_cast<BYTE *>(p->pData), static_cast<BYTE *>(p->pData) + before.size());
    YAnnRedact redact(1);
    ANNRECT rr{50, 30, 90, 70};
    redact.SetRect(&rr);
    redact.SetVisible(1, 0, nullptr);
    ASSERT_EQ(c.Insert(redact, 0), 1);
    ASSERT_EQ(c.Realize(&plain, &all, 1), 1);
    // Shows that the redaction really changed the pixels. Otherwise the restored bitmap would
    // match without Unrealize having done anything.
    EXPECT_NE(std::vector<BYTE>(static_cast<BYTE *>(p->pData), static_cast<BYTE *>(p->pData) + before.size()), clean);
    ASSERT_EQ(c.Unrealize(&plain, &all, 0), 1);
    EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE *>(p->pData), static_cast<BYTE *>(p->pData) + before.size()), clean);
    RECT rc = all;
    EXPECT_EQ(c.Realize(reinterpret_cast<YBitmapBase *>(&rc), &all, 0), -1002);
}

TEST_F(Containers, UndoStopsAtTheFirstFailureAndTheAutomationOwnsNoContainer) {
    YAnnAutomation a(1);
    ASSERT_EQ(a.GetType(), 16u);
    // Asking for zero steps is refused as a bad parameter, even on an automation object that
    // exists.
    EXPECT_EQ(a.Undo(0), -1002);
    ASSERT_EQ(a.SetUndoDepth(5), 1);
    ASSERT_EQ(a.SetAutoContainer(&c), 1);
    ASSERT_EQ(_pY_AnnAddUndoNode(static_cast<ANNHANDLE>(a.GetHandle())), 1);
    // A twin of a with the same depth, container and single undo node. Undoing it twice through
    // the engine shows which code comes once the nodes have run out, so no fixed number is needed.
    YAnnAutomation probe(1);
    ASSERT_EQ(probe.SetUndoDepth(5), 1);
    probe.SetAutoContainer(&c);
    ASSERT_EQ(_pY_AnnAddUndoNode(static_cast<ANNHANDLE>(probe.GetHandle())), 1);
    const int first = _pY_AnnUndo(static_cast<ANNHANDLE>(probe.GetHandle()));
    const int second = _pY_AnnUndo(static_cast<ANNHANDLE>(probe.GetHandle()));
    ASSERT_EQ(first, 1);
    ASSERT_NE(second, 1);
    // With one node the first step succeeds and the second fails. Undo(3) has to return that
    // failure and not the success before it.
    EXPECT_EQ(a.Undo(3), second);
    // the automation's container comes back into a wrapper that owns it
    YAnnContainer got;
    ASSERT_EQ(a.GetAutoContainer(&got), 1);
    EXPECT_EQ(got.GetHandle(), c.GetHandle());
    // Without this the destructor of got would destroy the container that c still holds.
    got.SetHandle(nullptr);
    // The automations drop the container before they are destroyed, so that c keeps it. The cast
    // picks the overload that takes a handle, as a bare nullptr would fit the container pointer
    // too.
    probe.SetAutoContainer(static_cast<void *>(nullptr));
    a.SetAutoContainer(static_cast<void *>(nullptr));
    YAnnAutomation empty(0);
    EXPECT_EQ(empty.Undo(1), -1017);
}

// ---- the tool bar ----------------------------------------------------------------------------

TEST_F(Containers, ToolBarIsMadeOnceAndGoesWithItsObject) {
    // Held by pointer so that the test can destroy the bar at a chosen moment and look at the
    // window afterwards.
    auto bar = std::make_unique<YAnnToolBar>();
    EXPECT_EQ(bar->Destroy(), 1); // no window yet
    HWND w = bar->Create(view, nullptr, 0, 1, 0, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(bar->IsCreated());
    // The count and the latest error are both taken before the second Create, since a new entry
    // with the same code would change only the count.
    const UINT errors = YBase::GetErrorsNumber();
    const int last = YBase::GetErrorFromList(0);
    EXPECT_EQ(bar->Create(view, nullptr, 0, 1, 0, nullptr), w);
    EXPECT_EQ(YBase::GetErrorsNumber(), errors) << "the second Create records nothing";
    EXPECT_EQ(YBase::GetErrorFromList(0), last);
    // the forwarders beside the engine
    EXPECT_EQ(bar->SetToolChecked(3), _pY_AnnSetToolBarChecked(w, 3));
    uint32_t checked = 0;
    _pY_AnnGetToolBarChecked(w, &checked);
    EXPECT_EQ(bar->GetToolChecked(), checked);
    EXPECT_EQ(bar->SetButtonVisible(2, 0), 1);
    EXPECT_EQ(bar->IsButtonVisible(2), 0u);
    // Button 3 was left alone, so this shows that hiding button 2 affects no neighbour.
    EXPECT_EQ(bar->IsButtonVisible(3), 1u);
    UINT count = 0;
    // A null button array asks for the count alone.
    EXPECT_EQ(bar->GetToolBarButtons(nullptr, &count), 1);
    EXPECT_GT(count, 0u);
    // destroying the object closes the window
    bar.reset();
    // The parent window lives until TearDown, so the bar's window was closed by its own object and
    // not along with the parent.
    EXPECT_FALSE(IsWindow(w));
}

TEST(AnnToolBar, WithoutTheLibrary) {
    YBase::UnloadLibraries(YL_ANNOTATE);
    // Built while the engine is already gone: the constructor has to work without it, and only the
    // members report -1048.
    YAnnToolBar bar;
    EXPECT_EQ(bar.IsButtonVisible(1), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1048);
    EXPECT_EQ(bar.Create(nullptr, nullptr, 0, 1, 0, nullptr), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1048);
    // Restores the state the environment set up, for whichever test runs next.
    ASSERT_EQ(YBase::LoadLibraries(YL_ANNOTATE) & YL_ANNOTATE, YL_ANNOTATE);
}

} // namespace
