// YMultimedia over the media stand-in: its checks as one table, the playback
// window class, events dispatched by handle address, compressor
// enumeration, the status hand-over around saving, rectangles as left, top,
// width, height, and bitmap lists from gifsicle's animations.
#include "pictures.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

// Keeps the kernel, file and media libraries loaded for the whole run: gtest calls SetUp once
// before the first test and TearDown once after the last, so no fixture has to load them.
class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_MEDIA;
        // The answer is compared with the full mask, so a load that brings in just some of the
        // three counts as a failure. A fatal failure in an environment's SetUp keeps gtest from
        // running the tests at all.
        ASSERT_EQ(YBase::LoadLibraries(want), want);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_FILE | YL_MEDIA); }
};
// Environments have to be added before RUN_ALL_TESTS, which the initialiser of a namespace-scope
// variable ensures. gtest owns the object and deletes it, so nothing here may.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// Logs the events and compressor names it is given; stops an enumeration or
// a save where told.
class Logging : public YMultimedia {
public:
    int EventCallBack(int nEvent) override {
        events.push_back(nEvent);
        return 1;
    }
    // The name is copied into a std::string, so the pointer need not stay valid after the call.
    // The count is taken after the push and is at least 1, so stopAfter 0 never matches and the
    // enumeration runs through; with stopAfter 2 the second name is kept and answered with 0.
    int EnumCompressorsCallBack(char *pszName) override {
        names.push_back(pszName);
        return int(names.size()) == stopAfter ? 0 : 1;
    }
    // The percentage is logged even when the answer is 0, so the value that stopped a save is the
    // last in the list.
    int StatusCallBack(int nPercent) override {
        percents.push_back(nPercent);
        return nPercent >= stopAt ? 0 : 1;
    }
    std::vector<int> events, percents;
    std::vector<std::string> names;
    // 101 lies above 100 per cent, so a save is not stopped unless a test lowers stopAt.
    int stopAfter = 0, stopAt = 101;
};

// The class library's module, where its window class is registered.
HINSTANCE ClassLibInstanceForTest() {
    // Window classes are looked up by module and name together, so the address of one of the class
    // library's own functions is used to find the module to ask.
    return YxModuleFromAddress(reinterpret_cast<const void *>(&YMultimedia::MultimediaWinProcCS));
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Gives each test a fresh eight-frame video and a visible host window. The tests rely on the
// numbers in SetUp: 112 x 72 pixels, ten frames a second, length 8.
class Multimedia : public Pictures {
protected:
    void SetUp() override {
        // The base's part runs first, since the shell command below works in its m_dir.
        Pictures::SetUp();
        YxTestSetScreen(24, 640, 480, nullptr, 0);
        int rc = 0;
        // Eight frames at ten a second last 800 ms. testsrc2 draws a moving pattern, and raw bgr24
        // stores it without loss.
        Shell("cd '" + m_dir + "' && ffmpeg -v error -f lavfi -i testsrc2=size=112x72:rate=10 -frames:v 8 "
              "-c:v rawvideo -pix_fmt bgr24 v.avi 2>&1",
              &rc);
        // After a fatal failure here gtest skips the test body but still calls TearDown, which
        // then finds m_host as null.
        ASSERT_EQ(rc, 0) << "ffmpeg is needed";
        m_avi = m_dir + "/v.avi";
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        // TearDown must name the same instance value, because a class is unregistered by its name
        // and instance together.
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x71000));
        wc.lpszClassName = "YxMmHost";
        RegisterClassA(&wc);
        m_host = CreateWindowExA(0, "YxMmHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                                 wc.hInstance, nullptr);
    }
    void TearDown() override {
        // The window has to go before its class, as UnregisterClassA refuses while a window of the
        // class exists.
        DestroyWindow(m_host);
        UnregisterClassA("YxMmHost", reinterpret_cast<HINSTANCE>(uintptr_t(0x71000)));
        Pictures::TearDown();
    }
    // Load takes a char pointer that is not const. The pointer leads into m_avi and holds only as
    // long as that string is unchanged.
    char *Avi() { return const_cast<char *>(m_avi.c_str()); }
    std::string m_avi;
    HWND m_host = nullptr;
};

// The class's own checks and the library's answers, one row each; the
// status of the row is also the newest entry of the error list.
TEST_F(Multimedia, ChecksAndStatuses) {
    // The three objects stand for the three states a call can meet: none never gets media, play is
    // opened with mode 0 for playback and edit with mode 1 for editing.
    YMultimedia none;
    YMultimedia play;
    ASSERT_EQ(play.Load(Avi(), 0), 1);
    YMultimedia edit;
    ASSERT_EQ(edit.Load(Avi(), 1), 1);
    const LONG n = edit.GetLength();
    ASSERT_EQ(n, 8);
    struct_YORL_Bitmap bm{};
    // With length 8 the last frame has index 7, yet 8 is taken and 9 is refused in the table
    // below. The bitmap got here is the one handed to ReplaceFrame and InsertFrame.
    ASSERT_EQ(play.GetBitmap(&bm, n), 1) << "the length itself is accepted";
    struct_YORL_Bitmap empty{};
    RECT rc{0, 0, 1, 1};
    tagEDITINFO info;
    char wav3[] = "x.wav";
    // The calls run while the array is being initialised, from the first row to the last, so a row
    // sees what the rows above it did. DeleteFrames(1, 8) is refused because frames 1 to 8 reach
    // past index 7. ReplaceFrame in playback answers -1002 for index 9 but -257 for index 0, so
    // the range is checked before the mode.
    struct Row {
        const char *what;
        int got, want;
    } const rows[] = {
        {"Play without media", none.Play(nullptr), -1017},
        {"GetEditInfo without media", none.GetEditInfo(&info), -1017},
        {"GetEditInfo(null)", play.GetEditInfo(nullptr), -1002},
        {"Free without media", none.Free(), 1},
        {"Load(null)", none.Load(nullptr, 0), -1002},
        {"Load mode 2", none.Load(Avi(), 2), -1002},
        {"Create on media", play.Create(), -1013},
        {"Stop while nothing plays", play.Stop(), 1},
        {"Pause while nothing plays", play.Pause(), 1},
        {"SetCurrentPos(length)", play.SetCurrentPos(n), 1},
        {"SetCurrentPos(-1)", play.SetCurrentPos(-1), -1002},
        {"GetBitmap past the length", play.GetBitmap(&empty, n + 1), -1002},
        {"DeleteFrames(1, length)", edit.DeleteFrames(1, n, 1), -1002},
        {"DeleteFrames flags 0", edit.DeleteFrames(0, 1, 0), -1002},
        {"DeleteFrames flags 4", edit.DeleteFrames(0, 1, 4), -1002},
        {"DeleteFrames in playback", play.DeleteFrames(0, 1, 1), -257},
        {"ReplaceFrame in playback", play.ReplaceFrame(0, &bm), -257},
        {"ReplaceFrame out of range in playback", play.ReplaceFrame(n + 1, &bm), -1002},
        {"ReplaceFrame of an empty bitmap", edit.ReplaceFrame(0, &empty), -1002},
        {"ReplaceFrame", edit.ReplaceFrame(0, &bm), 1},
        {"InsertFrame at the end", edit.InsertFrame(n, &bm), 1},
        {"StartRecord format 3", none.StartRecord(wav3, 0, 3), -1002},
        {"SetVolume(101)", play.SetVolume(101), -1002},
        {"SetVolume(100)", play.SetVolume(100), 1},
        {"SetBalance(-101)", play.SetBalance(-101), -1002},
        {"SetTimeFormat(2)", play.SetTimeFormat(2), -1002},
        {"SetSrcRect(null)", play.SetSrcRect(static_cast<RECT *>(nullptr)), -1002},
        {"SetDstRect", play.SetDstRect(&rc), 1},
        {"SetPlayExt on no window", play.SetPlayExt(nullptr, 0, 0, 1, 1, 0), -1002},
        {"GetStreamType(-1)", play.GetStreamType(-1, nullptr), -1002},
        {"AddStream type 3", edit.AddStream(3, &rc, nullptr, 10, nullptr), -1002},
        {"ConvertFromBitmapList(null)", none.ConvertFromBitmapList(nullptr, 5, 0, static_cast<void *>(nullptr), nullptr, nullptr), -1002},
    };
    // All calls are over by now; the loop only compares the stored answers, so one wrong row does
    // not keep the others from being reported.
    for (const Row &r : rows) EXPECT_EQ(r.got, r.want) << r.what;
    // InsertFrame added the one frame. ReplaceFrame kept the number, and the refused DeleteFrames
    // rows removed nothing.
    EXPECT_EQ(edit.GetLength(), n + 1);
    LONG ms = 0;
    EXPECT_EQ(play.ConvertTime(&ms, 1, 3, 0), 1);
    // Frame 3 at ten frames a second starts at 3 x 100 = 300 ms.
    EXPECT_EQ(ms, 300);
    EXPECT_EQ(YBase::GetErrorFromList(0), 1);
    // GetVolume answers the volume and not a status, so its status can be read only from the error
    // list. The refused 101 left no trace, and 100 is what the later row set.
    EXPECT_EQ(play.GetVolume(), 100);
    EXPECT_EQ(none.GetVolume(), 50) << "asked even without media";
    EXPECT_EQ(YBase::GetErrorFromList(0), 1);
    EXPECT_EQ(none.IsPlaying(), 0);
    // The 0 from IsPlaying looks the same for a stopped video and for no media; the newest error
    // entry tells them apart.
    EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
    // bm is a plain struct that frees nothing by itself, and it had to last until the table's rows
    // had used it.
    _pY_FreeBitmap(&bm);
    // a bitmap object takes the frame over
    YBitmapBase object;
    ASSERT_EQ(play.GetBitmap(&object, 2), 1);
    EXPECT_EQ(object.GetWidth(), 112);
    EXPECT_EQ(object.GetHeight(), 72);
    // the copying constructor takes the handle over and clears the giver
    tagMEDIAHANDLE h;
    // The handle is moved out byte by byte and the original zeroed at once, so that play and h
    // never both stand for the same media when they are destroyed.
    std::memcpy(&h, play.GetHandle(), sizeof h);
    std::memset(play.GetHandle(), 0, sizeof h);
    YMultimedia taken(&h);
    EXPECT_EQ(taken.IsAllocated(), 1);
    EXPECT_EQ(taken.GetWidth(), 112);
    EXPECT_EQ(h.bytes[36], 0);
    // This comes from the memset above and not from the constructor, which saw only h.
    EXPECT_EQ(play.IsAllocated(), 0);
}

// A rectangle reaches the library as left, top, width and height: in a
// 112 x 72 video (10, 20, 110, 70) is 100 x 50 from (10, 20) and fits; as
// four corners it would not.
TEST_F(Multimedia, RectanglesGoAsWidthAndHeight) {
    YMultimedia m;
    ASSERT_EQ(m.Load(Avi(), 0), 1);
    RECT r{10, 20, 110, 70};
    EXPECT_EQ(m.SetSrcRect(&r), 1);
    // The overload with four numbers reads them as left, top, width and height, so 10 + 110 = 120
    // passes the width of 112 and 20 + 70 = 90 passes the height of 72. The RECT overload
    // subtracts the corners first.
    EXPECT_EQ(m.SetSrcRect(10, 20, 110, 70), -11) << "corners as a size leave the video";
    EXPECT_EQ(m.SetDstRect(&r), 1);
}

// The window class lives from the first CreateWin to the destruction of the
// last object; the window takes the video's child window.
TEST_F(Multimedia, PlaybackWindowAndItsClass) {
    WNDCLASSA wc;
    // The objects are made with new so that the test decides when each is destroyed, which is what
    // the class's lifetime hangs on.
    auto *a = new YMultimedia;
    // The host window is valid here, so the missing media alone causes the refusal; the next
    // refusal has media and lacks the parent.
    EXPECT_EQ(a->CreateWin(m_host, 7, 0, 0, 0, 112, 72), nullptr) << "no media";
    EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
    ASSERT_EQ(a->Load(Avi(), 0), 1);
    EXPECT_EQ(a->CreateWin(nullptr, 7, 0, 0, 0, 112, 72), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
    HWND w = a->CreateWin(m_host, 7, WS_CAPTION, 0, 0, 112, 72);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), 1);
    // A second call while the window exists answers the same handle, although the identifier and
    // size given differ.
    EXPECT_EQ(a->CreateWin(m_host, 7, 0, 0, 0, 1, 1), w) << "the same window";
    // WS_CAPTION was passed in and is masked for here, so the equality shows that it was taken out
    // while WS_CHILD and WS_VISIBLE were added.
    EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & (WS_CAPTION | WS_CHILD | WS_VISIBLE), LONG_PTR(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(GetDlgCtrlID(w), 7);
    EXPECT_NE(GetWindow(w, GW_CHILD), nullptr) << "the library's playback window";
    auto *b = new YMultimedia;
    ASSERT_EQ(b->Load(Avi(), 0), 1);
    ASSERT_NE(b->CreateWin(m_host, 8, 0, 0, 80, 112, 72), nullptr);
    // a new load drops the window
    ASSERT_EQ(a->Load(Avi(), 0), 1);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(a->m_hWnd, nullptr);
    delete a;
    // The registration is shared between the objects: it outlasts a because b is still there, and
    // goes with b as the last one.
    EXPECT_TRUE(GetClassInfoA(ClassLibInstanceForTest(), "YorlMultimediaControl", &wc));
    delete b;
    EXPECT_FALSE(GetClassInfoA(ClassLibInstanceForTest(), "YorlMultimediaControl", &wc));
}

// Two objects with events on each get the events of their own handle only.
TEST_F(Multimedia, EventsByHandle) {
    // The objects a and b have both callback switches set below and quiet has neither, though all
    // three play the same file.
    Logging a, b, quiet;
    ASSERT_EQ(a.Load(Avi(), 0), 1);
    ASSERT_EQ(b.Load(Avi(), 0), 1);
    ASSERT_EQ(quiet.Load(Avi(), 0), 1);
    a.EnableCallBack(1);
    b.EnableCallBack(1);
    ASSERT_EQ(a.EnableEventCallback(1), 1);
    ASSERT_EQ(b.EnableEventCallback(1), 1);
    ASSERT_EQ(a.Play(nullptr), 1);
    ASSERT_EQ(a.Pause(), 1);
    ASSERT_EQ(a.Resume(), 1);
    ASSERT_EQ(quiet.Play(nullptr), 1);
    ASSERT_EQ(b.Play(nullptr), 1);
    // The clock is moved 2000 ms on, well past the 800 ms the video lasts, so the playbacks reach
    // their end; the pump then lets the waiting events through before the lists are compared.
    YxTestAdvanceClock(2000);
    YxTestPump();
    // The list of a has 8 and 9 more than that of b, since only a was paused and resumed. Both
    // begin with 6 and end with 7.
    EXPECT_EQ(a.events, (std::vector<int>{6, 8, 9, 7}));
    EXPECT_EQ(b.events, (std::vector<int>{6, 7}));
    EXPECT_TRUE(quiet.events.empty()) << "never enabled";
    a.EnableEventCallback(0);
}

// Compressor names reach the virtual until it answers other than 1; the
// status callback sees a save rise and can stop it.
TEST_F(Multimedia, EnumerationAndSaveProgress) {
    Logging m;
    ASSERT_EQ(m.Load(Avi(), 1), 1);
    m.EnableCallBack(1);
    EXPECT_EQ(m.EnumVideoCompressors(), 1);
    // At least three names are needed for the next step to mean anything, as it stops after the
    // second.
    ASSERT_GE(m.names.size(), 3u);
    EXPECT_EQ(m.names[0], "rawvideo");
    // stopAfter is compared with the size of the whole list. Without clearing it the count would
    // start at three or more, never equal 2, and the enumeration would run to its end.
    m.names.clear();
    m.stopAfter = 2;
    // An enumeration the callback stops still answers 1, unlike the stopped save further down,
    // which answers -100.
    EXPECT_EQ(m.EnumVideoCompressors(), 1);
    EXPECT_EQ(m.names.size(), 2u);
    m.names.clear();
    m.stopAfter = 0;
    char pcm[] = "pcm_u8";
    // Format names arrive through the same virtual as compressor names, so names has to be empty
    // and stopAfter back at 0 for the exact comparison.
    EXPECT_EQ(m.EnumAudioFormats(pcm), 1);
    EXPECT_EQ(m.names, (std::vector<std::string>{"FILE_WAV_1M08", "FILE_WAV_1S08", "FILE_WAV_2M08", "FILE_WAV_2S08",
                                                 "FILE_WAV_4M08", "FILE_WAV_4S08"}));
    char opt[] = "mjpeg";
    EXPECT_EQ(YMultimedia::IsOptionAvailable(opt, 0, 1), 1);

    const std::string out = m_dir + "/saved.avi";
    char mjpeg[] = "mjpeg";
    // Progress has a switch of its own beside EnableCallBack.
    m.EnableStatusCallBack(1);
    ASSERT_EQ(m.SaveFile(const_cast<char *>(out.c_str()), FILE_AVI, mjpeg, nullptr, nullptr, nullptr), 1);
    ASSERT_GE(m.percents.size(), 4u);
    // is_sorted accepts equal neighbours, so a percentage may be reported twice but may never
    // fall.
    EXPECT_TRUE(std::is_sorted(m.percents.begin(), m.percents.end()));
    EXPECT_EQ(m.percents.back(), 100);
    // ffprobe decodes the stream to count its frames, so the 8 stands for frames that can really
    // be read and not for a number in the file's header.
    EXPECT_EQ(Shell("ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 '" +
                    out + "'"),
              "mjpeg,8\n");
    m.percents.clear();
    // The first report of 30 or more is answered with 0. The save then returns -100, and no file
    // is left under the name.
    m.stopAt = 30;
    const std::string stopped = m_dir + "/stopped.avi";
    EXPECT_EQ(m.SaveFile(const_cast<char *>(stopped.c_str()), FILE_AVI, mjpeg, nullptr, nullptr, nullptr), -100);
    EXPECT_FALSE(std::ifstream(stopped).good());
}

// A ten-frame gifsicle animation through a bitmap list: the frames gifsicle
// --explode writes, copied (the list keeps its frames) or taken over.
TEST_F(Multimedia, BitmapListsToVideo) {
    std::string frames;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "f" + std::to_string(i) + ".gif";
        // Each frame has its own colour, from red 0 and blue 250 in frame 0 to red 180 and blue 70
        // in frame 9, and its white point moves one column to the right. Frames in the wrong order
        // or repeated would therefore show up below.
        Convert("-size 16x12 xc:'rgb(" + std::to_string(20 * i) + ",100," + std::to_string(250 - 20 * i) +
                    ")' -fill white -draw 'point " + std::to_string(i) + ",3' -colors 8",
                name);
        frames += " " + name;
    }
    int rc = 0;
    Shell("cd '" + m_dir + "' && gifsicle --delay 10 --colors 16" + frames + " > anim.gif && gifsicle --explode anim.gif",
          &rc);
    ASSERT_EQ(rc, 0) << "gifsicle is needed";
    YBitmapList list;
    ASSERT_EQ(list.Load(const_cast<char *>((m_dir + "/anim.gif").c_str()), 24, ORDER_BGR, nullptr, nullptr), 1);
    ASSERT_EQ(list.GetItemsCount(), 10u);
    YMultimedia m;
    // The count of 10 matches the list's items, and the null first argument means that no file
    // name is given.
    ASSERT_EQ(m.ConvertFromBitmapList(nullptr, 10, 0, &list, nullptr, nullptr), 1);
    EXPECT_EQ(m.GetLength(), 10);
    // The result is opened as for editing, the same mode that Load takes as 1.
    EXPECT_EQ(m.GetOpenMode(), 1);
    EXPECT_EQ(list.GetItemsCount(), 10u) << "copied";
    for (int i = 0; i < 10; ++i) {
        char num[8];
        // gifsicle numbers the exploded files with three digits, so frame 4 is anim.gif.004.
        std::snprintf(num, sizeof num, "%03d", i);
        const std::vector<uint8_t> want = Rgb(m_dir + "/anim.gif." + num);
        struct_YORL_Bitmap bm{};
        ASSERT_EQ(m.GetBitmap(&bm, i), 1);
        std::vector<uint8_t> got(16 * 12 * 3);
        // A row is 16 x 3 = 48 bytes and the rows are stored without gaps, 576 bytes in all.
        for (int y = 0; y < 12; ++y) _pY_GetBitmapRow(&bm, got.data() + y * 48, y, 48);
        // The frame's pixels come as blue, green, red while Rgb gives red, green, blue, so the
        // first and third byte of each pixel change places.
        for (size_t k = 0; k + 2 < got.size(); k += 3) std::swap(got[k], got[k + 2]);
        EXPECT_EQ(got, want) << "frame " << i;
        _pY_FreeBitmap(&bm);
    }
}

} // namespace

namespace mmbyname {

// The members no other test calls, one row each: the status the class
// answers (and records), and what holds afterwards.
TEST_F(Multimedia, MembersAnswerAsTheLibraryDoes) {
    // The factory makes the object on the heap; the test owns it and deletes it at the end.
    YMultimedia *made = YMultimedia::Yorl_CreateYMultimedia();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->IsAllocated(), 0);
    Logging none;
    // Callbacks are on so that the names of the sound compressors reach the list that a row below
    // searches.
    none.EnableCallBack(1);
    YMultimedia play, edit;
    ASSERT_EQ(play.Load(Avi(), 0), 1);
    ASSERT_EQ(edit.Load(Avi(), 1), 1);
    std::ifstream in(m_avi, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty());
    tagCOMPRESSIONOPTS opts{};
    int format = -1;
    LONG pos = -1;
    const std::string wav = m_dir + "/rec.wav";
    char wavName[256];
    std::snprintf(wavName, sizeof wavName, "%s", wav.c_str());
    char mjpeg[] = "mjpeg", nosuch[] = "nosuch";
    WNDCLASSA wc;
    // The calls are kept as functions and not run while the table is built, unlike the table in
    // ChecksAndStatuses. Each then runs right after its own call, before the next row changes the
    // objects, so the order of the rows matters. An empty then means there is nothing further to
    // look at.
    struct Row {
        const char *what;
        std::function<int()> call;
        int want;
        std::function<void()> then;
    };
    const std::vector<Row> rows = {
        // without media
        {"mark a clip without media", [&] { return none.MarkClip(0, 1); }, -1017, {}},
        {"position without media", [&] { return none.GetCurrentPos(&pos); }, -1017, {}},
        {"default options without media", [&] { return none.GetDefaultCompressionOpts(&opts); }, -1017, {}},
        {"rate without media is still asked",
         [&] {
             // -5 stays in place if the library writes nothing, so a rate made up by the class
             // would hardly agree with it. The row compares the two rates exactly and answers 1
             // when they are the same.
             double asked = -5;
             _pY_MMGetRate(none.GetHandle(), &asked);
             return int(none.GetRate() == asked);
         },
         1, {}},
        {"sound compressors without media", [&] { return none.EnumAudioCompressors(); }, 1,
         [&] { EXPECT_NE(std::find(none.names.begin(), none.names.end(), "pcm_s16le"), none.names.end()); }},
        {"initialise the empty handle again", [&] { return none.Init(); }, 1, [&] { EXPECT_EQ(none.IsAllocated(), 0); }},
        {"stop a recording that never started", [&] { return none.StopRecord(); }, YX_MM_ERR_NOT_RECORDING, {}},
        // from memory, as from the file
        {"memory of null", [&] { return none.LoadMemory(nullptr, 10); }, -1002, {}},
        {"memory", [&] { return made->LoadMemory(bytes.data(), LONG(bytes.size())); }, 1,
         [&] {
             EXPECT_EQ(made->GetLength(), 8);
             EXPECT_EQ(made->GetWidth(), 112);
         }},
        {"a new load from memory drops the playback window",
         [&] {
             // The window is made inside the call and has to be gone by the time the second
             // LoadMemory returns.
             HWND w = made->CreateWin(m_host, 3, 0, 0, 0, 112, 72);
             EXPECT_TRUE(IsWindow(w));
             const int st = made->LoadMemory(bytes.data(), LONG(bytes.size()));
             EXPECT_FALSE(IsWindow(w));
             return st;
         },
         1, [&] { EXPECT_EQ(made->m_hWnd, nullptr); }},
        // playback: clip, time format, position, rate, balance, the window's helpers
        {"mark a clip", [&] { return play.MarkClip(2, 5); }, 1, {}},
        {"time format of null", [&] { return play.GetTimeFormatA(nullptr); }, -1002, {}},
        {"time format in milliseconds", [&] { return play.SetTimeFormat(1); }, 1,
         [&] {
             EXPECT_EQ(play.GetTimeFormatA(&format), 1);
             EXPECT_EQ(format, 1);
             // The format goes back to 0 because the next row sets and reads position 3 in frames;
             // left at 1, the unit would be milliseconds.
             play.SetTimeFormat(0);
         }},
        {"position", [&] { return play.SetCurrentPos(3); }, 1,
         [&] {
             EXPECT_EQ(play.GetCurrentPos(&pos), 1);
             EXPECT_EQ(pos, 3);
         }},
        {"rate", [&] { return play.SetRate(2.0); }, 1, [&] { EXPECT_DOUBLE_EQ(play.GetRate(), 2.0); }},
        {"balance", [&] { return play.SetBalance(-40); }, 1,
         [&] {
             EXPECT_EQ(play.GetBalance(), -40);
             // GetBalance answers the balance itself, so success shows only in the error list.
             EXPECT_EQ(YBase::GetErrorFromList(0), 1);
         }},
        {"balance without media still asked", [&] { return none.GetBalance(); }, 0, {}},
        {"message window of no window", [&] { return play.SetMessageWin(nullptr); }, -1002, {}},
        {"message window", [&] { return play.SetMessageWin(m_host); }, 1, {}},
        {"parent window of no window", [&] { return edit.SetParentWin(reinterpret_cast<HWND>(uintptr_t(0x1234))); }, -1002, {}},
        {"play extent", [&] { return play.SetPlayExt(m_host, 0, 0, 112, 72, 0); }, 1, {}},
        {"parent window", [&] { return play.SetParentWin(m_host); }, 1, {}},
        {"adjust the window", [&] { return play.AdjustWin(1, 2, 56, 36); }, 1, {}},
        {"hide the window", [&] { return play.SetWinVisible(0); }, 1, {}},
        {"default options", [&] { return play.GetDefaultCompressionOpts(&opts); }, 1,
         [&] {
             int32_t rate = 0;
             // The four bytes at offset 56 are copied out with memcpy, which needs neither a named
             // field nor a suitably aligned pointer.
             std::memcpy(&rate, reinterpret_cast<const char *>(&opts) + 56, sizeof rate);
             EXPECT_EQ(rate, 1152000);
         }},
        // editing: frames through the clipboard, streams
        {"copy in playback", [&] { return play.CopyFrames(0, 1, 1); }, -257, {}},
        {"copy past the end", [&] { return edit.CopyFrames(4, 5, 1); }, -1002, {}},
        {"copy flags 4", [&] { return edit.CopyFrames(0, 1, 4); }, -1002, {}},
        {"nothing to paste",
         [&] {
             // Emptying needs the clipboard open. It is done here so that frames left by anything
             // earlier cannot be pasted; the answer is then 0 and not an error code.
             OpenClipboard(nullptr);
             EmptyClipboard();
             CloseClipboard();
             return edit.PasteFrames(0, 1, 1);
         },
         0, [&] { EXPECT_EQ(edit.IsClipboardReady(), 0); }},
        {"copy two frames", [&] { return edit.CopyFrames(0, 2, 3); }, 1, [&] { EXPECT_EQ(edit.IsClipboardReady(), 1); }},
        {"paste them at 1", [&] { return edit.PasteFrames(1, 2, 3); }, 1,
         [&] {
             // Eight frames and two pasted make ten. The copies of frames 0 and 1 now stand at 1
             // and 2, so frames 0 and 1 must be the same picture.
             EXPECT_EQ(edit.GetLength(), 10);
             struct_YORL_Bitmap a{}, b{};
             ASSERT_EQ(edit.GetBitmap(&a, 0), 1);
             ASSERT_EQ(edit.GetBitmap(&b, 1), 1);
             std::vector<uint8_t> ra(112 * 3), rb(112 * 3);
             // Every seventh row is enough as a sample: rows 0, 7 and so on to 70, eleven of the
             // 72.
             for (int y = 0; y < 72; y += 7) {
                 _pY_GetBitmapRow(&a, ra.data(), y, 112 * 3);
                 _pY_GetBitmapRow(&b, rb.data(), y, 112 * 3);
                 EXPECT_EQ(ra, rb) << "row " << y;
             }
             _pY_FreeBitmap(&a);
             _pY_FreeBitmap(&b);
         }},
        {"paste in playback", [&] { return play.PasteFrames(0, 1, 1); }, -257, {}},
        {"active stream past the count", [&] { return edit.SetActive(5); }, -1002, {}},
        {"active stream 0", [&] { return edit.SetActive(0); }, 1, {}},
        {"delete a stream past the count", [&] { return edit.DeleteStream(4); }, -1002, {}},
        {"delete the video", [&] { return edit.DeleteStream(0); }, 1,
         [&] {
             UINT type = 0;
             // With stream 0 deleted its type can no longer be asked for. The row takes the video
             // out of edit, so a new row that needs edit's video has to go above it.
             EXPECT_EQ(edit.GetStreamType(0, &type), YX_MM_ERR_STREAM);
         }},
        {"delete in playback", [&] { return play.DeleteStream(0); }, YX_MM_ERR_NOT_EDIT, {}},
        // the dialog, as a message box
        {"about mjpeg",
         [&] {
             // Clearing the log makes the box entry 0 below. The answer is queued beforehand
             // because the box waits for one before DisplayDlg can return.
             YxTestUserLogClear();
             YxTestQueueMessageBoxAnswer(IDOK);
             return YMultimedia::DisplayDlg(m_host, mjpeg, 0, YX_MM_DLG_ABOUT);
         },
         1,
         [&] {
             YxTestUserLogEntry e{};
             ASSERT_TRUE(YxTestUserLogGet(0, &e));
             EXPECT_EQ(e.nKind, YX_USERLOG_MESSAGEBOX);
             EXPECT_EQ(e.hOwner, m_host);
             EXPECT_NE(std::string(e.szText).find("mjpeg"), std::string::npos);
         }},
        {"about an unknown compressor", [&] { return YMultimedia::DisplayDlg(m_host, nosuch, 0, YX_MM_DLG_ABOUT); },
         YX_MM_ERR_VIDEO_COMPRESSOR, {}},
        // a second of the tone device, as soxi reads it
        {"record", [&] { return made->StartRecord(wavName, 0, 4); }, 1,
         [&] {
             // The recording gets its sound from the simulated clock: 1000 ms pass, the pump lets
             // the data through, and only then is the recording stopped. soxi can read the rate
             // and sample size once StopRecord has finished the file.
             YxTestAdvanceClock(1000);
             YxTestPump();
             EXPECT_EQ(made->StopRecord(), 1);
             EXPECT_EQ(Shell("soxi -r '" + wav + "'"), "11025\n");
             EXPECT_EQ(Shell("soxi -b '" + wav + "'"), "16\n");
         }},
        // the window class by hand: registered once, unregistered, and
        // registered again by the next window that needs it
        {"register the registered class", [&] { return int(play.RegisterMultimediaWinClass()); }, 0,
         [&] { EXPECT_TRUE(GetClassInfoA(ClassLibInstanceForTest(), "YorlMultimediaControl", &wc)); }},
        {"unregister it", [&] { return int(play.UnRegisterMultimediaWinClass()); }, 1,
         [&] { EXPECT_FALSE(GetClassInfoA(ClassLibInstanceForTest(), "YorlMultimediaControl", &wc)); }},
        {"a window after that", [&] { return int(play.CreateWin(m_host, 4, 0, 0, 0, 112, 72) != nullptr); }, 1,
         [&] {
             // The unregistering in the row above could succeed only because no window of the
             // class was left; the one made had went with its second LoadMemory.
             EXPECT_EQ(YBase::GetErrorFromList(0), 1);
             EXPECT_TRUE(GetClassInfoA(ClassLibInstanceForTest(), "YorlMultimediaControl", &wc));
         }},
    };
    for (const Row &r : rows) {
        // The trace adds the row's name to failures inside call and then as well. An ASSERT in one
        // of those functions leaves only that function, so the loop goes on with the next row.
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(), r.want);
        if (r.then) r.then();
    }
    delete made;
}

} // namespace mmbyname
