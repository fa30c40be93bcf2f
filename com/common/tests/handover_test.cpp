// The hand-over block: its bytes, which values open, taking by copy and by
// reference, and the owner callback's codes.
#include "handover.h"

#include <gtest/gtest.h>
#include <yx/yxkernel.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace yxcom;

// Hand-over values travel as a LONG, so a handle wider than 32 bits is cut to its low half. The
// same cut is applied here, so that the value matches what the lookup works with.
LONG ValueOf(HGLOBAL h) { return static_cast<LONG>(reinterpret_cast<uintptr_t>(h)); }

// A 3 x 2 24-bit bitmap with a distinct colour in every pixel.
void MakePicture(struct_YORL_Bitmap *b) {
    // A fatal check inside a helper leaves only the helper and not the calling test; the caller
    // goes on and fails at its own checks.
    ASSERT_EQ(Y_CreateBitmap(b, 1, 3, 2, 24, 0, nullptr, BOTTOM_LEFT, nullptr, 0), 1);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) Y_PutPixelColor(b, r, c, 0x102030u * (r * 3 + c + 1));
}

void ExpectPicture(struct_YORL_Bitmap *b) {
    ASSERT_EQ(b->nWidth, 3);
    ASSERT_EQ(b->nHeight, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(Y_GetPixelColor(b, r, c), 0x102030u * (r * 3 + c + 1)) << r << "," << c;
}

// A global block of the given size, optionally known to the hand-over table.
struct Global {
    // GHND gives a movable block filled with zeros, which the cases below rely on for an empty
    // record or a missing magic. A kind of 0 leaves the block out of the table.
    HGLOBAL h;
    explicit Global(size_t size, int kind = 0) : h(GlobalAlloc(GHND, size)) {
        if (kind) YxHandOverRecord(h, kind);
    }
    ~Global() {
        // Forgotten before it is freed, so the table does not keep an entry for a handle that the
        // allocator may give out again.
        YxHandOverForget(h);
        GlobalFree(h);
    }
    template <class T> T *Lock() { return static_cast<T *>(GlobalLock(h)); }
    void Unlock() { GlobalUnlock(h); }
};

// Reads the block as raw bytes and not through its structure, so a reordered field is caught. With
// 8-byte pointers the bitmap is at 8, the callback at 16, the owner at 24 and the flags at 32.
TEST(HandOverBlock, BuildWritesTheLayoutOtherDeliverablesRead) {
    HandOverBlock block;
    ASSERT_TRUE(block.Valid());
    EXPECT_EQ(YxHandOverKind(block.Handle()), YXHANDOVER_BLOCK);
    struct_YORL_Bitmap bitmap{};
    int owner = 0;
    ASSERT_NE(block.BuildHandOver(&bitmap, &HandOverNotify, &owner, 0x83), nullptr);
    const auto *bytes = reinterpret_cast<const unsigned char *>(block.Block());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), 4), "yorl");
    // The size field has to read 24, stored low byte first. That is 8 + 3 * 4 + 4, the length with
    // 4-byte pointers, and it stays 24 even where the pointers are wider.
    EXPECT_EQ(std::vector<unsigned char>(bytes + 4, bytes + 8), (std::vector<unsigned char>{24, 0, 0, 0}));
    void *p;
    std::memcpy(&p, bytes + 8, sizeof p);
    EXPECT_EQ(p, &bitmap);
    std::memcpy(&p, bytes + 8 + 2 * sizeof p, sizeof p);
    EXPECT_EQ(p, &owner);
    uint32_t flags;
    std::memcpy(&flags, bytes + 8 + 3 * sizeof p, 4);
    EXPECT_EQ(flags, 0x83u);
    EXPECT_EQ(ValueOf(block.Handle()), block.Value());
}

// The handle outlives its block here, but it serves only as a key for the lookup and is never
// locked.
TEST(HandOverBlock, GoneBlockIsNoLongerKnown) {
    HGLOBAL h;
    {
        HandOverBlock block;
        h = block.Handle();
    }
    EXPECT_EQ(YxHandOverKind(h), 0);
}

// A value opens only if several conditions hold together: the table knows it, the memory is still
// there and large enough, and a block has its magic, the right size and a bitmap. Each refused
// case below breaks one of them.
TEST(OpenHandOver, OpensOnlyValuesTheTableKnows) {
    struct_YORL_Bitmap bitmap{};
    HandOverBlock good;
    good.BuildHandOver(&bitmap, nullptr, nullptr, 0);
    HandOverBlock empty; // the magic, but no bitmap
    empty.BuildHandOver(nullptr, nullptr, nullptr, 0);
    HandOverBlock wrongSize;
    wrongSize.BuildHandOver(&bitmap, nullptr, nullptr, 0)->uSize = 40;
    Global record(sizeof(struct_YORL_Bitmap), YXHANDOVER_RECORD);
    // One byte less than a record, the nearest size that has to be refused.
    Global shortRecord(sizeof(struct_YORL_Bitmap) - 1, YXHANDOVER_RECORD);
    Global blockWithoutMagic(sizeof(BITMAPHANDOVER), YXHANDOVER_BLOCK);
    // a global block nobody handed over (a DIB, say), even one that starts
    // with the magic and points somewhere: never opened
    Global stranger(sizeof(BITMAPHANDOVER));
    // The content is an exact copy of the valid block, so the refusal can come only from the
    // missing table entry.
    auto *forged = stranger.Lock<BITMAPHANDOVER>();
    *forged = *good.Block();
    stranger.Unlock();
    // The opposite of the stranger: the table has an entry but the memory is gone, so an entry
    // alone is not enough to open a value.
    HGLOBAL freed = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    YxHandOverRecord(freed, YXHANDOVER_RECORD);
    GlobalFree(freed); // freed without being forgotten

    struct Case {
        const char *name;
        LONG value;
        int status;
        bool block;
    } cases[] = {
        {"block", good.Value(), 1, true},
        {"bare record", ValueOf(record.h), 1, false},
        {"zero", 0, -2, false},
        {"forged integer", 0x1234, -2, false},
        {"negative integer", -1, -2, false},
        {"block without a bitmap", empty.Value(), -2, false},
        {"block with another size", wrongSize.Value(), -2, false},
        {"record too small", ValueOf(shortRecord.h), -2, false},
        {"block kind without the magic", ValueOf(blockWithoutMagic.h), -2, false},
        {"unknown global block", ValueOf(stranger.h), -2, false},
        {"freed block", ValueOf(freed), -2, false},
    };
    for (const Case &c : cases) {
        // A new view for every case, since a view that has opened one value refuses the next with
        // -13.
        HandOverView view;
        EXPECT_EQ(OpenHandOver(c.value, &view), c.status) << c.name;
        // A bare record gives a bitmap but no block, so code that takes a view must not expect
        // Block() to be set after a successful open.
        EXPECT_EQ(view.Block() != nullptr, c.block) << c.name;
        EXPECT_EQ(view.Bitmap() != nullptr, c.status == 1) << c.name;
    }
    HandOverView view;
    ASSERT_EQ(OpenHandOver(good.Value(), &view), 1);
    EXPECT_EQ(view.Bitmap(), &bitmap);
    EXPECT_EQ(OpenHandOver(good.Value(), &view), -13) << "a view opens one value";
    // Removes the entry left on purpose, so that a later allocation with the same handle value is
    // not mistaken for a known record.
    YxHandOverForget(freed);
}

// The lock count is 1 while the view lives and 0 after its scope ends, so the bitmap pointer taken
// from a view must not be used longer than the view itself.
TEST(OpenHandOver, ViewUnlocksWhenItGoes) {
    Global record(sizeof(struct_YORL_Bitmap), YXHANDOVER_RECORD);
    {
        HandOverView view;
        ASSERT_EQ(OpenHandOver(ValueOf(record.h), &view), 1);
        EXPECT_EQ(GlobalFlags(record.h) & GMEM_LOCKCOUNT, 1u);
    }
    EXPECT_EQ(GlobalFlags(record.h) & GMEM_LOCKCOUNT, 0u);
}

// An owner that records what the callback asks of it.
struct FakeOwner : HandOverOwner {
    struct_YORL_Bitmap own{};
    bool suppressed = false;
    LONG r1 = 0, r2 = 0;
    std::vector<std::string> calls;
    struct_YORL_Bitmap *OwnBitmap() override {
        calls.push_back("own");
        return &own;
    }
    void DeleteCurrentItem() override {
        // Looks at the bitmap at the moment of deletion. The callback must already have put a 1 x
        // 1, 1-bit placeholder into the record obtained from OwnBitmap; otherwise deleting the
        // item would free pixels that now belong to the receiver.
        calls.push_back(own.nWidth == 1 && own.nHeight == 1 && own.nBitsPerPixel == 1 ? "delete(placeholder)"
                                                                                        : "delete(other)");
        Y_FreeBitmap(&own);
    }
    void PutInList() override { calls.push_back("put"); }
    void ReloadFromList() override { calls.push_back("reload"); }
    bool ChangeEventsSuppressed() override { return suppressed; }
    void LastReserved(LONG *a, LONG *b) override { *a = r1, *b = r2; }
    void FireChange(LONG f, LONG a, LONG b) override {
        calls.push_back("Change(" + std::to_string(f) + "," + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    void FireRgnChange() override { calls.push_back("RgnChange"); }
};

// Bit 128 in the flags skips the put but not the reload, and the flags are passed on whole, so 128
// | 2 arrives as 130. Suppression silences Change but neither the list steps nor RgnChange.
// Unknown codes answer -16 and leave the owner alone.
TEST(HandOverNotify, EachCodeAsksTheOwnerInOrder) {
    struct Case {
        const char *name;
        int code;
        bool withBlock;
        uint32_t flags;
        bool suppressed;
        int result;
        std::vector<std::string> calls;
    } cases[] = {
        {"taken", 1, true, 0, false, 1, {"own", "delete(placeholder)", "Change(271,0,0)"}},
        {"taken, events off", 1, true, 0, true, 1, {"own", "delete(placeholder)"}},
        {"changed", 3, true, 2, false, 1, {"put", "reload", "Change(2,5,6)"}},
        {"changed in the list", 3, true, 128 | 2, false, 1, {"reload", "Change(130,5,6)"}},
        {"changed without a block", 3, false, 0, false, 1, {"put", "reload", "Change(7,0,0)"}},
        {"changed, events off", 3, true, 2, true, 1, {"put", "reload"}},
        {"region, events off too", 4, true, 0, true, 1, {"put", "reload", "RgnChange"}},
        {"code 2", 2, true, 0, false, -16, {}},
        {"code 0", 0, false, 0, false, -16, {}},
    };
    for (const Case &c : cases) {
        FakeOwner owner;
        owner.suppressed = c.suppressed;
        // Recognisable values for LastReserved: they show up as Change(2,5,6) when a block comes
        // with code 3, and as zeros when there is none.
        owner.r1 = 5, owner.r2 = 6;
        HandOverBlock block;
        block.BuildHandOver(&owner.own, &HandOverNotify, &owner, c.flags);
        // The owner travels as a void pointer, so it is cast to the base class first; the callback
        // can then turn it back into exactly the type that was put in.
        EXPECT_EQ(HandOverNotify(c.code, c.withBlock ? block.Block() : nullptr, static_cast<HandOverOwner *>(&owner)),
                  c.result)
            << c.name;
        EXPECT_EQ(owner.calls, c.calls) << c.name;
        Y_FreeBitmap(&owner.own);
    }
    HandOverBlock block;
    // Without an owner the answer is 0, even for a code that is otherwise handled.
    EXPECT_EQ(HandOverNotify(3, block.Block(), nullptr), 0);
}

// After a copy both bitmaps show the same picture from different pixel memory, so each side has to
// free its own. The source's callback is set but must stay unused.
TEST(TakeHandOver, ByCopyLeavesTheSourceAndTellsNobody) {
    FakeOwner source;
    MakePicture(&source.own);
    HandOverBlock block;
    block.BuildHandOver(&source.own, &HandOverNotify, static_cast<HandOverOwner *>(&source), 0);
    HandOverView view;
    ASSERT_EQ(OpenHandOver(block.Value(), &view), 1);
    struct_YORL_Bitmap dest{};
    EXPECT_EQ(TakeHandOver(view, &dest, false, {nullptr, nullptr, nullptr}), 1);
    ExpectPicture(&dest);
    ExpectPicture(&source.own);
    EXPECT_NE(dest.pData, source.own.pData);
    EXPECT_TRUE(source.calls.empty());
    Y_FreeBitmap(&dest);
    Y_FreeBitmap(&source.own);
}

// Equal data pointers show that the pixels changed hands without being copied. From then on the
// receiver alone frees them, since the source has been left with a placeholder.
TEST(TakeHandOver, ByReferenceMovesTheRecordAndTellsTheOwner) {
    FakeOwner source, receiver;
    MakePicture(&source.own);
    const void *data = source.own.pData;
    HandOverBlock from, mine;
    from.BuildHandOver(&source.own, &HandOverNotify, static_cast<HandOverOwner *>(&source), 0);
    BITMAPHANDOVER seen{};
    struct Spy {
        // Copies the block during the call, as it shows what the source was told at that moment,
        // and then forwards to the real callback so that the source still reacts as usual.
        static int Call(int code, BITMAPHANDOVER *b, void *owner) {
            if (b) *static_cast<BITMAPHANDOVER *>(Last()) = *b;
            return HandOverNotify(code, b, owner);
        }
        // The callback is a plain function pointer without room for extra data, so the place to
        // write to is kept in a static. It must be set before the transfer starts, because Call
        // writes through it.
        static void *&Last() {
            static void *p;
            return p;
        }
    };
    Spy::Last() = &seen;
    // Replaced after the block was built and before it is opened, so the transfer goes through the
    // spy.
    from.Block()->pfnCallback = &Spy::Call;
    HandOverView view;
    ASSERT_EQ(OpenHandOver(from.Value(), &view), 1);
    EXPECT_EQ(TakeHandOver(view, &receiver.own, true, {&mine, &HandOverNotify, static_cast<HandOverOwner *>(&receiver)}),
              1);
    EXPECT_EQ(receiver.own.pData, data);
    ExpectPicture(&receiver.own);
    // the source heard code 1 with the receiver's block, and dropped its item
    EXPECT_EQ(source.calls, (std::vector<std::string>{"own", "delete(placeholder)", "Change(271,0,0)"}));
    // The source is given the receiver's block, with the receiver's record and owner in it, and
    // not its own block back.
    EXPECT_EQ(seen.pBitmap, &receiver.own);
    EXPECT_EQ(seen.pOwner, static_cast<HandOverOwner *>(&receiver));
    EXPECT_EQ(seen.uFlags, 0u);
    EXPECT_TRUE(receiver.calls.empty());
    Y_FreeBitmap(&receiver.own);
}

// There is no owner to notify about a bare record, so the move itself clears it. Otherwise two
// records would point to the same pixels and both could free them.
TEST(TakeHandOver, BareRecordByReferenceIsMovedAndZeroed) {
    Global record(sizeof(struct_YORL_Bitmap), YXHANDOVER_RECORD);
    MakePicture(record.Lock<struct_YORL_Bitmap>());
    // Unlocked once the picture is in place, so the view takes a lock of its own.
    record.Unlock();
    HandOverView view;
    ASSERT_EQ(OpenHandOver(ValueOf(record.h), &view), 1);
    struct_YORL_Bitmap dest{};
    EXPECT_EQ(TakeHandOver(view, &dest, true, {nullptr, nullptr, nullptr}), 1);
    ExpectPicture(&dest);
    const struct_YORL_Bitmap zero{};
    // The view is still alive here, which keeps the record locked and its pointer usable.
    EXPECT_EQ(std::memcmp(view.Bitmap(), &zero, sizeof zero), 0);
    Y_FreeBitmap(&dest);
}

} // namespace
