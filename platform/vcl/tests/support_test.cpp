// String lists, streams, the timer, variants and the graphic objects.
#include "vcl_testkit.h"

#include <gtest/gtest.h>
#include <yx/vcl/extctrls.h>
#include <yx/vcl/formfile.h>
#include <yx/vcl/graphics.h>
#include <yx/vcl/typinfo.h>
#include <yx/vcl/variants.h>
#include <yxplat_testing.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vcl;

namespace {

using vcltest::Have;
using vcltest::Shell;

// The tests exercise string lists, streams, timers, variants and graphic objects mostly by round
// trips: a value goes out to a file, a stream, a GDI handle or text and must come back the same.
// TempPath supplies the file names; it creates one shared folder on demand, so tests need distinct
// names to stay out of each other's way. Timer tests move a virtual clock and then drain the
// message queue themselves. Bitmap files are also checked against netpbm where it is installed, so
// that an error made alike in writing and reading would still show.
std::string TempPath(const char *name) {
  std::string dir = testing::TempDir() + "vclsupport";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

// The two objects live on the stack; the list holds plain pointers to them and by default does not
// free them.
TEST(StringList, ObjectsSortingAndText) {
  TStringList l;
  TObject a, b;
  l.AddObject("pear", &a);
  l.AddObject("Apple", &b);
  l.Add("fig");
  EXPECT_EQ(l.Objects(1), &b);
  EXPECT_EQ(l.IndexOfObject(&a), 0);
  // With three strings the valid indexes are 0 to 2, so 3 and -1 lie just outside either end.
  EXPECT_THROW(l.Strings(3), EStringListError);
  EXPECT_THROW(l.Objects(-1), EStringListError);
  // Sorting ignores case: "Apple" comes before "fig" and "pear", and later look-ups for "APPLE" or
  // "FIG" find the entries in other case.
  l.SetSorted(true);
  EXPECT_EQ(l.CommaText(), "Apple,fig,pear");
  EXPECT_EQ(l.Objects(0), &b);  // objects travel with their strings
  EXPECT_EQ(l.IndexOf("APPLE"), 0);
  EXPECT_EQ(l.Add("apple"), 0);  // dupIgnore answers the one there
  EXPECT_EQ(l.Count(), 3);
  l.SetDuplicates(dupError);
  EXPECT_THROW(l.Add("FIG"), EStringListError);
  // A sorted list decides positions itself, so an insert at a chosen index is refused, even for a
  // new string.
  EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  l.SetDuplicates(dupAccept);
  l.Add("fig");
  EXPECT_EQ(l.CommaText(), "Apple,fig,fig,pear");
  int at;
  // A failed Find still reports where the string would go: after Apple, fig and fig, which is
  // index 3, just before pear.
  EXPECT_FALSE(l.Find("grape", at));
  EXPECT_EQ(at, 3);

  TStringList t;
  // CR LF, a lone LF and a lone CR each end a line, and the last line counts without a terminator.
  // Writing uses CR LF after every line, the last included.
  t.SetText("one\r\ntwo\nthree\rfour");
  EXPECT_EQ(t.Count(), 4);
  EXPECT_EQ(t.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  // The blank before a is skipped, a doubled quote inside quotes stands for one quote, and the two
  // trailing commas yield two empty items: a, b c, d"e and two empties make five.
  t.SetCommaText(" a, \"b c\",\"d\"\"e\",,");
  EXPECT_EQ(t.Count(), 5);
  EXPECT_EQ(t.Strings(2), "d\"e");
  EXPECT_EQ(t.CommaText(), "a,\"b c\",\"d\"\"e\",\"\",\"\"");
  t.Clear();
  t.SetValue("Name", "Value");
  t.SetValue("Other", "x");
  EXPECT_EQ(t.Values("name"), "Value");
  // Setting an empty value removes the line, which leaves Other alone.
  t.SetValue("Name", "");
  EXPECT_EQ(t.Count(), 1);

  int changes = 0;
  TStringList c;
  c.OnChange = [&](TObject *) { ++changes; };
  // Two adds between BeginUpdate and EndUpdate are reported as one change; the later Delete,
  // outside such a pair, reports its own.
  c.BeginUpdate();
  c.Add("1"), c.Add("2");
  c.EndUpdate();
  EXPECT_EQ(changes, 1);
  c.Delete(0);
  EXPECT_EQ(changes, 2);
}

TEST(StringList, OwnsObjectsAndFiles) {
  // The counter is static because a local class cannot use automatic variables of the function
  // around it.
  static int freed = 0;
  struct Counted : TObject {
    ~Counted() override { ++freed; }
  };
  {
    TStringList l;
    l.SetOwnsObjects(true);
    l.AddObject("a", new Counted);
    l.AddObject("b", new Counted);
    // Delete frees the first object at once, and the list's destructor at the end of the block
    // frees the second.
    l.Delete(0);
    EXPECT_EQ(freed, 1);
  }
  EXPECT_EQ(freed, 2);
  std::string path = TempPath("lines.txt");
  TStringList l;
  l.Add("x"), l.Add("y");
  l.SaveToFile(path);
  TStringList back;
  back.LoadFromFile(path);
  EXPECT_TRUE(back.Equals(&l));
  // no temporary file stays beside it
  int files = 0;
  // rfind from position 0 is a prefix test that adds 0 or 1, so a leftover such as lines.txt plus
  // a suffix would raise the count above one.
  for (auto &e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    files += e.path().filename().string().rfind("lines.txt", 0) == 0;
  EXPECT_EQ(files, 1);
}

TEST(Streams, MemoryAndFile) {
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  m.SetPosition(2);
  char buf[8] = {};
  // From position 2 of six bytes, four remain: Read returns the short count, while ReadBuffer
  // raises when it cannot fill the request. The zeroed buffer leaves the text terminated for the
  // comparison.
  EXPECT_EQ(m.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "cdef");
  EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
  // A seek to before the start stops at 0 instead of failing.
  m.Seek(-100, soCurrent);
  EXPECT_EQ(m.Position(), 0);
  std::string path = TempPath("data.bin");
  m.SaveToFile(path);
  TMemoryStream back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Size(), 6);
  EXPECT_THROW(TFileStream(TempPath("missing"), fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(testing::TempDir(), fmOpenRead), EFOpenError);  // a folder
  {
    // Opening with fmCreate does not touch the six bytes on disk; the three new ones replace them
    // once the stream is destroyed at the end of the block.
    TFileStream f(path, fmCreate);
    f.WriteBuffer("new", 3);
    // the old file stays whole until the stream is done
    TMemoryStream during;
    during.LoadFromFile(path);
    EXPECT_EQ(during.Size(), 6);
  }
  back.LoadFromFile(path);
  EXPECT_EQ(back.Size(), 3);
  TStringStream s("text");
  EXPECT_EQ(s.DataString(), "text");
}

TEST(Timer, FiresOnTheVirtualClock) {
  TComponent owner(nullptr);
  auto *t = new TTimer(&owner);
  int fired = 0;
  TNotifyEvent e;
  e = [&](TObject *s) {
    EXPECT_EQ(s, t);
    ++fired;
  };
  t->SetInterval(100);
  t->SetOnTimer(e);
  EXPECT_TRUE(t->Running());
  // The handler runs from dispatched messages, so each clock step is followed by emptying the
  // queue before the count is read.
  auto pump = [] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  };
  // The interval is tested at its edge: 99 ms gives nothing, and one more makes the full 100.
  YxTestAdvanceClock(99);
  pump();
  EXPECT_EQ(fired, 0);
  YxTestAdvanceClock(1);
  pump();
  EXPECT_EQ(fired, 1);
  YxTestAdvanceClock(100);
  pump();
  EXPECT_EQ(fired, 2);
  t->SetEnabled(false);
  EXPECT_FALSE(t->Running());
  // Five intervals pass while the timer is disabled and leave the count at 2.
  YxTestAdvanceClock(500);
  pump();
  EXPECT_EQ(fired, 2);
  t->SetEnabled(true);
  YxTestAdvanceClock(100);
  // The clock is advanced without pumping first, so a tick can be waiting when its timer goes
  // away.
  delete t;  // a WM_TIMER may wait in the queue: it finds no timer
  pump();
  EXPECT_EQ(fired, 2);
  // Interval 0 or no handler: no platform timer
  TTimer idle(nullptr);
  // This timer has neither been given a handler nor been started; the next check adds the handler
  // but sets the interval to 0, so each condition is tried alone.
  EXPECT_FALSE(idle.Running());
  idle.SetOnTimer(e);
  idle.SetInterval(0);
  EXPECT_FALSE(idle.Running());
}

TEST(Variants, ValuesAndArrays) {
  // The string holds a two-byte and a four-byte UTF-8 sequence, and both must come back byte for
  // byte.
  Variant i(42), d(2.5), s(std::string("caf\xc3\xa9 \xf0\x9f\x98\x80")), b(true);
  EXPECT_EQ(i.AsString(), "42");
  EXPECT_EQ(Variant("17").AsInteger(), 17);
  EXPECT_DOUBLE_EQ(d.AsDouble(), 2.5);
  EXPECT_EQ(s.AsString(), "caf\xc3\xa9 \xf0\x9f\x98\x80");
  EXPECT_TRUE(b.AsBoolean());
  EXPECT_THROW(Variant("abc").AsInteger(), EVariantError);
  EXPECT_TRUE(Variant::Null().IsNull());

  // The bounds are low and high pairs, here -1 to 1 and 0 to 3. Bound queries count dimensions
  // from 1, and element indexes follow the same order as the pairs.
  Variant a = VarArrayCreate({-1, 1, 0, 3}, VT_I4);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarArrayDimCount(a), 2);
  EXPECT_EQ(VarArrayLowBound(a, 1), -1);
  EXPECT_EQ(VarArrayHighBound(a, 2), 3);
  // The array holds 32-bit integers, so the string "7" is converted on the way in; "x" below
  // cannot be converted and raises.
  VarArrayPut(a, Variant("7"), {1, 3});
  EXPECT_EQ(VarArrayGet(a, {1, 3}).AsInteger(), 7);
  // The first dimension ends at 1, so index 2 is out of range; the next call fails because it
  // gives one index for two dimensions.
  EXPECT_THROW(VarArrayGet(a, {2, 0}), EVariantError);
  EXPECT_THROW(VarArrayGet(a, {0}), EVariantError);
  EXPECT_THROW(VarArrayPut(a, Variant("x"), {0, 0}), EVariantError);
  Variant bytes = VarArrayCreate({0, 3}, VT_UI1);
  // The lock gives direct access to the element bytes; the matching unlock comes before the array
  // is used through VarArrayGet again.
  auto *p = static_cast<uint8_t *>(VarArrayLock(bytes));
  p[2] = 200;
  VarArrayUnlock(bytes);
  EXPECT_EQ(VarArrayGet(bytes, {2}).AsInteger(), 200);
  Variant copy = bytes;  // a deep copy
  VarArrayPut(copy, Variant(1), {2});
  EXPECT_EQ(VarArrayGet(bytes, {2}).AsInteger(), 200);
  Variant mixed = VarArrayOf({Variant(1), Variant("two"), Variant(3.5)});
  EXPECT_EQ(VarArrayGet(mixed, {1}).AsString(), "two");
  // VarArrayOf counts from 0, so three values have a high bound of 2.
  EXPECT_EQ(VarArrayHighBound(mixed, 1), 2);
  EXPECT_THROW(VarArrayLowBound(i, 1), EVariantError);
}

TEST(Graphics, FontHandleAndLogFont) {
  TFont f;
  int changes = 0;
  f.OnChange = [&](TObject *) { ++changes; };
  f.SetName("Liberation Sans");
  f.SetSize(12);
  // At 96 dots per inch 12 points are 12 * 96 / 72 = 16 pixels; the minus sign marks a character
  // height, not a cell height.
  EXPECT_EQ(f.Height(), -16);
  // The style is a bit mask with one bit per enumerator, and a single call sets both bits.
  f.SetStyle(1u << fsBold | 1u << fsItalic);
  HFONT h = f.Handle();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(f.Handle(), h);  // kept
  LOGFONTA lf{};
  ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(h), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -16);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_STREQ(lf.lfFaceName, "Liberation Sans");
  // Name, size and style each reported one change, and asking for the handle reported none.
  EXPECT_EQ(changes, 3);
  // a handle taken over gives its properties
  LOGFONTA other{};
  other.lfHeight = -20;
  other.lfUnderline = 1;
  std::strcpy(other.lfFaceName, "Liberation Mono");
  TFont g;
  g.SetHandle(CreateFontIndirectA(&other));
  EXPECT_EQ(g.Name(), "Liberation Mono");
  EXPECT_EQ(g.Height(), -20);
  EXPECT_EQ(g.Style(), 1u << fsUnderline);
  g.Assign(&f);
  EXPECT_EQ(g.Name(), "Liberation Sans");
  TPen pen;
  // A pen has nothing a font can take over, and a null source is refused with the same exception.
  EXPECT_THROW(g.Assign(&pen), EConvertError);
  EXPECT_THROW(g.Assign(nullptr), EConvertError);
  EXPECT_EQ(GetPropValue(&f, "Charset"), "DEFAULT_CHARSET");
  // Properties are reached here by name and text; the named constant must arrive as the number
  // 255.
  SetPropValue(&f, "Charset", "OEM_CHARSET");
  EXPECT_EQ(f.Charset(), 255);
  EXPECT_EQ(GetPropValue(&f, "Style"), "[fsBold,fsItalic]");
}

TEST(Graphics, PensBrushesAndColours) {
  TPen p;
  p.SetColor(clRed);
  p.SetWidth(3);
  LOGPEN lp{};
  ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(p.Handle()), sizeof lp, &lp), static_cast<int>(sizeof lp));
  // A COLORREF keeps red in its low byte, so pure red is 0x0000FF.
  EXPECT_EQ(lp.lopnColor, 0x0000FFu);
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(PenModeToRop2(pmCopy), R2_COPYPEN);
  TBrush b;
  // clBtnFace stands for a system colour, and the handle must carry the colour the system gives it
  // now.
  b.SetColor(clBtnFace);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(b.Handle()), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
  b.SetStyle(bsClear);
  // The handle is asked for again after the style change, because the description must come from
  // the brush as it now is.
  ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(b.Handle()), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_NULL));
  // Known colours are written by name and others as a dollar sign with eight hex digits; each text
  // must also read back to the same value.
  struct {
    TColor c;
    const char *text;
  } names[] = {{clRed, "clRed"}, {clBtnFace, "clBtnFace"}, {0x123456, "$00123456"}, {clNone, "clNone"}};
  for (auto &n : names) {
    EXPECT_EQ(ColorToString(n.c), n.text);
    EXPECT_EQ(StringToColor(n.text), n.c);
  }
  EXPECT_EQ(StringToColor("clLtGray"), clSilver);  // read, written as clSilver
  EXPECT_EQ(ColorToString(clLtGray), "clSilver");
  EXPECT_THROW(StringToColor("clPink"), EConvertError);
  EXPECT_EQ(ColorToRGB(clWindow), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(CursorToString(crHourGlass), "crHourGlass");
  EXPECT_EQ(StringToCursor("-30"), -30);
}

TEST(Graphics, BitmapFilesReadByNetpbm) {
  TBitmap b;
  b.SetSize(5, 3);
  // Every channel gets its own gradient, so swapped channels or rows would show. Pixel (2, 1) is
  // 80, 90, 60, or 0x505A3C, and the largest values, 160, 180 and 120, still fit a byte.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) b.SetPixel(x, y, static_cast<uint32_t>(x * 40 << 16 | y * 90 << 8 | (x + y) * 20));
  std::string path = TempPath("pic.bmp");
  b.SaveToFile(path);
  TBitmap back;
  back.LoadFromFile(path);
  ASSERT_EQ(back.Width(), 5);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back.Pixel(x, y), b.Pixel(x, y));
  // Without the tools the test is skipped here, after the library's own round trip has already
  // been checked.
  if (!Have("bmptopnm")) GTEST_SKIP() << "netpbm is not installed";
  // the outside reader's pixels, as plain PPM
  std::string ppm = Shell("bmptopnm " + path + " 2>/dev/null | pnmtoplainpnm");
  std::istringstream in(ppm);
  std::string magic;
  int w, h, max;
  in >> magic >> w >> h >> max;
  ASSERT_EQ(magic, "P3");
  ASSERT_EQ(w, 5);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      int r, g, bl;
      in >> r >> g >> bl;
      // Plain PPM lists red, green and blue as decimal numbers from the top row down, so the three
      // are packed again to match Pixel.
      EXPECT_EQ(static_cast<uint32_t>(r << 16 | g << 8 | bl), b.Pixel(x, y)) << x << "," << y;
    }
  // and a netpbm-made bitmap reads here
  std::string made = TempPath("made.bmp");
  // This is the opposite direction: a two-pixel picture with distinct channel values, encoded by
  // the outside tool.
  Shell("printf 'P3\\n2 1\\n255\\n255 0 0 1 2 3\\n' | ppmtobmp > " + made + " 2>/dev/null");
  TBitmap m;
  m.LoadFromFile(made);
  EXPECT_EQ(m.Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(m.Pixel(1, 0), 0x010203u);
}

TEST(Graphics, BadPicturesRaise) {
  // Explicit lengths keep the zero bytes in these strings, where a C string would have ended.
  const std::string bad[] = {"", "BM", std::string("BM\0\0\0\0\0\0\0\0\xff\xff\xff\x7f", 14) + std::string(40, '\0'),
                             std::string("\0\0\1\0\1\0", 6) + std::string(16, '\xff')};
  for (const std::string &s : bad) {
    TStringStream in(s);
    TBitmap b;
    EXPECT_THROW(b.LoadFromStream(in), EInvalidGraphic);
    // The bitmap's attempt may have moved the stream, so it is rewound to give the icon reader the
    // same bytes.
    in.SetPosition(0);
    TIcon i;
    EXPECT_THROW(i.LoadFromStream(in), EInvalidGraphic);
  }
}

TEST(Graphics, IconsAndImageListsInForms) {
  TIcon icon;
  // The top byte is alpha, so this fills the icon with opaque green.
  std::vector<uint32_t> px(16 * 16, 0xFF00FF00u);
  px[0] = 0;  // transparent corner
  icon.SetImage(16, 16, px);
  HICON h = icon.Handle();
  ASSERT_NE(h, nullptr);
  TIcon copy;
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(h, &ii));
  HICON h2 = CreateIconIndirect(&ii);
  // GetIconInfo hands out bitmaps that the caller must delete; CreateIconIndirect copies them, so
  // they can go once h2 exists.
  DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmColor));
  DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmMask));
  copy.SetHandle(h2);
  EXPECT_EQ(copy.Width(), 16);
  // Just the alpha byte is compared for the clear corner, since its colour has no meaning; the
  // opaque neighbour must match in full.
  EXPECT_EQ(copy.Pixels()[0] >> 24, 0u);
  EXPECT_EQ(copy.Pixels()[1], 0xFF00FF00u);
  TMemoryStream ico;
  icon.SaveToStream(ico);
  ico.SetPosition(0);
  TIcon back;
  back.LoadFromStream(ico);
  EXPECT_EQ(back.Pixels(), icon.Pixels());

  TComponent form(nullptr);
  form.SetName("Form1");
  auto *il = new TImageList(&form);
  il->SetName("ImageList1");
  // The design info packs Left in the low word and Top in the high word; both are 8 here and
  // appear so in the text below.
  il->SetDesignInfo(8 | 8 << 16);
  TBitmap strip;
  strip.SetSize(32, 16);
  // The marked row is red in the left half and blue in the right, so a wrong cut of the strip
  // would show. Adding 32 pixels of width makes images 0 and 1, and the icon becomes image 2.
  for (int x = 0; x < 32; ++x) strip.SetPixel(x, 3, x < 16 ? 0xFF0000 : 0x0000FF);
  EXPECT_EQ(il->Add(&strip, nullptr), 0);
  EXPECT_EQ(il->AddIcon(&icon), 2);
  EXPECT_EQ(il->Count(), 3);
  EXPECT_EQ(ImageList_GetImageCount(il->Handle()), 3);
  EXPECT_THROW(il->Delete(3), ERangeError);
  std::string text = ObjectToText(il);
  EXPECT_NE(text.find("  Left = 8\n  Top = 8\n  Bitmap = {\n    5958494C10000000"), std::string::npos) << text;
  TImageList again(nullptr);
  TextToObject(text, &again);
  ASSERT_EQ(again.Count(), 3);
  EXPECT_EQ(again.Image(1), il->Image(1));
  EXPECT_EQ(again.Image(2)[0] >> 24, 0u);
  // Writing the restored list must give the identical text, which covers what the single image
  // checks leave out.
  EXPECT_EQ(ObjectToText(&again), text);
}

}  // namespace
