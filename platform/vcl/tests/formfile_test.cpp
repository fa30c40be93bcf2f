// Form files: write, read and write again byte-equal; reading order and
// errors; hostile text; Free Pascal's own RTL as the outside oracle.
#include "testcomps.h"
#include <yx/vcl/design.h>
#include <yx/vcl/graphics.h>
#include "vcl_testkit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

TESTCOMPS_IMPLEMENT

using namespace vcl;
using namespace testcomps;

namespace {

using vcltest::Have;
using vcltest::Shell;

const TClass kRegistered = RegisterAll();

// Makes a named TKinds that belongs to owner, so callers do not delete the result. The parent
// decides where the object is nested in the written text; without one it sits directly under
// owner. Owner and parent may differ: a component nested in another is still owned by the form.
TKinds *Make(TComponent *owner, const char *name, TComponent *parent = nullptr) {
  auto *k = new TKinds(owner);
  k->SetName(name);
  k->SetParentComponent(parent ? parent : owner);
  return k;
}

// One form to be written. The build function fills an empty form, and the two text lists are
// searched for in the result. The round-trip test uses all the fields, while the Free Pascal
// comparison only builds the form and compares whole texts.
struct TreeCase {
  const char *what;
  std::function<void(TTestForm &)> build;
  std::vector<std::string> present, absent;  // texts the written form must hold, or not
};

// Some tests pick cases by position: index 3 is the one with lists, collections and binary data,
// index 4 the one with references and nesting. Add new cases at the end, or adjust those indexes.
// The first case also shows that Mask and Items are written even when untouched.
std::vector<TreeCase> TreeCases() {
  return {
      {"defaults only", [](TTestForm &f) { Make(&f, "K1"); }, {"object K1: TKinds\n    Mask = 0\n    Items = <>\n  end"},
       {"Count", "Enabled", "Mood", "Color", "Cursor", "Sub.Size", "Lines"}},
      {"every ordinal kind",
       [](TTestForm &f) {
         TKinds *k = Make(&f, "K1");
         // The Mask has all 32 bits set and must come out as 4294967295, not as -1.
         k->SetCount(-42), k->SetMask(0xFFFFFFFFu), k->SetEnabled(false), k->SetMood(mdAngry);
         // A set is held as bits, one for each enumeration value, with the ordinal as the bit
         // number. These two bits are written as [mdBusy, mdAngry].
         k->SetMoods(1u << mdBusy | 1u << mdAngry), k->SetColor(clRed), k->SetCursor(crHourGlass);
         // A colour without a name is written as a decimal number: 0x123456 is 1193046.
         Make(&f, "K2")->SetColor(static_cast<TColor>(0x00123456));
         Make(&f, "K3")->SetColor(clBtnFace);
         // No cursor name belongs to -100, so the number itself is written.
         Make(&f, "K4")->SetCursor(-100);
         // The empty set has to be written as [], because an untouched TKinds writes no Moods line
         // and leaving it out would read back as the default.
         Make(&f, "K5")->SetMoods(0);
       },
       {"Count = -42\n", "Mask = 4294967295\n", "Enabled = False\n", "Mood = mdAngry\n", "Moods = [mdBusy, mdAngry]\n",
        "Color = clRed\n", "Cursor = crHourGlass\n", "Color = 1193046\n", "Color = clBtnFace\n", "Cursor = -100\n",
        "Moods = []\n"},
       {}},
      {"strings",
       [](TTestForm &f) {
         f.SetCaption("Main");
         // An apostrophe is doubled inside the quotes. Control characters leave the quoted part
         // and become codes, so CR, LF and tab turn into #13#10#9 between two quoted pieces.
         Make(&f, "K1")->SetCaption("it's a \"test\"\r\n\ttab");
         // The explicit length takes in all 8 bytes. The two UTF-8 bytes of the accented letter
         // are written as separate codes, #195#169, and must be read back as bytes. Taken as
         // characters, each would be encoded again and the second text would differ.
         Make(&f, "K2")->SetCaption(std::string("caf\xc3\xa9 \x7f\x01", 8));
         Make(&f, "K3")->SetCaption(std::string(300, 'x'));
         // Text that looks like a character code must stay inside quotes, or it would be read back
         // as the character with code 1.
         Make(&f, "K4")->SetCaption("#1");
       },
       {"Caption = 'Main'\n", "Caption = 'it''s a \"test\"'#13#10#9'tab'\n", "Caption = 'caf'#195#169' '#127#1\n",
        "Caption = '#1'\n"},
       {}},
      {"owned objects, lists, collections and binary data",
       [](TTestForm &f) {
         TKinds *k = Make(&f, "K1");
         k->Sub()->SetSize(12), k->Sub()->SetFace("Liberation Sans");
         // The empty line in the middle must survive as '' so that the number of lines is kept.
         k->Lines()->Add("one"), k->Lines()->Add(""), k->Lines()->Add("it's");
         static_cast<TTestItem *>(k->Items()->Add())->SetCaption("first");
         auto *i2 = static_cast<TTestItem *>(k->Items()->Add());
         i2->SetWidth(7);
         // An item with nothing set is still written, as an item and end pair, because the number
         // of items is part of the data.
         k->Items()->Add();
         // The cast keeps the low byte, so values wrap past 255: index 37 gives 259, stored as 3.
         // The first six bytes are 00 07 0E 15 1C 23, as in the expected text.
         for (int i = 0; i < 70; ++i) k->Data.push_back(static_cast<uint8_t>(i * 7));
         TKinds *k2 = Make(&f, "K2");
         k2->Data.push_back(0);
         k2->Lines()->Add("x");
       },
       {"Sub.Size = 12\n    Sub.Face = 'Liberation Sans'\n",
        "Lines.Strings = (\n      'one'\n      ''\n      'it''s'\n    )\n",
        "Items = <    \n      item\n        Caption = 'first'\n      end    \n      item\n        Width = 7\n      end    \n"
        "      item\n      end>\n",
        "Data = {\n      00070E151C23"},
       {}},
      {"references, handlers, nesting and design places",
       [](TTestForm &f) {
         f.SetCaption("Form");
         TKinds *a = Make(&f, "First");
         // All three components are owned by the form but nested through their parents: First
         // holds Inner, and Inner holds Deeper. Links go forward, backward and to the component
         // itself.
         TKinds *b = Make(&f, "Inner", a);
         TKinds *c = Make(&f, "Deeper", b);
         c->SetLink(a);
         a->SetLink(c);  // a reference forward in the text
         b->SetLink(b);
         // A handler is written by its method name, so it has to come from the form's own
         // MethodAddress.
         a->OnChange.SetMethod(f.MethodAddress("ChangeHandler"));
         c->OnExtra.SetMethod(f.MethodAddress("OtherHandler"));
         b->OnExtra = [](TObject *) {};  // a C++ closure is not the form's: not written
         auto *n = new TNonVisual(&f);
         // The design place packs two numbers into one integer, Left in the low 16 bits and Top in
         // the high 16. Here that gives Left = 16 and Top = 24. Timer2 has no place set and gets
         // neither line.
         n->SetName("Timer1"), n->SetInterval(250), n->SetDesignInfo(16 | 24 << 16);
         auto *n2 = new TNonVisual(&f);
         n2->SetName("Timer2");
       },
       {"object First: TKinds\n    Mask = 0\n    Link = Deeper\n    Items = <>\n    OnChange = ChangeHandler\n    object Inner: TKinds\n",
        "      object Deeper: TKinds\n        Mask = 0\n        Link = First\n        Items = <>\n        OnExtra = OtherHandler\n      end\n",
        "object Timer1: TNonVisual\n    Interval = 250\n    Left = 16\n    Top = 24\n  end\n",
        "object Timer2: TNonVisual\n  end\n"},
       {"Inner.OnExtra"}},
      {"unstored values",
       [](TTestForm &f) {
         TKinds *k = Make(&f, "K1");
         // Count is set as well, to show that the component's other values are still written while
         // Secret is left out.
         k->SetSecret("hidden"), k->SetCount(5);
       },
       {"Count = 5\n"},
       {"Secret", "Derived", "hidden"}},
  };
}

// The name matches the root object in the hand-written texts. Passing nullptr gives the form no
// owner, so the unique_ptr alone frees it.
std::unique_ptr<TTestForm> NewForm() {
  auto f = std::make_unique<TTestForm>(nullptr);
  f->SetName("Form1");
  return f;
}

// Each case is read in two ways: once with the reader creating the root from the class named in
// the text, once into a form that already exists. Writing either result must give the first text
// again, so a value lost or changed on the way shows up as a difference.
TEST(FormFile, WriteReadWriteIsByteEqual) {
  for (const TreeCase &c : TreeCases()) {
    SCOPED_TRACE(c.what);
    auto f = NewForm();
    c.build(*f);
    std::string text = ObjectToText(f.get());
    for (const std::string &s : c.present) EXPECT_NE(text.find(s), std::string::npos) << "missing: " << s << "\n" << text;
    for (const std::string &s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << "present: " << s << "\n" << text;
    std::unique_ptr<TComponent> back(TextToObject(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(ObjectToText(back.get()), text);
    // the same text read into a form made by the program
    auto g = NewForm();
    TextToObject(text, g.get());
    EXPECT_EQ(ObjectToText(g.get()), text);
  }
}

// The text uses spellings the reader must take although the writer prefers others: $10 for 16,
// strings joined by a plus sign, a handler name in the wrong case, an enumeration value given as
// its ordinal, and a link to an object further down.
TEST(FormFile, ReadsValuesBackIntoTheirKinds) {
  const char *text =
      "object Form1: TTestForm\n"
      "  Caption = 'A' + 'B'#33\n"
      "  object First: TKinds\n"
      "    Count = $10\n"
      "    Scale = 2.5E-3\n"
      "    Link = Other\n"
      "    OnChange = changehandler\n"
      "    Lines.Strings = ('a' 'b')\n"
      "    Data = {0aFF\n 10}\n"
      "    Items = <item Caption = 'i' end>\n"
      "    Left = 3\n"
      "  end\n"
      "  object Other: TKinds\n"
      "    Caption = #1055#$44'x'#128512\n"
      "    Scale = 7\n"
      "    Color = -2147483633\n"
      "    Mood = 1\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TTestForm> f(static_cast<TTestForm *>(TextToObject(text)));
  EXPECT_EQ(f->Caption(), "AB!");
  ASSERT_NE(f->First, nullptr);  // the published field was set
  TKinds *k = f->First;
  auto *o = static_cast<TKinds *>(f->FindComponent("Other"));
  EXPECT_EQ(k->Count(), 16);
  EXPECT_DOUBLE_EQ(k->Scale(), 2.5e-3);
  EXPECT_EQ(k->Link(), o);
  EXPECT_EQ(k->Lines()->CommaText(), "a,b");
  EXPECT_EQ(k->Data, (std::vector<uint8_t>{0x0A, 0xFF, 0x10}));
  EXPECT_EQ(k->Items()->Count(), 1);
  // The text gives only Left, which lands in the low 16 bits of the design place.
  EXPECT_EQ(k->DesignInfo() & 0xFFFF, 3);
  // Code 1055 becomes the two bytes D0 9F, $44 is the letter D, and 128512 becomes four bytes. The
  // expected literal is split after \x9f because the D that follows is a hexadecimal digit and
  // would be taken into the escape.
  EXPECT_EQ(o->Caption(), "\xd0\x9f" "Dx\xf0\x9f\x98\x80");  // wide characters as UTF-8
  EXPECT_EQ(o->Scale(), 7.0);
  // -2147483633 is 0x8000000F as a signed 32-bit number, the value of clBtnFace.
  EXPECT_EQ(o->Color(), clBtnFace);
  EXPECT_EQ(o->Mood(), mdBusy);
  // Calling the event proves that it is bound to this form instance, not just that a name was
  // found.
  k->OnChange(k);
  EXPECT_EQ(f->changes, 1);
  EXPECT_EQ(f->last_sender, k);
}

TEST(FormFile, SettersSeeReadingAndLoadedRunsOnceAfterReferences) {
  // The log is shared by the whole program, so entries left by earlier tests have to go first.
  Log().clear();
  const char *text =
      "object Form1: TTestForm\n"
      "  object A: TKinds\n"
      "    Count = 1\n"
      "    Link = C\n"
      "    object B: TKinds\n"
      "      Count = 2\n"
      "    end\n"
      "  end\n"
      "  object C: TKinds\n"
      "    Link = A\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TTestForm> f(static_cast<TTestForm *>(TextToObject(text)));
  // The order matters. The setters run while reading, an outer object's before those nested in it.
  // Only after the last object does Loaded run, first for the root and then for the components in
  // the order of the text.
  EXPECT_EQ(Log(), (std::vector<std::string>{"A.Count while reading", "B.Count while reading", "Form1.Loaded", "A.Loaded",
                                             "B.Loaded", "C.Loaded"}));
  auto *a = static_cast<TKinds *>(f->FindComponent("A"));
  auto *c = static_cast<TKinds *>(f->FindComponent("C"));
  EXPECT_EQ(a->loaded, 1);
  EXPECT_EQ(a->link_at_loaded, c);  // resolved before Loaded, though C comes later
  EXPECT_EQ(c->link_at_loaded, a);
  for (TComponent *x : {static_cast<TComponent *>(f.get()), static_cast<TComponent *>(a)})
    EXPECT_EQ(x->ComponentState() & (csLoading | csReading), 0u);
  // B sits inside A
  EXPECT_EQ(f->FindComponent("B")->GetParentComponent(), a);
  a->SetCount(3);
  // A setter adds to the log only while the form is being read. After loading, SetCount must leave
  // the six entries as they were.
  EXPECT_EQ(Log().size(), 6u);
}

TEST(FormFile, AFailingLoadedFreesARootMadeByTheRead) {
  const char *text =
      "object Form1: TTestForm\n"
      "  object A: TKinds\n"
      "    Caption = 'fail in Loaded'\n"
      "  end\n"
      "end\n";
  EXPECT_THROW(TextToObject(text), EInvalidOperation);  // nothing leaks (the sanitizer's check)
  auto f = NewForm();
  // When the caller supplies the root, the reader must not free it. Loaded runs after the whole
  // text has been read, so component A is complete and stays, unlike after an error in the text
  // itself.
  EXPECT_THROW(TextToObject(text, f.get()), EInvalidOperation);
  EXPECT_EQ(f->ComponentCount(), 1);  // a root given keeps what was read
}

// A text that must be refused, and the position the error has to name. Lines and columns count
// from 1; a column of 0 would leave the column unchecked.
struct BadText {
  const char *what;
  std::string text;
  int line, column;
};

// Errors about a property's name, or about a value it cannot take, point at the start of the
// property. Errors in the spelling of a value point into the value: in {012} the odd digit is
// noticed at the closing brace, in column 16.
std::vector<BadText> BadTexts() {
  std::string deep = "object Form1: TTestForm\n";
  for (int i = 0; i < 200; ++i) deep += "object K" + std::to_string(i) + ": TKinds\n";
  std::string deep_lists = "object Form1: TTestForm\n object K: TKinds\n  Lines.Strings = ";
  // The first parenthesis is in column 19 and the second, in column 20, is already refused. The
  // great number of them makes sure the reader stops there instead of going one level deeper for
  // each.
  for (int i = 0; i < 100000; ++i) deep_lists += "(";
  return {
      {"empty", "", 1, 1},
      {"no object", "thing", 1, 1},
      {"unknown class", "object Form1: TTestForm\n  object X: TNoSuchClass\n  end\nend\n", 2, 3},
      {"unknown property", "object Form1: TTestForm\n  Colour = clRed\nend\n", 2, 3},
      {"unknown sub-property", "object Form1: TTestForm\n  object K: TKinds\n    Sub.Colour = 1\n  end\nend\n", 3, 5},
      {"truncated", "object Form1: TTestForm\n  object K: TKinds\n    Count = 1\n", 4, 1},
      {"truncated string", "object Form1: TTestForm\n  Caption = 'abc\nend\n", 2, 17},
      {"truncated binary", "object Form1: TTestForm\n  object K: TKinds\n    Data = {0102", 3, 17},
      {"odd binary", "object Form1: TTestForm\n  object K: TKinds\n    Data = {012}\n  end\nend\n", 3, 16},
      {"bad hex", "object Form1: TTestForm\n  object K: TKinds\n    Data = {01zz}\n  end\nend\n", 3, 15},
      {"setter refuses", "object Form1: TTestForm\n  object K: TKinds\n    Count = 99999999\n  end\nend\n", 3, 5},
      {"integer out of range", "object Form1: TTestForm\n  object K: TKinds\n    Count = 99999999999\n  end\nend\n", 3, 5},
      {"bad enum", "object Form1: TTestForm\n  object K: TKinds\n    Mood = mdHappy\n  end\nend\n", 3, 5},
      {"bad set", "object Form1: TTestForm\n  object K: TKinds\n    Moods = [mdCalm, x]\n  end\nend\n", 3, 5},
      {"unknown reference", "object Form1: TTestForm\n  object K: TKinds\n    Link = Nobody\n  end\nend\n", 3, 5},
      {"reference of another class",
       "object Form1: TTestForm\n  object N: TNonVisual\n  end\n  object K: TKinds\n    Link = N\n  end\nend\n", 5, 5},
      {"unknown handler", "object Form1: TTestForm\n  object K: TKinds\n    OnChange = Nope\n  end\nend\n", 3, 5},
      {"duplicate name", "object Form1: TTestForm\n  object K: TKinds\n  end\n  object k: TKinds\n  end\nend\n", 4, 3},
      {"wrong root class", "object Form1: TKinds\nend\n", 1, 1},
      {"text after the end", "object Form1: TTestForm\nend\nobject X: TKinds\nend\n", 3, 1},
      {"control character", "object Form1: TTestForm\n  Caption = \x01\nend\n", 2, 13},
      {"huge number", "object Form1: TTestForm\n  object K: TKinds\n    Count = 123456789012345678901234567890\n", 3, 13},
      {"nesting", deep, 65, 1},
      {"list nesting", deep_lists, 3, 20},
      {"string where a number goes", "object Form1: TTestForm\n  object K: TKinds\n    Count = 'x'\n  end\nend\n", 3, 13},
      {"bad character code", "object Form1: TTestForm\n  Caption = #99999999\nend\n", 2, 22},
  };
}

TEST(FormFile, BadTextRaisesReadErrorWithLineAndColumn) {
  // what some of them say, after the source name
  const std::map<std::string, std::string> says = {
      {"unknown class", "test.form: Class TNoSuchClass not found at line 2, column 3"},
      {"unknown property", "test.form: Property Colour does not exist at line 2, column 3"},
      {"setter refuses", "test.form: Error reading K.Count: Count 99999999 out of range at line 3, column 5"},
      {"unknown reference", "test.form: Invalid reference: Nobody at line 3, column 5"},
      {"duplicate name", "test.form: A component named k already exists at line 4, column 3"},
      {"wrong root class", "test.form: Class mismatch: TKinds in place of TTestForm at line 1, column 1"},
  };
  for (const BadText &b : BadTexts()) {
    SCOPED_TRACE(b.what);
    // Each text gets a fresh form, so the component count after the failure concerns that text
    // alone.
    auto f = NewForm();
    try {
      TextToObject(b.text, f.get(), nullptr, "test.form");
      ADD_FAILURE() << "read without error";
    } catch (const EReadError &e) {
      EXPECT_EQ(e.Line, b.line) << e.Message;
      if (b.column) EXPECT_EQ(e.Column, b.column) << e.Message;
      // The position has to be in the message as well as in the exception's fields, since a user
      // sees only the message.
      EXPECT_NE(e.Message.find("line " + std::to_string(e.Line) + ", column " + std::to_string(e.Column)),
                std::string::npos);
      auto it = says.find(b.what);
      if (it != says.end()) EXPECT_EQ(e.Message, it->second);
    }
    // nothing the failed read made stays on the form, and the form is no longer loading
    EXPECT_EQ(f->ComponentCount(), 0);
    EXPECT_EQ(f->ComponentState() & (csLoading | csReading), 0u);
  }
}

TEST(FormFile, TruncatedAtEveryByteNeverCrashes) {
  auto f = NewForm();
  TreeCases()[3].build(*f);
  TreeCases()[4].build(*NewForm());
  std::string text = ObjectToText(f.get());
  // The loop runs from the empty text up to one byte short of the whole. Only EReadError is
  // caught, so another exception fails the test. A prefix that reads without error is accepted
  // too.
  for (size_t n = 0; n < text.size(); ++n) {
    auto g = NewForm();
    try {
      TextToObject(std::string_view(text).substr(0, n), g.get());
    } catch (const EReadError &) {
    }
  }
}

TEST(FormFile, FilesAndEmbeddedForms) {
  auto f = NewForm();
  TreeCases()[4].build(*f);
  std::string dir = testing::TempDir() + "vclform";
  std::filesystem::create_directories(dir);
  std::string path = dir + "/main.form";
  WriteComponentFile(path, f.get());
  std::unique_ptr<TComponent> back(ReadComponentFile(path));
  EXPECT_EQ(ObjectToText(back.get()), ObjectToText(f.get()));
  // A missing file is reported as an error of opening, not as a read error with a line and column.
  EXPECT_THROW(ReadComponentFile(dir + "/none.form"), EFOpenError);
  // embedded into this program by cmake
  std::string_view embedded = FindFormText("TTestForm");
  ASSERT_FALSE(embedded.empty());
  TTestForm g(nullptr);
  // The form text is found by the class of the object passed in and read into that object. The
  // name was not set here, so it must come from the text.
  ASSERT_TRUE(InitInheritedComponent(&g));
  EXPECT_EQ(g.Caption(), "Embedded");
  EXPECT_EQ(g.Name(), "Form1");
  EXPECT_NE(g.First, nullptr);
  TKinds k(nullptr);
  // No form is embedded for TKinds. That is reported by the result, not by an exception.
  EXPECT_FALSE(InitInheritedComponent(&k));
}

/* ---- the Free Pascal oracle ------------------------------------------------ */

std::string ReadAll(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The two Pascal programs are compiled once for the suite, and SetUp turns the outcome into a
// result for each test. Without a compiler the tests are skipped. If compiling fails, each test
// fails and shows the compiler's log. The members are static because Google Test makes a new
// fixture object for every test.
class FreePascal : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Have("fpc")) return;
    // The process number keeps test runs in progress at the same time out of each other's
    // directory.
    dir_ = testing::TempDir() + "vclfpc-" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
    for (const char *prog : {"fpcnorm", "fpcwrite"}) {
      int st = -1;
      std::string log = Shell("fpc -O1 -FE" + dir_ + " -FU" + dir_ + " " + YX_VCL_TEST_DATA "/" + prog + ".pas 2>&1", &st);
      if (st != 0) {
        error_ = log;
        // Stops at the first program that fails and leaves ready_ false. SetUp looks at error_
        // first, so this is reported as a failure and not as a missing compiler.
        return;
      }
    }
    ready_ = true;
  }
  void SetUp() override {
    if (!error_.empty()) FAIL() << "fpc failed:\n" << error_;
    if (!ready_) GTEST_SKIP() << "fpc is not installed";
  }
  // the RTL's ObjectTextToBinary, then ObjectBinaryToText
  std::string Normalise(const std::string &text) {
    std::string in = dir_ + "/in.form", out = dir_ + "/out.form";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program below opens it.
    std::ofstream(in, std::ios::binary) << text;
    // Remove the result of an earlier call. If the program then writes nothing, the old text
    // cannot pass for the new one.
    std::remove(out.c_str());
    int st = -1;
    std::string log = Shell(dir_ + "/fpcnorm " + in + " " + out + " 2>&1", &st);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(st, 0) << log;
    return ReadAll(out);
  }
  static inline std::string dir_, error_;
  static inline bool ready_ = false;
};

TEST_F(FreePascal, NormalisedTextEqualsOursByteForByte) {
  for (const TreeCase &c : TreeCases()) {
    SCOPED_TRACE(c.what);
    auto f = NewForm();
    c.build(*f);
    std::string text = ObjectToText(f.get());
    EXPECT_EQ(Normalise(text), text);
  }
}

// A component with a font and an image list, as the demo's forms hold them.
class TFontHolder : public TComponent {
  VCL_CLASS(TFontHolder, TComponent)
  using TComponent::TComponent;
  // The getter is const but must hand out the font itself, so that its own properties can be read
  // and set through it.
  TFont *Font() const { return const_cast<TFont *>(&font_); }
  // Copies the values into the font held here and does not keep the pointer, so the caller's font
  // may go away afterwards.
  void SetFont(TFont *v) { font_.Assign(v); }

 private:
  TFont font_;
};
VCL_IMPLEMENT_CLASS(TFontHolder, {PersistentProp<&TFontHolder::Font, &TFontHolder::SetFont>("Font", &TFont::StaticClass)})
const TClassRegistration kFontHolder{&TFontHolder::StaticClass};

TEST_F(FreePascal, FontsAndImageListsLayOutAsItsOwn) {
  TDesignRoot root(nullptr);
  root.SetName("Form1");
  auto *h = new TFontHolder(&root);
  h->SetName("Holder");
  h->Font()->SetName("Liberation Serif");
  h->Font()->SetStyle(1u << fsBold);
  h->Font()->SetCharset(ANSI_CHARSET);
  auto *il = new TImageList(&root);
  il->SetName("ImageList1");
  // Left 16 and Top 300, packed as low and high 16 bits.
  il->SetDesignInfo(16 | 300 << 16);
  TBitmap b;
  b.SetSize(48, 16);
  // Draws one pixel in each column, on a diagonal that starts again at the top every 16 columns,
  // each in a different colour. Pixels that get shifted or swapped on the way then change the
  // written data.
  for (int x = 0; x < 48; ++x) b.SetPixel(x, x % 16, static_cast<uint32_t>(x * 5000));
  il->Add(&b, nullptr);
  std::string text = ObjectToText(&root);
  EXPECT_NE(text.find("    Font.Charset = ANSI_CHARSET\n    Font.Color = clWindowText\n    Font.Height = -11\n"
                      "    Font.Name = 'Liberation Serif'\n    Font.Style = [fsBold]\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(Normalise(text), text);
  // The text read here has passed through the RTL, so the font and the image data must survive
  // both programs and still be written the same.
  std::unique_ptr<TComponent> back(TextToObject(Normalise(text)));
  EXPECT_EQ(ObjectToText(back.get()), text);
}

TEST_F(FreePascal, ItsFloatsReadBackToTheSameValues) {
  const double values[] = {2.5, -0.1, 1e-5, 3.0, 123456.789, 6.02214076e23, -1.5e-300};
  for (double v : values) {
    auto f = NewForm();
    Make(f.get(), "K")->SetScale(v);
    std::string fpc = Normalise(ObjectToText(f.get()));
    // A zero after the exponent's sign is a mark of the RTL's own float layout. It shows that the
    // numbers read next are in its spelling.
    EXPECT_NE(fpc.find("E+0") != std::string::npos || fpc.find("E-0") != std::string::npos, false) << fpc;
    std::unique_ptr<TComponent> back(TextToObject(fpc));
    EXPECT_DOUBLE_EQ(static_cast<TKinds *>(back->FindComponent("K"))->Scale(), v) << fpc;
  }
}

TEST_F(FreePascal, TextItWritesFromItsOwnComponentsReads) {
  // fpcwrite builds TTestForm/TKinds of its own with the same published
  // properties, sets them and writes them with WriteComponent
  int st = -1;
  std::string path = dir_ + "/written.form";
  std::string log = Shell(dir_ + "/fpcwrite " + path + " 2>&1", &st);
  // Stop here if the program failed, since all that follows depends on the file it writes.
  ASSERT_EQ(st, 0) << log;
  std::string text = ReadAll(path);
  std::unique_ptr<TTestForm> f(static_cast<TTestForm *>(TextToObject(text)));
  EXPECT_EQ(f->Caption(), "From Pascal");
  auto *k = static_cast<TKinds *>(f->FindComponent("K1"));
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Count(), -7);
  EXPECT_EQ(k->Mask(), 0xFFFFFFFFu);
  EXPECT_FALSE(k->Enabled());
  EXPECT_EQ(k->Mood(), mdAngry);
  EXPECT_EQ(k->Moods(), 1u << mdCalm | 1u << mdAngry);
  EXPECT_EQ(k->Caption(), "it's #1\r\n");
  EXPECT_DOUBLE_EQ(k->Scale(), 0.1);
  EXPECT_EQ(k->Color(), 255);
  // CommaText puts quotes around a line with a space in it, so these are two lines, not three.
  EXPECT_EQ(k->Lines()->CommaText(), "one,\"two words\"");
  EXPECT_EQ(k->Items()->Count(), 2);
  EXPECT_EQ(static_cast<TTestItem *>(k->Items()->Items(1))->Caption(), "second");
  EXPECT_EQ(k->Data, (std::vector<uint8_t>{1, 2, 3, 250}));
  EXPECT_EQ(k->Link(), f->FindComponent("K2"));
  EXPECT_EQ(k->Sub()->Size(), 11);
  k->OnChange(k);
  EXPECT_EQ(f->changes, 1);
  // and what we write of it FPC reads to the same text (floats it lays out its own way)
  k->SetScale(0);
  EXPECT_EQ(Normalise(ObjectToText(f.get())), ObjectToText(f.get()));
}

}  // namespace
