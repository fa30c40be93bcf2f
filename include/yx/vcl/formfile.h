/* Form files: the text form of a component tree (object Name: TClass,
 * prop = value, ... end), their reader and writer, and forms embedded into
 * the binaries that use them. */
#pragma once

#include <yx/vcl/classes.h>

namespace vcl {

enum class TValueType : uint8_t {
  vaNull,        // end of a list
  vaList,        // ( ... )
  vaInt,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,      // { ... }
  vaSet,         // [ ... ]
  vaNil,
  vaCollection,  // < ... >
};

class YXVCL_API TFiler {
 public:
  virtual ~TFiler();
  /* Properties beyond the published ones, from DefineProperties: ReadData
   * and WriteData handle the value; HasData false writes nothing. */
  virtual void DefineProperty(std::string_view Name, const std::function<void(TReader &)> &ReadData,
                              const std::function<void(TWriter &)> &WriteData, bool HasData) = 0;
  virtual void DefineBinaryProperty(std::string_view Name, const std::function<void(TStream &)> &ReadData,
                                    const std::function<void(TStream &)> &WriteData, bool HasData) = 0;
  TComponent *Root() const { return root_; }

 protected:
  TComponent *root_ = nullptr;
};

class YXVCL_API TReader : public TFiler {
 public:
  /* Source names the text in messages (a file name), may be empty. */
  explicit TReader(std::string_view Text, std::string Source = {});
  ~TReader() override;
  /* Reads the one object of the text: into Root when given (its class must
   * be the object's), else creating it from the class registry with Owner.
   * The components are created by class name and get their properties in
   * file order while csLoading and csReading are set; references and
   * handlers are resolved when the whole text is read, then each created
   * component's Loaded runs once, in creation order. A fault raises
   * EReadError with its line and column; what was created is freed. */
  TComponent *ReadRootComponent(TComponent *Root, TComponent *Owner = nullptr);

  /* For DefineProperty readers and collections. */
  TValueType NextValue();
  int64_t ReadInteger();
  std::string ReadString();
  bool ReadBoolean();
  double ReadFloat();
  std::string ReadIdent();
  void ReadListBegin();
  bool EndOfList();
  void ReadListEnd();
  /* The properties of an object up to the end of its item or object. */
  void ReadProperties(TPersistent *Instance);
  [[noreturn]] void Error(const std::string &Message);

  void DefineProperty(std::string_view Name, const std::function<void(TReader &)> &ReadData,
                      const std::function<void(TWriter &)> &WriteData, bool HasData) override;
  void DefineBinaryProperty(std::string_view Name, const std::function<void(TStream &)> &ReadData,
                            const std::function<void(TStream &)> &WriteData, bool HasData) override;
  TComponent *Owner() const;
  TComponent *Parent() const;
  void ReadCollection(TCollection *Collection);

  struct Impl;

 private:
  void ReadPropValue(TObject *Target, const TPropInfo &Prop, int Line, int Column);
  TComponent *ReadObject(TComponent *Root, TComponent *Owner, TComponent *Parent);
  TComponent *ReadObjectRoot(TComponent *Owner);
  std::unique_ptr<Impl> impl_;
};

class YXVCL_API TWriter : public TFiler {
 public:
  TWriter();
  ~TWriter() override;
  /* The text of Root and the children it gives (GetChildren), with every
   * property that is stored and differs from its default. */
  std::string WriteRootComponent(TComponent *Root);

  /* For DefineProperty writers. */
  void WriteInteger(int64_t v);
  void WriteString(std::string_view v);
  void WriteBoolean(bool v);
  void WriteFloat(double v);
  void WriteIdent(std::string_view v);
  void WriteListBegin();
  void WriteListEnd();

  void DefineProperty(std::string_view Name, const std::function<void(TReader &)> &ReadData,
                      const std::function<void(TWriter &)> &WriteData, bool HasData) override;
  void DefineBinaryProperty(std::string_view Name, const std::function<void(TStream &)> &ReadData,
                            const std::function<void(TStream &)> &WriteData, bool HasData) override;
  void WriteProperties(TPersistent *Instance);
  void WriteCollection(std::string_view Name, TCollection *Collection);
  void WriteComponent(TComponent *C);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

/* The form text of a component tree. */
YXVCL_API std::string ObjectToText(TComponent *Root);
/* Reads a form text into Root (nullptr: creates it with Owner). */
YXVCL_API TComponent *TextToObject(std::string_view Text, TComponent *Root = nullptr, TComponent *Owner = nullptr,
                                   const std::string &Source = {});
YXVCL_API void WriteComponentFile(const std::string &Path, TComponent *Root);  // temporary file, then renamed
YXVCL_API TComponent *ReadComponentFile(const std::string &Path, TComponent *Root = nullptr, TComponent *Owner = nullptr);

/* Forms embedded into a binary (cmake: yx_vcl_embed_forms), by the class
 * name of their root object. */
YXVCL_API void RegisterFormText(std::string_view ClassName, std::string_view Text, std::string_view Source);
YXVCL_API std::string_view FindFormText(std::string_view ClassName);
/* Reads the embedded form of Instance's class into it; false when there is none. */
YXVCL_API bool InitInheritedComponent(TComponent *Instance);

struct YXVCL_API TFormTextRegistration {
  TFormTextRegistration(const char *ClassName, const char *Text, unsigned long Size, const char *Source) {
    RegisterFormText(ClassName, std::string_view(Text, Size), Source);
  }
};

/* Limits that bound the work a hostile text can cause. */
inline constexpr int kMaxFormDepth = 64;                       // nested objects, lists, items
inline constexpr size_t kMaxFormBinary = 64u * 1024 * 1024;   // bytes of one { } block
inline constexpr size_t kMaxFormString = 64u * 1024 * 1024;   // characters of one string

}  // namespace vcl
