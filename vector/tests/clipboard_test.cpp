// Drawings copied to and pasted from the clipboard.
#include "vec_testkit.h"

#include <yx/yxplatform.h>

// own namespace: the tests of a program are compiled as one unit
namespace clipboard_test {

using namespace vt;

namespace {

// The clipboard takes data only from an owner window; any handle will do.
HWND const kOwner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5150));

void Clear() {
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
}

void TextOnClipboard() {
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(m), "hi", 3);
    GlobalUnlock(m);
    OpenClipboard(kOwner);
    EmptyClipboard();
    SetClipboardData(CF_TEXT, m);
    CloseClipboard();
}

} // namespace

TEST(VectorClipboard, CopyAndPasteWithTheFlags) {
    TextOnClipboard();
    EXPECT_EQ(Y_VecClipboardReady(), 0);
    Drawing empty;
    EXPECT_EQ(Y_VecCopyToClipboard(kOwner, &empty, 0), YX_ERR_VEC_NOTHING_TO_COPY);
    EXPECT_EQ(Y_VecClipboardReady(), 0);
    Drawing none;
    EXPECT_EQ(Y_VecCopyFromClipboard(kOwner, &none, 0), YX_ERR_VEC_NO_CLIPBOARD_DATA);

    Drawing src;
    _VECTORLAYER l = ActiveLayer(&src, "first");
    AddLine(&src, P(0, 0), P(10, 10), &l);
    _VECTORLAYER l2 = ActiveLayer(&src, "second");
    _VECTOROBJECT sel = AddLine(&src, P(5, 5), P(9, 1), &l2);
    EXPECT_EQ(Y_VecCopyToClipboard(kOwner, &src, VECTOR_FLAGS_SELECTED_ONLY), YX_ERR_VEC_NOTHING_TO_COPY);
    ASSERT_EQ(Y_VecCopyToClipboard(kOwner, &src, 0), YX_OK);
    EXPECT_EQ(Y_VecClipboardReady(), 1);
    OpenClipboard(nullptr);
    EXPECT_NE(GetClipboardData(CF_TEXT), nullptr); // other formats stay
    CloseClipboard();

    // flags 0 into a new drawing: the same layers and objects
    Drawing dst;
    ASSERT_EQ(Y_VecCopyFromClipboard(kOwner, &dst, 0), YX_OK);
    EXPECT_EQ(Y_VecGetLayerCount(&dst), 2);
    EXPECT_EQ(Objects(&dst).size(), 2u);
    // into the active layer of a drawing with one layer of its own
    Drawing into;
    _VECTORLAYER mine = ActiveLayer(&into, "mine");
    ASSERT_EQ(Y_VecCopyFromClipboard(kOwner, &into, VECTOR_FLAGS_COPY_INTO_ACTIVE_LAYER), YX_OK);
    EXPECT_EQ(Y_VecGetLayerCount(&into), 1);
    for (const auto &o : Objects(&into)) EXPECT_EQ(o.nLayerIndex, mine.nIndex);
    // a paste refused before it starts changes nothing
    Drawing refusing;
    EventLog log;
    log.answer = [](const _VECTOREVENT &e, int) { return e.nEvent == VECTOREVENT_COPYFROMCLIPBOARD ? 0 : 1; };
    log.Attach(&refusing);
    EXPECT_EQ(Y_VecCopyFromClipboard(kOwner, &refusing, 0), 0);
    EXPECT_TRUE(Objects(&refusing).empty());
    EXPECT_TRUE(OpenClipboard(nullptr)); // and the clipboard was closed again
    CloseClipboard();
    refusing->pfnCallback = nullptr;
    // only the selection goes when asked
    ASSERT_EQ(Y_VecSelectObject(&src, &sel, 1), YX_OK);
    ASSERT_EQ(Y_VecCopyToClipboard(kOwner, &src, VECTOR_FLAGS_SELECTED_ONLY), YX_OK);
    Drawing selected;
    ASSERT_EQ(Y_VecCopyFromClipboard(kOwner, &selected, 0), YX_OK);
    EXPECT_EQ(Objects(&selected).size(), 1u);
    Clear();
}

} // namespace clipboard_test
