// Annotations downloaded by AnnDataPath from servers on loopback: python's
// own http.server, and a small one that sends its file in chunks and ends
// with an empty chunk. Either way the download ends at the binding's last
// notification, which here brings no bytes.
#include "fixture.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using namespace annfixture;

// A server started in dir that prints its port on its first line; stopped when done.
class Server {
public:
    Server(const std::string &dir, const std::string &command) : m_dir(dir) {
        const std::string log = dir + "/server.log";
        std::remove(log.c_str());
        const std::string line = "cd '" + dir + "' && env HOME='" + dir + "' " + command + " > '" + log +
                                 "' 2>&1 & echo $! > '" + dir + "/server.pid'";
        if (std::system(line.c_str()) != 0) return;
        for (int i = 0; i < 250 && !m_port; ++i) {
            std::ifstream f(log);
            const std::string s((std::istreambuf_iterator<char>(f)), {});
            const size_t k = s.find("port ");
            if (k != std::string::npos) m_port = std::atoi(s.c_str() + k + 5);
            if (!m_port) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Server() { std::system(("kill $(cat '" + m_dir + "/server.pid') 2>/dev/null").c_str()); }
    std::u16string Url(const std::string &path) const {
        const std::string u = "http://127.0.0.1:" + std::to_string(m_port) + path;
        return std::u16string(u.begin(), u.end());
    }
    int Port() const { return m_port; }

private:
    std::string m_dir;
    int m_port = 0;
};

// Serves every file of its folder in chunks of 100 bytes (the last one
// empty), a short pause between them.
const char kChunkedServer[] = R"PY(
import http.server, os, sys, time
class Chunks(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_GET(self):
        name = os.path.basename(self.path)
        if not os.path.isfile(name):
            self.send_error(404)
            return
        data = open(name, 'rb').read()
        self.send_response(200)
        self.send_header('Transfer-Encoding', 'chunked')
        self.send_header('Connection', 'close')
        self.end_headers()
        for i in range(0, len(data), 100):
            part = data[i:i + 100]
            self.wfile.write(b'%x\r\n%s\r\n' % (len(part), part))
            self.wfile.flush()
            time.sleep(0.01)
        self.wfile.write(b'0\r\n\r\n')
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(('127.0.0.1', 0), Chunks)
print('port', s.server_address[1], flush=True)
s.serve_forever()
)PY";

class DataPath : public Annotate {
protected:
    // A rectangle saved as an annotation file, then the annotations cleared.
    void SaveNotes() {
        Attach();
        const LONG h = Rectangle(10, 20, 50, 40);
        ASSERT_NE(h, 0);
        const std::string file = dir + "/notes.ann";
        const std::u16string wfile(file.begin(), file.end());
        BSTR b = SysAllocString(wfile.c_str());
        SHORT ret = -1;
        ASSERT_EQ(ann->AnnSave(b, ANN_FMT_NATIVE, VARIANT_FALSE, &ret), S_OK);
        SysFreeString(b);
        ASSERT_EQ(ret, 0);
        ASSERT_EQ(ann->put_AnnContainer(0), S_OK); // an empty container reads as 0
        ASSERT_EQ(Container(), 0);
    }
    // Downloads url and waits for the rectangle to arrive.
    bool Download(const std::u16string &url) {
        BSTR b = SysAllocString(url.c_str());
        SHORT ret = -1;
        EXPECT_EQ(ann->AnnDataPath(b, &ret), S_OK);
        SysFreeString(b);
        EXPECT_EQ(ret, 0);
        return host->PumpUntil([&] { return Container() != 0; }, 5000);
    }
    void ExpectTheRectangle() {
        LONG first = 0;
        ANNHANDLE item = nullptr;
        Y_AnnGetItem(reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(Container()))), &item);
        first = static_cast<LONG>(reinterpret_cast<uintptr_t>(item));
        ASSERT_NE(first, 0);
        EXPECT_EQ(Rect(first), (std::vector<float>{10, 20, 40, 20}));
    }
    // Temporary files the downloads left in the folder.
    int LeftOver() {
        int n = 0;
        if (DIR *d = opendir(temp.c_str())) {
            while (dirent *e = readdir(d)) n += std::strncmp(e->d_name, "Ann", 3) == 0;
            closedir(d);
        }
        return n;
    }
    void UseOwnTemp() {
        temp = dir + "/temp";
        std::system(("mkdir -p '" + temp + "'").c_str());
        setenv("TMPDIR", temp.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        Annotate::TearDown();
    }
    std::string temp;
};

TEST_F(DataPath, LoadsFromPythonsHttpServer) {
    ASSERT_NO_FATAL_FAILURE(SaveNotes());
    UseOwnTemp();
    Server server(dir, "/usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1");
    ASSERT_GT(server.Port(), 0);
    ASSERT_TRUE(Download(server.Url("/notes.ann")));
    ExpectTheRectangle();
    EXPECT_EQ(LeftOver(), 0);
}

TEST_F(DataPath, LoadsWhenTheLastChunkIsEmpty) {
    ASSERT_NO_FATAL_FAILURE(SaveNotes());
    UseOwnTemp();
    {
        std::ofstream(dir + "/chunks.py") << kChunkedServer;
    }
    Server server(dir, "/usr/bin/python3 -u chunks.py");
    ASSERT_GT(server.Port(), 0);
    std::ifstream f(dir + "/notes.ann", std::ios::binary);
    ASSERT_GT(std::string((std::istreambuf_iterator<char>(f)), {}).size(), 100u); // more than one chunk
    ASSERT_TRUE(Download(server.Url("/notes.ann")));
    ExpectTheRectangle();
    EXPECT_EQ(LeftOver(), 0);

    // a page that is not there loads nothing and keeps what is shown
    BSTR b = SysAllocString(server.Url("/missing.ann").c_str());
    SHORT ret = -1;
    EXPECT_EQ(ann->AnnDataPath(b, &ret), S_OK);
    SysFreeString(b);
    EXPECT_EQ(ret, 0);
    host->PumpUntil([] { return false; }, 300);
    ExpectTheRectangle();
    EXPECT_EQ(LeftOver(), 0);
}

TEST_F(DataPath, AUrlThatCannotBeBoundFailsAtOnce) {
    Attach();
    BSTR b = SysAllocString(u"gopher://127.0.0.1/notes.ann");
    SHORT ret = -1;
    EXPECT_EQ(ann->AnnDataPath(b, &ret), S_OK);
    EXPECT_EQ(ret, 20000);
    ann->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(ann->AnnDataPath(b, &ret), Mapped(0));
    SysFreeString(b);
}

} // namespace
