/* The component layer's exceptions and text formatting. */
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#define YXVCL_API __attribute__((visibility("default")))

namespace vcl {

/* A format text known when the program is compiled: CreateFmt and Format
 * take only these, so text built at run time (a file name, a field's value)
 * can never be read as a format. */
class TFormatText {
 public:
  template <std::size_t N>
  consteval TFormatText(const char (&text)[N]) : text_(text, N - 1) {}
  std::string_view view() const { return text_; }

 private:
  std::string_view text_;
};

/* One argument of Format: an integer, a float, a text or a pointer. */
struct TVarRec {
  enum Kind : uint8_t { vtInteger, vtExtended, vtString, vtPointer } VType;
  int64_t VInteger = 0;
  double VExtended = 0;
  std::string_view VString;
  const void *VPointer = nullptr;
  TVarRec(int v) : VType(vtInteger), VInteger(v) {}
  TVarRec(long v) : VType(vtInteger), VInteger(v) {}
  TVarRec(long long v) : VType(vtInteger), VInteger(v) {}
  TVarRec(unsigned v) : VType(vtInteger), VInteger(v) {}
  TVarRec(unsigned long v) : VType(vtInteger), VInteger(static_cast<int64_t>(v)) {}
  TVarRec(unsigned long long v) : VType(vtInteger), VInteger(static_cast<int64_t>(v)) {}
  TVarRec(double v) : VType(vtExtended), VExtended(v) {}
  TVarRec(const char *v) : VType(vtString), VString(v ? v : "") {}
  TVarRec(const std::string &v) : VType(vtString), VString(v) {}
  TVarRec(std::string_view v) : VType(vtString), VString(v) {}
  TVarRec(const void *v) : VType(vtPointer), VPointer(v) {}
};

/* Pascal Format: %d %u %x %s %f %e %g %n %m %p %%, with index, width and
 * precision (%-8.3f, %*d). An argument of the wrong kind, or too few of
 * them, raises EConvertError. */
YXVCL_API std::string Format(TFormatText fmt, std::initializer_list<TVarRec> args);

class YXVCL_API Exception : public std::exception {
 public:
  explicit Exception(std::string msg) : Message(std::move(msg)) {}
  ~Exception() override;
  template <class E = Exception>
  static E CreateFmt(TFormatText fmt, std::initializer_list<TVarRec> args) {
    return E(Format(fmt, args));
  }
  const char *what() const noexcept override { return Message.c_str(); }
  virtual const char *ClassName() const { return "Exception"; }
  std::string Message;
  int HelpContext = 0;
};

#define YXVCL_EXCEPTION(Name, Base)                                               \
  class YXVCL_API Name : public Base {                                             \
   public:                                                                         \
    using Base::Base;                                                              \
    static Name CreateFmt(::vcl::TFormatText fmt, std::initializer_list<::vcl::TVarRec> a) { \
      return Name(::vcl::Format(fmt, a));                                          \
    }                                                                              \
    const char *ClassName() const override { return #Name; }                      \
  };

YXVCL_EXCEPTION(EConvertError, Exception)
YXVCL_EXCEPTION(ERangeError, Exception)
YXVCL_EXCEPTION(EInvalidOperation, Exception)
YXVCL_EXCEPTION(EComponentError, Exception)
YXVCL_EXCEPTION(EPropertyError, Exception)
YXVCL_EXCEPTION(EStreamError, Exception)
YXVCL_EXCEPTION(EFilerError, EStreamError)
YXVCL_EXCEPTION(EClassNotFound, EFilerError)
YXVCL_EXCEPTION(EStringListError, Exception)
YXVCL_EXCEPTION(EListError, Exception)
YXVCL_EXCEPTION(EVariantError, Exception)
YXVCL_EXCEPTION(EOutOfResources, Exception)

/* A form file that cannot be read: the message ends in the line and column
 * where the reader stopped, both also kept as numbers (1-based). */
class YXVCL_API EReadError : public EFilerError {
 public:
  EReadError(std::string msg, int line = 0, int column = 0)
      : EFilerError(std::move(msg)), Line(line), Column(column) {}
  const char *ClassName() const override { return "EReadError"; }
  int Line, Column;
};

/* Text to numbers as Pascal's StrToInt and StrToFloat read them: decimal,
 * $hex and 0x hex, surrounding blanks allowed; anything else raises
 * EConvertError "'%s' is not a valid integer value". */
YXVCL_API int64_t StrToInt64(std::string_view s);
YXVCL_API int StrToInt(std::string_view s);
YXVCL_API bool TryStrToInt64(std::string_view s, int64_t &out);
YXVCL_API double StrToFloat(std::string_view s);
YXVCL_API bool TryStrToFloat(std::string_view s, double &out);
YXVCL_API std::string IntToStr(int64_t v);
/* The shortest text that reads back to the same double, '.' as separator. */
YXVCL_API std::string FloatToStr(double v);
YXVCL_API bool SameText(std::string_view a, std::string_view b);
YXVCL_API std::string UpperCase(std::string_view s);
YXVCL_API std::string LowerCase(std::string_view s);
/* A Pascal identifier: a letter or '_', then letters, digits or '_'. */
YXVCL_API bool IsValidIdent(std::string_view s);

}  // namespace vcl
