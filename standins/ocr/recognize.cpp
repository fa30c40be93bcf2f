// Recognition on the engine's own thread: Tesseract reads the page (or the
// text regions), training corrections are applied, the verifier blocks on
// every questionable word until it is answered, and the markup is kept in
// the output token.
#include "engine_internal.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <memory>

namespace icr {

namespace {

// The recognizer hands its cancel callback a single pointer, so this pairs the engine with the
// descriptor whose progress is read. Both live on Run's stack and outlast the Recognize calls that
// use them.
struct Monitor {
    Engine *e;
    tesseract::ETEXT_DESC *desc;
};

// Returning true ends the recognition under way. The callback takes the engine's mutex itself, so
// Run must have released it before Recognize, or the two would deadlock.
bool Cancel(void *p, int) {
    Monitor *m = static_cast<Monitor *>(p);
    std::lock_guard<std::mutex> lock(m->e->mu);
    // The reading is scaled to recognition's share: with a scale of 90, a reading of 50 publishes
    // 45. A reading no higher than the published one is dropped, so a poller never sees the figure
    // fall during a run.
    int progress = m->desc->progress * m->e->progressScale / 100;
    if (progress > m->e->progress) {
        m->e->progress = progress;
        m->e->cv.notify_all();
    }
    return m->e->stop.load();
}

Box BoxAt(const tesseract::PageIterator &it, tesseract::PageIteratorLevel level) {
    Box b;
    if (!it.BoundingBox(level, &b.left, &b.top, &b.right, &b.bottom)) return Box{};
    return b;
}

// Appends to blocks, so that one call for each text rectangle adds to what the earlier calls
// found.
void Collect(tesseract::TessBaseAPI &api, int yres, std::vector<Block> &blocks) {
    std::unique_ptr<tesseract::ResultIterator> ri(api.GetIterator());
    if (!ri) return;
    using tesseract::RIL_BLOCK;
    using tesseract::RIL_PARA;
    using tesseract::RIL_SYMBOL;
    using tesseract::RIL_TEXTLINE;
    using tesseract::RIL_WORD;
    ri->Begin();
    Block *block = nullptr;
    Line *line = nullptr;
    do {
        // In a do-while, continue goes on to the loop condition, so the iterator still moves to
        // the next word.
        if (ri->Empty(RIL_WORD)) continue;
        if (!block || ri->IsAtBeginningOf(RIL_BLOCK)) {
            blocks.emplace_back();
            block = &blocks.back();
            block->box = BoxAt(*ri, RIL_BLOCK);
            // The line pointer belongs to the previous block; clearing it makes the next test open
            // a line in the new one.
            line = nullptr;
        }
        if (!line || ri->IsAtBeginningOf(RIL_TEXTLINE)) {
            block->lines.emplace_back();
            line = &block->lines.back();
            line->box = BoxAt(*ri, RIL_TEXTLINE);
        }
        Word w;
        std::unique_ptr<char[]> text(ri->GetUTF8Text(RIL_WORD));
        w.box = BoxAt(*ri, RIL_WORD);
        w.conf = int(std::lround(ri->Confidence(RIL_WORD)));
        float rowHeight = 0, desc = 0, asc = 0;
        ri->RowAttributes(&rowHeight, &desc, &asc);
        // Pixel height becomes points at 72 to the inch: a 50 pixel row at 300 dpi gives 12. An
        // unknown resolution counts as 300, and the size is at least 1.
        w.points = std::max(1, int(std::lround(rowHeight * 72.0f / float(yres > 0 ? yres : 300))));
        // per character confidences: each symbol may give more than one character
        tesseract::ResultIterator sym(*ri);
        // The symbols are walked on a copy, so the outer iterator stays on its word.
        do {
            std::unique_ptr<char[]> s(sym.GetUTF8Text(RIL_SYMBOL));
            std::string chars = ToMarkupCharacters(s ? s.get() : "");
            int conf = int(std::lround(sym.Confidence(RIL_SYMBOL)));
            w.text += chars;
            // One confidence is kept for each byte of text, since Verify indexes both by the same
            // position. A symbol that turns into two characters at 80 adds two entries of 80.
            w.charConf.insert(w.charConf.end(), chars.size(), conf);
        } while (!sym.IsAtFinalElement(RIL_WORD, RIL_SYMBOL) && sym.Next(RIL_SYMBOL));
        if (w.text.empty()) w.text = ToMarkupCharacters(text ? text.get() : "");
        w.charConf.resize(w.text.size(), w.conf);
        // The engine's own reading is kept apart from later corrections: it is the key under which
        // training is stored and what an undo restores.
        w.recognized = w.text;
        // Set before the empty-text test, so a paragraph still ends when its last word gave no
        // text.
        if (ri->IsAtFinalElement(RIL_PARA, RIL_WORD)) line->paragraphEnd = true;
        if (!w.text.empty()) line->words.push_back(std::move(w));
    } while (ri->Next(RIL_WORD));
}

// A word is addressed by line and position. Removing a word shifts those after it, so the list has
// to be built again after a join.
struct Slot {
    Line *line;
    size_t index;
    Word &word() const { return line->words[index]; }
};

std::vector<Slot> Slots(std::vector<Block> &blocks) {
    std::vector<Slot> out;
    for (auto &b : blocks)
        for (auto &l : b.lines)
            for (size_t i = 0; i < l.words.size(); ++i) out.push_back(Slot{&l, i});
    return out;
}

// A changed text counts as certain, with 100 for each byte; an unchanged one keeps its
// confidences.
void SetText(Word &w, const std::string &text) {
    if (text == w.text) return;
    w.text = text;
    w.charConf.assign(text.size(), 100);
    w.conf = 100;
}

// Blocks the engine on each questionable word until the caller answers it
// (IcrPutAnswer, IcrCommand). False when stopped.
bool Verify(Engine &e, std::vector<Block> &blocks) {
    // The lock is held for the whole loop and given up only inside the waits, which is when a
    // caller's answer can be recorded.
    std::unique_lock<std::mutex> lock(e.mu);
    const int limit = e.settings[ICR_SET_VERIFY_LIMIT];
    const bool byWord = e.settings[ICR_SET_VERIFY_WORDS] != 0;
    std::vector<Slot> slots = Slots(blocks);
    std::vector<size_t> history;
    bool force = false;
    size_t i = 0;
    while (i < slots.size()) {
        Word &w = slots[i].word();
        bool low = w.conf < limit;
        // By character, one weak character is enough: with a limit of 70, a word at 85 holding a
        // character at 60 is asked, but by word it passes.
        for (int c : w.charConf) low |= !byWord && c < limit;
        if (w.checked || (!low && !force)) {
            ++i;
            continue;
        }
        force = false;
        bool anyMarked = false;
        for (int c : w.charConf) anyMarked |= c < limit;
        e.question.clear();
        for (size_t k = 0; k < w.text.size(); ++k) {
            uint32_t mask = ICR_CHAR_WORD | ICR_CHAR_GROUP;
            if (k == 0) mask |= ICR_CHAR_BEGIN;
            // When no character is below the limit (the word's own confidence or a forced question
            // brought it here), the whole word is marked questionable.
            if (!anyMarked || w.charConf[k] < limit) mask |= ICR_CHAR_QUESTIONABLE;
            // The byte sits in the low bits and the mask from bit 27 up: a questionable first
            // letter A has all four bits set and gives 0x78000041.
            e.question.push_back(uint32_t(uint8_t(w.text[k])) | (mask << ICR_CHAR_SHIFT));
        }
        e.questionBoxes = IcrBoxes{w.box.left, w.box.top, w.box.Width(), w.box.Height(),
                                   w.box.left, w.box.top, w.box.Width(), w.box.Height()};
        // Cleared before the block is announced, so an answer to an earlier question cannot end
        // this wait.
        e.answered = e.haveAnswer = false;
        e.state = ICR_STATE_BLOCKED;
        e.reason = ICR_BLOCK_QUESTION;
        e.cv.notify_all();
        e.cv.wait(lock, [&] { return e.answered || e.stop.load(); });
        if (e.stop) return false;
        const std::string text = e.haveAnswer ? e.answer : w.text;
        const int cmd = e.command;
        Line *line = slots[i].line;
        size_t idx = slots[i].index;
        switch (cmd) {
        case ICR_CMD_JOIN_RIGHT:
        case ICR_CMD_JOIN_LEFT: {
            // For a left join at position 0 this subtraction wraps around; the next test catches
            // that case before the value is used.
            size_t first = cmd == ICR_CMD_JOIN_RIGHT ? idx : idx - 1;
            if ((cmd == ICR_CMD_JOIN_LEFT && idx == 0) || first + 1 >= line->words.size()) {
                w.checked = true;  // nothing to join: the word stands
                ++i;
                break;
            }
            Word &a = line->words[first];
            Word &b = line->words[first + 1];
            a.text += b.text;
            a.recognized += b.recognized;
            a.charConf.insert(a.charConf.end(), b.charConf.begin(), b.charConf.end());
            a.box.Join(b.box);
            a.conf = std::min(a.conf, b.conf);
            a.checked = false;
            line->words.erase(line->words.begin() + long(first + 1));
            // The erase moved the words behind it, so the old positions no longer hold. After a
            // left join the merged word sits one slot earlier.
            slots = Slots(blocks);
            if (cmd == ICR_CMD_JOIN_LEFT) --i;
            force = true;  // the joined word is asked again
            break;
        }
        case ICR_CMD_MOVE_RIGHT:
        case ICR_CMD_MOVE_LEFT:
            SetText(w, text);
            w.checked = true;
            history.push_back(i);
            if (cmd == ICR_CMD_MOVE_LEFT) {
                if (idx > 0) {
                    // A position above 0 means that the previous slot is on the same line; its
                    // check mark is cleared so that it can be asked again.
                    --i;
                    slots[i].word().checked = false;
                    force = true;
                } else {
                    ++i;
                }
            } else {
                ++i;
                force = i < slots.size() && slots[i].line == line;
            }
            break;
        case ICR_CMD_UNDO:
            if (!history.empty()) {
                i = history.back();
                history.pop_back();
                Word &p = slots[i].word();
                SetText(p, p.recognized);
                p.checked = false;
                force = true;
            } else {
                force = true;  // nothing to undo: asked again
            }
            break;
        default: {  // the accepting answers
            // The correction is filed under the engine's reading, and Run applies it to equal
            // readings in later recognitions. An empty answer trains nothing.
            if (cmd != ICR_CMD_ACCEPT_NOTRAINING && text != w.recognized && !text.empty())
                e.training[w.recognized] = text;
            if (cmd == ICR_CMD_ACCEPT_LEXICON && !text.empty()) {
                if (e.lexicons.empty()) e.lexicons[e.nextLexicon++] = {};
                e.lexicons.begin()->second.push_back(text);
            }
            SetText(w, text);
            w.checked = true;
            history.push_back(i);
            if (cmd == ICR_CMD_ACCEPT_GROUP)
                for (auto &o : line->words) o.checked = true;
            ++i;
        }
        }
        e.state = ICR_STATE_BUSY;
        // the verifier's share of the progress: 90 to 99 over the words
        int p = 90 + int(9 * std::min(i, slots.size()) / std::max<size_t>(slots.size(), 1));
        // An undo or a step to the left lowers i, but the published figure only rises. With 3 of
        // 10 words done it is 92.
        if (p > e.progress) {
            e.progress = p;
            e.cv.notify_all();
        }
    }
    // the last step is seen by the poller before the result is
    e.progress = 100;
    e.cv.notify_all();
    // Gives a poller up to 50 ms to see 100 before the state changes; without a poller the engine
    // goes on after that.
    e.cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return e.observedProgress == e.progress || e.stop.load(); });
    return !e.stop;
}

void Run(Engine *ep) {
    Engine &e = *ep;
    std::unique_lock<std::mutex> lock(e.mu);
    tesseract::TessBaseAPI &api = *e.api;
    // The clone adds a reference to the page, so it stays valid while the lock is released; the
    // matching pixDestroy comes after the reading.
    Pix *page = pixClone(e.page);
    std::map<int, Region> regions = e.regions;
    const bool imageSet = e.imageSet;
    const int xres = e.xres, yres = e.yres;
    e.imageSet = false;
    lock.unlock();

    std::vector<Block> blocks;
    std::vector<Box> texts;
    Pix *work = nullptr;
    for (auto &r : regions) {
        if (r.second.type == ICR_RGN_IGNORE) {
            // Ignored areas are cleared on a copy, made once for all such regions, because the
            // engine still holds the page itself.
            if (!work) work = pixCopy(nullptr, page);
            BOX *b = boxCreate(r.second.box.left, r.second.box.top, r.second.box.Width(), r.second.box.Height());
            if (work && b) pixClearInRect(work, b);
            boxDestroy(&b);
        } else if (r.second.type == ICR_RGN_IMAGE) {
            Block img;
            img.image = true;
            img.box = r.second.box;
            blocks.push_back(img);
        } else if (r.second.type == ICR_RGN_ANY || r.second.type == ICR_RGN_TEXT) {
            texts.push_back(r.second.box);
        }
    }
    if (work) {
        // The altered copy must replace an image set earlier, or the ignored areas would still be
        // read.
        api.SetImage(work);
    } else if (!imageSet) {
        api.SetImage(page);
    }
    // Tesseract takes the resolution for the current image, so this follows SetImage.
    api.SetSourceResolution(xres);
    tesseract::ETEXT_DESC desc;
    Monitor monitor{&e, &desc};
    desc.cancel = Cancel;
    desc.cancel_this = &monitor;
    bool failed = false;
    if (texts.empty()) {
        failed = api.Recognize(&desc) != 0;
        if (!failed) Collect(api, yres, blocks);
    } else {
        for (const Box &b : texts) {
            api.SetRectangle(b.left, b.top, b.Width(), b.Height());
            if (api.Recognize(&desc) != 0) {
                failed = true;
                break;
            }
            Collect(api, yres, blocks);
        }
    }
    if (work) pixDestroy(&work);
    const int width = pixGetWidth(page), height = pixGetHeight(page);
    pixDestroy(&page);

    lock.lock();
    // Tested before the failure, so a stopped recognition ends idle and not as an error.
    if (e.stop) {
        e.state = ICR_STATE_IDLE;
        e.cv.notify_all();
        return;
    }
    if (failed) {
        e.lastError = ICR_ERR_FATAL;
        e.state = ICR_STATE_BLOCKED;
        e.reason = ICR_BLOCK_ERROR;
        e.cv.notify_all();
        return;
    }
    for (auto &b : blocks)
        for (auto &l : b.lines)
            for (auto &w : l.words) {
                auto t = e.training.find(w.text);
                if (t != e.training.end()) SetText(w, t->second);
            }
    const bool verify = e.settings[ICR_SET_VERIFY] != 0;
    // Verify locks the same mutex, which is not recursive, so it has to be free here.
    lock.unlock();
    if (verify && !Verify(e, blocks)) {
        lock.lock();
        e.state = ICR_STATE_IDLE;
        e.cv.notify_all();
        return;
    }
    std::string markup = WriteMarkup(blocks, width, height, xres, yres);
    lock.lock();
    // The output token is looked up at the end, since it may have been freed while recognition
    // ran.
    auto it = e.tokens.find(e.output);
    if (it == e.tokens.end()) {
        e.lastError = ICR_ERR_NOSINK;
        e.state = ICR_STATE_BLOCKED;
        e.reason = ICR_BLOCK_ERROR;
    } else {
        it->second.text = std::move(markup);
        e.progress = 100;
        e.state = ICR_STATE_DONE;
    }
    e.cv.notify_all();
}

}  // namespace

// Called with the lock held and no worker running.
int StartRecognition(Engine &e) {
    e.stop = false;
    e.progress = 0;
    // Recognition may publish up to 90 when the verifier follows, else up to 99, which leaves 100
    // for the end. The caller's lock holds the new thread at its first step until these fields are
    // set.
    e.progressScale = e.settings[ICR_SET_VERIFY] ? 90 : 99;
    e.state = ICR_STATE_BUSY;
    e.reason = 0;
    // Creating a thread can throw; the state then returns to idle and the caller gets 1.
    try {
        e.worker = std::thread(Run, &e);
    } catch (...) {
        e.state = ICR_STATE_IDLE;
        e.lastError = ICR_ERR_MEMERR;
        return 1;
    }
    return 0;
}

}  // namespace icr
