// The image control's file services beside loading and saving: probing a
// file, Photo CD and load resolutions, stamps, deleting pages, the comment
// and tag stores of the engine as variants, and the plug-in lists.
#include "Yorlvcl.h"
#include "Yorlvcl_loadenv.h"

#include <yx/vcl/variants.h>

#include <cstring>
#include <vector>

namespace yorlvcl {

using namespace vcl;

namespace {

// How a comment appears as a variant: a string, or an array of bytes, 32-bit or 16-bit integers.
// FormOf chooses the form; ArrayType and Elements derive the array from it.
enum CommentForm { kText, kBytes, kLongs, kShorts };

// The lists and ranges do not overlap, so the order of the tests does not matter. 36 is bytes, 25
// falls in the range of longs, 170 in that of shorts, and an index named nowhere, such as 0, is
// text. A new index that is not text must be entered here, or its data will be cut at the first
// zero byte.
CommentForm FormOf(int index) {
  static const int bytes[] = {21, 36, 37, 41, 42, 44, 46, 50, 51, 53, 55, 57, 60, 62, 64, 66, 158, 163, 166, 173, 174};
  static const int longs[] = {33, 34, 35, 43, 45, 47, 48, 52, 54, 56, 58, 61, 63, 65, 67, 165, 167, 168};
  static const int shorts[] = {30, 31, 32, 159, 160, 162};
  for (int i : bytes)
    if (i == index) return kBytes;
  if (index >= 24 && index <= 29) return kLongs;
  for (int i : longs)
    if (i == index) return kLongs;
  if (index >= 169 && index <= 172) return kShorts;
  for (int i : shorts)
    if (i == index) return kShorts;
  return kText;
}

// the bytes of one element of a variant array handed to the engine
uint32_t ElementSize(VARTYPE vt) {
  // The mask strips the array and by-reference flags, leaving the element type. An unknown type
  // counts as 0 bytes, which makes the whole size 0 in SetComment.
  switch (vt & VT_TYPEMASK) {
    case VT_I2: return 2;
    case VT_I4: case VT_R4: return 4;
    case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BOOL: case VT_UI1: return 1;
    default: return 0;
  }
}

// every element of every dimension
uint64_t ElementCount(const Variant &v) {
  uint64_t n = 1;
  const int dims = VarArrayDimCount(v);
  for (int d = 1; d <= dims; ++d) {
    // Worked out in 64 bits because the distance between two 32-bit bounds can exceed an int.
    // Bounds 0 to 9 and 1 to 3 give 10 times 3, 30 elements; an empty dimension makes the total 0.
    const int64_t span = int64_t{VarArrayHighBound(v, d)} - VarArrayLowBound(v, d) + 1;
    n *= span > 0 ? static_cast<uint64_t>(span) : 0;
  }
  // Without dimensions the product would still be its starting 1, so that case is answered with 0.
  return dims ? n : 0;
}

// the bytes the engine reads for Count items of a tag type
uint32_t TagItemSize(uint16_t type) {
  // SetTag multiplies this by Count to see whether the array is large enough: three items of type
  // 5 need 24 bytes. A type not listed counts one byte for each item.
  switch (type) {
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 1;
  }
}

// Lets SetTag tell a plain zero or empty value, which is sent on as a null pointer, from real
// data. An array is not zero even if all its elements are, and neither is the text "0". Conversion
// to a number is tried just for the numeric types listed.
bool EqualsZero(const Variant &v) {
  if (v.IsArray()) return false;
  switch (v.VarType()) {
    case VT_EMPTY: return true;
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_INT:
    case VT_UINT: case VT_R4: case VT_R8: case VT_BOOL: case VT_CY: return v.AsDouble() == 0;
    default: return false;
  }
}

/* Room for a value of Size bytes read by the engine: a locked variant array
 * of the form's elements, or a zeroed text buffer made into a string. */
struct ValueBuffer {
  ValueBuffer(Variant &v, uint32_t size, bool text, VARTYPE vt, uint32_t elements) : value(v), is_text(text) {
    if (text) {
      // The extra zero byte ends the string even when the engine fills all size bytes.
      bytes.assign(size + 1u, 0);
      data = bytes.data();
      return;
    }
    // The upper bound is inclusive, so 5 elements give 0 to 4. A count of 0 still makes one
    // element, and there is memory to lock.
    value = VarArrayCreate({0, static_cast<int32_t>(elements ? elements - 1 : 0)}, vt);
    data = VarArrayLock(value);
    locked = true;
  }
  ~ValueBuffer() { Finish(); }
  // May run twice: it clears locked and data, so the destructor does nothing after an explicit
  // call. For text this is the moment the string reaches the variant; before it, the caller's
  // variant is still unchanged.
  void Finish() {
    if (locked) VarArrayUnlock(value);
    locked = false;
    if (is_text && data) value = Variant(std::string(reinterpret_cast<const char *>(bytes.data())));
    data = nullptr;
  }
  // A reference to the caller's variant, which must therefore outlive the buffer.
  Variant &value;
  bool is_text, locked = false;
  std::vector<BYTE> bytes;
  void *data = nullptr;
};

VARTYPE ArrayType(CommentForm f) { return f == kBytes ? VT_UI1 : f == kLongs ? VT_I4 : VT_I2; }
uint32_t Elements(CommentForm f, uint32_t size) {
  // Converts a size in bytes to elements: 12 bytes are 12 bytes, 3 longs or 6 shorts. A size too
  // small for one element still yields 1.
  const uint32_t n = f == kBytes ? size : f == kLongs ? size / 4 : size / 2;
  return n ? n : 1;
}

}  // namespace

// Gives the element type for the arrays built in GetTagData and ReadTag. Type 2 is text: both test
// for it themselves and use a string buffer, so no array of VT_BSTR is made.
VARTYPE TYORLImage::TagTypeToVariant(uint16_t TagType) {
  switch (TagType) {
    case 1: case 6: case 7: return VT_UI1;
    case 2: return VT_BSTR;
    case 3: case 8: return VT_I2;
    case 4: case 5: case 9: case 10: return VT_I4;
    case 11: return VT_R4;
    case 12: return VT_R8;
    default: return VT_VARIANT;
  }
}

// ---- probing ----

int TYORLImage::GetFileInfo(const std::string &FileName, int Page) {
  _LOADFILEOPTION options;
  SetUpLoad(&options, Page);
  int status;
  {
    // The inner block ends this scope before the status is examined, so the load environment is
    // already gone when an error is raised.
    LoadEnvironmentScope env(*this);
    InfoPage = Page;
    struct_file_information info{};
    status = Y_FileInfo(FileName.c_str(), &info, FILEINFO_TOTALPAGES, &options);
    if (status == 1) {
      UpdateFileInfoProperties(&info);
      NoteAnimation(info, false);
      // Starts zeroed and the status of the query is not looked at: if the library fills nothing
      // in, all six flags become false and do not keep those of the previous file.
      pcdinfo pcd{};
      Y_GetPCDResolution(FileName.c_str(), &pcd);
      for (int i = 0; i < 6; ++i) info_pcd_res_[i] = pcd.bAvailable[i] == 1;
    }
  }
  last_error_ = status;
  if (status != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nGetFileInfo: %s ", {CtlName(), status, GetErrorStr(status)});
  return status;
}

void TYORLImage::SetPCDResolution(int Value) {
  const int s = Y_SetPCDResolution(Value);
  last_error_ = s;
  // The property follows the engine: a value it refuses leaves PCDRes as it was.
  if (s == 1) PCDRes = Value;
  else if (method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nPCDRes: %s ", {CtlName(), s, GetErrorStr(s)});
}

bool TYORLImage::GetInfoPCDRes(int Index) {
  // A bad index raises whatever method_errors_ says, as do the other indexed properties here. The
  // flags belong to the last GetFileInfo that succeeded.
  if (Index < 0 || Index > 5) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nInfoPCDRes[]: Index out of range.", {CtlName()});
  }
  last_error_ = 1;
  return info_pcd_res_[Index];
}

// ---- load resolutions ----

int TYORLImage::GetLoadResolution(int Format) {
  int w = 0, h = 0;
  const int s = Y_GetLoadResolution(Format, &w, &h, nullptr);
  if (s == 1) {
    // The list now holds this one answer, so results of an earlier ReadLoadResolutions are gone
    // and just index 0 can be read.
    std::memset(res_list_, 0, sizeof res_list_);
    res_list_[0] = DIMENSION{w, h};
    LoadResolutionCount = 1;
  }
  return SetBitmapError("GetLoadResolution", s);
}

int TYORLImage::SetLoadResolution(int Format, uint32_t Width, uint32_t Height) {
  return SetBitmapError("SetLoadResolution",
                        Y_SetLoadResolution(Format, static_cast<int>(Width), static_cast<int>(Height)));
}

int TYORLImage::ReadLoadResolutions(const std::string &FileName) {
  uint32_t count = 0;
  // The first call has no buffer and asks for the number; the second fetches the entries, with
  // count as the room on the way in. If the first fails, the old list stays valid. If the second
  // fails, the count drops to 0, so a half-filled list cannot be read.
  int s = Y_ReadLoadResolutions(FileName.c_str(), nullptr, &count, nullptr);
  if (s == 1) {
    // Limits what the second call may write into res_list_. A file with 40 sizes gives the first
    // 29.
    if (count > 29) count = 29;
    s = Y_ReadLoadResolutions(FileName.c_str(), res_list_, &count, nullptr);
    LoadResolutionCount = s == 1 ? static_cast<int>(count > 29 ? 29 : count) : 0;
  }
  return SetBitmapError("ReadLoadResolutions", s);
}

int TYORLImage::GetLoadResolutionWidth(int Index) {
  // Tested against the number filled in and not the array's size, so leftovers of an earlier list
  // stay out of reach.
  if (Index < 0 || Index >= LoadResolutionCount) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nLoadResolutionWidth[]: Index out of range.", {CtlName()});
  }
  last_error_ = 1;
  return res_list_[Index].nWidth;
}

int TYORLImage::GetLoadResolutionHeight(int Index) {
  if (Index < 0 || Index >= LoadResolutionCount) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nLoadResolutionHeight[]: Index out of range.", {CtlName()});
  }
  last_error_ = 1;
  return res_list_[Index].nHeight;
}

// ---- stamps and pages ----

int TYORLImage::LoadStamp(const std::string &FileName) {
  // The list must be prepared before the library writes into bitmap_. The notifications after the
  // read run on failure too, so the view and data link follow whatever the bitmap now is; the
  // error is reported last.
  PrepareNewBitmapList();
  const int s = TakeIntoNewList(Y_ReadFileStamp(FileName.c_str(), &bitmap_, nullptr));
  New_Bitmap();
  DatalinkModified();
  UpdateAnimationData();
  return SetBitmapError("LoadStamp", s);
}

int TYORLImage::DeletePage(const std::string &FileName, int Page) {
  const int s = Y_DeletePage(FileName.c_str(), Page, 0, nullptr);
  last_error_ = s;
  // the file names the failure, not the control
  if (s != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nDeletePage: %s ", {FileName, s, GetErrorStr(s)});
  return s;
}

// ---- comments ----

Variant TYORLImage::GetComment(int Index) {
  Variant result;
  if (Index < 0 || Index > 174) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nComment[]: Index out of range.", {CtlName()});
  }
  // Without a buffer the engine answers with the size. 0 means there is no comment, which counts
  // as success with an empty result; a negative number is an error code. That code goes to
  // last_error_ without raising, unlike in ReadComment.
  const int size = Y_GetComment(static_cast<uint32_t>(Index), nullptr, 0);
  if (size <= 0) {
    last_error_ = size == 0 ? 1 : size;
    return result;
  }
  const CommentForm f = FormOf(Index);
  ValueBuffer buf(result, static_cast<uint32_t>(size), f == kText, f == kText ? VARTYPE{VT_EMPTY} : ArrayType(f),
                  Elements(f, static_cast<uint32_t>(size)));
  if (!buf.data) {
    last_error_ = -1;
    return result;
  }
  const int s = Y_GetComment(static_cast<uint32_t>(Index), buf.data, static_cast<uint32_t>(size));
  last_error_ = s < 0 ? s : 1;
  // result is filled through the buffer's reference, so the string must be stored before the
  // return statement hands result out.
  buf.Finish();
  return result;
}

void TYORLImage::SetComment(int Index, const Variant &Value) {
  if (Index < 0 || Index > 174) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nComment: Index out of range.", {CtlName()});
  }
  int s;
  if (Value.IsArray()) {
    // Locking needs a variant that can be changed and Value is const, so the work is done on a
    // copy.
    Variant copy(Value);
    // Five VT_I4 elements give 4 times 5, 20 bytes. The product is 64 bits wide, and one that does
    // not fit the engine's 32-bit length is sent as 0.
    const uint64_t size = ElementSize(copy.VarType()) * ElementCount(copy);
    void *data = VarArrayLock(copy);
    s = Y_SetComment(static_cast<uint32_t>(Index), data, static_cast<uint32_t>(size > 0xFFFFFFFFu ? 0 : size));
    VarArrayUnlock(copy);
  } else {
    const std::string text = Value.AsString();
    // The length includes the closing zero, so "abc" is stored with 4 bytes.
    s = Y_SetComment(static_cast<uint32_t>(Index), text.c_str(), static_cast<uint32_t>(text.size() + 1));
  }
  last_error_ = s < 0 ? s : 1;
}

Variant TYORLImage::ReadComment(const std::string &FileName, int Page, uint32_t Index) {
  if (Index > 174) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nReadComment: Index out of range.", {CtlName()});
  }
  Variant result;
  _LOADFILEOPTION options;
  // The defaults fill the whole record, so the page has to be set after them or it would be
  // overwritten.
  last_error_ = Y_GetDefaultLoadFileOption(&options);
  options.PageNumber = Page;
  const int size = Y_ReadFileComment(FileName.c_str(), static_cast<int>(Index), nullptr, 0, &options);
  int s;
  if (size <= 0) {
    // A comment that is missing from the file is no error: the status is 1 and the result stays
    // empty.
    s = size == 0 ? 1 : size;
  } else {
    const CommentForm f = FormOf(static_cast<int>(Index));
    ValueBuffer buf(result, static_cast<uint32_t>(size), f == kText, f == kText ? VARTYPE{VT_EMPTY} : ArrayType(f),
                    Elements(f, static_cast<uint32_t>(size)));
    const int r = Y_ReadFileComment(FileName.c_str(), static_cast<int>(Index), buf.data, size, &options);
    s = r < 0 ? r : 1;
    buf.Finish();
  }
  last_error_ = s;
  if (s != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\nReadComment: %s ", {CtlName(), s, GetErrorStr(s)});
  return result;
}

int TYORLImage::WriteComment(const std::string &FileName, int Page) {
  _SAVEFILEOPTION options;
  Y_GetDefaultSaveFileOption(&options);
  options.PageNumber = Page;
  // The call takes no comment data: what is written comes from the engine's own store, so
  // SetComment has to come first.
  return SetBitmapError("WriteComment", Y_WriteFileComment(FileName.c_str(), &options));
}

// ---- tags ----

int TYORLImage::GetTagCount(uint16_t Tag) {
  // Tag 0 stands for the tag last fetched by ReadTag, here and in GetTagType and GetTagData, and
  // is answered from the stored fields without asking the engine.
  if (Tag == 0) {
    last_error_ = 1;
    return static_cast<int>(last_tag_count_);
  }
  uint16_t type = 0;
  uint32_t count = 0;
  const int size = Y_GetTag(Tag, &type, &count, nullptr);
  const int status = size > 0 ? 1 : size;
  SetBitmapError("GetTagCount", status);
  return size > 0 ? static_cast<int>(count) : 0;
}

int TYORLImage::GetTagType(uint16_t Tag) {
  if (Tag == 0) {
    last_error_ = 1;
    return last_tag_type_;
  }
  uint16_t type = 0;
  uint32_t count = 0;
  const int size = Y_GetTag(Tag, &type, &count, nullptr);
  SetBitmapError("GetTagType", size > 0 ? 1 : size);
  return type;
}

Variant TYORLImage::GetTagData(uint16_t Tag) {
  if (Tag == 0) {
    last_error_ = 1;
    return last_tag_data_;
  }
  Variant result;
  uint16_t type = 0;
  uint32_t count = 0;
  const int size = Y_GetTag(Tag, &type, &count, nullptr);
  if (size <= 0) {
    SetBitmapError("GetTagData", size);
    return result;
  }
  int s;
  {
    // The array gets one element for each byte of the tag, whatever the element type, so it has
    // room for all the data. The tag's item count is reported separately by GetTagCount.
    ValueBuffer buf(result, static_cast<uint32_t>(size), type == 2, TagTypeToVariant(type),
                    static_cast<uint32_t>(size));
    const int r = Y_GetTag(Tag, &type, &count, buf.data);
    s = r > 0 ? 1 : r;
  }
  SetBitmapError("GetTagData", s);
  return result;
}

int TYORLImage::ReadTag(const std::string &FileName, int Page, uint16_t Tag) {
  _LOADFILEOPTION options;
  Y_GetDefaultLoadFileOption(&options);
  options.PageNumber = Page;
  // Cleared first, so a read that fails does not leave the previous tag's data behind for
  // GetTagData(0).
  last_tag_data_ = Variant();
  // The size query already stores type and count in the fields, and the type then decides what
  // kind of buffer is built.
  const int size = Y_ReadFileTag(FileName.c_str(), Tag, &last_tag_type_, &last_tag_count_, nullptr, &options);
  int s = size;
  if (size > 0) {
    ValueBuffer buf(last_tag_data_, static_cast<uint32_t>(size), last_tag_type_ == 2,
                    TagTypeToVariant(last_tag_type_), static_cast<uint32_t>(size));
    s = Y_ReadFileTag(FileName.c_str(), Tag, &last_tag_type_, &last_tag_count_, buf.data, &options);
  }
  return SetBitmapError("ReadTag", s > 0 ? 1 : s);
}

int TYORLImage::SetTag(uint16_t Tag, uint16_t TagType, uint32_t Count, const Variant &Value) {
  int s;
  // An empty or zero Value means no data: the engine is called with a null pointer and the
  // caller's Count.
  if (!EqualsZero(Value)) {
    if (TagType == 2) {
      const std::string text = Value.AsString();
      // For text the caller's Count is not used: the length comes from the string itself plus its
      // closing zero.
      s = Y_SetTag(Tag, TagType, static_cast<uint32_t>(text.size() + 1), text.c_str());
    } else if (!Value.IsArray()) {
      s = -13;
    } else {
      // the engine reads Count items: they must lie in the array's data
      Variant copy(Value);
      const uint64_t room = uint64_t{ElementSizeOf(copy)} * ElementCount(copy);
      // Checked in 64 bits, since 0x20000000 items of 8 bytes would wrap to 0 in 32. Five items of
      // type 4 need 20 bytes, so an array of four VT_I4 elements, 16 bytes, is refused with -13
      // and the engine is not called.
      if (uint64_t{Count} * TagItemSize(TagType) > room) {
        s = -13;
      } else {
        void *data = VarArrayLock(copy);
        s = Y_SetTag(Tag, TagType, Count, data);
        VarArrayUnlock(copy);
      }
    }
  } else {
    s = Y_SetTag(Tag, TagType, Count, nullptr);
  }
  return SetBitmapError("SetTag", s);
}

uint32_t TYORLImage::ElementSizeOf(const Variant &Array) {
  const VARIANT *v = Array.Ptr();
  // A by-reference variant holds the address of the array pointer and needs one more step to reach
  // it. A null array has size 0, so SetTag refuses it for any Count above 0.
  SAFEARRAY *sa = (v->vt & VT_BYREF) ? *v->pparray : v->parray;
  return sa ? SafeArrayGetElemsize(sa) : 0;
}

int TYORLImage::WriteTag(const std::string &FileName, int Page) {
  _SAVEFILEOPTION options;
  Y_GetDefaultSaveFileOption(&options);
  options.PageNumber = Page;
  return SetBitmapError("WriteTag", Y_WriteFileTag(FileName.c_str(), &options));
}

// ---- plug-in lists ----

int TYORLImage::PreLoadFilters(int FixedCount, int CachedCount, const std::string &List) {
  // An empty list is passed as a null pointer, whereas IgnoreFilters hands its text over unchanged
  // even when it is empty.
  const int s = Y_PreLoadFilters(FixedCount, CachedCount, List.empty() ? nullptr : List.c_str());
  return SetBitmapError("PreLoadFilters", s);
}

int TYORLImage::IgnoreFilters(const std::string &List) {
  return SetBitmapError("IgnoreFilters", Y_IgnoreFilters(List.c_str()));
}

}  // namespace yorlvcl
