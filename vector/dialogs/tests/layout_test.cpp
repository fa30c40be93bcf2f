// Every dialog and property page of the library opened once: its controls
// lie inside it and do not cover each other's labels, and it is drawn. With
// YX_VECDLG_CONTACT_SHEET set, all of them go into that PPM file for a look.
#include "dlg_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vd;
using vt::P;

namespace {

// One captured window: rgb holds h rows of w pixels, three bytes each and no padding, so row r
// starts at byte r * w * 3. TearDown relies on that when it copies rows.
struct Shot {
    std::string name;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

// Take runs while a dialog is open and only collects: pictures in shots, problems as text in
// faults. The test turns faults into failures at its end, so one misplaced control does not stop
// the remaining windows from being checked.
struct Layout : ::testing::Test {
    vt::Drawing d;
    _VECTORLAYER layer{};
    std::vector<Shot> shots;
    std::vector<std::string> faults;

    void SetUp() override {
        layer = vt::ActiveLayer(&d);
        _VECTORRECTANGLE r = vt::Rect(P(0, 0), P(200, 100), vt::Pen(RGB(0, 0, 255)), vt::Brush(RGB(255, 0, 0)));
        ASSERT_EQ(Y_VecAddObject(&d, &layer, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
        // A clone's sheet opens only if the drawing has a group; without one the call gives
        // YX_ERR_VEC_GROUP_NOT_FOUND and no window.
        _VECTORGROUPDESC g = vt::GroupDesc("G");
        ASSERT_EQ(Y_VecAddGroup(&d, &g, nullptr, 0), YX_OK);
    }

    // Checks the window's visible controls and keeps its picture.
    void Take(HWND w, const std::string &name) {
        // The client rectangle starts at 0,0 but the children's rectangles come in screen
        // coordinates, so the origin is converted too. A 300 x 200 client area at screen 100,50 is
        // compared as 100,50 to 400,250.
        RECT cr;
        GetClientRect(w, &cr);
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        struct Ctx {
            Layout *self;
            const std::string *name;
            RECT client;
            std::vector<std::pair<RECT, HWND>> boxes;
        } ctx{this, &name, RECT{origin.x, origin.y, origin.x + cr.right, origin.y + cr.bottom}, {}};
        // The enumeration also reaches children of children. The callback captures nothing, as a
        // plain function pointer is needed, so its state travels through the LPARAM.
        EnumChildWindows(
            w,
            [](HWND c, LPARAM l) -> BOOL {
                auto *x = reinterpret_cast<Ctx *>(l);
                if (!IsWindowVisible(c)) return TRUE;
                RECT r;
                GetWindowRect(c, &r);
                char cls[32] = {};
                GetClassNameA(c, cls, sizeof cls);
                // a combo box's window holds its list, which drops down over
                // what lies below: only its closed part counts
                if (strcasecmp(cls, "COMBOBOX") == 0) r.bottom = r.top + 20;
                // Right and bottom are exclusive, so a control that ends exactly at the client
                // edge passes.
                if (r.left < x->client.left || r.top < x->client.top || r.right > x->client.right ||
                    r.bottom > x->client.bottom)
                    x->self->faults.push_back(*x->name + ": control " + std::to_string(GetDlgCtrlID(c)) +
                                              " outside the window");
                // group boxes and property pages hold other controls
                const bool container = (strcasecmp(cls, "BUTTON") == 0 &&
                                        (GetWindowLongPtrA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) ||
                                       strcasecmp(cls, "#32770") == 0 || strcasecmp(cls, WC_TABCONTROLA) == 0;
                // The first control recorded sets the parent for the overlap check: with boxes
                // still empty, c is compared with itself and goes in. Controls under another
                // parent are checked against the client area only.
                if (!container && GetParent(c) == GetParent(x->boxes.empty() ? c : x->boxes.front().second))
                    x->boxes.emplace_back(r, c);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&ctx));
        for (size_t i = 0; i < ctx.boxes.size(); ++i)
            for (size_t j = i + 1; j < ctx.boxes.size(); ++j) {
                RECT o;
                // Rectangles that merely share an edge have an empty intersection and pass: 0 to
                // 20 and 20 to 40 do not overlap.
                if (IntersectRect(&o, &ctx.boxes[i].first, &ctx.boxes[j].first))
                    faults.push_back(name + ": controls " + std::to_string(GetDlgCtrlID(ctx.boxes[i].second)) +
                                     " and " + std::to_string(GetDlgCtrlID(ctx.boxes[j].second)) + " overlap");
            }
        Shot s;
        s.name = name;
        s.w = cr.right;
        s.h = cr.bottom;
        s.rgb.resize(static_cast<size_t>(s.w) * s.h * 3);
        // The picture is taken while the window still exists; the caller cancels the dialog only
        // after Take has returned.
        YxTestPump();
        if (!YxTestReadWindowTree(w, 0, 0, s.w, s.h, s.rgb.data())) faults.push_back(name + ": not readable");
        shots.push_back(std::move(s));
    }

    // Without the environment variable, or with no shots, nothing is written.
    void TearDown() override {
        const char *path = std::getenv("YX_VECDLG_CONTACT_SHEET");
        if (!path || shots.empty()) return;
        // five to a row
        int cellW = 0, cellH = 0;
        for (const Shot &s : shots) {
            // A cell is the largest width and height plus 4, so no shot can reach into its
            // neighbour's cell.
            cellW = std::max(cellW, s.w + 4);
            cellH = std::max(cellH, s.h + 4);
        }
        // The division rounds up: 41 shots give (41 + 4) / 5 = 9 rows, the last holding one
        // picture.
        const int cols = 5, rows = (static_cast<int>(shots.size()) + cols - 1) / cols;
        const int W = cols * cellW, H = rows * cellH;
        std::vector<uint8_t> all(static_cast<size_t>(W) * H * 3, 64);
        for (size_t i = 0; i < shots.size(); ++i) {
            const Shot &s = shots[i];
            // Shot 7 lands in column 2 of row 1, both counted from zero.
            const int x = static_cast<int>(i % cols) * cellW, y = static_cast<int>(i / cols) * cellH;
            // Copied row by row, because a row of the sheet is W pixels long and one of the shot
            // only s.w.
            for (int r = 0; r < s.h; ++r)
                std::memcpy(&all[(static_cast<size_t>(y + r) * W + x) * 3], &s.rgb[static_cast<size_t>(r) * s.w * 3],
                            static_cast<size_t>(s.w) * 3);
        }
        if (FILE *f = std::fopen(path, "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", W, H);
            std::fwrite(all.data(), 1, all.size(), f);
            std::fclose(f);
        }
    }
};

TEST_F(Layout, EveryDialogAndPageFitsItsControls) {
    auto plain = [&](const std::string &name) {
        // The name is captured by value, since the step runs long after plain has returned.
        return [this, name](HWND h) {
            Take(h, name);
            Cancel(h);
        };
    };
    {
        Script s;
        // Each dialog uses up one step, so this order must match the calls below. If a dialog
        // failed to open, the next would take its step and name, and Done would be false at the
        // end.
        s << plain("rotate") << plain("scale") << plain("translate") << plain("camera") << plain("render")
          << plain("view mode") << plain("hit test") << plain("layer") << plain("group");
        Y_VecDlgRotate(nullptr, &d, nullptr, nullptr, VECTOR_DLG_SHOWPREVIEW);
        Y_VecDlgScale(nullptr, &d, nullptr, nullptr, VECTOR_DLG_SHOWPREVIEW);
        Y_VecDlgTranslate(nullptr, &d, nullptr, VECTOR_DLG_SHOWPREVIEW);
        Y_VecDlgCamera(nullptr, &d, nullptr, VECTOR_DLG_SHOWPREVIEW);
        Y_VecDlgRender(nullptr, &d, nullptr, nullptr, nullptr, VECTOR_DLG_SHOWPREVIEW);
        Y_VecDlgViewMode(nullptr, &d, nullptr, VECTOR_DLG_SHOWPREVIEW);
        Y_VecDlgHitTest(nullptr, &d, nullptr, 0);
        Y_VecDlgNewLayer(nullptr, &d, nullptr, nullptr, nullptr, 0);
        Y_VecDlgNewGroup(nullptr, &d, nullptr, nullptr, 0);
        EXPECT_TRUE(s.Done());
    }
    // 16 is left out; each type listed here has to open a sheet.
    const int types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17};
    for (int type : types) {
        Script s;
        s << [&, type](HWND sheet) {
            const int pages = static_cast<int>(
                SendMessageA(reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0)), TCM_GETITEMCOUNT,
                             0, 0));
            for (int i = 0; i < pages; ++i) {
                // The page is selected first, because the handle asked for next is that of the
                // page then current.
                SendMessageA(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
                Take(reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)),
                     "type " + std::to_string(type) + " page " + std::to_string(i));
            }
            Cancel(sheet);
        };
        EXPECT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, type, nullptr, nullptr, 0), -150) << type;
        EXPECT_TRUE(s.Done()) << type;
    }
    for (const std::string &f : faults) ADD_FAILURE() << f;
    // Nine dialogs plus sixteen types with at least two pages each: 41 pictures or more.
    EXPECT_GE(shots.size(), 9u + 16u * 2u);
}

} // namespace
