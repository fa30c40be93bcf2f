// The load road: files that outside tools wrote load to their pixels, pages
// and animation frames fill the list, raw data described in OnLoadInfo,
// feeds in any chunk size, memory blocks, stops, and the engine settings
// that every load borrows and gives back.
#include "imagekit.h"

#include <yx/vcl/sysutils.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::Sh;
using vcltest::Shell;
using imagekit::MaxDiff;
using imagekit::Rgb;


// The helpers pair the two sides of a check: Oracle gives the pixels an outside tool reads,
// ItemRgb the pixels the control holds. Work files go into the fixture's dir under fixed names, so
// a helper called twice in one test overwrites its own file.
class LoadRoadTest : public ImageTest {
 protected:
  std::string P(const std::string &name) const { return dir + "/" + name; }
  /* The pixels `convert` reads from a file. */
  std::vector<BYTE> Oracle(const std::string &file, int *w = nullptr, int *h = nullptr) {
    // The PPM is named after its source, so the oracles of several files in one test do not
    // overwrite each other. The quotes in the command also let a page selector such as
    // three.tif[1] through the shell untouched.
    const std::string ppm = file + ".oracle.ppm";
    EXPECT_EQ(Sh("convert '" + file + "' -depth 8 'ppm:" + ppm + "'"), 0) << file;
    int ww = 0, hh = 0;
    auto px = imagekit::Ppm(ppm, &ww, &hh);
    if (w) *w = ww;
    if (h) *h = hh;
    return px;
  }
  // Reads an item straight from the list, so pages can be compared without changing which one is
  // shown. The struct is initialised empty before the library fills it.
  std::vector<BYTE> ItemRgb(uint32_t i) {
    struct_YORL_Bitmap item;
    Y_InitBitmap(&item, 0, 0, 0);
    EXPECT_EQ(Y_GetBitmapListItem(img->BitmapList(), i, &item), 1);
    return Rgb(&item);
  }
  /* A three-page RGB TIFF whose pages differ, made by ImageMagick. */
  std::string ThreePages() {
    // The pages share one size, 40 x 30, so a wrong page number shows up in the pixels and not in
    // the dimensions.
    const std::string f = P("three.tif");
    EXPECT_EQ(Sh("convert -size 40x30 gradient:red-blue -size 40x30 gradient:green-yellow -size 40x30 "
                 "plasma:fractal -seed 3 -depth 8 -compress none '" +
                 f + "'"),
              0);
    return f;
  }
};

// Each depth and writer loads to the pixels ImageMagick reads from the file.
TEST_F(LoadRoadTest, FilesOfOutsideToolsLoadToTheirPixels) {
  // make is a shell command in which $F stands for the output file and $D for the work directory.
  // bits is the depth expected of the bitmap and of InfoBits alike: opt.gif with 50 colours needs
  // 6 bits, since 32 < 50 <= 64. tolerance is above 0 for the JPEG alone, because two decoders may
  // round its lossy data differently.
  struct Case {
    const char *name, *make;
    int bits, tolerance;
  } cases[] = {
      {"rgb.bmp", "convert -size 37x23 gradient:red-blue -depth 8 -type truecolor BMP3:$F", 24, 0},
      {"rgb.ppm", "convert -size 31x17 gradient:red-blue -depth 8 ppm:- | pnmflip -lr > $F", 24, 0},
      {"pal.gif", "convert -size 40x30 plasma:fractal -seed 7 -colors 200 $F", 8, 0},
      {"opt.gif", "convert -size 40x30 plasma:fractal -seed 9 -colors 50 $D/o.gif && gifsicle -O2 $D/o.gif > $F", 6, 0},
      {"grey.pgm", "pgmramp -lr 33 17 > $F", 8, 0},
      {"pal4.bmp", "convert -size 30x20 plasma:fractal -seed 5 -colors 10 ppm:- | ppmtobmp > $F", 4, 0},
      {"mono.bmp", "convert -size 41x19 pattern:checkerboard -monochrome -type bilevel BMP3:$F", 1, 0},
      {"lzw.tif", "convert -size 45x27 gradient:cyan-magenta -depth 8 $D/p.tif && tiffcp -c lzw $D/p.tif $F", 24, 0},
      {"base.jpg", "convert -size 64x48 gradient:orange-navy ppm:- | cjpeg -quality 90 > $F", 24, 6},
  };
  int changes = 0;
  img->OnChange = [&](vcl::TObject *) { ++changes; };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string cmd = c.make;
    const std::string f = P(c.name);
    // Each search starts again at the front, so the loop ends because the inserted path does not
    // itself contain the placeholder. $F is quoted as a whole name, while $D goes in bare because
    // a file name follows it directly.
    for (size_t at; (at = cmd.find("$F")) != std::string::npos;) cmd.replace(at, 2, "'" + f + "'");
    for (size_t at; (at = cmd.find("$D")) != std::string::npos;) cmd.replace(at, 2, dir);
    ASSERT_EQ(Sh(cmd), 0) << cmd;
    // One counter serves all rows and the handler stays installed, so it has to start again from 0
    // here. The check below asks for at least one event, not exactly one.
    changes = 0;
    // With method errors off a failed load returns its status, which the assertion can print,
    // instead of raising out of the loop.
    img->SetEnableMethodErrors(false);
    ASSERT_EQ(img->Load(f, 0, 1, 1), 1);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(img->FileName(), f);
    EXPECT_EQ(img->BitmapListCount(), 1u);
    EXPECT_EQ(img->GetBitmapListIndex(), 0u);
    EXPECT_EQ(img->GetBitmap()->nBitsPerPixel, c.bits);
    EXPECT_EQ(img->InfoBits, c.bits);
    int w = 0, h = 0;
    // The size comes from the file as the outside tool sees it and not from the table, so the two
    // dimension checks below do not depend on the make command.
    const auto want = Oracle(f, &w, &h);
    EXPECT_EQ(img->InfoWidth, w);
    EXPECT_EQ(img->InfoHeight, h);
    EXPECT_LE(MaxDiff(Rgb(img->GetBitmap()), want), c.tolerance);
    EXPECT_EQ(img->BitmapWidth(), w);  // the view took the page
  }
  // asked for another depth, the engine converts
  ASSERT_EQ(img->Load(P("rgb.bmp"), 8, 1, 1), 1);
  // The other loads pass 0 as the second argument and keep the file's own depth. Here 8 was asked
  // for a file that loaded as 24 bits above.
  EXPECT_EQ(img->GetBitmap()->nBitsPerPixel, 8);
}

// Page 2 with every page after it: the second and third page, as tiffsplit
// cuts them, one OnFilePage each, the list shown from its first item.
TEST_F(LoadRoadTest, PagesFromTheSecondToTheEnd) {
  const std::string f = ThreePages();
  // tiffsplit names its output by prefix and a running suffix: partaaa.tif is page 1, partaab.tif
  // page 2 and partaac.tif page 3.
  ASSERT_EQ(Sh("cd '" + dir + "' && tiffsplit three.tif part"), 0);
  int pages = 0;
  img->OnFilePage = [&](vcl::TObject *) { ++pages; };
  // The last two arguments are the first page, counted from 1, and the number of pages, where -1
  // means all that follow. From page 2 of 3 that gives two items, and page 2 becomes item 0.
  ASSERT_EQ(img->Load(f, 0, 2, -1), 1);
  EXPECT_EQ(pages, 2);
  ASSERT_EQ(img->BitmapListCount(), 2u);
  EXPECT_EQ(img->GetBitmapListIndex(), 0u);
  // The total counts the pages of the file, not those loaded, so it is 3 while the list holds 2.
  EXPECT_EQ(img->InfoTotalPages, 3);
  const auto second = Oracle(P("partaab.tif")), third = Oracle(P("partaac.tif"));
  EXPECT_EQ(MaxDiff(ItemRgb(0), second), 0);
  EXPECT_EQ(MaxDiff(ItemRgb(1), third), 0);
  EXPECT_EQ(MaxDiff(Rgb(img->GetBitmap()), second), 0);
  // the shown item can be changed and the list keeps both
  img->SetBitmapListIndex(1);
  EXPECT_EQ(MaxDiff(Rgb(img->GetBitmap()), third), 0);

  // one page of three: the page loop ends early and the load succeeds
  pages = 0;
  // The OnFilePage handler is still installed and shares the counter, which is why it was set back
  // to 0 first. The load also replaces the two-item list instead of adding to it.
  ASSERT_EQ(img->Load(f, 0, 1, 1), 1);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(img->BitmapListCount(), 1u);
  EXPECT_EQ(MaxDiff(Rgb(img->GetBitmap()), Oracle(P("partaaa.tif"))), 0);
  // two pages from the first
  ASSERT_EQ(img->Load(f, 0, 1, 2), 1);
  EXPECT_EQ(img->BitmapListCount(), 2u);
  EXPECT_EQ(MaxDiff(ItemRgb(1), second), 0);
}

// An animated GIF without AutoAnimate: one item per frame with the delays,
// positions and disposals gifsicle wrote; the file's endless loop is noted.
TEST_F(LoadRoadTest, AnimatedGifGivesItsFrames) {
  ASSERT_EQ(Sh("cd '" + dir + "' && convert -size 20x16 xc:red f0.gif && convert -size 12x10 xc:blue f1.gif && "
                               "convert -size 8x6 xc:lime f2.gif && gifsicle --loopcount=0 -d 10 -D background f0.gif "
                               "-d 25 -D previous --position 5,4 f1.gif -d 40 -D asis --position 2,3 f2.gif > anim.gif"),
            0);
  // gifsicle's own listing is read back, so the expected table rests on what is in the file and
  // not merely on the options that were passed.
  const std::string info = Shell("gifsicle --info '" + P("anim.gif") + "'");
  ASSERT_NE(info.find("3 images"), std::string::npos) << info;
  int pages = 0;
  img->OnFilePage = [&](vcl::TObject *) { ++pages; };
  ASSERT_EQ(img->Load(P("anim.gif"), 0, 1, -1), 1);
  EXPECT_EQ(pages, 3);
  EXPECT_TRUE(img->InfoAnimation);
  // This is the size of the whole animation, 20 x 16 as in the first frame, and not that of the
  // smaller frames placed on it.
  EXPECT_EQ(img->InfoAnimationWidth, 20);
  EXPECT_EQ(img->InfoAnimationHeight, 16);
  EXPECT_TRUE(img->AnimationLoop);  // loop count 0 in the file
  // Reading the frames does not start the playback, so the list index may be moved in the loop
  // below; while an animation plays, SetBitmapListIndex raises.
  EXPECT_FALSE(img->Animating());
  ASSERT_EQ(img->BitmapListCount(), 3u);
  // what gifsicle --info lists, frame by frame
  struct Frame {
    // Delays are in milliseconds while gifsicle takes hundredths of a second, so -d 25 becomes
    // 250. The disposal numbers are those of the GIF format: 1 for asis, 2 for background, 3 for
    // previous.
    int delay, left, top, disposal;
  } want[] = {{100, 0, 0, 2}, {250, 5, 4, 3}, {400, 2, 3, 1}};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The getters read the shown item, so each frame has to be selected before its fields are
    // compared.
    img->SetBitmapListIndex(i);
    EXPECT_EQ(img->GetBitmapDelay(), want[i].delay);
    EXPECT_EQ(img->GetBitmapLeft(), want[i].left);
    EXPECT_EQ(img->GetBitmapTop(), want[i].top);
    EXPECT_EQ(img->GetBitmapDisposalMethod(), want[i].disposal);
  }
  EXPECT_NE(info.find("delay 0.25s"), std::string::npos);
  EXPECT_NE(info.find("at 5,4"), std::string::npos);
}

// Headerless grey bytes described by OnLoadInfo equal rawtopgm's picture;
// a handler that leaves the format at 0 makes the load fail.
TEST_F(LoadRoadTest, RawDataDescribedInOnLoadInfo) {
  // The file is 7 + 29 * 13 = 384 bytes long. The odd width and the odd offset make a wrong row
  // length or a wrong start visible.
  const int w = 29, h = 13, offset = 7;
  std::vector<BYTE> bytes(offset + w * h);
  // The factor 37 is odd, so any 256 neighbouring bytes all differ and a shift by one byte cannot
  // go unnoticed. The first pixel is byte 7: 7 * 37 + 11 = 270, stored as 14.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 37 + 11);
  {
    // The stream is a temporary that is destroyed at the end of the statement, which flushes and
    // closes the file before rawtopgm opens it.
    std::ofstream(P("grey.raw"), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  }
  ASSERT_EQ(Sh("rawtopgm -headerskip " + std::to_string(offset) + " " + std::to_string(w) + " " + std::to_string(h) +
               " '" + P("grey.raw") + "' > '" + P("grey.pgm") + "'"),
            0);
  int asked = 0;
  // The handler answers by writing the LoadInfo fields of the control. Headerless data carry
  // neither size nor depth, so these have to come from here. The event may come more than once in
  // a load, hence the check for at least one call.
  img->OnLoadInfo = [&](vcl::TObject *s) {
    EXPECT_EQ(s, img);
    ++asked;
    img->LoadInfoFormat = FILE_RAW;
    img->LoadInfoWidth = w;
    img->LoadInfoHeight = h;
    img->LoadInfoBits = 8;
    img->LoadInfoOffset = offset;
    img->LoadInfoFlags = LOADINFO_TOPLEFT;
  };
  ASSERT_EQ(img->Load(P("grey.raw"), 0, 1, 1), 1);
  EXPECT_GE(asked, 1);
  // no palette is passed, so the values are compared: rawtopgm's grey levels
  struct_YORL_Bitmap *b = img->GetBitmap();
  ASSERT_EQ(b->nBitsPerPixel, 8);
  int pw = 0, ph = 0;
  std::ifstream pgm(P("grey.pgm"), std::ios::binary);
  std::string magic;
  int maxval = 0;
  pgm >> magic >> pw >> ph >> maxval;
  // The formatted reads stop before the single whitespace byte that ends a PGM header. It has to
  // be consumed here, or every pixel would be read one place late.
  pgm.get();
  ASSERT_EQ(pw, w);
  ASSERT_EQ(ph, h);
  std::vector<BYTE> want(static_cast<size_t>(w) * h), got;
  pgm.read(reinterpret_cast<char *>(want.data()), static_cast<std::streamsize>(want.size()));
  // The buffer takes a full stored row, which can be longer than the 29 pixels because of padding.
  // Just the first w bytes are kept, so the padding does not enter the comparison.
  std::vector<BYTE> row(static_cast<size_t>(b->nBytesPerLine));
  for (int y = 0; y < h; ++y) {
    Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    got.insert(got.end(), row.begin(), row.begin() + w);
  }
  EXPECT_EQ(b->nViewPerspective, TOP_LEFT);
  EXPECT_EQ(got, want);

  img->OnLoadInfo = [&](vcl::TObject *) { img->LoadInfoFormat = 0; };
  img->SetEnableMethodErrors(false);
  // The picture of the successful load is still in the control at this point, so the two checks
  // below also show that a failed load drops the previous image and its list.
  EXPECT_NE(img->Load(P("grey.raw"), 0, 1, 1), 1);
  EXPECT_FALSE(img->ImagePresent());
  EXPECT_EQ(img->BitmapList(), nullptr);
}

// The feed gives what Load gives, whatever the sizes of the pieces.
TEST_F(LoadRoadTest, FeedInRandomChunksEqualsLoad) {
  const std::string f = ThreePages();
  ASSERT_EQ(Sh("convert -size 90x70 plasma:fractal -seed 4 ppm:- | cjpeg -quality 85 > '" + P("feed.jpg") + "'"), 0);
  // The fixed seed gives the same piece sizes on each run, so a failure can be repeated.
  std::mt19937 rng(131);
  int filed = 0;
  for (const auto &[file, pages] : {std::pair<std::string, int>{P("feed.jpg"), 1}, {f, -1}}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(img->Load(file, 0, 1, pages), 1);
    const uint32_t n = img->BitmapListCount();
    std::vector<std::vector<BYTE>> want;
    // The reference has to be copied out now, because the feeds below replace the list it is read
    // from.
    for (uint32_t i = 0; i < n; ++i) want.push_back(ItemRgb(i));
    const auto bytes = imagekit::Slurp(file);
    for (int round = 0; round < 3; ++round) {
      filed = 0;
      img->OnFilePage = [&](vcl::TObject *) { ++filed; };
      ASSERT_EQ(img->StartFeedLoad(0, 1, pages), 1);
      EXPECT_TRUE(img->LoadRunning());
      size_t at = 0;
      while (at < bytes.size()) {
        // Round 0 feeds pieces of 1 to 7 bytes, which split headers and fields, and the later
        // rounds 1 to 4000 bytes. The minimum keeps the last piece inside the file.
        const size_t piece = std::min<size_t>(bytes.size() - at, 1 + rng() % (round == 0 ? 7 : 4000));
        ASSERT_EQ(img->FeedLoad(bytes.data() + at, static_cast<int>(piece)), 1);
        at += piece;
      }
      // The feed stays open between the pieces, even after the last byte. It is this call that
      // ends it and delivers the final status.
      ASSERT_EQ(img->StopFeedLoad(), 1);
      EXPECT_FALSE(img->LoadRunning());
      EXPECT_EQ(filed, static_cast<int>(n));
      ASSERT_EQ(img->BitmapListCount(), n);
      for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(ItemRgb(i), want[i]) << "item " << i;
      EXPECT_EQ(Rgb(img->GetBitmap()), want[0]);
    }
  }
}

// A feed whose data stop inside the third frame keeps the two frames that
// were complete; one that stops inside the first frame leaves nothing.
TEST_F(LoadRoadTest, FeedThatEndsEarly) {
  const std::string f = P("three.gif");
  ASSERT_EQ(Sh("convert -size 40x30 plasma:fractal -seed 1 plasma:fractal -seed 2 plasma:fractal -seed 3 '" + f + "'"),
            0);
  const auto bytes = imagekit::Slurp(f);
  img->SetEnableMethodErrors(false);
  ASSERT_EQ(img->StartFeedLoad(0, 1, -1), 1);
  // Holding back 400 bytes works as long as the third frame's data are longer than that; a bigger
  // cut would reach into the second frame.
  ASSERT_EQ(img->FeedLoad(bytes.data(), static_cast<int>(bytes.size() - 400)), 1);
  // Running out of data counts as success once at least one frame is complete, so the status is 1
  // although the file was cut.
  EXPECT_EQ(img->StopFeedLoad(), 1);
  EXPECT_EQ(img->BitmapListCount(), 2u);
  EXPECT_TRUE(img->ImagePresent());

  // The two frames kept above are still in the control here, so the empty control at the end shows
  // that a failed feed does not bring the old image back.
  ASSERT_EQ(img->StartFeedLoad(0, 1, -1), 1);
  ASSERT_EQ(img->FeedLoad(bytes.data(), 300), 1);
  EXPECT_NE(img->StopFeedLoad(), 1);
  EXPECT_FALSE(img->ImagePresent());
  EXPECT_EQ(img->BitmapList(), nullptr);
}

// The load cases at their edges, one row each.
TEST_F(LoadRoadTest, EdgeCases) {
  const std::string three = ThreePages();
  ASSERT_EQ(Sh("cd '" + dir + "' && convert -size 9x7 xc:red one.gif && convert -size 9x7 xc:red xc:blue two.gif && "
                               "convert -size 9x7 xc:red one.bmp"),
            0);
  struct Case {
    const char *name;
    std::function<void()> run;
  } cases[] = {
      {"Pages 0 changes nothing but says so",
       [&] {
         img->Load(P("one.bmp"), 0, 1, 1);
         int changes = 0;
         img->OnChange = [&](vcl::TObject *) { ++changes; };
         // A page count of 0 is a success, not an error. The image loaded before is dropped and
         // one change is reported; the handler was set after the first load, so that one is not
         // counted.
         EXPECT_EQ(img->Load(three, 0, 1, 0), 1);
         EXPECT_EQ(changes, 1);
         EXPECT_FALSE(img->ImagePresent());
       }},
      {"a one-page GIF is no animation, a two-page one is",
       [&] {
         ASSERT_EQ(img->Load(P("one.gif"), 0, 1, -1), 1);
         EXPECT_FALSE(img->InfoAnimation);
         ASSERT_EQ(img->Load(P("two.gif"), 0, 1, -1), 1);
         EXPECT_TRUE(img->InfoAnimation);
         EXPECT_EQ(img->BitmapListCount(), 2u);
       }},
      {"a stop in OnStatus gives 0 and an empty control",
       [&] {
         img->SetEnableMethodErrors(false);
         // Clearing the status from inside the event is how a handler asks the running load to
         // stop. SetStatus(true) has to come before Load, as it turns the reports on.
         img->OnStatus = [&](vcl::TObject *, int) { img->SetStatus(false); };
         img->SetStatus(true);
         // A stop returns 0, which is neither the 1 of success nor one of the negative statuses.
         // No page read before the stop is kept.
         EXPECT_EQ(img->Load(three, 0, 1, -1), 0);
         EXPECT_EQ(img->LastError(), 0);
         EXPECT_FALSE(img->ImagePresent());
         EXPECT_EQ(img->BitmapList(), nullptr);
         EXPECT_FALSE(img->StatusCallBackSet());
       }},
      {"a stop raises with status 0 while method errors are on",
       [&] {
         img->OnStatus = [&](vcl::TObject *, int) { img->SetStatus(false); };
         img->SetStatus(true);
         try {
           img->Load(three, 0, 1, -1);
           ADD_FAILURE() << "no raise";
         } catch (const EYorlImageError &e) {
           // The control is new in this row, so method errors are on by default, and the same stop
           // arrives as an exception that carries the status 0 in its text.
           EXPECT_NE(std::string(e.Message).find("Error code: 0\nLoad: "), std::string::npos) << e.Message;
         }
       }},
      {"FeedLoad and StopFeedLoad before StartFeedLoad raise",
       [&] {
         BYTE b = 0;
         EXPECT_THROW(img->FeedLoad(&b, 1), vcl::EInvalidOperation);
         EXPECT_EQ(img->LastError(), 0);
         try {
           img->StopFeedLoad();
         } catch (const vcl::EInvalidOperation &e) {
           EXPECT_EQ(std::string(e.Message), "YORLImage1 \nFeedLoad: Feed Load not Started.");
         }
       }},
      {"a running feed refuses a new load",
       [&] {
         ASSERT_EQ(img->StartFeedLoad(0, 1, 1), 1);
         EXPECT_THROW(img->Load(three, 0, 1, 1), EYorlImageError);
         EXPECT_THROW(img->StartFeedLoad(0, 1, 1), EYorlImageError);
         // Nothing was fed, so the stop cannot yield a picture. With method errors off it returns
         // its status and does not raise out of the row.
         img->SetEnableMethodErrors(false);
         img->StopFeedLoad();
       }},
      {"LoadMemory of a block that cannot be locked is -3 and empty",
       [&] {
         // A picture is loaded first, so that the empty control afterwards is the doing of the
         // failed call.
         img->Load(P("one.bmp"), 0, 1, 1);
         img->SetEnableMethodErrors(false);
         EXPECT_EQ(img->LoadMemory(nullptr, 0, 1, 100), -3);
         EXPECT_FALSE(img->ImagePresent());
       }},
      {"LoadMemory reads one page of a block, never past its end",
       [&] {
         const auto bytes = imagekit::Slurp(three);
         HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
         // A moveable block is known by a handle and not by an address, so it must be locked to be
         // filled. It is unlocked again before the control gets the handle.
         std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
         GlobalUnlock(h);
         // The size given is 100000 bytes more than was allocated, so the reader has to go by the
         // real size of the block. The third argument is the page, counted from 1, while the
         // oracle's [1] counts from 0 and means the same page.
         ASSERT_EQ(img->LoadMemory(h, 0, 2, static_cast<int>(bytes.size()) + 100000), 1);
         EXPECT_EQ(img->BitmapListCount(), 1u);
         EXPECT_EQ(img->InfoTotalPages, 3);
         EXPECT_EQ(MaxDiff(Rgb(img->GetBitmap()), Oracle(three + "[1]")), 0);
         // The block remains the caller's after the load and is freed here.
         GlobalFree(h);
       }},
      {"LoadIFD below 8 is not passed",
       [&] {
         struct_file_information info{};
         // The header of a TIFF file takes the first 8 bytes, so no directory can begin at offset
         // 7; 8 is the lowest value that is passed on.
         img->LoadIFD = 7;
         img->SetLoadFileInfo(&info);
         EXPECT_EQ(info.Flags, 0u);
         img->LoadIFD = 8;
         img->PreferredLoadFormat = FILE_TIF;
         img->SetLoadFileInfo(&info);
         EXPECT_EQ(info.Flags, 0x9000u);
         EXPECT_EQ(info.IFD, 8u);
         EXPECT_EQ(info.Format, FILE_TIF);
       }},
      {"a missing file gives the engine's status and an empty control",
       [&] {
         img->SetEnableMethodErrors(false);
         EXPECT_LT(img->Load(P("none.tif"), 0, 1, 1), 1);
         EXPECT_FALSE(img->ImagePresent());
         EXPECT_EQ(img->FileName(), "");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a new control, because handlers, the error switch and a loaded picture would
    // otherwise carry over into the next one. The rows can therefore be reordered freely.
    delete img;
    img = NewImage("YORLImage1", form);
    c.run();
  }
}

// The four engine settings of the thread are the control's inside a load and
// the thread's own afterwards, also when a handler raises; the status chain
// and the thread's load-information callback are given back too.
TEST_F(LoadRoadTest, TheLoadEnvironmentIsGivenBack) {
  const std::string f = ThreePages();
  // The thread's values differ from those given to the control below, 33 against 150 and 111
  // against 320, so a value that was not swapped or not given back is recognised.
  Y_SetWMFResolution(33);
  Y_2DSetViewMode(Y2D_USE_HEIGHT);
  Y_2DSetViewport(111, 222);
  FILEPDFOPTIONS pdf{28, 0, 50, 60, 8, 2, 2};
  Y_SetPDFOptions(&pdf);
  // The counter is static because a lambda that captures nothing is needed here: only such a
  // lambda converts to the plain function pointer the library takes.
  static int own_calls = 0;
  LOADINFOCALLBACK own = [](YFILE, _LOADINFO *, void *) { return ++own_calls, 0; };
  Y_SetLoadInfoCallback(own, nullptr);

  img->WMFResolution = 150;
  img->Set_RasterizeViewMode(0);
  img->Set_RasterizeViewportWidth(320);
  img->Set_PDFXResolution(200);
  int seen = 0;
  img->OnFilePage = [&](vcl::TObject *) {
    int wmf = 0, vw = 0, vh = 0;
    Y_GetWMFResolution(&wmf);
    Y_2DGetViewport(&vw, &vh);
    FILEPDFOPTIONS now{};
    Y_GetPDFOptions(&now, sizeof now);
    EXPECT_EQ(wmf, 150);
    EXPECT_EQ(Y_2DGetViewMode(), 0);
    EXPECT_EQ(vw, 320);
    // The control's viewport height was not set above, so 480 is its own default and not the
    // thread's 222.
    EXPECT_EQ(vh, 480);
    EXPECT_EQ(now.nXResolution, 200);
    EXPECT_EQ(TYORLImage::StatusChainHead(), img);
    ++seen;
    // Raising at the first page abandons a load of three pages halfway, so the settings have to be
    // given back while the exception passes through. The handler runs once for the same reason.
    throw vcl::Exception("handler");
  };
  EXPECT_THROW(img->Load(f, 0, 1, -1), vcl::Exception);
  EXPECT_EQ(seen, 1);
  int wmf = 0, vw = 0, vh = 0;
  Y_GetWMFResolution(&wmf);
  Y_2DGetViewport(&vw, &vh);
  FILEPDFOPTIONS now{};
  Y_GetPDFOptions(&now, sizeof now);
  EXPECT_EQ(wmf, 33);
  EXPECT_EQ(Y_2DGetViewMode(), Y2D_USE_HEIGHT);
  EXPECT_EQ(vw, 111);
  EXPECT_EQ(vh, 222);
  EXPECT_EQ(now.nXResolution, 50);
  EXPECT_EQ(now.nDisplayDepth, 8);
  EXPECT_EQ(TYORLImage::StatusChainHead(), nullptr);
  // Setting a callback returns the one before it, so this line checks that the thread's own
  // callback is back and removes it at the same time.
  EXPECT_EQ(Y_SetLoadInfoCallback(nullptr, nullptr), own);
  EXPECT_FALSE(img->LoadRunning());
  EXPECT_FALSE(img->StatusCallBackSet());
  EXPECT_EQ(img->ControlState() & ycsLoading, 0u);
  // the control can load again
  img->OnFilePage = nullptr;
  // The handler had to be cleared first, or this load would raise again at its first page.
  EXPECT_EQ(img->Load(f, 0, 1, 1), 1);
  // a refused setting keeps its value
  EXPECT_THROW(img->Set_PDFDisplayDepth(16), EYorlImageError);
  EXPECT_EQ(img->LastError(), -13);
  EXPECT_EQ(img->Get_PDFDisplayDepth(), 24);
  EXPECT_THROW(img->Set_RasterizeViewMode(4), EYorlImageError);
  EXPECT_THROW(img->Set_PDFTextAlpha(3), EYorlImageError);
  // These settings belong to the thread and outlive the control, so they are set again here and do
  // not reach the tests that follow.
  Y_SetWMFResolution(0);
  Y_2DSetViewMode(1);
  Y_2DSetViewport(640, 480);
}
