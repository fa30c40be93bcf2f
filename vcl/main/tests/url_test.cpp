// URL downloads on loopback: a JPEG from python's http.server, a throttled
// server of the test's own that sends 1 KiB blocks, a missing file and a
// download stopped part way.
#include "imagekit.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MaxDiff;
using imagekit::Rgb;
using imagekit::Sh;

class UrlDownload : public ImageTest {
 protected:
  std::string P(const std::string &name) const { return dir + "/" + name; }
  void SetUp() override {
    ImageTest::SetUp();
    ASSERT_EQ(Sh("convert -size 160x120 plasma:fractal -seed 6 ppm:- | cjpeg -quality 90 > '" + P("pic.jpg") +
                 "' && djpeg -bmp '" + P("pic.jpg") + "' > '" + P("pic.bmp") + "'"),
              0);
  }
  void TearDown() override {
    delete img;  // a download still running stops before the server goes
    img = nullptr;
    for (FILE *f : servers_) {
      if (pids_.count(f)) kill(pids_[f], SIGTERM);
      pclose(f);
    }
    ImageTest::TearDown();
  }
  /* A server on 127.0.0.1 (port 0: the system's choice): its port. */
  int Serve(const std::string &command) {
    FILE *f = popen(("cd '" + dir + "' && sh -c 'echo $$; exec " + command + "' 2>&1").c_str(), "r");
    if (!f) return 0;
    servers_.push_back(f);
    char line[512];
    if (!fgets(line, sizeof line, f)) return 0;
    pids_[f] = atoi(line);
    while (fgets(line, sizeof line, f)) {
      const char *at = strstr(line, "port ");
      if (at) return atoi(at + 5);
    }
    return 0;
  }
  int HttpServer() { return Serve("python3 -u -m http.server 0 --bind 127.0.0.1"); }
  /* Sends the file in 1 KiB blocks, a pause after each. */
  int ThrottledServer(const std::string &file, int pause_ms) {
    const std::string script =
        "import socket,sys,time\n"
        "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1); s.bind(('127.0.0.1',0)); "
        "s.listen(4)\n"
        "print('port %d' % s.getsockname()[1], flush=True)\n"
        "data=open('" + file + "','rb').read()\n"
        "while True:\n"
        "  c,_=s.accept(); c.recv(65536)\n"
        "  c.sendall(b'HTTP/1.0 200 OK\\r\\nContent-Type: image/jpeg\\r\\nContent-Length: %d\\r\\n\\r\\n' % len(data))\n"
        "  try:\n"
        "    for i in range(0,len(data),1024):\n"
        "      c.sendall(data[i:i+1024]); time.sleep(" + std::to_string(pause_ms / 1000.0) + ")\n"
        "  except OSError: pass\n"
        "  c.close()\n";
    {
      std::ofstream(P("slow.py")) << script;
    }
    return Serve("python3 -u slow.py");
  }
  /* The message loop until the download ends (or 20 s). */
  void Pump(const std::function<void()> &each = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!complete && std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      if (each) each();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  static std::u16string Wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }
  std::vector<FILE *> servers_;
  std::map<FILE *, int> pids_;
  std::vector<TReadyState> states;
  bool complete = false;
  void Watch() {
    img->OnReadyStateChanged = [this](vcl::TObject *, TReadyState s) {
      states.push_back(s);
      if (s == rsComplete) complete = true;
    };
  }
  /* The file's pixels as a load of the file gives them. */
  std::vector<BYTE> Oracle(const char *name = "pic.jpg") {
    auto *c = new TYORLImage(form);
    EXPECT_EQ(c->Load(P(name), 0, 1, 1), 1);
    auto px = Rgb(c->GetBitmap());
    delete c;
    return px;
  }
};

// The states loading and complete, and the file's pixels at the end.
TEST_F(UrlDownload, AJpegFromHttpServer) {
  const int port = HttpServer();
  ASSERT_GT(port, 0);
  Watch();
  img->SetBitmapDataPath(Wide("http://127.0.0.1:" + std::to_string(port) + "/pic.jpg"));
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_FALSE(img->DownloadFinished());
  Pump();
  ASSERT_TRUE(complete);
  EXPECT_EQ(states, (std::vector<TReadyState>{rsLoading, rsComplete}));
  ASSERT_TRUE(img->ImagePresent());
  EXPECT_EQ(Rgb(img->GetBitmap()), Oracle());
  // within the JPEG's tolerance of libjpeg's own decode
  int w = 0, h = 0;
  ASSERT_EQ(Sh("djpeg -ppm '" + P("pic.jpg") + "' > '" + P("pic.ppm") + "'"), 0);
  EXPECT_LE(MaxDiff(Rgb(img->GetBitmap()), imagekit::Ppm(P("pic.ppm"), &w, &h)), 24);
  EXPECT_TRUE(img->DownloadFinished());
  EXPECT_FALSE(img->FeedLoadRunning());
}

// 1 KiB blocks: the rows arrive a few at a time while the download runs,
// and the image is whole at the end.
TEST_F(UrlDownload, ThrottledBlocksGrowTheImage) {
  const int port = ThrottledServer("pic.bmp", 3);
  ASSERT_GT(port, 0);
  Watch();
  std::vector<int> rows;
  img->SetBitmapDataPath(Wide("http://127.0.0.1:" + std::to_string(port) + "/pic.bmp"));
  Pump([&] {
    if (img->FeedLoadRunning() && (rows.empty() || rows.back() != img->ProgressLineCount))
      rows.push_back(img->ProgressLineCount);
  });
  ASSERT_TRUE(complete);
  EXPECT_GE(rows.size(), 10u) << "the rows came all at once";
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i], rows[i - 1]);
  ASSERT_TRUE(img->ImagePresent());
  EXPECT_EQ(Rgb(img->GetBitmap()), Oracle("pic.bmp"));
}

// The binding's figures reach OnStatus while the blocks arrive: a share of
// the length that grows block by block up to 100. (An uncompressed TIFF is
// read once whole, so the rows' own figures follow, from 0 again.)
TEST_F(UrlDownload, ProgressOfTheBlocksReachesOnStatus) {
  ASSERT_EQ(Sh("convert '" + P("pic.bmp") + "' -compress none '" + P("pic.tif") + "'"), 0);
  const int port = ThrottledServer("pic.tif", 3);
  ASSERT_GT(port, 0);
  Watch();
  std::vector<int> seen;
  bool during = false;
  img->OnStatus = [&](vcl::TObject *, int p) {
    if (seen.empty()) during = !img->DownloadFinished();
    seen.push_back(p);
  };
  img->SetStatus(true);
  img->SetBitmapDataPath(Wide("http://127.0.0.1:" + std::to_string(port) + "/pic.tif"));
  Pump();
  ASSERT_TRUE(complete);
  ASSERT_TRUE(img->ImagePresent());
  EXPECT_EQ(Rgb(img->GetBitmap()), Oracle("pic.tif"));
  EXPECT_TRUE(during);
  const auto end = std::find(seen.begin(), seen.end(), 100);
  ASSERT_NE(end, seen.end()) << "no 100";
  const std::vector<int> download(seen.begin(), end + 1);
  EXPECT_GE(download.size(), 20u) << "the figures came all at once";
  EXPECT_LT(download.front(), 5);
  for (size_t i = 1; i < download.size(); ++i) EXPECT_GT(download[i], download[i - 1]) << i;
}

// A missing file and a stop part way leave the control empty; an empty
// path clears the image and answers 0.
TEST_F(UrlDownload, MissingFileAndStopLeaveNothing) {
  const int port = HttpServer();
  ASSERT_GT(port, 0);
  Watch();
  img->SetEnableMethodErrors(false);
  img->SetBitmapDataPath(Wide("http://127.0.0.1:" + std::to_string(port) + "/none.jpg"));
  Pump();
  ASSERT_TRUE(complete);
  EXPECT_FALSE(img->ImagePresent());
  EXPECT_EQ(img->BitmapList(), nullptr);

  const int slow = ThrottledServer("pic.bmp", 20);
  ASSERT_GT(slow, 0);
  complete = false;
  states.clear();
  img->SetBitmapDataPath(Wide("http://127.0.0.1:" + std::to_string(slow) + "/pic.bmp"));
  bool stopped_part_way = false;
  Pump([&] {
    if (img->FeedLoadRunning() && img->ProgressLineCount > 0 && !complete) {
      stopped_part_way = img->ProgressLineCount < 120;
      img->StopDownLoading();
    }
  });
  EXPECT_TRUE(stopped_part_way);
  ASSERT_TRUE(complete);
  EXPECT_EQ(states.back(), rsComplete);
  EXPECT_FALSE(img->ImagePresent());
  EXPECT_EQ(img->BitmapList(), nullptr);
  EXPECT_FALSE(img->FeedLoadRunning());

  img->SetBitmapDataPath(u"");
  EXPECT_EQ(img->LastError(), 0);
  EXPECT_FALSE(img->ImagePresent());
}

// The callback's progress codes: downloading data as a share of the
// maximum, the end of the data as 100.
TEST_F(UrlDownload, ProgressCodes) {
  std::vector<int> seen;
  img->OnStatus = [&](vcl::TObject *, int p) { seen.push_back(p); };
  img->SetStatus(true);
  auto *cb = new TBindStatusCallBack(img);
  cb->OnProgress(30, 120, 5, nullptr);
  cb->OnProgress(7, 0, 5, nullptr);
  cb->OnProgress(1, 2, 3, nullptr);
  cb->OnProgress(0, 0, 10, nullptr);
  EXPECT_EQ(seen, (std::vector<int>{25, 0, 100}));
  LONG priority = 0;
  EXPECT_EQ(cb->GetPriority(&priority), E_NOTIMPL);
  EXPECT_EQ(cb->OnObjectAvailable(IID_IUnknown, nullptr), E_NOTIMPL);
  DWORD bindf = 0;
  EXPECT_EQ(cb->GetBindInfo(&bindf, nullptr), S_OK);
  EXPECT_EQ(bindf, 3u);
  cb->Release();
}
