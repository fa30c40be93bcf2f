// YPlayBack over a four-frame GIF made by gifsicle: the target after each
// step is what the display library makes when driven directly; frames go
// back to list objects, and the error cases.
#include "pictures.h"

#include <cstring>

namespace {

// The libraries are loaded once before the first test and unloaded after the last, so a test that
// unloads one has to load it back before it ends.
class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_DISPLAY;
        ASSERT_EQ(YBase::LoadLibraries(want), want);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_FILE | YL_DISPLAY); }
};
// Registration happens during static initialisation, before the tests run. GoogleTest owns the
// registered environment, so it is not deleted here.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// Reads the image row by row through the library, taking all nBytesPerLine bytes of each row, so
// two images match only if their whole stored lines do.
std::vector<uint8_t> StoredBytes(struct_YORL_Bitmap *h) {
    std::vector<uint8_t> out, row(size_t(h->nBytesPerLine));
    for (int y = 0; y < h->nHeight; ++y) {
        EXPECT_GT(_pY_GetBitmapRow(h, row.data(), y, uint32_t(row.size())), 0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

class Playback : public Pictures {
protected:
    // Four frames at offsets, one disposed to the background, no delays.
    std::string Animation() {
        // Each 6x5 frame has a black dot at 2,2. With the positions below, the frames overlap and
        // reach 11 across (5 + 6) and 11 down (6 + 5), so offsets and disposal both affect the
        // target.
        for (const char *c : {"red", "lime", "blue", "yellow"})
            Convert("-size 6x5 xc:" + std::string(c) + " -fill black -draw 'point 2,2' -colors 4",
                    std::string("f_") + c + ".gif");
        int rc = 0;
        Shell("cd '" + m_dir + "' && gifsicle --delay 0 --loopcount=1 --colors 8 --position 0,0 f_red.gif "
              "--position 3,2 --disposal background f_lime.gif --position 5,4 f_blue.gif --position 1,6 "
              "f_yellow.gif > anim.gif 2>/dev/null",
              &rc);
        EXPECT_EQ(rc, 0) << "gifsicle is needed";
        return m_dir + "/anim.gif";
    }
};

// Runs two playbacks of the same file in lock step, one through the class and one through the C
// calls, and compares state, pixels, index, delay and update rectangle after every step.
TEST_F(Playback, StepsAreTheDisplayLibrarysDrivenDirectly) {
    const std::string file = Animation();
    {
        // the file engine keeps a block of its own from its first load on
        YBitmapList warm;
        ASSERT_EQ(warm.Load(const_cast<char *>(file.c_str()), 24, ORDER_RGB, nullptr, nullptr), 1);
    }
    // Declared before the lists and bitmaps, so it is destroyed after them and their clean-up
    // falls within its lifetime.
    LiveCheck live;
    YBitmapList frames;
    ASSERT_EQ(frames.Load(const_cast<char *>(file.c_str()), 24, ORDER_RGB, nullptr, nullptr), 1);
    ASSERT_EQ(frames.GetItemsCount(), 4u);
    const int w = frames.GetGlobalWidth(), h = frames.GetGlobalHeight();
    ASSERT_GT(w, 0);
    HBITMAPLIST direct = nullptr;
    // A playback takes its frames over, so the direct side needs a list of its own from a second
    // load.
    ASSERT_EQ(_pY_LoadBitmapList(file.c_str(), &direct, 24, ORDER_RGB, nullptr, nullptr), 1);

    YBitmapBase canvas(UINT(w), UINT(h), 24, ORDER_RGB, nullptr, TOP_LEFT, 0xFFFFFF, 1, nullptr, 0);
    struct_YORL_Bitmap target{};
    // The copy has to be taken before play.Create, which leaves canvas without an image.
    ASSERT_EQ(_pY_CopyBitmap(&target, canvas.GetHandle()), 1);
    YPlayBack play;
    ASSERT_EQ(play.Create(&canvas, &frames), 1);
    EXPECT_EQ(canvas.IsAllocated(), 0u) << "the target took the image";
    EXPECT_EQ(frames.IsCreated(), 0) << "the playback took the frames";
    HPLAYBACK h2 = nullptr;
    ASSERT_EQ(_pY_CreatePlayback(&h2, &target, direct), 1);

    int steps = 0, rendered = 0;
    // The limit of 200 ends the loop if the end state never comes; the check on steps below then
    // fails.
    for (; steps < 200; ++steps) {
        uint32_t state = 0;
        ASSERT_EQ(_pY_ProcessPlayback(h2, &state), 1);
        // Process returns the state itself, so its status has to be read from the error list,
        // while the C call returns the status and writes the state through a pointer.
        const int ours = play.Process();
        EXPECT_EQ(YBase::GetErrorFromList(0), 1);
        ASSERT_EQ(ours, int(state)) << steps;
        EXPECT_EQ(StoredBytes(play.GetBitmap()->GetHandle()), StoredBytes(&target)) << steps;
        int index = -5;
        _pY_GetPlaybackIndex(h2, &index);
        EXPECT_EQ(play.GetIndex(), index);
        uint32_t delay = 7;
        _pY_GetPlaybackDelay(h2, &delay);
        EXPECT_EQ(play.GetDelay(), int(delay));
        RECT ours2{}, theirs{};
        EXPECT_EQ(play.GetUpdateRect(&ours2, 1), _pY_GetPlaybackUpdateRect(h2, &theirs, 1));
        EXPECT_EQ(memcmp(&ours2, &theirs, sizeof ours2), 0);
        if (state == PLAYBACK_STATE_RENDERED) ++rendered;
        // A waiting playback is released on both sides, so that the two stay at the same step.
        if (state == PLAYBACK_STATE_WAITDELAY || state == PLAYBACK_STATE_WAITINPUT ||
            state == PLAYBACK_STATE_WAITINPUTDELAY) {
            EXPECT_EQ(play.CancelWait(), _pY_CancelPlaybackWait(h2));
        }
        if (state == PLAYBACK_STATE_END) break;
    }
    EXPECT_EQ(play.GetState(), PLAYBACK_STATE_END);
    // One rendered state for each of the four frames, so a single pass.
    EXPECT_EQ(rendered, 4);
    EXPECT_LT(steps, 200);

    // the frames come back to a list object, the one appended too
    YBitmapBase extra(4, 4, 24, ORDER_RGB, nullptr, TOP_LEFT, 0x00FF00, 1, nullptr, 0);
    ASSERT_EQ(play.Append(&extra), 1);
    EXPECT_EQ(extra.IsAllocated(), 0u);
    YBitmapList back;
    ASSERT_EQ(play.Destroy(&back), 1);
    EXPECT_EQ(back.GetItemsCount(), 5u);
    EXPECT_EQ(play.IsCreated(), 0);
    EXPECT_EQ(play.GetBitmap()->IsAllocated(), 0u);
    // Destroying a playback that is already gone still counts as success.
    EXPECT_EQ(play.Destroy(nullptr), 1);

    HBITMAPLIST handed = nullptr;
    // The C call hands the frames to the caller, who must destroy them. The target struct was only
    // lent to the playback and is freed after it.
    ASSERT_EQ(_pY_DestroyPlayback(h2, &handed), 1);
    _pY_DestroyBitmapList(handed);
    _pY_FreeBitmap(&target);
}

TEST_F(Playback, ErrorCases) {
    LiveCheck live;
    YPlayBack play;
    EXPECT_EQ(play.GetState(), -1017);
    EXPECT_EQ(play.Process(), -1017);
    EXPECT_EQ(play.SetIndex(0), -1017);
    EXPECT_EQ(play.CancelWait(), -1017);
    YBitmapBase empty;
    // The missing playback is found before the empty bitmap; once a playback exists, the same call
    // gives -1000.
    EXPECT_EQ(play.Append(&empty), -1017);
    // An object of another class passed as a bitmap is recognised and turned down with its own
    // code.
    EXPECT_EQ(play.Create(reinterpret_cast<YBitmapBase *>(&play), nullptr), -1055);
    EXPECT_EQ(play.Create(nullptr, nullptr), -1000) << "the target holds no image";
    YBitmapBase canvas(8, 8, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    ASSERT_EQ(play.Create(&canvas, nullptr), 1);
    // The existing playback is reported first, although canvas has already given its image away.
    EXPECT_EQ(play.Create(&canvas, nullptr), -1014);
    EXPECT_EQ(play.Append(&empty), -1000);
    EXPECT_EQ(play.Append(reinterpret_cast<YBitmapBase *>(&play)), -1055);
    YBitmapList list;
    YBitmapBase item(4, 4, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    ASSERT_EQ(list.InsertItem(&item, 0), 1);
    YBitmapBase view;
    ASSERT_EQ(list.GetItem(0, &view, 0), 1);
    // The view shows an item that still belongs to the list, so Append refuses to take it.
    EXPECT_EQ(play.Append(&view), -1056);
    EXPECT_EQ(play.Destroy(nullptr), 1);

    // a playback that cannot be made gives the frames back to their list
    YPlayBack other;
    YBitmapBase canvas2(8, 8, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    HBITMAPLIST before = list.GetHandle();
    // Taking the display library away makes Create fail after valid arguments. It is loaded again
    // straight away, because the checks and tests that follow need it.
    YBase::UnloadLibraries(YL_DISPLAY);
    EXPECT_EQ(other.Create(&canvas2, &list), -1040);
    ASSERT_EQ(YBase::LoadLibraries(YL_DISPLAY) & YL_DISPLAY, YL_DISPLAY);
    EXPECT_EQ(list.GetHandle(), before);
    EXPECT_EQ(list.GetItemsCount(), 1u);
    EXPECT_EQ(list.GetGlobalWidth(), 4);
    EXPECT_EQ(other.IsCreated(), 0);

    // a handle handed over, and given up again
    YBitmapBase canvas3(8, 8, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    ASSERT_EQ(other.Create(&canvas3, &list), 1);
    // Being declared last, taker is destroyed first, so the playback goes before the target image
    // that other still holds.
    YPlayBack taker;
    EXPECT_EQ(taker.SetHandle(other.GetHandle(), 0), 1);
    // Until this call both objects hold the same handle. Passing null makes other let go without
    // destroying the playback, which taker goes on using.
    EXPECT_EQ(other.SetHandle(nullptr, 0), 1);
    EXPECT_EQ(taker.IsCreated(), 1);
    EXPECT_EQ(taker.ValidateLines(0, 8), _pY_ValidatePlaybackLines(taker.GetHandle(), 0, 8));
    EXPECT_EQ(taker.ClearUpdateRect(), 1);
    EXPECT_EQ(taker.SetIndex(0), 1);
    // the target's image stays with the object that made it: taker's
    // destructor frees its own (empty) target, other's frees canvas3's image
    delete YPlayBack::Yorl_CreateYPlayBack();
}

} // namespace
