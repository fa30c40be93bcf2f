// What the engine keeps per handle, shared by its entry points, the
// recognition thread and the markup writer.
#ifndef YX_OCRENGINE_INTERNAL_H
#define YX_OCRENGINE_INTERNAL_H

#include "ocrengine.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Pix;
namespace tesseract {
class TessBaseAPI;
}

namespace icr {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // pixels, right and bottom exclusive
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    void Join(const Box &b) {
        if (b.Empty()) return;
        if (Empty()) { *this = b; return; }
        left = std::min(left, b.left);
        top = std::min(top, b.top);
        right = std::max(right, b.right);
        bottom = std::max(bottom, b.bottom);
    }
};

struct Word {
    std::string text;             // 8-bit characters (the markup's set)
    std::string recognized;       // as the engine first read it, for training
    std::vector<int> charConf;    // per character, 0-100
    Box box;
    int conf = 0;
    int points = 10;
    bool checked = false;         // answered by the verifier
};

struct Line {
    Box box;
    std::vector<Word> words;
    bool paragraphEnd = false;
};

struct Block {
    Box box;
    bool image = false;
    std::vector<Line> lines;
};

struct Token {
    int kind = 0;
    std::string name;
    std::string text;             // the recognized markup of a text token
    bool page = false;            // the preprocessed page (IcrMakePageToken)
};

struct Region {
    Box box;
    int type = ICR_RGN_ANY;
    int flavor = 0;
};

struct Engine {
    std::mutex mu;
    std::condition_variable cv;
    bool session = false;
    int lastError = 0;
    int settings[ICR_SET_COUNT] = {};
    std::string strings[ICR_SET_COUNT];
    int preprocess = 0;

    // languages and the Tesseract instance made for them
    uint32_t languages = 0;
    std::string languageCodes;     // "eng+deu"
    std::unique_ptr<tesseract::TessBaseAPI> api;
    std::string apiCodes;          // what api was made for ("" none)
    std::string apiWords;          // the user words it was made with
    bool imageSet = false;

    // user lexicons (handle -> words) and training (recognized -> corrected)
    std::map<int, std::vector<std::string>> lexicons;
    int nextLexicon = 0;
    std::map<std::string, std::string> training;
    std::string scratch;           // private folder for the user-words file

    std::map<int, Token> tokens;
    int nextToken = 1;
    std::map<int, Box> regionBoxes;
    int nextRegion = 1;
    std::map<int, Region> regions; // by zone index

    // image hand-over
    IcrImageInfo source{};
    bool sourceSet = false;
    bool imageBegun = false;
    Pix *page = nullptr;           // the preprocessed 1-bit page
    int xres = 300, yres = 300;

    // recognition
    int output = 0;                // text token
    std::thread worker;
    int state = ICR_STATE_IDLE;
    int reason = 0;
    int progress = 0;
    int observedProgress = -1;     // the progress a state query last gave
    int progressScale = 99;        // what recognition may reach of 100
    std::atomic<bool> stop{false};

    // verifier
    std::vector<uint32_t> question;
    IcrBoxes questionBoxes{};
    std::string answer;
    bool answered = false;
    bool haveAnswer = false;
    int command = 0;

    ~Engine();
};

// Latin-1 characters (and the markup's codes 129-139 for typographic
// quotes, dashes and bullets) from UTF-8.
std::string ToMarkupCharacters(const char *utf8);
// The markup of one recognized page (boxes in 1/254 inch).
std::string WriteMarkup(const std::vector<Block> &blocks, int width, int height, int xres, int yres);

}  // namespace icr

#endif
