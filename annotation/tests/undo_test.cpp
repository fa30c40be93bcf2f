// Deep copies and the automation's undo levels.
#include "ann_testkit.h"
#include "ann_autokit.h"
#include "ann_dlgkit.h"
#include "../src/dialogs/capturedlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace undo_test {

using namespace anntest;

namespace {

ANNHANDLE Shape(ANNHANDLE parent, uint32_t kind, double l, double t, double r, double b) {
    ANNHANDLE h = Item(parent, kind);
    const ANNRECT rc{l, t, r, b};
    EXPECT_EQ(Y_AnnSetRect(h, &rc), 1);
    return h;
}

// A window, its container and an automation object editing it.
struct Edited {
    EventWindow win;
    ANNHANDLE root = nullptr, automation = nullptr;
    Edited() {
        const ANNRECT r{0, 0, 400, 300};
        EXPECT_EQ(Y_AnnCreateContainer(win.hwnd, &r, 1, &root), 1);
        automation = Make(ANN_OBJECT_AUTOMATION);
        AttachAutomation(automation, root, win.hwnd);
    }
    ~Edited() {
        Y_AnnDestroy(automation, 0);
        Y_AnnDestroy(root, 0);
    }
};

} // namespace

TEST(AnnUndo, LevelsCountAndRunOut) {
    Edited e;
    // no list yet
    EXPECT_EQ(Y_AnnAddUndoNode(e.automation), YX_ERR_ANN_NO_UNDO);
    EXPECT_EQ(Y_AnnUndo(e.automation), YX_ERR_ANN_UNDO_EMPTY);
    ASSERT_EQ(Y_AnnSetUndoDepth(e.automation, 3), 1);
    Shape(e.root, ANN_OBJECT_RECT, 10, 10, 50, 50);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Y_AnnAddUndoNode(e.automation), 1);
    uint32_t used = 0, depth = 0;
    ASSERT_EQ(Y_AnnGetUndoDepth(e.automation, &used, &depth), 1);
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(depth, 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Y_AnnUndo(e.automation), 1) << i;
    EXPECT_EQ(Y_AnnUndo(e.automation), YX_ERR_ANN_UNDO_EMPTY);
    ASSERT_EQ(Y_AnnGetUndoDepth(e.automation, &used, nullptr), 1);
    EXPECT_EQ(used, 0u);

    // recording with automatic recording off still records, and leaves it off
    ASSERT_EQ(Y_AnnSetAutoUndoEnable(e.automation, 0), 1);
    EXPECT_EQ(Y_AnnAddUndoNode(e.automation), 1);
    int on = -1;
    ASSERT_EQ(Y_AnnGetAutoUndoEnable(e.automation, &on), 1);
    EXPECT_EQ(on, 0);
    ASSERT_EQ(Y_AnnGetUndoDepth(e.automation, &used, nullptr), 1);
    EXPECT_EQ(used, 1u);

    // a new depth drops the stored levels; depth 0 is undo off
    ASSERT_EQ(Y_AnnSetUndoDepth(e.automation, 0), 1);
    ASSERT_EQ(Y_AnnGetUndoDepth(e.automation, &used, &depth), 1);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(depth, 0u);
    EXPECT_EQ(Y_AnnAddUndoNode(e.automation), YX_ERR_ANN_NO_UNDO);

    // only automation objects have levels
    for (ANNHANDLE h : {e.root, static_cast<ANNHANDLE>(nullptr)}) {
        EXPECT_EQ(Y_AnnSetUndoDepth(h, 2), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_AnnGetUndoDepth(h, &used, &depth), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_AnnAddUndoNode(h), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_AnnUndo(h), YX_ERR_PARAMETER);
    }
}

// Each undo puts the tree back as it was saved before the change, byte for
// byte, and reports exactly what the comparison finds.
TEST(AnnUndo, ChangesUndoneInTurnGiveBackEachTextWithItsEvents) {
    Edited e;
    ASSERT_EQ(Y_AnnSetUndoDepth(e.automation, 8), 1);
    ANNHANDLE moved = Shape(e.root, ANN_OBJECT_RECT, 10, 10, 60, 40);
    ANNHANDLE doomed = Shape(e.root, ANN_OBJECT_ELLIPSE, 100, 20, 180, 90);
    Y_AnnSetText(doomed, "x", 0); // ellipses carry no text: ignored
    ANNHANDLE group = Item(e.root, ANN_OBJECT_CONTAINER);
    ANNHANDLE inner1 = Shape(group, ANN_OBJECT_LINE, 20, 200, 120, 260);
    ANNHANDLE inner2 = Shape(group, ANN_OBJECT_NOTE, 200, 150, 300, 220);
    Y_AnnSetText(inner2, "inside a group", 0);

    std::vector<std::string> before;
    auto change = [&](const std::function<void()> &f) {
        before.push_back(Saved(e.root));
        ASSERT_EQ(Y_AnnAddUndoNode(e.automation), 1);
        f();
    };
    change([&] { ASSERT_EQ(Y_AnnMove(moved, 15, 5, 0), 1); });
    change([&] { ASSERT_EQ(Y_AnnDestroy(doomed, 0), 1); });
    ANNHANDLE drawn = nullptr;
    change([&] {
        drawn = Item(e.root, ANN_OBJECT_POLYLINE);
        const ANNPOINT pts[2] = {{5, 5}, {90, 9}};
        ASSERT_EQ(Y_AnnSetPoints(drawn, pts, 2), 1);
    });
    change([&] { ASSERT_EQ(Y_AnnSetForeColor(inner1, 0x00FF00, 0), 1); });
    const std::string last = Saved(e.root);
    ASSERT_NE(last, before.back());

    // undo the colour: the changed line only, not its unchanged neighbour or group
    e.win.events.clear();
    ASSERT_EQ(Y_AnnUndo(e.automation), 1);
    EXPECT_EQ(Saved(e.root), before[3]);
    EXPECT_EQ(e.win.Objects(ANN_EVENT_AUTOITEMCHANGED), std::vector<ANNHANDLE>{inner1});
    EXPECT_TRUE(e.win.Objects(ANN_EVENT_INSERT).empty());
    EXPECT_TRUE(e.win.Objects(ANN_EVENT_REMOVE).empty());
    EXPECT_FALSE(Alive(inner1));
    EXPECT_FALSE(Alive(inner2)); // replaced by copies with new handles
    EXPECT_FALSE(Alive(moved));

    // undo the new object: removed
    const std::vector<ANNHANDLE> now = Children(e.root);
    ASSERT_EQ(now.size(), 3u);
    e.win.events.clear();
    ASSERT_EQ(Y_AnnUndo(e.automation), 1);
    EXPECT_EQ(Saved(e.root), before[2]);
    EXPECT_NE(now[2], drawn); // the first undo replaced it by its copy
    EXPECT_EQ(e.win.Objects(ANN_EVENT_REMOVE), std::vector<ANNHANDLE>{now[2]});
    EXPECT_TRUE(e.win.Objects(ANN_EVENT_AUTOITEMCHANGED).empty());
    EXPECT_TRUE(e.win.Objects(ANN_EVENT_INSERT).empty());

    // undo the deletion: the restored copy is inserted
    e.win.events.clear();
    ASSERT_EQ(Y_AnnUndo(e.automation), 1);
    EXPECT_EQ(Saved(e.root), before[1]);
    const std::vector<ANNHANDLE> restored = Children(e.root);
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(e.win.Objects(ANN_EVENT_INSERT), std::vector<ANNHANDLE>{restored[1]});
    EXPECT_TRUE(e.win.Objects(ANN_EVENT_AUTOITEMCHANGED).empty());
    EXPECT_TRUE(e.win.Objects(ANN_EVENT_REMOVE).empty());

    // undo the move: the moved rectangle changed
    e.win.events.clear();
    ASSERT_EQ(Y_AnnUndo(e.automation), 1);
    EXPECT_EQ(Saved(e.root), before[0]);
    EXPECT_EQ(e.win.Objects(ANN_EVENT_AUTOITEMCHANGED), std::vector<ANNHANDLE>{restored[0]});
    EXPECT_EQ(Y_AnnUndo(e.automation), YX_ERR_ANN_UNDO_EMPTY);
}

// The oldest level falls off the end; a level destroyed by a new depth is
// reported to the window like any destroyed tree.
TEST(AnnUndo, OldestLevelFallsOffAndNewDepthDestroysLevels) {
    Edited e;
    ASSERT_EQ(Y_AnnSetUndoDepth(e.automation, 2), 1);
    ANNHANDLE r = Shape(e.root, ANN_OBJECT_RECT, 0, 0, 10, 10);
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i) {
        texts.push_back(Saved(e.root));
        ASSERT_EQ(Y_AnnAddUndoNode(e.automation), 1);
        ASSERT_EQ(Y_AnnMove(Children(e.root)[0], 1, 0, 0), 1);
    }
    (void)r;
    ASSERT_EQ(Y_AnnUndo(e.automation), 1);
    EXPECT_EQ(Saved(e.root), texts[2]);
    ASSERT_EQ(Y_AnnUndo(e.automation), 1);
    EXPECT_EQ(Saved(e.root), texts[1]);
    EXPECT_EQ(Y_AnnUndo(e.automation), YX_ERR_ANN_UNDO_EMPTY);

    ASSERT_EQ(Y_AnnAddUndoNode(e.automation), 1);
    e.win.events.clear();
    ASSERT_EQ(Y_AnnSetUndoDepth(e.automation, 4), 1);
    EXPECT_EQ(e.win.Objects(ANN_EVENT_REMOVE).size(), 1u); // the level's copy of the rectangle
    EXPECT_EQ(Children(e.root).size(), 1u);
    // a window that refuses the destruction does not keep a level alive (the
    // sanitizer build would report the leak)
    ASSERT_EQ(Y_AnnAddUndoNode(e.automation), 1);
    e.win.changing = [](ANNHANDLE) { return 0; };
    ASSERT_EQ(Y_AnnSetUndoDepth(e.automation, 1), 1);
    e.win.changing = nullptr;
    uint32_t used = 9;
    ASSERT_EQ(Y_AnnGetUndoDepth(e.automation, &used, nullptr), 1);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(Children(e.root).size(), 1u);
}

// A copy owns everything it holds: the source can go and the copy still
// saves the same text; an automation object takes its texts, levels and
// dialog font along.
TEST(AnnCopy, DeepCopiesOutliveTheirSource) {
    ANNHANDLE root = nullptr;
    const ANNRECT area{0, 0, 300, 200};
    ASSERT_EQ(Y_AnnCreateContainer(nullptr, &area, 1, &root), 1);
    ANNHANDLE text = Shape(root, ANN_OBJECT_TEXT, 10, 10, 120, 40);
    Y_AnnSetText(text, "copied text", 0);
    Y_AnnSetFontName(text, "Liberation Serif", 0);
    ANNHANDLE group = Item(root, ANN_OBJECT_CONTAINER);
    ANNHANDLE poly = Item(group, ANN_OBJECT_POLYLINE);
    const ANNPOINT pts[3] = {{1, 2}, {30, 40}, {60, 5}};
    ASSERT_EQ(Y_AnnSetPoints(poly, pts, 3), 1);
    ANNHANDLE ruler = Item(group, ANN_OBJECT_RULER);
    const ANNPOINT ends[2] = {{10, 100}, {200, 100}};
    ASSERT_EQ(Y_AnnSetPoints(ruler, ends, 2), 1);
    ANNHANDLE stamp = Shape(root, ANN_OBJECT_STAMP, 50, 50, 90, 80);
    struct_YORL_Bitmap bmp{};
    ASSERT_EQ(Y_CreateBitmap(&bmp, 1, 8, 6, 24, 0, nullptr, 0, nullptr, 0), 1);
    ASSERT_EQ(Y_AnnSetBitmap(stamp, &bmp, 0), 1);
    Y_FreeBitmap(&bmp);
    ANNHANDLE pin = Shape(root, ANN_OBJECT_PUSHPIN, 150, 20, 190, 60);
    ASSERT_EQ(Y_AnnLock(pin, "Key", 0), 1);
    ASSERT_EQ(Y_AnnSetUser(pin, "", "alice", 0), 1);
    ASSERT_EQ(Y_AnnSetHyperlink(pin, ANN_LINK_WEBPAGE, 0, 0, "http://example.invalid/", 0), 1);
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(pin, ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_CUT, ANN_MENU_DISABLED, 0, nullptr),
              1);
    const std::string original = Saved(root);

    ANNHANDLE copy = nullptr;
    ASSERT_EQ(Y_AnnCopy(root, &copy), 1);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, root);
    EXPECT_EQ(Y_AnnGetContainer(copy, &group), 1);
    EXPECT_EQ(group, nullptr); // the copy is a root of its own
    EXPECT_EQ(Serials(copy), Serials(root));
    ASSERT_EQ(Y_AnnDestroy(root, 0), 1);
    EXPECT_EQ(Saved(copy), original);
    int state = -1;
    const std::vector<ANNHANDLE> kids = Children(copy);
    ASSERT_EQ(kids.size(), 4u);
    ASSERT_EQ(Y_AnnGetAutoMenuItemEnable(kids[3], ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_CUT, &state), 1);
    EXPECT_EQ(state, ANN_MENU_DISABLED);
    Y_AnnDestroy(copy, 0);

    // automation object: texts, levels and a dialog font
    Edited e;
    Shape(e.root, ANN_OBJECT_RECT, 1, 1, 20, 20);
    ASSERT_EQ(Y_AnnSetUndoDepth(e.automation, 3), 1);
    ASSERT_EQ(Y_AnnAddUndoNode(e.automation), 1);
    ASSERT_EQ(Y_AnnAddUndoNode(e.automation), 1);
    ASSERT_EQ(Y_AnnSetAutoText(e.automation, ANN_AUTOTEXT_MENU_CUT, "Snip"), 1);
    ASSERT_EQ(Y_AnnSetAutoText(e.automation, ANN_AUTOTEXT_MENU_COPY, ""), 1);
    ANNHANDLE autoCopy = nullptr;
    ASSERT_EQ(Y_AnnCopy(e.automation, &autoCopy), 1);
    ASSERT_EQ(Y_AnnSetUndoDepth(e.automation, 0), 1);
    ASSERT_EQ(Y_AnnSetAutoText(e.automation, ANN_AUTOTEXT_MENU_CUT, nullptr), 1);
    char buf[64];
    ASSERT_EQ(Y_AnnGetAutoText(autoCopy, ANN_AUTOTEXT_MENU_CUT, buf), 1);
    EXPECT_STREQ(buf, "Snip");
    uint32_t len = 9;
    ASSERT_EQ(Y_AnnGetAutoTextLen(autoCopy, ANN_AUTOTEXT_MENU_COPY, &len), 1);
    EXPECT_EQ(len, 0u);
    uint32_t used = 0, depth = 0;
    ASSERT_EQ(Y_AnnGetUndoDepth(autoCopy, &used, &depth), 1);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(depth, 3u);
    ASSERT_EQ(Y_AnnDestroy(autoCopy, 0), 1);

    EXPECT_EQ(Y_AnnCopy(nullptr, &copy), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnCopy(e.root, nullptr), YX_ERR_PARAMETER);
}

namespace {

// An undo reports an object as changed when its record differs from the
// level's copy in any property of the list (strings: an absent one equals
// only an absent one), and not for visibility, tag, user mode, active state
// or the geometry caches: one field of the live record changed at a time.
TEST(AnnUndo, ReportsTheObjectsThatDifferInAnyListedProperty) {
    Edited e;
    ASSERT_EQ(Y_AnnSetUndoDepth(e.automation, 2), 1);
    Shape(e.root, ANN_OBJECT_RECT, 10, 10, 60, 40);
    using yx::ann::AnnObject;
    struct Case {
        const char *field;
        bool differs;
        std::function<bool(AnnObject *)> change; // false: not applicable here
    };
    auto str = [](char *AnnObject::*f) {
        return [f](AnnObject *o) {
            if (o->*f) return false; // only fields that start absent: the record owns what it holds
            o->*f = strdup("other");
            return true;
        };
    };
    const Case cases[] = {
        {"kind", true, [](AnnObject *o) { return o->kind = ANN_OBJECT_ELLIPSE, true; }},
        {"selected", true, [](AnnObject *o) { return o->selected = 1, true; }},
        {"fontBold", true, [](AnnObject *o) { return o->fontBold = !o->fontBold, true; }},
        {"fontItalic", true, [](AnnObject *o) { return o->fontItalic = !o->fontItalic, true; }},
        {"fontStrikeThrough", true, [](AnnObject *o) { return o->fontStrikeThrough = !o->fontStrikeThrough, true; }},
        {"fontUnderline", true, [](AnnObject *o) { return o->fontUnderline = !o->fontUnderline, true; }},
        {"lineWidth", true, [](AnnObject *o) { return o->lineWidth += 1, true; }},
        {"lineStyle", true, [](AnnObject *o) { return o->lineStyle ^= 1, true; }},
        {"fillPattern", true, [](AnnObject *o) { return o->fillPattern ^= 1, true; }},
        {"fillMode", true, [](AnnObject *o) { return o->fillMode ^= 1, true; }},
        {"polyFillMode", true, [](AnnObject *o) { return o->polyFillMode ^= 1, true; }},
        {"fontSize", true, [](AnnObject *o) { return o->fontSize += 1, true; }},
        {"foreColor", true, [](AnnObject *o) { return o->foreColor ^= 1, true; }},
        {"backColor", true, [](AnnObject *o) { return o->backColor ^= 1, true; }},
        {"text", true, str(&AnnObject::text)},
        {"corners", true, [](AnnObject *o) { return o->corners[2].x += 1, true; }},
        {"pointerEnds", true, [](AnnObject *o) { return o->pointerEnds[1].y += 1, true; }},
        {"arrowLength", true, [](AnnObject *o) { return o->arrowLength[1] += 1, true; }},
        {"scalarX", true, [](AnnObject *o) { return o->scalarX *= 2, true; }},
        {"scalarY", true, [](AnnObject *o) { return o->scalarY *= 2, true; }},
        {"offsetX", true, [](AnnObject *o) { return o->offsetX += 1, true; }},
        {"offsetY", true, [](AnnObject *o) { return o->offsetY += 1, true; }},
        {"rop2", true, [](AnnObject *o) { return o->rop2 ^= 1, true; }},
        {"transparent", true, [](AnnObject *o) { return o->transparent = !o->transparent, true; }},
        {"transparentColor", true, [](AnnObject *o) { return o->transparentColor ^= 1, true; }},
        {"lockKey", true, str(&AnnObject::lockKey)},
        {"showLockedIcon", true, [](AnnObject *o) { return o->showLockedIcon = !o->showLockedIcon, true; }},
        {"hyperlinkType", true, [](AnnObject *o) { return o->hyperlinkType ^= 1, true; }},
        {"hyperlinkMessage", true, [](AnnObject *o) { return o->hyperlinkMessage ^= 1, true; }},
        {"hyperlinkParam", true, [](AnnObject *o) { return o->hyperlinkParam ^= 1, true; }},
        {"hyperlinkText", true, str(&AnnObject::hyperlinkText)},
        {"hyperlinkMenuEnable", true, [](AnnObject *o) { return o->hyperlinkMenuEnable = !o->hyperlinkMenuEnable, true; }},
        {"bitmapDpiX", true, [](AnnObject *o) { return o->bitmapDpiX += 1, true; }},
        {"bitmapDpiY", true, [](AnnObject *o) { return o->bitmapDpiY += 1, true; }},
        {"unit", true, [](AnnObject *o) { return o->unit ^= 1, true; }},
        {"unitPrecision", true, [](AnnObject *o) { return o->unitPrecision ^= 1, true; }},
        {"gaugeLength", true, [](AnnObject *o) { return o->gaugeLength += 1, true; }},
        {"showNodes", true, [](AnnObject *o) { return o->showNodes = !o->showNodes, true; }},
        {"nodeGap", true, [](AnnObject *o) { return o->nodeGap ^= 1, true; }},
        {"acute", true, [](AnnObject *o) { return o->acute = !o->acute, true; }},
        {"angleUnit", true, [](AnnObject *o) { return o->angleUnit ^= 1, true; }},
        {"anglePrecision", true, [](AnnObject *o) { return o->anglePrecision ^= 1, true; }},
        {"arcRadius", true, [](AnnObject *o) { return o->arcRadius += 1, true; }},
        {"showFlags", true, [](AnnObject *o) { return o->showFlags ^= 1, true; }},
        {"showName", true, [](AnnObject *o) { return o->showName = !o->showName, true; }},
        {"name", true, str(&AnnObject::name)},
        {"visible", false, [](AnnObject *o) { return o->visible = !o->visible, true; }},
        {"tag", false, [](AnnObject *o) { return o->tag ^= 1, true; }},
        {"userMode", false, [](AnnObject *o) { return o->userMode ^= 1, true; }},
        {"pixelBounds", false, [](AnnObject *o) { return o->pixelBounds.right += 5, true; }},
    };
    int tried = 0;
    for (const Case &c : cases) {
        const std::vector<ANNHANDLE> kids = Children(e.root);
        ASSERT_EQ(kids.size(), 1u);
        ASSERT_EQ(Y_AnnAddUndoNode(e.automation), 1);
        if (!c.change(Record(kids[0]))) {
            ASSERT_EQ(Y_AnnUndo(e.automation), 1);
            continue;
        }
        ++tried;
        e.win.events.clear();
        ASSERT_EQ(Y_AnnUndo(e.automation), 1) << c.field;
        EXPECT_EQ(e.win.Objects(ANN_EVENT_AUTOITEMCHANGED).size(), c.differs ? 1u : 0u) << c.field;
    }
    EXPECT_GE(tried, 48);
}

} // namespace

namespace {

// A copied automation object keeps the capture settings (its own block):
// rates, limits and file name survive the source, and the audio list's
// texts are the copy's own.
TEST(AnnCopy, AutomationKeepsItsCaptureSettings) {
    using yx::ann::CaptureSettings;
    ANNHANDLE a = Make(ANN_OBJECT_AUTOMATION);
    ASSERT_EQ(Y_AnnSetAutoText(a, 279, "mine, 16 bits"), 1);
    auto *cs = static_cast<CaptureSettings *>(std::calloc(1, sizeof(CaptureSettings)));
    ASSERT_NE(cs, nullptr);
    cs->captureRate = 25;
    cs->timeLimit = 42;
    cs->timeLimitOn = 1;
    std::snprintf(cs->fileName, sizeof cs->fileName, "%s", "/tmp/kept.avi");
    cs->audioFormatCount = 1;
    char text[32] = {};
    ASSERT_EQ(Y_AnnGetAutoText(a, 279, text), 1);
    cs->audioFormats[0] = yx::ann::CaptureAudioFormat{0x4, Record(a)->kindData.automation->autoTexts[279]};
    Record(a)->kindData.automation->captureSettings = cs;

    ANNHANDLE copy = nullptr;
    ASSERT_EQ(Y_AnnCopy(a, &copy), 1);
    Y_AnnDestroy(a, 0);
    const auto *kept = static_cast<const CaptureSettings *>(Record(copy)->kindData.automation->captureSettings);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->captureRate, 25);
    EXPECT_EQ(kept->timeLimit, 42);
    EXPECT_EQ(kept->timeLimitOn, 1);
    EXPECT_STREQ(kept->fileName, "/tmp/kept.avi");
    ASSERT_EQ(kept->audioFormatCount, 1);
    EXPECT_EQ(kept->audioFormats[0].bit, 0x4u);
    ASSERT_NE(kept->audioFormats[0].text, nullptr);
    EXPECT_STREQ(kept->audioFormats[0].text, "mine, 16 bits");
    Y_AnnDestroy(copy, 0);
}

} // namespace

} // namespace undo_test
