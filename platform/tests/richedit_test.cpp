// The rich edit control: RTF streamed in, wrapping and line queries, the
// protected text asking its parent, and the notifications of the event mask.
#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives a rich edit control inside a small parent window and checks its text, lines, formatting
// and selection, and the notifications its parent gets. ParentProc records these in the Parent
// that g_parent points to and answers as its flags say; a test sends messages or input to the
// control and then compares. g_parent must be set before the parent window is made and stay set
// until it is destroyed, as ParentProc uses it on every message.
struct Parent {
    std::vector<UINT> protectedMsgs;  // EN_PROTECTED, by the message that asked
    std::vector<CHARRANGE> selections;
    int changes = 0, keyFilters = 0, mouseFilters = 0;
    bool refusePaste = true, dropKeys = false;
};
Parent *g_parent = nullptr;

// The result matters for two notifications: nonzero refuses the change for EN_PROTECTED and drops
// the input for EN_MSGFILTER. Typing asks with WM_CHAR, which is not among the four messages
// refused, so it goes through.
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Parent &p = *g_parent;
    if (m == WM_COMMAND && HIWORD(w) == EN_CHANGE) ++p.changes;
    if (m == WM_NOTIFY) {
        // NMHDR comes first in the structures cast to below, so the code can be read before the
        // kind is known.
        const auto *hdr = reinterpret_cast<const NMHDR *>(l);
        if (hdr->code == EN_PROTECTED) {
            const auto *ep = reinterpret_cast<const ENPROTECTED *>(l);
            p.protectedMsgs.push_back(ep->msg);
            return p.refusePaste && (ep->msg == WM_PASTE || ep->msg == WM_CUT || ep->msg == WM_CLEAR ||
                                     ep->msg == WM_UNDO);
        }
        if (hdr->code == EN_SELCHANGE) p.selections.push_back(reinterpret_cast<const SELCHANGE *>(l)->chrg);
        if (hdr->code == EN_MSGFILTER) {
            const auto *mf = reinterpret_cast<const MSGFILTER *>(l);
            const bool key = mf->msg == WM_KEYDOWN || mf->msg == WM_CHAR || mf->msg == WM_KEYUP;
            (key ? p.keyFilters : p.mouseFilters)++;
            return key && p.dropKeys;
        }
    }
    return DefWindowProcA(h, m, w, l);
}

struct Source {
    std::string data;
    size_t at = 0;
};
// Handing out 0 bytes ends the stream. With 10 bytes left and room for 4096 it gives 10, then 0 on
// the next call; at never passes the size, so the subtraction cannot wrap.
DWORD Read(DWORD_PTR cookie, BYTE *buf, LONG cb, LONG *got) {
    auto *s = reinterpret_cast<Source *>(cookie);
    const size_t n = std::min(size_t(cb), s->data.size() - s->at);
    memcpy(buf, s->data.data() + s->at, n);
    s->at += n;
    *got = LONG(n);
    return 0;
}

class RichEdit : public ::testing::Test {
protected:
    void SetUp() override {
        g_parent = &parent;
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "YxRichParent";
        RegisterClassA(&wc);
        top = CreateWindowExA(0, "YxRichParent", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 300, nullptr, nullptr,
                              nullptr, nullptr);
        ASSERT_NE(top, nullptr);
        edit = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 580, 280, top,
                               reinterpret_cast<HMENU>(88), nullptr, nullptr);
        ASSERT_NE(edit, nullptr);
    }
    void TearDown() override {
        DestroyWindow(top);
        g_parent = nullptr;
    }
    // The source and the EDITSTREAM can live on the stack because the control reads them before
    // SendMessageA returns. The result is the number of characters stored.
    LRESULT StreamIn(const std::string &rtf, WPARAM flags = SF_RTF) {
        Source s{rtf, 0};
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, Read};
        return SendMessageA(edit, EM_STREAMIN, flags, reinterpret_cast<LPARAM>(&es));
    }
    std::string Text() {
        char buf[1024] = {};
        SendMessageA(edit, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
        return buf;
    }
    CHARRANGE Sel() {
        CHARRANGE cr{};
        SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        return cr;
    }
    void SetSel(LONG a, LONG b) {
        CHARRANGE cr{a, b};
        SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    }
    Parent parent;
    HWND top = nullptr, edit = nullptr;
};

TEST_F(RichEdit, StreamsInTheRtfItReads) {
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}}{\\*\\generator x;}\\f0\\fs24 "
                            "Hello {\\b bold} \\i it\\i0 \\'e4\\tab x\\\\\\{\\}\\line\nsecond\\par\\fs36 third\\par}";
    EXPECT_EQ(StreamIn(rtf), 33);
    // The font table and the generator group leave no text, and the space that ends a control word
    // is dropped. \line becomes \v and \par becomes \r, both counted in the 33.
    EXPECT_EQ(Text(), "Hello bold it\xe4\tx\\{}\vsecond\rthird\r");
    CHARFORMATA cf{};
    cf.cbSize = sizeof cf;
    SetSel(7, 7);
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    EXPECT_EQ(cf.dwEffects & (CFE_BOLD | CFE_ITALIC), CFE_BOLD);
    SetSel(12, 12);
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    EXPECT_EQ(cf.dwEffects & (CFE_BOLD | CFE_ITALIC), CFE_ITALIC);
    SetSel(28, 28);
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    // \fs counts half points and yHeight twips: 36 is 18 points, and 18 times 20 is 360.
    EXPECT_EQ(cf.yHeight, 360);
    // lines: the break inside the paragraph, two paragraphs, the empty last line
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 4);
    // The \v sits at 19 and the first \r at 26, so the lines after them start at 20 and 27.
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 1, 0), 20);
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 2, 0), 27);
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, 20, 0), 1);
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 9, 0), -1);
    // plain text: line feeds become paragraph ends
    EXPECT_EQ(StreamIn("a\nb\r\nc", SF_TEXT), 5);
    // Six characters went in and five are kept, since CR LF makes one \r just as the lone line
    // feed does. The RTF text from before is replaced, not added to.
    EXPECT_EQ(Text(), "a\rb\rc");
}

TEST_F(RichEdit, WrapsAtWordsToTheFormattingRectangle) {
    StreamIn("{\\rtf1 one two three four five six seven eight\\par}");
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
    RECT rc{0, 0, 60, 200};
    SendMessageA(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&rc));
    const LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 3);
    // every line but the last starts a word and follows a space
    const std::string t = Text();
    for (LRESULT i = 1; i + 1 < lines; ++i) {
        const LRESULT at = SendMessageA(edit, EM_LINEINDEX, WPARAM(i), 0);
        ASSERT_GT(at, 0);
        EXPECT_EQ(t[size_t(at) - 1], ' ') << i;
        EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, WPARAM(at), 0), i);
    }
}

TEST_F(RichEdit, ProtectedTextAsksBeforeEachChange) {
    StreamIn("{\\rtf1 abc def\\par}");
    CHARFORMATA cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_PROTECTED;
    cf.dwEffects = CFE_PROTECTED;
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    // The control sends these notifications only once the mask asks for them. It is set after the
    // text is streamed in, so the count of changes starts with the typing.
    SendMessageA(edit, EM_SETEVENTMASK, 0, LPARAM(ENM_CHANGE | ENM_PROTECTED | ENM_SELCHANGE | ENM_KEYEVENTS));
    SetSel(3, 3);
    ASSERT_FALSE(parent.selections.empty());
    // typed: asked, allowed, changed
    SetFocus(edit);
    YxTestKey('X', 'X');
    EXPECT_EQ(Text(), "abcX def\r");
    EXPECT_EQ(parent.changes, 1);
    ASSERT_FALSE(parent.protectedMsgs.empty());
    EXPECT_EQ(parent.protectedMsgs.back(), UINT(WM_CHAR));
    // deleted with the Delete key and with a backspace
    YxTestKey(VK_DELETE, 0);
    // The caret stands at 4, behind the X: Delete takes the space after it, then backspace takes
    // the X.
    EXPECT_EQ(Text(), "abcXdef\r");
    YxTestKey(VK_BACK, '\b');
    EXPECT_EQ(Text(), "abcdef\r");
    EXPECT_EQ(parent.changes, 3);
    // paste, cut, clear and undo are refused by the parent
    SetSel(0, 3);
    for (UINT m : {UINT(WM_PASTE), UINT(WM_CUT), UINT(WM_CLEAR), UINT(WM_UNDO)}) {
        SendMessageA(edit, m, 0, 0);
        EXPECT_EQ(parent.protectedMsgs.back(), m);
    }
    EXPECT_EQ(Text(), "abcdef\r");
    EXPECT_EQ(parent.changes, 3);
    // a key the filter drops changes nothing
    parent.dropKeys = true;
    // The caret is at 1, so a key let through would give aQbcdef.
    SetSel(1, 1);
    YxTestKey('Q', 'Q');
    EXPECT_EQ(Text(), "abcdef\r");
    EXPECT_GT(parent.keyFilters, 0);
    // unprotected text asks nobody
    parent.dropKeys = false;
    cf.dwEffects = 0;
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    const size_t asked = parent.protectedMsgs.size();
    SendMessageA(edit, WM_CLEAR, 0, 0);
    SetSel(0, 2);
    SendMessageA(edit, WM_CLEAR, 0, 0);
    // The parent would still refuse a WM_CLEAR, so the missing "ab" shows it was not asked. The
    // first WM_CLEAR met a bare caret and removed nothing.
    EXPECT_EQ(Text(), "cdef\r");
    EXPECT_EQ(parent.protectedMsgs.size(), asked);
}

TEST_F(RichEdit, MouseSelectsAndReportsIt) {
    StreamIn("{\\rtf1 first line\\par second line\\par}");
    SendMessageA(edit, EM_SETEVENTMASK, 0, LPARAM(ENM_SELCHANGE | ENM_MOUSEEVENTS));
    YxTestMouse(edit, WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
    YxTestMouse(edit, WM_MOUSEMOVE, 200, 2, MK_LBUTTON);
    YxTestMouse(edit, WM_LBUTTONUP, 200, 2, 0);
    const CHARRANGE cr = Sel();
    EXPECT_EQ(cr.cpMin, 0);
    // "first line" fills 0 to 9, so an end of 10 leaves out the \r there, though the mouse went on
    // to x = 200.
    EXPECT_EQ(cr.cpMax, 10);  // the whole first line, not its end
    ASSERT_FALSE(parent.selections.empty());
    EXPECT_EQ(parent.selections.back().cpMax, 10);
    EXPECT_GE(parent.mouseFilters, 3);
    // a click on the second line puts the caret there
    TEXTMETRICA tm{};
    HDC dc = GetDC(edit);
    GetTextMetricsA(dc, &tm);
    ReleaseDC(edit, dc);
    // One text height plus 2 pixels is just inside the second line: with a height of 16 the click
    // is at y = 18.
    YxTestMouse(edit, WM_LBUTTONDOWN, 0, int(tm.tmHeight) + 2, MK_LBUTTON);
    YxTestMouse(edit, WM_LBUTTONUP, 0, int(tm.tmHeight) + 2, 0);
    // -1 asks for the line that holds the caret.
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, WPARAM(-1), 0), 1);
    EXPECT_EQ(Sel().cpMin, Sel().cpMax);
}

}  // namespace
