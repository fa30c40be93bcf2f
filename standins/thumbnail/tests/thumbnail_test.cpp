// The thumbnail library's walk over a folder made here: the order of the
// files against find and C-locale sort, the filter, the statuses, the pages
// against tiffinfo and the thumbnails against ImageMagick's.
#include <yx/yxthumbnail.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs a shell command and returns what it wrote to standard output; standard error is not
// captured. The pipe is read to its end before pclose, which waits for the child and gives its
// wait status, so a zero in pStatus means the shell exited with 0.
std::string Sh(const std::string &command, int *pStatus = nullptr) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (pStatus) *pStatus = rc;
    return out;
}

// Splits tool output into lines and drops empty ones, so the newline that ends the output adds no
// entry to a list compared with Names.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// One call of the callback, copied in full: neither the name pointer nor the bitmap is kept after
// Record returns.
struct Visit {
    std::string file;
    int status;
    int percent;
    int width, height;
    std::vector<uint8_t> rgb; // the thumbnail, top row first
};

// Passed as pUserData, so each walk fills its own list of visits.
struct Walk {
    std::vector<Visit> visits;
    int stopAfter = -1; // answer 0 on that visit
};

// The callback given to Y_BrowseDir. It copies the pixels out because the walk frees the bitmap as
// soon as this function returns. Calls without a thumbnail are recorded too, with size 0 x 0 and
// no pixels.
int Record(struct_YORL_Bitmap *pThumbnail, char *pszFile, struct_file_information *, int nStatus, int nPercent,
           void *pUserData) {
    auto *walk = static_cast<Walk *>(pUserData);
    Visit v{pszFile, nStatus, nPercent, 0, 0, {}};
    if (pThumbnail) {
        v.width = pThumbnail->nWidth;
        v.height = pThumbnail->nHeight;
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) {
                // The row comes before the column in this call. The colour holds red in its low
                // byte, so the shifts by 0, 8 and 16 store R, G, B, the order of the rgb: file
                // that the ImageMagick comparison reads.
                const uint32_t c = Y_GetPixelColor(pThumbnail, y, x);
                v.rgb.insert(v.rgb.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
            }
    }
    walk->visits.push_back(std::move(v));
    // The index of the visit just stored is compared, so stopAfter 0 ends the walk at the first
    // call. The default -1 matches no index, as the list holds at least one visit here.
    return int(walk->visits.size()) - 1 == walk->stopAfter ? 0 : 1;
}

class Folder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/yxthumbXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        s_dir = dir;
        int rc = 0;
        // The commands are chained with &&, so one that fails skips the rest and leaves rc
        // nonzero. The set covers an upper-case name, a file with three pages, a text file, a
        // cut-off picture without read permission, a sub-folder and a link to it.
        Sh("cd " + s_dir +
                " && convert -size 120x90 gradient:red-blue photo.jpg"
                " && convert -size 60x40 xc:lime -fill black -draw 'rectangle 5,5 30,20' Zebra.GIF"
                " && convert -size 50x50 xc:red -size 50x50 xc:lime -size 50x50 xc:blue pages.tif"
                " && printf 'just text\\n' > notes.txt"
                " && head -c 300 photo.jpg > broken.jpg && chmod 000 broken.jpg"
                " && mkdir sub && convert -size 30x70 xc:yellow sub/b.png && convert -size 20x20 xc:white sub/a.jpg"
                " && ln -s sub linked",
            &rc);
        ASSERT_EQ(rc, 0) << "ImageMagick is needed";
    }
    static void TearDownTestSuite() { Sh("rm -rf '" + s_dir + "'"); }

    // Distinct file names in visiting order.
    static std::vector<std::string> Names(const Walk &walk) {
        // Only neighbouring repeats are merged. A file's calls follow one another, so loading and
        // done give one name, while a file visited again later in the walk would show up twice.
        std::vector<std::string> out;
        for (const auto &v : walk.visits)
            if (out.empty() || out.back() != v.file) out.push_back(v.file);
        return out;
    }
    // Fixes the arguments the tests don't vary: an 80 x 80 box, 24 bits, aspect kept, a background
    // of 190 grey, no stamp and no resampling. The walk reports to Record through the given Walk.
    static int Browse(Walk &walk, const char *filter, UINT sub, UINT expand, UINT force = 0, LONG maxDisk = 0,
                      UINT stopOnError = 0) {
        return Y_BrowseDir(s_dir.c_str(), filter, 80, 80, 24, 0, 1, force, RGB(190, 190, 190), 0, 0, stopOnError,
                           sub, expand, maxDisk, 0, &Record, &walk);
    }
    static std::string s_dir;
};
std::string Folder::s_dir;

TEST_F(Folder, OrderIsCByteOrderThenSubFolders) {
    // With -type f, find leaves out both the sub-folder and the link to it. LC_ALL=C sorts by
    // bytes, so Zebra.GIF comes before broken.jpg, which a locale's own order could turn round.
    const auto own = Lines(Sh("find " + s_dir + " -maxdepth 1 -type f | LC_ALL=C sort"));
    const auto sub = Lines(Sh("find " + s_dir + "/sub -maxdepth 1 -type f | LC_ALL=C sort"));
    // Zebra.GIF, broken.jpg, notes.txt, pages.tif and photo.jpg; the count keeps an empty find
    // result from passing as a match.
    ASSERT_EQ(own.size(), 5u);
    Walk flat, deep;
    EXPECT_EQ(Browse(flat, nullptr, 0, 0), 1);
    EXPECT_EQ(Names(flat), own);
    EXPECT_EQ(Browse(deep, "", 1, 0), 1);
    std::vector<std::string> all = own;
    all.insert(all.end(), sub.begin(), sub.end());
    // the link to the sub-folder is not walked again
    EXPECT_EQ(Names(deep), all);
}

TEST_F(Folder, FilterIsPatternsWithoutCase) {
    // Names are listed in walking order, not in the order of the patterns: notes.txt comes before
    // pages.tif although *.TIF is the first pattern. The blanks around that pattern have to be
    // trimmed for it to match. A filter that matches nothing still returns 1, with no visits.
    const struct {
        const char *filter;
        std::vector<std::string> names;
    } cases[] = {
        {"*.jpg", {"broken.jpg", "photo.jpg", "sub/a.jpg"}},
        {"*.gif;*.PNG", {"Zebra.GIF", "sub/b.png"}},
        {" *.TIF ; *.txt", {"notes.txt", "pages.tif"}},
        {"*.none", {}},
    };
    for (const auto &c : cases) {
        Walk walk;
        EXPECT_EQ(Browse(walk, c.filter, 1, 0), 1) << c.filter;
        std::vector<std::string> want;
        for (const auto &n : c.names) want.push_back(s_dir + "/" + n);
        EXPECT_EQ(Names(walk), want) << c.filter;
    }
}

TEST_F(Folder, StatusesOfEachFile) {
    Walk walk;
    ASSERT_EQ(Browse(walk, nullptr, 0, 0), 1);
    for (const auto &v : walk.visits) SCOPED_TRACE(v.file);
    // a picture: loading then its thumbnail; a failure: the load's status
    auto statuses = [&](const std::string &name) {
        // Collects every status reported for one file, in call order.
        std::vector<int> out;
        for (const auto &v : walk.visits)
            if (v.file == s_dir + "/" + name) out.push_back(v.status);
        return out;
    };
    EXPECT_EQ(statuses("photo.jpg"), (std::vector<int>{BROWSE_LOADING, BROWSE_DONE}));
    EXPECT_EQ(statuses("Zebra.GIF"), (std::vector<int>{BROWSE_LOADING, BROWSE_DONE}));
    // A text file fails when its information is read, before any loading call, so the failure is
    // its single visit.
    ASSERT_EQ(statuses("notes.txt").size(), 1u);
    EXPECT_LT(statuses("notes.txt")[0], 0);
    // Only the last status counts here, so the test holds whether the damaged file fails at its
    // information or at its load.
    ASSERT_FALSE(statuses("broken.jpg").empty());
    EXPECT_LT(statuses("broken.jpg").back(), 0);
    // The last file reports (i + 1) * 100 / total with i + 1 equal to total, which is exactly 100.
    EXPECT_EQ(walk.visits.back().percent, 100);
    for (const auto &v : walk.visits)
        if (v.status == BROWSE_DONE) EXPECT_FALSE(v.rgb.empty()) << v.file;

    // files over the disk limit are skipped with status 3, no thumbnail
    Walk small;
    // The 200 is the disk limit in bytes; the zeros before it are the sub-folder, expansion and
    // force switches.
    ASSERT_EQ(Browse(small, "*.jpg;*.gif", 0, 0, 0, 200), 1);
    for (const auto &v : small.visits) {
        if (v.file.find("photo.jpg") != std::string::npos) EXPECT_EQ(v.status, BROWSE_SKIPPED);
        // Pixels may come with BROWSE_DONE alone; a skipped or failed file has none.
        EXPECT_TRUE(v.rgb.empty() || v.status == BROWSE_DONE);
    }
}

TEST_F(Folder, StopOnErrorAndAnswersEndTheWalk) {
    Walk errors;
    // The final 1 is stopOnError. broken.jpg sorts before notes.txt and photo.jpg, so the walk has
    // to end on its first file and return that file's negative status.
    const int status = Browse(errors, "*.jpg;*.txt", 0, 0, 0, 0, 1);
    EXPECT_LT(status, 0);
    EXPECT_EQ(Names(errors), std::vector<std::string>{s_dir + "/broken.jpg"});

    Walk stopped;
    // The callback answers 0 at the first loading call, and the walk hands that same 0 back as its
    // result.
    stopped.stopAfter = 0;
    EXPECT_EQ(Browse(stopped, nullptr, 1, 0), 0);
    EXPECT_EQ(stopped.visits.size(), 1u);
}

TEST_F(Folder, ExpansionGivesOneThumbnailPerPage) {
    // tiffinfo prints one such heading for each page, so the count of matching lines is the page
    // count. If the tool is absent the count is 0 and the assertion below stops the test.
    const std::string info = Sh("tiffinfo " + s_dir + "/pages.tif 2>/dev/null | grep -c 'TIFF Directory'");
    const int pages = std::atoi(info.c_str());
    ASSERT_EQ(pages, 3);
    // The same file is walked both ways: without expansion page 1 alone gives a thumbnail, with it
    // each of the three pages does.
    for (UINT expand : {0u, 1u}) {
        Walk walk;
        ASSERT_EQ(Browse(walk, "*.tif", 0, expand), 1);
        std::vector<std::vector<uint8_t>> thumbs;
        for (const auto &v : walk.visits)
            if (v.status == BROWSE_DONE) thumbs.push_back(v.rgb);
        ASSERT_EQ(int(thumbs.size()), expand ? pages : 1);
        if (expand) {
            // red, lime, blue pages
            const uint8_t want[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
            // Each page is one flat colour, so the first pixel, bytes 0 to 2, is enough to tell
            // the pages apart and to prove their order.
            for (int p = 0; p < 3; ++p)
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(thumbs[p][k], want[p][k], 2) << p;
        }
    }
}

TEST_F(Folder, ForcedThumbnailIsImageMagicksWithinEightLevels) {
    // The plain file name serves as the filter; having no wildcards, it selects just that file.
    for (const char *name : {"photo.jpg", "Zebra.GIF"}) {
        Walk walk;
        ASSERT_EQ(Browse(walk, name, 0, 0, 1), 1);
        const Visit *done = nullptr;
        for (const auto &v : walk.visits)
            if (v.status == BROWSE_DONE) done = &v;
        ASSERT_NE(done, nullptr) << name;
        // The forced size gives the full box even where the picture's shape differs: 120 x 90
        // scales to 80 x 60, which leaves 10 rows of background above and below.
        ASSERT_EQ(done->width, 80);
        ASSERT_EQ(done->height, 80);
        const std::string oracle = s_dir + "/oracle.rgb";
        int rc = 0;
        // Builds the same picture with ImageMagick: fit into the box, centre, fill the rest with
        // grey. The borders are compared too, so this grey has to agree with the background that
        // Browse passes.
        Sh("convert '" + s_dir + "/" + name +
                "' -thumbnail 80x80 -background grey -gravity center -extent 80x80 -depth 8 rgb:'" + oracle + "'",
            &rc);
        ASSERT_EQ(rc, 0);
        std::ifstream in(oracle, std::ios::binary);
        const std::vector<uint8_t> want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Both sides hold 80 * 80 * 3 = 19200 bytes; the loop below indexes both with one counter,
        // so unequal sizes must stop here.
        ASSERT_EQ(want.size(), done->rgb.size());
        double sum = 0;
        for (size_t i = 0; i < want.size(); ++i) sum += std::abs(int(want[i]) - int(done->rgb[i]));
        // The bound is on the mean difference per channel byte, so single pixels, as at edges, may
        // differ by more than 8.
        EXPECT_LE(sum / double(want.size()), 8.0) << name;
    }
}

// Both calls must fail before the callback runs. Record would dereference the null user data of
// the first one, and the second checks that no visit was stored.
TEST(Browse, BadArguments) {
    EXPECT_EQ(Y_BrowseDir(nullptr, nullptr, 80, 80, 24, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, &Record, nullptr),
              YX_ERR_PARAMETER);
    Walk walk;
    EXPECT_EQ(Y_BrowseDir("/nonexistent/folder", nullptr, 80, 80, 24, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, &Record, &walk),
              YX_ERR_OPEN);
    EXPECT_TRUE(walk.visits.empty());
}

} // namespace
