/*
 * Converts numbers and strings to text and back, and fills in format strings with type-checked
 * arguments. Parsing rests on the Try functions, which return false on bad text; the StrTo
 * functions wrap them and throw EConvertError instead. Format walks its string once, turning each
 * specifier into a piece that is padded and appended. Case conversion and identifier checks look
 * at ASCII letters alone, so they don't depend on the locale.
 */
#include <yx/vcl/sysutils.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vcl {

Exception::~Exception() = default;

namespace {

[[noreturn]] void BadFormat(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// Here left means left-aligned, with the spaces after the text. Text longer than the width is kept
// whole.
std::string Pad(std::string s, int width, bool left) {
  if (width > 0 && static_cast<int>(s.size()) < width) {
    std::string fill(width - s.size(), ' ');
    s = left ? s + fill : fill + s;
  }
  return s;
}

std::string Printf(const char *spec, double v) {
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, spec, v);
  // snprintf returns the length it wanted, which may exceed the buffer, hence the cap. The largest
  // double with a sign and 100 decimals takes 411 characters and fits.
  return std::string(buf, n < 0 ? 0 : std::min<int>(n, sizeof buf - 1));
}

}  // namespace

std::string Format(TFormatText text, std::initializer_list<TVarRec> args) {
  const std::string_view fmt = text.view();
  const TVarRec *argv = args.begin();
  const size_t argc = args.size();
  size_t next = 0;
  std::string out;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= fmt.size()) BadFormat(fmt);
    if (fmt[i] == '%') {
      out += '%';
      continue;
    }
    // [index:][-][width][.prec]type
    auto number = [&](int &v) {
      if (i < fmt.size() && fmt[i] == '*') {
        // A star takes its value from the argument list, which must have an integer at that place.
        if (next >= argc || argv[next].VType != TVarRec::vtInteger) BadFormat(fmt);
        v = static_cast<int>(std::clamp<int64_t>(argv[next++].VInteger, -4096, 4096));
        ++i;
        return true;
      }
      bool any = false;
      v = 0;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        // Capped after each digit, so a long run of digits can't overflow the int: 99999 ends as
        // 4096.
        v = std::min(v * 10 + (fmt[i] - '0'), 4096);
        ++i;
        any = true;
      }
      return any;
    };
    int n = 0;
    // Leading digits may be an argument index or a width, and only a colon after them tells which.
    // In "%5d" there is none, so the scan goes back and reads the 5 again as the width.
    size_t save = i;
    if (number(n) && i < fmt.size() && fmt[i] == ':') {
      // Later specifiers go on from here: "%1:s %s" uses arguments 1 and 2, counted from 0.
      next = static_cast<size_t>(n);
      ++i;
    } else {
      i = save;
    }
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') left = true, ++i;
    int width = 0, prec = -1;
    number(width);
    // Digits can't give a negative width, but a star argument can; it then means left alignment.
    if (width < 0) left = true, width = -width;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      // A bare point means precision 0, which differs from -1, no precision given.
      if (!number(prec)) prec = 0;
    }
    if (i >= fmt.size() || next >= argc) BadFormat(fmt);
    const TVarRec &a = argv[next++];
    // Setting this bit folds capitals to small letters, so %D works like %d.
    char type = static_cast<char>(fmt[i] | 0x20);
    std::string piece;
    switch (type) {
      case 'd':
      case 'u': {
        if (a.VType != TVarRec::vtInteger) BadFormat(fmt);
        int64_t v = a.VInteger;
        if (type == 'u') v = static_cast<int64_t>(static_cast<uint32_t>(v));
        bool neg = v < 0;
        // Adding 1 before negating keeps the lowest int64 in range: -(v + 1) is
        // 9223372036854775807, and the unsigned 1 brings it to 9223372036854775808.
        std::string digits = std::to_string(neg ? -(v + 1) + 1ull : static_cast<uint64_t>(v));
        // Precision is a minimum number of digits and the sign comes later, so "%.3d" with -7
        // gives -007.
        if (prec > 0 && static_cast<int>(digits.size()) < prec) digits.insert(0, prec - digits.size(), '0');
        piece = (neg ? "-" : "") + digits;
        break;
      }
      case 'x': {
        if (a.VType != TVarRec::vtInteger) BadFormat(fmt);
        char buf[32];
        // Negative values show their 64-bit pattern, so -1 prints as sixteen F's.
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(a.VInteger) & 0xFFFFFFFFFFFFFFFFull, 16);
        std::string digits(buf, r.ptr);
        for (char &ch : digits) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (prec > 0 && static_cast<int>(digits.size()) < prec) digits.insert(0, prec - digits.size(), '0');
        piece = digits;
        break;
      }
      case 's':
        if (a.VType != TVarRec::vtString) BadFormat(fmt);
        piece = std::string(a.VString);
        // For strings the precision is a maximum length in bytes: "%.3s" cuts abcdef to abc.
        if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(prec);
        break;
      case 'p': {
        if (a.VType != TVarRec::vtPointer) BadFormat(fmt);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.VPointer)));
        piece = buf;
        break;
      }
      case 'f':
      case 'e':
      case 'g':
      case 'n':
      case 'm': {
        double v;
        if (a.VType == TVarRec::vtExtended)
          v = a.VExtended;
        else if (a.VType == TVarRec::vtInteger)
          v = static_cast<double>(a.VInteger);
        else
          BadFormat(fmt);
        // The cap of 100 decimals keeps the result within Printf's buffer.
        int p = prec < 0 ? (type == 'g' ? 15 : 2) : std::min(prec, 100);
        char spec[16];
        std::snprintf(spec, sizeof spec, "%%.%d%c", p, type == 'e' ? 'E' : type == 'g' ? 'G' : 'f');
        piece = Printf(spec, v);
        if (type == 'n' || type == 'm') {
          size_t dot = piece.find('.');
          size_t end = dot == std::string::npos ? piece.size() : dot;
          size_t start = piece[0] == '-' ? 1 : 0;
          // Works from the right so that earlier positions stay valid: 1234567.89 becomes
          // 1234,567.89 and then 1,234,567.89. Starting after the sign keeps -123 from becoming
          // -,123.
          for (size_t k = end; k > start + 3; k -= 3) piece.insert(k - 3, ",");
        }
        break;
      }
      default:
        BadFormat(fmt);
    }
    out += Pad(std::move(piece), width, left);
  }
  return out;
}

static std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool TryStrToInt64(std::string_view s, int64_t &out) {
  s = Trim(s);
  bool neg = false;
  // The sign comes before the hex prefix, so "-$10" is -16. A second sign is refused, as
  // from_chars takes none for unsigned types.
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) neg = s[0] == '-', s.remove_prefix(1);
  int base = 10;
  if (!s.empty() && s[0] == '$')
    base = 16, s.remove_prefix(1);
  else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    base = 16, s.remove_prefix(2);
  if (s.empty()) return false;
  uint64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The whole text must be used up, so "12a" fails, as does a value beyond 64 bits. On failure out
  // is left as it was.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  if (base == 10) {
    // The negative side reaches one further, which lets -9223372036854775808 through. Negating as
    // unsigned avoids signed overflow for that value.
    if (v > (neg ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)) return false;
    out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  } else {
    // Hex may use all 64 bits: $FFFFFFFFFFFFFFFF gives -1.
    out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  }
  return true;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int StrToInt(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  // hex up to $FFFFFFFF reads as the 32-bit integer of those bits (-1), decimals must fit
  bool hex = s.find_first_of("$xX") != std::string_view::npos;
  if (v < INT32_MIN || v > (hex ? 0xFFFFFFFFll : INT32_MAX))
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return static_cast<int>(static_cast<uint32_t>(v));
}

bool TryStrToFloat(std::string_view s, double &out) {
  s = Trim(s);
  if (s.empty() || s.size() > 400) return false;
  // strtod needs a terminating zero, which a string_view doesn't promise.
  std::string t(s);
  if (t[0] == '+') t.erase(0, 1);
  char *end = nullptr;
  errno = 0;
  double v = std::strtod(t.c_str(), &end);
  // Trailing text is refused, and so is a lone plus sign, which leaves t empty.
  if (end != t.c_str() + t.size() || t.empty()) return false;
  // no hex floats, infinities or NaN spelled as words
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
      return false;
  out = v;
  return true;
}

double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string FloatToStr(double v) {
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // 0.1 stays 0.1.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameText(std::string_view a, std::string_view b) {
  // Folding ASCII never changes the length, so unequal lengths settle it.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char &c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = Lower(c);
  return r;
}

bool IsValidIdent(std::string_view s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(s[0])) return false;
  for (char c : s)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace vcl
