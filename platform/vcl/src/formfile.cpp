/*
 * Turns component trees into indented form text and back. For reading, a lexer with one token of
 * lookahead feeds TReader, which creates or fills components through their property tables;
 * references and event handlers wait in a fixup list until the whole tree exists, and then Loaded
 * runs on each component. TWriter walks the same tables in the other direction and leaves out
 * defaults. Names missing from the tables go through DefineProperties, which serves both
 * directions. A registry under a mutex maps class names to form texts, and InitInheritedComponent
 * reads such a text into an instance that already exists.
 */
#include <yx/vcl/formfile.h>
#include <yx/vcl/graphics.h>
#include <yx/vcl/typinfo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace vcl {

TFiler::~TFiler() = default;

/* ---- the text's tokens --------------------------------------------------- */

namespace formtext {

enum class Tok { End, Ident, Int, Float, String, Symbol };

// The kind tells which field counts: i for Int, f for Float, text for the others. A fresh token is
// End, which lets Next return early when no text is left.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier, string value, or the symbol
  int64_t i = 0;
  double f = 0;
  int line = 1, col = 1;
};

// Plain ASCII ranges, so the result does not depend on the locale and a byte above 127 is no
// letter. The underscore counts as one.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Shifts bind tighter than |, so each byte is a length or continuation marker joined with six or
// fewer bits of c. $20AC becomes E2 82 AC.
void AppendUtf8(std::string &s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Peek fills tok_ and keeps it until Take marks it as used. The text is held as a view and the
// source name by reference, so both must outlive the lexer. A copy has its own position, which
// ReadObjectRoot uses to look ahead.
class Lexer {
 public:
  Lexer(std::string_view text, const std::string &source) : s_(text), source_(source) {}

  [[noreturn]] void Fail(const std::string &msg, int line, int col) const {
    std::string where = Format("line %d, column %d", {line, col});
    throw EReadError((source_.empty() ? "" : source_ + ": ") + msg + " at " + where, line, col);
  }
  // Take leaves tok_ filled, so this points at the token scanned last even when it has been taken
  // already.
  [[noreturn]] void Fail(const std::string &msg) const { Fail(msg, tok_.line, tok_.col); }

  // The reference is to tok_ itself and changes with the next scan; callers that need the position
  // later copy line and col first.
  const Token &Peek() {
    if (!have_) Next();
    return tok_;
  }
  // Returns a copy, because the next Peek overwrites tok_.
  Token Take() {
    Peek();
    have_ = false;
    return tok_;
  }
  bool IsSymbol(char c) {
    const Token &t = Peek();
    return t.kind == Tok::Symbol && t.text[0] == c;
  }
  void Expect(char c) {
    if (!IsSymbol(c)) Fail(std::string("'") + c + "' expected" + Found());
    Take();
  }
  std::string ExpectIdent() {
    if (Peek().kind != Tok::Ident) Fail("Identifier expected" + Found());
    return Take().text;
  }
  // Describes the next token for an error message without taking it. Strings and numbers are not
  // quoted, so a long value does not end up in the message.
  std::string Found() {
    const Token &t = Peek();
    switch (t.kind) {
      case Tok::End:
        return " but the text ended";
      case Tok::Symbol:
        return " but '" + t.text + "' found";
      case Tok::Ident:
        return " but " + t.text + " found";
      default:
        return " but a value found";
    }
  }
  /* Binary data: hex digits, blanks and line ends up to '}'. */
  void ReadHex(std::vector<uint8_t> &out) {
    // Next has already moved pos_ behind the '{', so dropping the token leaves the position at the
    // first digit. The digits are read here character by character, since Next would split them
    // into numbers and identifiers.
    have_ = false;  // the '{' was peeked
    // Holds the high half of a byte until its second digit comes, or -1. Blanks and line ends do
    // not reset it, so "A F" still gives the byte $AF.
    int pending = -1;
    for (;;) {
      if (pos_ >= s_.size()) Fail("'}' expected but the text ended", line_, col());
      char c = s_[pos_];
      if (c == '}') {
        if (pending >= 0) Fail("Odd number of hex digits", line_, col());
        Advance();
        return;
      }
      if (c == '\n') {
        Advance();
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        Advance();
        continue;
      }
      if (!IsHex(c)) Fail("Invalid binary value", line_, col());
      // Setting bit $20 turns an upper-case letter into its lower-case form: 'F' becomes 'f', and
      // 'f' - 'a' + 10 is 15.
      int v = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      if (pending < 0) {
        pending = v;
      } else {
        // Tested before the byte is added, so a value of exactly kMaxFormBinary bytes still
        // passes.
        if (out.size() >= kMaxFormBinary) Fail("Binary value too large", line_, col());
        out.push_back(static_cast<uint8_t>(pending << 4 | v));
        pending = -1;
      }
      Advance();
    }
  }
  // Looks at the '{' without taking it; ReadHex relies on it being the token just peeked.
  void ExpectBinaryOpen() {
    if (!IsSymbol('{')) Fail("'{' expected" + Found());
  }

 private:
  // Columns count bytes from 1, so a tab is one column and a character of three UTF-8 bytes is
  // three.
  int col() const { return static_cast<int>(pos_ - line_start_) + 1; }
  // Keeps line_ and line_start_ in step with pos_. Scans that add to pos_ directly do so on
  // characters that cannot be a line end.
  void Advance() {
    if (s_[pos_] == '\n') {
      ++line_;
      line_start_ = pos_ + 1;
    }
    ++pos_;
  }
  void SkipBlank() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        Advance();
      else
        break;
    }
  }
  // Scans one token and records where it starts, after the blanks. At the end of the text pos_
  // stays put, so repeated calls keep giving End.
  void Next() {
    SkipBlank();
    tok_ = Token{};
    tok_.line = line_;
    tok_.col = col();
    have_ = true;
    if (pos_ >= s_.size()) return;
    char c = s_[pos_];
    if (IsAlpha(c)) {
      size_t b = pos_;
      while (pos_ < s_.size() && (IsAlpha(s_[pos_]) || IsDigit(s_[pos_]))) ++pos_;
      if (pos_ - b > 255) Fail("Identifier too long");
      tok_.kind = Tok::Ident;
      tok_.text.assign(s_.substr(b, pos_ - b));
      return;
    }
    if (c == '\'' || c == '#') {
      ReadString();
      return;
    }
    // A sign belongs to the number when a digit or '$' follows directly: "-5" is one Int, while "-
    // 5" is the symbol '-' and then an Int.
    if (IsDigit(c) || c == '$' || ((c == '-' || c == '+') && pos_ + 1 < s_.size() &&
                                   (IsDigit(s_[pos_ + 1]) || s_[pos_ + 1] == '$'))) {
      ReadNumber();
      return;
    }
    // strchr also finds the zero that ends its list, so a zero byte in the text needs the second
    // test to reach the error below.
    if (std::strchr("=:[](){}<>,.+-", c) && c != '\0') {
      tok_.kind = Tok::Symbol;
      tok_.text.assign(1, c);
      ++pos_;
      return;
    }
    Fail(Format("Invalid character #%d", {static_cast<unsigned char>(c)}));
  }
  void ReadNumber() {
    size_t b = pos_;
    bool neg = false;
    if (s_[pos_] == '-' || s_[pos_] == '+') neg = s_[pos_++] == '-';
    if (s_[pos_] == '$') {
      ++pos_;
      size_t h = pos_;
      while (pos_ < s_.size() && IsHex(s_[pos_])) ++pos_;
      // Sixteen hex digits fill 64 bits, so with this limit stoull cannot overflow and throw an
      // exception of its own.
      if (pos_ == h || pos_ - h > 16) Fail("Invalid number");
      uint64_t v = std::stoull(std::string(s_.substr(h, pos_ - h)), nullptr, 16);
      tok_.kind = Tok::Int;
      // The arithmetic is unsigned and wraps: -$10 gives -16, and $FFFFFFFFFFFFFFFF gives -1.
      tok_.i = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
      return;
    }
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    bool is_float = false;
    // The dot counts as part of the number when a digit follows; otherwise it stays behind as a
    // symbol of its own.
    if (pos_ < s_.size() && s_[pos_] == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1])) {
      is_float = true;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    // pos_ moves past the 'e' when at least one exponent digit is there. For "1e" it stays on the
    // letter, and the IsAlpha test below rejects the number.
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      size_t e = pos_ + 1;
      if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
      if (e < s_.size() && IsDigit(s_[e])) {
        is_float = true;
        pos_ = e;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      }
    }
    std::string_view text = s_.substr(b, pos_ - b);
    if (text.size() > 64) Fail("Invalid number");
    if (pos_ < s_.size() && IsAlpha(s_[pos_])) Fail("Invalid number");
    if (is_float) {
      double v;
      // The finite test also refuses a value beyond the range of a double, such as 1e999, should
      // the conversion yield infinity.
      if (!TryStrToFloat(text, v) || !std::isfinite(v)) Fail("Invalid number");
      tok_.kind = Tok::Float;
      tok_.f = v;
      return;
    }
    int64_t v;
    if (!TryStrToInt64(text, v)) Fail("Invalid number");
    tok_.kind = Tok::Int;
    tok_.i = v;
  }
  // 'quoted' and #nn pieces, joined also across '+' and line ends
  void ReadString() {
    tok_.kind = Tok::String;
    std::string &out = tok_.text;
    // Each round adds one piece to the same token: 'It''s'#10 + 'x' gives It's, a line feed and x.
    // Pieces that touch need no '+'.
    for (;;) {
      if (pos_ < s_.size() && s_[pos_] == '\'') {
        ++pos_;
        for (;;) {
          if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r') Fail("Unterminated string", line_, col());
          char c = s_[pos_++];
          if (c == '\'') {
            // Two quotes inside a piece stand for one: the second is skipped, and c, still a
            // quote, is appended below.
            if (pos_ < s_.size() && s_[pos_] == '\'') {
              ++pos_;
            } else {
              break;
            }
          }
          out += c;
          if (out.size() > kMaxFormString) Fail("String too long");
        }
      } else if (pos_ < s_.size() && s_[pos_] == '#') {
        ++pos_;
        uint32_t v = 0;
        size_t b = pos_;
        if (pos_ < s_.size() && s_[pos_] == '$') {
          ++pos_;
          b = pos_;
          // Eight digits at most, here and in the decimal loop, keep v within 32 bits until the
          // range test: the largest values are $FFFFFFFF and 99999999.
          while (pos_ < s_.size() && IsHex(s_[pos_]) && pos_ - b < 8) {
            char c = s_[pos_++];
            v = v * 16 + static_cast<uint32_t>(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
          }
        } else {
          while (pos_ < s_.size() && IsDigit(s_[pos_]) && pos_ - b < 8) v = v * 10 + static_cast<uint32_t>(s_[pos_++] - '0');
        }
        // pos_ equals b when no digit followed the '#' or '#$'. $10FFFF is the last Unicode code
        // point.
        if (pos_ == b || v > 0x10FFFF) Fail("Invalid character code", line_, col());
        // byte codes stand for themselves; wider ones (a wide string's) as UTF-8
        if (v < 256)
          out += static_cast<char>(v);
        else
          AppendUtf8(out, v);
        if (out.size() > kMaxFormString) Fail("String too long");
      } else {
        // a '+' joins the next piece
        size_t save = pos_, save_line = line_, save_start = line_start_;
        // The search for a '+' may cross line ends, so the line counters were saved with the
        // position; all three go back when no '+' follows.
        SkipBlank();
        if (pos_ < s_.size() && s_[pos_] == '+') {
          ++pos_;
          SkipBlank();
          if (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) continue;
          Fail("String expected", line_, col());
        }
        pos_ = save, line_ = static_cast<int>(save_line), line_start_ = save_start;
        return;
      }
    }
  }

  std::string_view s_;
  const std::string &source_;
  // line_start_ is the offset of the current line's first byte, from which col() counts.
  size_t pos_ = 0, line_start_ = 0;
  int line_ = 1;
  Token tok_;
  bool have_ = false;
};

}  // namespace formtext
using namespace formtext;

/* ---- reading ------------------------------------------------------------- */

struct TReader::Impl {
  // source is declared before lex and so is initialised first, as lex keeps a reference to it. The
  // bare name means the parameter, which has been moved from by then, hence this->source.
  Impl(std::string_view text, std::string source) : source(std::move(source)), lex(text, this->source) {}
  std::string source;
  Lexer lex;
  TComponent *owner = nullptr, *parent = nullptr;
  std::vector<TComponent *> created;   // Loaded order
  // A root made by ReadObjectRoot is not listed, because ReadObject receives it as a given
  // component; it is deleted separately.
  std::vector<TComponent *> ours;      // made by this read: freed on a fault
  // A reference or handler name whose target may come later in the text. The position is stored
  // because the lexer is at the end of the text when the name is resolved.
  struct Fixup {
    TObject *instance;
    const TPropInfo *prop;
    std::string name;
    int line, col;
  };
  std::vector<Fixup> fixups;
  int depth = 0;
  // while DefineProperties runs: the name looked for and whether it was met
  std::string_view wanted;
  bool met = false;
  std::string path;  // Component.Prop for messages

  // Counts objects, lists, collections and items, so one collection item costs two levels. Reading
  // nested objects and collections is recursive, and this limit bounds the stack a text can use.
  // Each call needs a matching decrement at the closing token.
  void Enter() {
    if (++depth > kMaxFormDepth) lex.Fail("Nesting too deep");
  }
};

// The reader keeps a view of Text, so the characters must stay in place as long as it reads.
TReader::TReader(std::string_view Text, std::string Source) : impl_(std::make_unique<Impl>(Text, std::move(Source))) {}
TReader::~TReader() = default;

TComponent *TReader::Owner() const { return impl_->owner; }
TComponent *TReader::Parent() const { return impl_->parent; }

void TReader::Error(const std::string &Message) { impl_->lex.Fail(Message); }

// Classifies the next value without taking it. True, False and nil are ordinary identifiers to the
// lexer and are told apart here, in any letter case. Symbols that open no value, and the end of
// the text, give vaNull.
TValueType TReader::NextValue() {
  const Token &t = impl_->lex.Peek();
  switch (t.kind) {
    case Tok::Int:
      return TValueType::vaInt;
    case Tok::Float:
      return TValueType::vaExtended;
    case Tok::String:
      return TValueType::vaString;
    case Tok::Ident:
      if (SameText(t.text, "True")) return TValueType::vaTrue;
      if (SameText(t.text, "False")) return TValueType::vaFalse;
      if (SameText(t.text, "nil")) return TValueType::vaNil;
      return TValueType::vaIdent;
    case Tok::Symbol:
      switch (t.text[0]) {
        case '(':
          return TValueType::vaList;
        case '[':
          return TValueType::vaSet;
        case '{':
          return TValueType::vaBinary;
        case '<':
          return TValueType::vaCollection;
        default:
          return TValueType::vaNull;
      }
    case Tok::End:
      break;
  }
  return TValueType::vaNull;
}

int64_t TReader::ReadInteger() {
  if (impl_->lex.Peek().kind != Tok::Int) impl_->lex.Fail("Integer expected" + impl_->lex.Found());
  return impl_->lex.Take().i;
}

std::string TReader::ReadString() {
  if (impl_->lex.Peek().kind != Tok::String) impl_->lex.Fail("String expected" + impl_->lex.Found());
  return impl_->lex.Take().text;
}

bool TReader::ReadBoolean() {
  TValueType v = NextValue();
  if (v != TValueType::vaTrue && v != TValueType::vaFalse) impl_->lex.Fail("Boolean expected" + impl_->lex.Found());
  impl_->lex.Take();
  return v == TValueType::vaTrue;
}

double TReader::ReadFloat() {
  const Token &t = impl_->lex.Peek();
  // A whole number is accepted for a float, so 3 reads as 3.0.
  if (t.kind == Tok::Int) return static_cast<double>(impl_->lex.Take().i);
  if (t.kind != Tok::Float) impl_->lex.Fail("Number expected" + impl_->lex.Found());
  return impl_->lex.Take().f;
}

std::string TReader::ReadIdent() {
  std::string s = impl_->lex.ExpectIdent();
  // a dotted name: Form2.Button1
  while (impl_->lex.IsSymbol('.')) {
    impl_->lex.Take();
    s += '.';
    s += impl_->lex.ExpectIdent();
  }
  return s;
}

// Every ReadListBegin needs its ReadListEnd, or the nesting count stays one too high for the rest
// of the read.
void TReader::ReadListBegin() {
  impl_->lex.Expect('(');
  impl_->Enter();
}

// The end of the text is an error rather than "not yet", so a loop that waits for the end of a
// list cannot run on forever in a text that was cut off.
bool TReader::EndOfList() {
  if (impl_->lex.Peek().kind == Tok::End) impl_->lex.Fail("')' expected but the text ended");
  return impl_->lex.IsSymbol(')') || impl_->lex.IsSymbol('>');
}

void TReader::ReadListEnd() {
  impl_->lex.Expect(')');
  --impl_->depth;
}

// ReadProperties sets wanted and calls the object's DefineProperties, which offers its names here
// one by one. The first match in any letter case reads the value and sets met; later offers then
// return at once. The writing callback and the data flag play no part in reading.
void TReader::DefineProperty(std::string_view Name, const std::function<void(TReader &)> &ReadData,
                             const std::function<void(TWriter &)> &, bool) {
  if (impl_->met || !SameText(Name, impl_->wanted) || !ReadData) return;
  impl_->met = true;
  ReadData(*this);
}

// Matches names as DefineProperty does, but decodes the whole value before ReadData runs, so a
// fault in the hex digits is raised before the object sees any of the data.
void TReader::DefineBinaryProperty(std::string_view Name, const std::function<void(TStream &)> &ReadData,
                                   const std::function<void(TStream &)> &, bool) {
  if (impl_->met || !SameText(Name, impl_->wanted) || !ReadData) return;
  impl_->met = true;
  impl_->lex.ExpectBinaryOpen();
  TMemoryStream m;
  impl_->lex.ReadHex(m.Bytes());
  m.SetPosition(0);
  ReadData(m);
}


// Reads "Name = value" pairs until something that cannot start one, and leaves that token for the
// caller to judge. The words tested below therefore cannot serve as property names at the start of
// a line.
void TReader::ReadProperties(TPersistent *Instance) {
  Impl &I = *impl_;
  Lexer &lex = I.lex;
  for (;;) {
    const Token &t = lex.Peek();
    if (t.kind != Tok::Ident) return;
    if (SameText(t.text, "end") || SameText(t.text, "object") || SameText(t.text, "inherited") ||
        SameText(t.text, "inline") || SameText(t.text, "item"))
      return;
    // Copied now, because t refers to the lexer's own token and the next scan overwrites it.
    int line = t.line, col = t.col;
    // Name(.Name)* =
    TObject *target = Instance;
    std::string name = lex.Take().text;
    std::string full = name;
    // Each dot turns the name before it into the object to go on with. For Font.Name, target
    // becomes the Font object and name is left as "Name" for the lookup below.
    while (lex.IsSymbol('.')) {
      lex.Take();
      const TPropInfo *p = target->ClassType()->FindProp(name);
      if (!p || p->Kind != TTypeKind::tkPersistent) lex.Fail("Property " + full + " does not exist", line, col);
      target = p->GetObj(target);
      if (!target) lex.Fail("Property " + full + " is nil", line, col);
      name = lex.ExpectIdent();
      full += "." + name;
    }
    lex.Expect('=');
    std::string owner_name;
    if (auto *c = dynamic_cast<TComponent *>(Instance)) owner_name = c->Name();
    const std::string where = "Error reading " + (owner_name.empty() ? std::string() : owner_name + ".") + full + ": ";
    const TPropInfo *p = target->ClassType()->FindProp(name);
    try {
      if (!p) {
        auto *pers = dynamic_cast<TPersistent *>(target);
        I.wanted = name;
        I.met = false;
        // The object answers by calling DefineProperty or DefineBinaryProperty on this reader; if
        // none of its names fits, met stays false and the property counts as unknown.
        if (pers) pers->DefineProperties(*this);
        I.wanted = {};
        if (!I.met) lex.Fail("Property " + full + " does not exist", line, col);
        continue;
      }
      ReadPropValue(target, *p, line, col);
    } catch (EReadError &) {
      // Already carries its own position. Other exceptions, such as those a property setter
      // throws, get the component, the property path and the position added below.
      throw;
    } catch (Exception &e) {
      lex.Fail(where + e.Message, line, col);
    } catch (std::exception &e) {
      lex.Fail(where + e.what(), line, col);
    }
  }
}

void TReader::ReadPropValue(TObject *target, const TPropInfo &p, int line, int col) {
  Impl &I = *impl_;
  Lexer &lex = I.lex;
  // Fail throws, so a case that calls bad() goes no further. The position is that of the
  // property's name, not of the value.
  auto bad = [&]() { lex.Fail("Invalid property value for " + std::string(p.Name), line, col); };
  switch (p.Kind) {
    case TTypeKind::tkInteger: {
      int64_t v;
      // For an integer, TypeData is a map of named constants when there is one; a plain number is
      // accepted as well.
      if (p.TypeData && lex.Peek().kind == Tok::Ident) {
        int32_t n;
        if (!static_cast<const TIdentMap *>(p.TypeData)->FromIdent(lex.Take().text, n)) bad();
        v = n;
      } else {
        v = ReadInteger();
      }
      // Takes the signed and the unsigned 32-bit range, so $FFFFFFFF passes and is stored as -1.
      if (v < INT32_MIN || v > 0xFFFFFFFFll) bad();
      if (!p.SetOrd) bad();
      p.SetOrd(target, static_cast<int32_t>(static_cast<uint32_t>(v)));
      return;
    }
    case TTypeKind::tkCardinal: {
      int64_t v = ReadInteger();
      if (v < INT32_MIN || v > 0xFFFFFFFFll) bad();
      if (!p.SetOrd) bad();
      // A negative number wraps to its unsigned form: -1 is set as 4294967295.
      p.SetOrd(target, static_cast<uint32_t>(v));
      return;
    }
    case TTypeKind::tkBoolean: {
      bool v = ReadBoolean();
      if (!p.SetOrd) bad();
      p.SetOrd(target, v);
      return;
    }
    case TTypeKind::tkEnumeration: {
      int ord;
      // A number is accepted because the writer puts one when a value has no name.
      if (lex.Peek().kind == Tok::Int) {
        int64_t v = ReadInteger();
        if (v < p.EnumInfo()->MinValue || v > p.EnumInfo()->MaxValue()) bad();
        ord = static_cast<int>(v);
      } else {
        std::string n = lex.ExpectIdent();
        if (!p.EnumInfo()->Value(n, ord)) bad();
      }
      if (!p.SetOrd) bad();
      p.SetOrd(target, ord);
      return;
    }
    case TTypeKind::tkSet: {
      lex.Expect('[');
      int64_t v = 0;
      if (!lex.IsSymbol(']')) {
        for (;;) {
          std::string n = lex.ExpectIdent();
          int ord;
          if (!p.EnumInfo()->Value(n, ord) || ord < 0 || ord > 63) bad();
          // The ordinal is the bit's number, which is why it must lie from 0 to 63: names with the
          // ordinals 0 and 2 give 1 + 4 = 5.
          v |= int64_t{1} << ord;
          if (lex.IsSymbol(']')) break;
          lex.Expect(',');
        }
      }
      lex.Expect(']');
      if (!p.SetOrd) bad();
      p.SetOrd(target, v);
      return;
    }
    case TTypeKind::tkColor:
    case TTypeKind::tkCursor: {
      int64_t v;
      if (lex.Peek().kind == Tok::Int) {
        v = ReadInteger();
        bool ok = p.Kind == TTypeKind::tkColor ? (v >= INT32_MIN && v <= 0xFFFFFFFFll) : (v >= INT16_MIN && v <= INT16_MAX);
        if (!ok) bad();
        // Folds the unsigned spelling into the signed one: $80000005 becomes -2147483643.
        if (p.Kind == TTypeKind::tkColor) v = static_cast<int32_t>(static_cast<uint32_t>(v));
      } else {
        std::string n = lex.ExpectIdent();
        if (p.Kind == TTypeKind::tkColor) {
          TColor c;
          if (!IdentToColor(n, c)) bad();
          v = c;
        } else {
          TCursor c;
          if (!IdentToCursor(n, c)) bad();
          v = c;
        }
      }
      if (!p.SetOrd) bad();
      p.SetOrd(target, v);
      return;
    }
    case TTypeKind::tkString: {
      std::string s = ReadString();
      if (!p.SetStr) bad();
      p.SetStr(target, s);
      return;
    }
    case TTypeKind::tkFloat: {
      double v = ReadFloat();
      if (!p.SetFloat) bad();
      p.SetFloat(target, v);
      return;
    }
    case TTypeKind::tkReference:
    case TTypeKind::tkEvent: {
      // nil needs no lookup and takes effect at once; a name waits for ReadRootComponent, since
      // the component it means may come later in the text.
      if (NextValue() == TValueType::vaNil) {
        lex.Take();
        if (p.Kind == TTypeKind::tkReference) {
          if (!p.SetObj) bad();
          p.SetObj(target, nullptr);
        } else {
          p.GetEvent(target)->Clear();
        }
        return;
      }
      std::string n = ReadIdent();
      if (p.Kind == TTypeKind::tkReference && !p.SetObj) bad();
      I.fixups.push_back({target, &p, n, line, col});
      return;
    }
    case TTypeKind::tkPersistent: {
      TObject *sub = p.GetObj(target);
      auto *coll = dynamic_cast<TCollection *>(sub);
      // Other owned objects are filled through dotted names such as Font.Size, so a value written
      // directly after the '=' has to be a collection.
      if (!coll || !lex.IsSymbol('<')) bad();
      ReadCollection(coll);
      return;
    }
  }
}

// The items in the text replace those already there. Each one is added first and then filled by
// ReadProperties, which stops at the item's "end".
void TReader::ReadCollection(TCollection *Collection) {
  Impl &I = *impl_;
  Lexer &lex = I.lex;
  lex.Expect('<');
  I.Enter();
  Collection->BeginUpdate();
  try {
    Collection->Clear();
    while (!lex.IsSymbol('>')) {
      const Token &t = lex.Peek();
      if (t.kind != Tok::Ident || !SameText(t.text, "item")) lex.Fail("item expected" + lex.Found());
      lex.Take();
      I.Enter();
      TCollectionItem *item = Collection->Add();
      ReadProperties(item);
      const Token &e = lex.Peek();
      if (e.kind != Tok::Ident || !SameText(e.text, "end")) lex.Fail("end expected" + lex.Found());
      lex.Take();
      --I.depth;
    }
    lex.Take();
  } catch (...) {
    // The update begun above is closed on the failing path too, so the collection does not stay
    // locked in it.
    Collection->EndUpdate();
    throw;
  }
  Collection->EndUpdate();
  --I.depth;
}

// Reads one block down to its "end" and calls itself for the blocks inside. The component is the
// given Root, one found in Owner for "inherited", or a new one made by class name. It is then
// named, put into its parent, given its properties and last its children.
TComponent *TReader::ReadObject(TComponent *Root, TComponent *Owner, TComponent *Parent) {
  Impl &I = *impl_;
  Lexer &lex = I.lex;
  const Token &head = lex.Peek();
  int line = head.line, col = head.col;
  if (head.kind != Tok::Ident ||
      !(SameText(head.text, "object") || SameText(head.text, "inherited") || SameText(head.text, "inline")))
    lex.Fail("object expected" + lex.Found());
  bool inherited = SameText(lex.Take().text, "inherited");
  I.Enter();
  // Without a colon the single word is the class and the name stays empty; with one, the first
  // word turns out to be the name.
  std::string name, cls = lex.ExpectIdent();
  if (lex.IsSymbol(':')) {
    lex.Take();
    name = cls;
    cls = lex.ExpectIdent();
  }
  if (lex.IsSymbol('[')) lex.Fail("Ordered objects are not supported");
  TComponent *c = Root;
  bool made = false;
  if (!c && inherited) {
    c = Owner ? Owner->FindComponent(name) : nullptr;
    if (!c) lex.Fail("Ancestor for '" + name + "' not found", line, col);
  }
  if (c) {
    // The class must match by name, apart from letter case; a descendant is refused too.
    if (!SameText(c->ClassName(), cls)) lex.Fail("Class mismatch: " + cls + " in place of " + c->ClassName(), line, col);
  } else {
    TClass k = GetClass(cls);
    if (!k) lex.Fail("Class " + cls + " not found", line, col);
    // The ancestry test comes first because the cast below is unchecked.
    if (!k->InheritsFrom(TComponent::StaticClass()) || !k->Create) lex.Fail("Class " + cls + " is no component", line, col);
    try {
      c = static_cast<TComponent *>(k->Create(Owner));
    } catch (Exception &e) {
      lex.Fail("Error creating " + cls + ": " + e.Message, line, col);
    }
    made = true;
    I.ours.push_back(c);
  }
  // An inherited block can name a component that is listed already, and a second entry would run
  // its Loaded twice.
  if (made || std::find(I.created.begin(), I.created.end(), c) == I.created.end()) I.created.push_back(c);
  // Set before the name, the parent and the properties, so that the setters called from here on
  // can tell that a read is under way.
  c->SetState(csLoading | csReading);
  if (!name.empty() && c->Name() != name) {
    try {
      c->SetName(name);
    } catch (Exception &e) {
      lex.Fail(e.Message, line, col);
    }
  }
  if (made && Parent) {
    try {
      // Done ahead of ReadState, so the component has its parent when its properties are set.
      c->SetParentComponent(Parent);
    } catch (Exception &e) {
      lex.Fail("Error reading " + name + ": " + e.Message, line, col);
    }
  }
  TComponent *saved_parent = I.parent;
  // Parent() returns this while ReadState runs; the earlier value goes back afterwards, because
  // blocks nest.
  I.parent = Parent;
  c->ReadState(*this);
  I.parent = saved_parent;
  // the children: owned by the root (or who the object names), inside this one
  TComponent *child_owner = c->GetChildOwner();
  // This owner is also where an "inherited" child is looked up.
  if (!child_owner) child_owner = root_;
  TComponent *child_parent = c->GetChildParent();
  for (;;) {
    const Token &t = lex.Peek();
    if (t.kind == Tok::Ident && SameText(t.text, "end")) {
      lex.Take();
      break;
    }
    if (t.kind == Tok::Ident &&
        (SameText(t.text, "object") || SameText(t.text, "inherited") || SameText(t.text, "inline"))) {
      // Root is null here, so the child is found or created and not mistaken for the root.
      ReadObject(nullptr, child_owner, child_parent);
      continue;
    }
    if (t.kind == Tok::End) lex.Fail("end expected but the text ended");
    lex.Fail("Property or end expected" + lex.Found());
  }
  --I.depth;
  return c;
}

// Works in stages: read the tree, resolve the fixups, clear csReading, then call Loaded. A fault
// before the Loaded stage runs undo and is thrown on. A null Root means that one is created from
// the text.
TComponent *TReader::ReadRootComponent(TComponent *Root, TComponent *Owner) {
  Impl &I = *impl_;
  Lexer &lex = I.lex;
  root_ = Root;
  I.owner = Owner;
  bool root_made = !Root;
  TComponent *result = nullptr;
  auto undo = [&]() {
    // what this read made goes again; a root given by the caller stays
    if (root_made && result) {
      I.ours.clear();
      delete result;
    } else {
      // Goes backwards, so that a component made later is deleted before the earlier one that may
      // own it; the other way round, it could be deleted twice.
      for (auto it = I.ours.rbegin(); it != I.ours.rend(); ++it) delete *it;
      I.ours.clear();
    }
    for (TComponent *c : I.created)
      if (c == Root) c->SetState(0, csLoading | csReading);
  };
  try {
    if (root_made) {
      // the root first, so that children find it as their owner
      const Token &head = lex.Peek();
      (void)head;
      result = ReadObjectRoot(Owner);
    } else {
      result = ReadObject(Root, Owner, nullptr);
    }
    if (lex.Peek().kind != Tok::End) lex.Fail("End of text expected" + lex.Found());
    // references and handlers, now that every component exists
    for (const Impl::Fixup &f : I.fixups) {
      if (f.prop->Kind == TTypeKind::tkEvent) {
        // Handlers are methods of the root's class, and the root becomes the object they are
        // called on.
        const TMethodEntry *m = result->ClassType()->FindMethod(f.name);
        if (!m) lex.Fail("Invalid property value: method " + f.name + " not found", f.line, f.col);
        TEventBase *e = f.prop->GetEvent(f.instance);
        // The event calls the method through its own signature, so the two must be equal, not
        // merely similar.
        if (*m->Type->Signature != *e->Type().Signature)
          lex.Fail("Invalid property value: " + f.name + " is no " + e->Type().Name, f.line, f.col);
        e->SetMethod(TMethod{m->Code, result});
        continue;
      }
      TComponent *c = nullptr;
      size_t dot = f.name.find('.');
      if (dot == std::string::npos) {
        // A bare name may mean the root itself or a component the root owns.
        c = SameText(result->Name(), f.name) ? result : result->FindComponent(f.name);
      } else {
        std::string_view a = std::string_view(f.name).substr(0, dot), b = std::string_view(f.name).substr(dot + 1);
        TComponent *form = SameText(result->Name(), a) ? result : nullptr;
        // For Form2.Button1, a is "Form2" and b is "Button1". When the root has another name,
        // Form2 is looked for among the components of the root's owner.
        if (!form && result->Owner()) form = result->Owner()->FindComponent(a);
        if (form) c = form->FindComponent(b);
      }
      if (!c) lex.Fail("Invalid reference: " + f.name, f.line, f.col);
      // SetObj receives a general pointer, so the class the property asks for is checked
      // beforehand.
      if (!c->InheritsFrom(f.prop->ClassInfo()))
        lex.Fail("Invalid property value: " + f.name + " is no " + f.prop->ClassInfo()->Name, f.line, f.col);
      try {
        f.prop->SetObj(f.instance, c);
      } catch (Exception &e) {
        lex.Fail("Error reading " + std::string(f.prop->Name) + ": " + e.Message, f.line, f.col);
      }
    }
    I.fixups.clear();
    // csReading goes from all components before the first Loaded runs; csLoading is still set at
    // this point.
    for (TComponent *c : I.created) c->SetState(0, csReading);
  } catch (...) {
    undo();
    throw;
  }
  // each once, in creation order; when one fails, a root made here goes
  // with everything on it, a root given stays as read
  std::vector<TComponent *> loaded;
  // Takes the list out of the reader, so the loop below runs over one that a nested use of this
  // reader cannot change.
  loaded.swap(I.created);
  I.ours.clear();
  try {
    for (TComponent *c : loaded) c->Loaded();
  } catch (...) {
    if (root_made) delete result;
    throw;
  }
  return result;
}

TComponent *TReader::ReadObjectRoot(TComponent *Owner) {
  // a root made here is its own children's owner
  Impl &I = *impl_;
  Lexer &lex = I.lex;
  const Token &head = lex.Peek();
  if (head.kind != Tok::Ident || !(SameText(head.text, "object") || SameText(head.text, "inline")))
    lex.Fail("object expected" + lex.Found());
  // look ahead at the class without consuming: create, then read into it
  Lexer probe = lex;
  // The probe is a full copy, so taking tokens from it leaves lex at "object", and head stays
  // valid. ReadObject then reads the same words again.
  probe.Take();
  std::string name, cls = probe.ExpectIdent();
  if (probe.IsSymbol(':')) {
    probe.Take();
    name = cls;
    cls = probe.ExpectIdent();
  }
  TClass k = GetClass(cls);
  if (!k) lex.Fail("Class " + cls + " not found", head.line, head.col);
  if (!k->InheritsFrom(TComponent::StaticClass()) || !k->Create) lex.Fail("Class " + cls + " is no component", head.line, head.col);
  TComponent *root;
  try {
    root = static_cast<TComponent *>(k->Create(Owner));
  } catch (Exception &e) {
    lex.Fail("Error creating " + cls + ": " + e.Message, head.line, head.col);
  }
  // Needed before ReadObject, because children without a child owner of their own are created with
  // root_ as owner.
  root_ = root;
  try {
    ReadObject(root, Owner, nullptr);
  } catch (...) {
    // Deleting the root takes the components it owns along, so the lists are emptied to keep undo
    // in ReadRootComponent from deleting them again.
    I.created.clear();
    I.ours.clear();
    delete root;
    throw;
  }
  return root;
}

void TComponent::ReadState(TReader &Reader) { Reader.ReadProperties(this); }

// Two signed 16-bit numbers share design_info_: Left in the low half, Top in the high half. Left
// 10 and Top 20 make 20 * 65536 + 10 = 1310730. A component with a parent writes neither, and a
// zero is left out.
void TComponent::DefineProperties(TFiler &Filer) {
  // where a component without a window sits on its form in the designer
  int16_t left = static_cast<int16_t>(design_info_ & 0xFFFF), top = static_cast<int16_t>(design_info_ >> 16 & 0xFFFF);
  bool visual = HasParent();
  Filer.DefineProperty(
      "Left",
      [this](TReader &r) {
        int64_t v = r.ReadInteger();
        // Replaces the low half and keeps Top. A Left of -8 is stored as $FFF8, and the int16_t
        // cast above brings back -8.
        design_info_ = static_cast<int32_t>((static_cast<uint32_t>(design_info_) & 0xFFFF0000u) | (static_cast<uint32_t>(v) & 0xFFFF));
      },
      [left](TWriter &w) { w.WriteInteger(left); }, !visual && left != 0);
  Filer.DefineProperty(
      "Top",
      [this](TReader &r) {
        int64_t v = r.ReadInteger();
        design_info_ = static_cast<int32_t>((static_cast<uint32_t>(design_info_) & 0xFFFF) | (static_cast<uint32_t>(v) << 16));
      },
      [top](TWriter &w) { w.WriteInteger(top); }, !visual && top != 0);
}

/* ---- writing ------------------------------------------------------------- */

struct TWriter::Impl {
  std::string out;
  // a property value under way: where its lines are indented
  std::string prefix;  // Font. while an owned object's properties are written
  int indent = 0;      // of the property lines
  struct List {
    int indent;  // of the list's own line
    int count;
  };
  // A stack, so that lists can nest; the innermost one is last and decides where the next value
  // goes.
  std::vector<List> lists;
  TComponent *root = nullptr;

  void Pad(int n) { out.append(static_cast<size_t>(n), ' '); }
  // a value: after "Name = ", or on a line of its own inside a list
  void Value(std::string_view text) {
    if (!lists.empty()) {
      out += '\n';
      Pad(lists.back().indent + 2);
      // Tells WriteListEnd whether a line is open that must end before the closing bracket.
      ++lists.back().count;
    }
    out += text;
  }
  int ValueIndent() const { return lists.empty() ? indent : lists.back().indent + 2; }
};

TWriter::TWriter() : impl_(std::make_unique<Impl>()) {}
TWriter::~TWriter() = default;

namespace {

// Bytes from 32 to 126 go inside quotes, and each other byte becomes its own #n. "It's" with a
// line feed gives 'It''s'#10, and the UTF-8 bytes C3 A9 give #195#169. The lexer joins the pieces
// back into the same bytes.
std::string QuoteString(std::string_view s) {
  if (s.empty()) return "''";
  std::string r;
  bool open = false;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      if (!open) r += '\'', open = true;
      if (c == '\'') r += '\'';
      r += static_cast<char>(c);
    } else {
      if (open) r += '\'', open = false;
      r += '#';
      r += std::to_string(c);
    }
  }
  if (open) r += '\'';
  return r;
}

std::string FloatText(double v) {
  std::string s = FloatToStr(v);
  // always a float to a reader: 1 is written 1.0
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

void TWriter::WriteInteger(int64_t v) { impl_->Value(std::to_string(v)); }
void TWriter::WriteString(std::string_view v) { impl_->Value(QuoteString(v)); }
void TWriter::WriteBoolean(bool v) { impl_->Value(v ? "True" : "False"); }
void TWriter::WriteFloat(double v) { impl_->Value(FloatText(v)); }
void TWriter::WriteIdent(std::string_view v) { impl_->Value(v); }

// A list that belongs to a property at indent 2 has its elements at indent 4 and its closing
// bracket at 2. Inside another list it starts two further in.
void TWriter::WriteListBegin() {
  int at = impl_->ValueIndent();
  impl_->Value("(");
  impl_->lists.push_back({at, 0});
}

// Needs an open WriteListBegin, since it takes the last entry off the stack.
void TWriter::WriteListEnd() {
  Impl::List l = impl_->lists.back();
  impl_->lists.pop_back();
  if (l.count) impl_->out += '\n';
  impl_->Pad(l.indent);
  impl_->out += ')';
}

void TWriter::DefineProperty(std::string_view Name, const std::function<void(TReader &)> &,
                             const std::function<void(TWriter &)> &WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  Impl &I = *impl_;
  I.Pad(I.indent);
  I.out += I.prefix;
  I.out += Name;
  I.out += " = ";
  // The value goes on the line begun above; if it is a list, its elements get lines of their own.
  WriteData(*this);
  I.out += '\n';
}

void TWriter::DefineBinaryProperty(std::string_view Name, const std::function<void(TStream &)> &,
                                   const std::function<void(TStream &)> &WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  Impl &I = *impl_;
  TMemoryStream m;
  WriteData(m);
  I.Pad(I.indent);
  I.out += I.prefix;
  I.out += Name;
  I.out += " = {";
  static const char hex[] = "0123456789ABCDEF";
  const uint8_t *b = m.Memory();
  size_t n = static_cast<size_t>(m.Size());
  // 32 bytes make a line of 64 digits, so 40 bytes give one line of 32 and one of 8. The high half
  // of a byte comes first, as ReadHex expects.
  for (size_t i = 0; i < n; i += 32) {
    I.out += '\n';
    I.Pad(I.indent + 2);
    for (size_t k = i; k < std::min(n, i + 32); ++k) {
      I.out += hex[b[k] >> 4];
      I.out += hex[b[k] & 15];
    }
  }
  I.out += '\n';
  I.Pad(I.indent);
  I.out += "}\n";
}

// Writes a line for each stored property that differs from its default, then whatever
// DefineProperties adds. It calls itself for owned objects.
void TWriter::WriteProperties(TPersistent *Instance) {
  Impl &I = *impl_;
  for (const TPropInfo *p : Instance->ClassType()->Props()) {
    if (!p->IsStored(Instance)) continue;
    std::string text;
    switch (p->Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkCardinal:
      case TTypeKind::tkBoolean:
      case TTypeKind::tkEnumeration:
      case TTypeKind::tkSet:
      case TTypeKind::tkColor:
      case TTypeKind::tkCursor: {
        if (!p->SetOrd) continue;  // read-only: nothing to read back into
        int64_t v = p->GetOrd(Instance);
        // Nothing is written for a default, so a reader leaves the property as the new object has
        // it.
        if (p->HasDefault && v == p->Default) continue;
        if (p->Kind == TTypeKind::tkInteger) {
          if (!p->TypeData || !static_cast<const TIdentMap *>(p->TypeData)->ToIdent(static_cast<int32_t>(v), text))
            text = std::to_string(static_cast<int32_t>(v));
        } else if (p->Kind == TTypeKind::tkCardinal) {
          text = std::to_string(static_cast<uint32_t>(v));
        } else if (p->Kind == TTypeKind::tkBoolean) {
          text = v ? "True" : "False";
        } else if (p->Kind == TTypeKind::tkEnumeration) {
          std::string_view n = p->EnumInfo()->Name(static_cast<int>(v));
          text = n.empty() ? std::to_string(v) : std::string(n);
        } else if (p->Kind == TTypeKind::tkSet) {
          std::string s = "[";
          for (int b = 0; b < 64; ++b)
            if (static_cast<uint64_t>(v) >> b & 1) {
              std::string_view n = p->EnumInfo()->Name(b);
              // The reader takes names alone inside the brackets, so a bit without a name is left
              // out.
              if (n.empty()) continue;
              if (s.size() > 1) s += ", ";
              s += n;
            }
          text = s + "]";
        } else if (p->Kind == TTypeKind::tkColor) {
          if (!ColorToIdent(static_cast<TColor>(v), text)) text = std::to_string(static_cast<int32_t>(v));
        } else {
          std::string n;
          text = CursorToIdent(static_cast<TCursor>(v), n) ? n : std::to_string(static_cast<TCursor>(v));
        }
        break;
      }
      case TTypeKind::tkString: {
        if (!p->SetStr) continue;
        std::string s = p->GetStr(Instance);
        // An empty string gives no line, and reading leaves what the object already holds. A float
        // of zero is treated the same way below.
        if (s.empty()) continue;
        text = QuoteString(s);
        break;
      }
      case TTypeKind::tkFloat: {
        if (!p->SetFloat) continue;
        double v = p->GetFloat(Instance);
        if (v == 0.0) continue;
        text = FloatText(v);
        break;
      }
      case TTypeKind::tkReference: {
        auto *c = dynamic_cast<TComponent *>(p->GetObj(Instance));
        if (!c || c->Name().empty()) continue;
        // A component of this root is written by its bare name, one of another named owner as
        // Form2.Button1. These are the two forms ReadRootComponent resolves.
        text = (c == I.root || c->Owner() == I.root || !c->Owner() || c->Owner()->Name().empty())
                   ? c->Name()
                   : c->Owner()->Name() + "." + c->Name();
        break;
      }
      case TTypeKind::tkEvent: {
        TMethod m = p->GetEvent(Instance)->Method;
        // The name is looked up through the object the method belongs to, so code without an
        // object cannot be written.
        if (!m.Code || !m.Data) continue;
        std::string_view n = m.Data->MethodName(m.Code);
        if (n.empty()) continue;
        text = std::string(n);
        break;
      }
      case TTypeKind::tkPersistent: {
        auto *sub = dynamic_cast<TPersistent *>(p->GetObj(Instance));
        // A component is written as an object block of its own, not as dotted properties of its
        // holder.
        if (!sub || dynamic_cast<TComponent *>(sub)) continue;
        if (auto *coll = dynamic_cast<TCollection *>(sub)) {
          WriteCollection(p->Name, coll);
          continue;
        }
        std::string saved = I.prefix;
        I.prefix += std::string(p->Name) + ".";
        // The prefix grows with each level, so the inner lines read Font.Name = and so on; it is
        // put back afterwards.
        WriteProperties(sub);
        I.prefix = saved;
        continue;
      }
    }
    I.Pad(I.indent);
    I.out += I.prefix;
    I.out += p->Name;
    I.out += " = ";
    I.out += text;
    I.out += '\n';
  }
  // Runs while the prefix of an owned object is still set, so the lines it adds carry that prefix
  // too.
  Instance->DefineProperties(*this);
}

void TWriter::WriteCollection(std::string_view Name, TCollection *Collection) {
  Impl &I = *impl_;
  I.Pad(I.indent);
  I.out += I.prefix;
  I.out += Name;
  I.out += " = <";
  std::string saved = I.prefix;
  int indent = I.indent;
  for (int i = 0; i < Collection->Count(); ++i) {
    I.Pad(indent);
    I.out += '\n';
    I.Pad(indent + 2);
    I.out += "item\n";
    // Names inside an item are relative to the item, so the outer prefix is set aside until all
    // items are written.
    I.prefix.clear();
    I.indent = indent + 4;
    WriteProperties(Collection->Items(i));
    I.Pad(indent + 2);
    I.out += "end";
  }
  I.prefix = saved;
  I.indent = indent;
  // Closes on the same line as the last "end", giving "end>"; an empty collection becomes "<>".
  I.out += ">\n";
}

void TWriter::WriteComponent(TComponent *C) {
  Impl &I = *impl_;
  C->SetState(csWriting);
  try {
    int indent = I.indent;
    I.Pad(indent);
    I.out += "object ";
    if (!C->Name().empty()) I.out += C->Name() + ": ";
    I.out += C->ClassName();
    I.out += '\n';
    I.indent = indent + 2;
    WriteProperties(C);
    // The component decides which children to hand over, and each comes back here as a nested
    // block two columns further in.
    C->GetChildren([this](TComponent *child) { WriteComponent(child); }, I.root);
    I.indent = indent;
    I.Pad(indent);
    I.out += "end\n";
  } catch (...) {
    // The flag must not outlive the call, so it is cleared when writing fails as well.
    C->SetState(0, csWriting);
    throw;
  }
  C->SetState(0, csWriting);
}

std::string TWriter::WriteRootComponent(TComponent *Root) {
  // The previous call moved this string away or, if it failed, left part of a text in it.
  impl_->out.clear();
  impl_->root = Root;
  root_ = Root;
  WriteComponent(Root);
  return std::move(impl_->out);
}

/* ---- whole texts and files ------------------------------------------------ */

std::string ObjectToText(TComponent *Root) {
  TWriter w;
  return w.WriteRootComponent(Root);
}

// With a null Root the result is a new component; otherwise Root is filled and returned. Source
// appears in error messages and nowhere else.
TComponent *TextToObject(std::string_view Text, TComponent *Root, TComponent *Owner, const std::string &Source) {
  TReader r(Text, Source);
  return r.ReadRootComponent(Root, Owner);
}

void WriteComponentFile(const std::string &Path, TComponent *Root) { WriteFileWhole(Path, ObjectToText(Root)); }

TComponent *ReadComponentFile(const std::string &Path, TComponent *Root, TComponent *Owner) {
  TMemoryStream m;
  m.LoadFromFile(Path);
  // The view points into m, which lives until the read has returned. An empty file ends in the
  // "object expected" error.
  return TextToObject(std::string_view(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size())), Root,
                      Owner, Path);
}

namespace {
struct FormTexts {
  std::mutex lock;
  // Keyed by the upper-case class name. The pair holds a view of the form text and a copy of its
  // source name.
  std::map<std::string, std::pair<std::string_view, std::string>, std::less<>> texts;
};
FormTexts &TheForms() {
  // Created on first use, so static initialisers can already register texts, and not deleted, so
  // it is still there while other statics are destroyed at exit.
  static FormTexts *f = new FormTexts;
  return *f;
}
}  // namespace

void RegisterFormText(std::string_view ClassName, std::string_view Text, std::string_view Source) {
  FormTexts &f = TheForms();
  std::lock_guard<std::mutex> g(f.lock);
  // Class names match in any letter case, and a second text for the same class replaces the first.
  // Text is not copied, so its characters must stay valid for as long as it can be looked up.
  f.texts[UpperCase(ClassName)] = {Text, std::string(Source)};
}

std::string_view FindFormText(std::string_view ClassName) {
  FormTexts &f = TheForms();
  std::lock_guard<std::mutex> g(f.lock);
  auto it = f.texts.find(UpperCase(ClassName));
  // An empty view means that nothing is registered, but a registered empty text looks the same.
  return it == f.texts.end() ? std::string_view() : it->second.first;
}

bool InitInheritedComponent(TComponent *Instance) {
  std::string source;
  std::string_view text;
  {
    // The lock covers the lookup alone. Reading the text creates components, and if one of their
    // constructors came back to the registry while it was held, the thread would lock the same
    // mutex twice.
    FormTexts &f = TheForms();
    std::lock_guard<std::mutex> g(f.lock);
    auto it = f.texts.find(UpperCase(Instance->ClassName()));
    if (it == f.texts.end()) return false;
    text = it->second.first;
    source = it->second.second;
  }
  // Instance is passed as a given root, so a failed read deletes the components it made and leaves
  // Instance to the caller.
  TextToObject(text, Instance, Instance->Owner(), source);
  return true;
}

}  // namespace vcl
