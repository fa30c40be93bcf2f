// Document clean-up on a 1-bit page made by Ghostscript: the events carry
// the objects the library's direct calls report, the answers remove, keep
// or stop as DocCleanSuccess says, and the page equals the direct call's.
#include "imagekit.h"

#include <yx/yximgproc.h>

#include <functional>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::Pixels;
using imagekit::Sh;

namespace {

using Bmp = struct_YORL_Bitmap;
using Objects = std::vector<std::vector<int>>;

// The direct calls' callbacks record here and answer what the case says.
Objects *g_objects = nullptr;
// Maps an object's position, counted from 0 in the order reported, to the value the callback
// returns.
std::function<int(size_t)> g_answer;

// Owns the region it is given and deletes it, since only the numbers are compared. The object is
// stored before the answer is looked up, so the first one asks for g_answer(0). Both g_objects and
// g_answer must be set before a direct call starts.
int Note(std::vector<int> o, HRGN rgn) {
  if (rgn) DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
  g_objects->push_back(std::move(o));
  return g_answer(g_objects->size() - 1);
}
// The library reports edges while the control's events report sizes, so the edges are converted
// here: left 10, top 20, right 40, bottom 25 becomes {10, 20, 30, 5}.
std::vector<int> Box(const RECT *r) { return {r->left, r->top, r->right - r->left, r->bottom - r->top}; }
// Joins the lists rather than adding their elements: {1, 2} + {3} gives {1, 2, 3}.
std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Smoothing reports no region. The unsigned values are cast to int so that they compare equal to
// the event's int arguments.
int SmoothCB(uint32_t bn, int row, int col, int len, uint32_t hv, void *) {
  return Note({int(bn), row, col, len, int(hv)}, nullptr);
}
int LineCB(HRGN rgn, int row, int col, int len, void *) { return Note({row, col, len}, rgn); }
int BorderCB(HRGN rgn, uint32_t border, RECT *r, void *) { return Note(std::vector<int>{int(border)} + Box(r), rgn); }
// Serves both inverted text and dots, whose callbacks have the same signature.
int TextCB(HRGN rgn, RECT *r, int white, int black, void *) { return Note(Box(r) + std::vector<int>{white, black}, rgn); }
// The order must match the OnHolePunchRemove listener below: box, index, total, then the white and
// black counts.
int HoleCB(HRGN rgn, RECT *r, int index, int total, int white, int black, void *) {
  return Note(Box(r) + std::vector<int>{index, total, white, black}, rgn);
}

// One clean-up operation seen from both sides. The control runs only after listen has connected
// its event, and the Objects passed to listen must outlive that run.
struct Method {
  const char *name;
  // the library's call with recording callbacks, on a copy
  std::function<int(Bmp *)> direct;
  // the control's member
  std::function<int(TYORLImage *)> control;
  // records the control's events, each answered with answer(index)
  std::function<void(TYORLImage *, Objects &, std::function<int(size_t)>)> listen;
};

// In each entry the structure and the member call must carry the same settings, and the callback
// and the listener must record the same values in the same order. Otherwise the comparison fails
// although the control is right.
std::vector<Method> Methods() {
  return {
      {"Smooth",
       [](Bmp *b) {
         // The member takes the two settings in the opposite order: 0, 2 here is Smooth(2, 0)
         // below.
         tagSMOOTH r{20, 0, 2, nullptr, nullptr};
         return Y_SmoothBitmap(b, &r, SmoothCB, nullptr);
       },
       [](TYORLImage *c) { return c->Smooth(2, 0); },
       [](TYORLImage *c, Objects &o, std::function<int(size_t)> a) {
         // The event returns nothing, so the answer goes back through SetDocCleanSuccess. The
         // answer function is captured by value because the parameter is gone when the event
         // fires, while the list is captured by reference so the caller sees what is recorded.
         c->OnSmooth = [c, &o, a](TObject *, int bn, int row, int col, int len, int hv) {
           o.push_back({bn, row, col, len, hv});
           c->SetDocCleanSuccess(a(o.size() - 1));
         };
       }},
      {"LineRemove",
       [](Bmp *b) {
         tagLINEREMOVE r{44, 0, 50, 4, 10, 10, 0, 0, LINEREMOVE_HORIZONTAL, nullptr, nullptr};
         return Y_LineRemoveBitmap(b, &r, LineCB, nullptr);
       },
       [](TYORLImage *c) { return c->LineRemove(0, 50, 4, 10, 10, 0, 0, LINEREMOVE_HORIZONTAL); },
       [](TYORLImage *c, Objects &o, std::function<int(size_t)> a) {
         // The region is left alone here, unlike in Note: the control disposes of it after the
         // event.
         c->OnLineRemove = [c, &o, a](TObject *, int row, int col, int len, HRGN) {
           o.push_back({row, col, len});
           c->SetDocCleanSuccess(a(o.size() - 1));
         };
       }},
      {"BorderRemove",
       [](Bmp *b) {
         tagBORDERREMOVE r{32, 0, BORDER_ALL, 20, 3, 3, nullptr, nullptr};
         return Y_BorderRemoveBitmap(b, &r, BorderCB, nullptr);
       },
       [](TYORLImage *c) { return c->BorderRemove(0, BORDER_ALL, 20, 3, 3); },
       [](TYORLImage *c, Objects &o, std::function<int(size_t)> a) {
         c->OnBorderRemove = [c, &o, a](TObject *, HRGN, int border, int l, int t, int w, int h) {
           o.push_back({border, l, t, w, h});
           c->SetDocCleanSuccess(a(o.size() - 1));
         };
       }},
      {"InvertedText",
       [](Bmp *b) {
         tagINVERTEDTEXT r{32, 0, 50, 30, 60, 95, nullptr, nullptr};
         return Y_InvertedTextBitmap(b, &r, TextCB, nullptr);
       },
       [](TYORLImage *c) { return c->InvertedText(0, 50, 30, 60, 95); },
       [](TYORLImage *c, Objects &o, std::function<int(size_t)> a) {
         c->OnInvertedText = [c, &o, a](TObject *, HRGN, int l, int t, int w, int h, int white, int black) {
           o.push_back({l, t, w, h, white, black});
           c->SetDocCleanSuccess(a(o.size() - 1));
         };
       }},
      {"DotRemove",
       [](Bmp *b) {
         tagDOTREMOVE r{32, DOT_USE_SIZE, 1, 1, 3, 3, nullptr, nullptr};
         return Y_DotRemoveBitmap(b, &r, TextCB, nullptr);
       },
       [](TYORLImage *c) { return c->DotRemove(DOT_USE_SIZE, 1, 1, 3, 3); },
       [](TYORLImage *c, Objects &o, std::function<int(size_t)> a) {
         c->OnDotRemove = [c, &o, a](TObject *, HRGN, int l, int t, int w, int h, int white, int black) {
           o.push_back({l, t, w, h, white, black});
           c->SetDocCleanSuccess(a(o.size() - 1));
         };
       }},
      {"HolePunchRemove",
       [](Bmp *b) {
         // The page has three punches, within the 2 to 3 given with HOLEPUNCH_USE_COUNT.
         tagHOLEPUNCH r{44, HOLEPUNCH_USE_COUNT, 2, 3, 0, 0, 0, 0, 0, nullptr, nullptr};
         return Y_HolePunchRemoveBitmap(b, &r, HoleCB, nullptr);
       },
       [](TYORLImage *c) { return c->HolePunchRemove(HOLEPUNCH_USE_COUNT, 2, 3, 0, 0, 0, 0, 0); },
       [](TYORLImage *c, Objects &o, std::function<int(size_t)> a) {
         c->OnHolePunchRemove = [c, &o, a](TObject *, HRGN, int l, int t, int w, int h, int index, int total, int white,
                                           int black) {
           o.push_back({l, t, w, h, index, total, white, black});
           c->SetDocCleanSuccess(a(o.size() - 1));
         };
       }},
  };
}

}  // namespace

class DocClean : public ImageTest {
 protected:
  /* A letter-like page: a black border, underlined text, three hole
   * punches, specks and a white-on-black band. */
  std::string Page() {
    const std::string ps = dir + "/page.ps", pbm = dir + "/page.pbm";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Ghostscript reads it. PostScript counts y from the bottom, so the strip at 492 is the top
    // border. The band is filled in black before the gray is set to 1 for its white text.
    std::ofstream(ps) << "%!PS\n/Helvetica-Bold findfont 20 scalefont setfont 0 setgray\n"
                         "0 0 400 8 rectfill 0 492 400 8 rectfill 0 0 8 500 rectfill 392 0 8 500 rectfill\n"
                         "60 420 moveto (Underlined words) show 58 414 200 2 rectfill\n"
                         "60 360 moveto (More text here) show 58 354 180 2 rectfill\n"
                         "30 130 9 0 360 arc fill 30 250 9 0 360 arc fill 30 370 9 0 360 arc fill\n"
                         "150 300 0.8 0.8 rectfill 210 280 0.8 0.8 rectfill 260 320 0.8 0.8 rectfill\n"
                         "300 150 0.8 0.8 rectfill\n"
                         "60 50 300 40 rectfill 1 setgray 80 62 moveto (INVERTED BAND) show showpage\n";
    // At 72 dots per inch a point is a pixel, which gives a page of 400 by 500 pixels and makes
    // the 0.8 point squares tiny specks. A failure here does not stop the test, because a fatal
    // assertion cannot be used in a function that returns a value; the caller's check on Load
    // does.
    EXPECT_EQ(Sh("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r72 -dDEVICEWIDTHPOINTS=400 "
                 "-dDEVICEHEIGHTPOINTS=500 -dFIXEDMEDIA -sOutputFile='" +
                 pbm + "' '" + ps + "'"),
              0);
    return pbm;
  }
};

// With each answer the events carry the direct call's objects, the status
// is the direct call's and so is the page.
TEST_F(DocClean, EventsAndPagesEqualTheDirectCalls) {
  const std::string page = Page();
  ASSERT_EQ(img->Load(page, 0, 1, 1), 1);
  ASSERT_EQ(img->BitmapBits(), 1);
  // With method errors on, the status 0 of a stopped call would be raised instead of returned.
  img->SetEnableMethodErrors(false);
  const std::pair<const char *, std::function<int(size_t)>> answers[] = {
      {"remove", [](size_t) { return 1; }},
      {"report only", [](size_t) { return 2; }},
      {"stop at the first", [](size_t) { return 0; }},
      {"keep the first, remove the rest", [](size_t i) { return i == 0 ? 2 : 1; }},
  };
  for (const Method &m : Methods()) {
    for (const auto &a : answers) {
      SCOPED_TRACE(std::string(m.name) + ", " + a.first);
      // The previous pass may have changed the image, so each pass loads the page again, and the
      // copy is taken before either side runs.
      ASSERT_EQ(img->Load(page, 0, 1, 1), 1);
      Bmp copy;
      Y_InitBitmap(&copy, 0, 0, 0);
      ASSERT_EQ(Y_CopyBitmap(&copy, img->GetBitmap()), 1);
      Objects want, got;
      // Points at this pass's list; the previous pass's list no longer exists.
      g_objects = &want;
      g_answer = a.second;
      const int status = m.direct(&copy);
      // Without this, two empty lists would compare equal and prove nothing.
      ASSERT_FALSE(want.empty()) << "the page holds nothing for it";
      // Replaces the handler of the previous pass, which refers to that pass's list.
      m.listen(img, got, a.second);
      img->SetDocCleanSuccess(a.second(0));
      EXPECT_EQ(m.control(img), status);
      EXPECT_EQ(got, want);
      EXPECT_TRUE(Pixels(img->GetBitmap()) == Pixels(&copy));
      // Picks out "stop at the first" by its initial, so no other answer's name may begin with an
      // s.
      if (a.first[0] == 's') {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(got.size(), 1u);
      }
      Y_FreeBitmap(&copy);
    }
  }
}

TEST_F(DocClean, SuccessValues) {
  ASSERT_EQ(img->Load(Page(), 0, 1, 1), 1);
  // left at 0 the first object stops the call, raised with method errors on
  try {
    // No handler is connected, so the property's own value is the answer.
    img->DotRemove(DOT_USE_SIZE, 1, 1, 3, 3);
    ADD_FAILURE() << "no exception";
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nError code: 0\nDotRemove: Function not successful ");
  }
  img->SetDocCleanSuccess(2);
  try {
    // The refused 3 must leave the 2 set just before in place, which is checked below.
    img->SetDocCleanSuccess(3);
    ADD_FAILURE() << "no exception";
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \n DocCleanSuccess: Invalid value passed.");
  }
  EXPECT_EQ(img->LastError(), -13);
  EXPECT_EQ(img->GetDocCleanSuccess(), 2);
  // A negative value is accepted and comes back unchanged as the status of the call it stops.
  img->SetDocCleanSuccess(-5);
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->DotRemove(DOT_USE_SIZE, 1, 1, 3, 3), -5);
  // A new control has no image and has method errors on again. It takes the same name because the
  // message starts with it.
  delete img;
  img = NewImage("YORLImage1", form);
  try {
    img->HolePunchRemove(0, 0, 0, 0, 0, 0, 0, 0);
    ADD_FAILURE() << "no exception";
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nHolePunchRemove: Image not allocated.");
  }
  EXPECT_EQ(img->LastError(), -2);
}

// The regions: the one region of what was found, deleted by any write; the
// clean-up bitmap's region; an event's region gone once the event returns.
TEST_F(DocClean, Regions) {
  const std::string page = Page();
  ASSERT_EQ(img->Load(page, 0, 1, 1), 1);
  img->SetDocCleanSuccess(1);
  ASSERT_EQ(img->DotRemove(DOT_USE_SIZE | DOT_SINGLE_REGION | DOT_IMAGE_UNCHANGED, 1, 1, 3, 3), 1);
  HRGN all = img->GetHDocCleanRgn();
  ASSERT_NE(all, nullptr);
  RECT box;
  EXPECT_NE(GetRgnBox(all, &box), 0);
  // The value written is ignored: 1 is no real region, and the write just deletes the held one.
  // The old handle then fails in GetRgnBox, which returns 0.
  img->SetHDocCleanRgn(reinterpret_cast<HRGN>(1));
  EXPECT_EQ(img->GetHDocCleanRgn(), nullptr);
  EXPECT_EQ(GetRgnBox(all, &box), 0);

  // The dot removal above did not ask for a region in a bitmap, so none is held yet.
  EXPECT_EQ(img->GetDocCleanBitmap(), nullptr);
  ASSERT_EQ(img->HolePunchRemove(HOLEPUNCH_SINGLE_REGION | HOLEPUNCH_YORL_REGION | HOLEPUNCH_USE_COUNT, 2, 3, 0, 0, 0, 0, 0), 1);
  Bmp *held = img->GetDocCleanBitmap();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Y_BitmapHasRgn(held), 1);
  // The bitmap belongs to the control, so the test drops it by this write instead of freeing it,
  // and held is not used afterwards.
  img->SetDocCleanBitmap(nullptr);
  EXPECT_EQ(img->GetDocCleanBitmap(), nullptr);

  ASSERT_EQ(img->Load(page, 0, 1, 1), 1);
  std::vector<HRGN> given;
  // This handler gives no answer of its own, so the 1 set at the start of the test holds for every
  // dot.
  img->OnDotRemove = [&](TObject *, HRGN rgn, int, int, int, int, int, int) {
    RECT r;
    EXPECT_NE(GetRgnBox(rgn, &r), 0);
    given.push_back(rgn);
  };
  ASSERT_EQ(img->DotRemove(DOT_USE_SIZE | DOT_CALLBACK_REGION, 1, 1, 3, 3), 1);
  ASSERT_FALSE(given.empty());
  RECT r;
  // The handle was valid inside the event and is dead now, so a handler that needs the region
  // later must copy it.
  EXPECT_EQ(GetRgnBox(given.back(), &r), 0);
}
