/*
 * Reads and writes bytes in memory and in files behind one stream interface. The checked and
 * copying calls of the base class are built on the virtual Read, Write and Seek, so a new stream
 * type mainly has to supply those. New files are written under a temporary name beside the target
 * and renamed over it at the end, in the file stream's destructor or in WriteFileWhole. Until that
 * rename, a reader of the target still sees the old contents.
 */
#include <yx/vcl/classes.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vcl {

VCL_IMPLEMENT_CLASS(TStream)
VCL_IMPLEMENT_CLASS(TMemoryStream)
VCL_IMPLEMENT_CLASS(TStringStream)
VCL_IMPLEMENT_CLASS(TFileStream)

int64_t TStream::Size() {
  // Measured by seeking to the end and back, so the stream must be seekable; the position is
  // restored before returning.
  int64_t here = Seek(0, soCurrent);
  int64_t end = Seek(0, soEnd);
  Seek(here, soBeginning);
  return end;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void *buffer, int64_t count) {
  // Read may return less at the end of the data; here a short count is an error. Zero or negative
  // counts do nothing.
  if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void *buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream &source, int64_t count) {
  // A count of 0 means the whole source from its start; any other count copies from the source's
  // current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  uint8_t buf[65536];
  int64_t done = 0;
  while (done < count) {
    // 150000 bytes go as 65536, 65536 and 18928.
    int64_t n = std::min<int64_t>(sizeof buf, count - done);
    source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    done += n;
  }
  return done;
}

int64_t TMemoryStream::Read(void *buffer, int64_t count) {
  // Seek lets the position lie past the end, so this test must come before the subtraction below.
  if (count <= 0 || pos_ >= Size()) return 0;
  int64_t n = std::min(count, Size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void *buffer, int64_t count) {
  if (count <= 0) return 0;
  // With 10 bytes held and the position at 8, writing 4 grows the data to 12; a write that ends
  // inside leaves the size alone.
  if (pos_ + count > Size()) data_.resize(static_cast<size_t>(pos_ + count));
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : Size();
  int64_t p = base + offset;
  if (p < 0) p = 0;
  pos_ = p;
  return pos_;
}

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  if (pos_ > size) pos_ = size;
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream &s) {
  s.SetPosition(0);
  int64_t n = s.Size();
  // The old contents are gone from here on, even if the read below throws.
  data_.assign(static_cast<size_t>(n), 0);
  s.ReadBuffer(data_.data(), n);
  pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream &s) { s.WriteBuffer(data_.data(), Size()); }

void TMemoryStream::LoadFromFile(const std::string &path) {
  TFileStream f(path, fmOpenRead);
  LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string &path) {
  WriteFileWhole(path, std::string_view(reinterpret_cast<const char *>(data_.data()), data_.size()));
}

// Rewinds after filling, so the first read starts at the first character.
TStringStream::TStringStream(std::string_view s) { Write(s.data(), static_cast<int64_t>(s.size())), Seek(0, soBeginning); }

std::string TStringStream::DataString() const {
  return std::string(reinterpret_cast<const char *>(Memory()), static_cast<size_t>(const_cast<TStringStream *>(this)->Size()));
}

namespace {
// A new file beside the target, made exclusively: its descriptor and name.
int CreateBeside(const std::string &path, std::string &tmp) {
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 100; ++tries) {
    tmp = path + ".yxtmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // O_EXCL refuses an existing name, and the loop then tries the next number. Any other error is
    // returned at once, with errno set.
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}
}  // namespace

TFileStream::TFileStream(const std::string &path, uint16_t mode) : path_(path) {
  if (mode == fmCreate) {
    fd_ = CreateBeside(path, tmp_);
    if (fd_ < 0) throw EFCreateError::CreateFmt("Cannot create file \"%s\"", {path});
    return;
  }
  int flags = (mode & 3) == fmOpenWrite ? O_WRONLY : (mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError::CreateFmt("Cannot open file \"%s\"", {path});
  struct stat st;
  // A directory can be opened for reading, so the type is checked on the descriptor. It must be
  // closed here because a throwing constructor gets no destructor call.
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError::CreateFmt("Cannot open file \"%s\"", {path});
  }
}

TFileStream::~TFileStream() {
  if (fd_ < 0) return;
  bool ok = !failed_;
  // Synced before the rename, so the target's name never moves to data that failed to reach the
  // disk.
  if (!tmp_.empty()) ok = ::fsync(fd_) == 0 && ok;
  ::close(fd_);
  if (!tmp_.empty()) {
    if (!ok || std::rename(tmp_.c_str(), path_.c_str()) != 0) ::unlink(tmp_.c_str());
  }
}

int64_t TFileStream::Read(void *buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    // Large requests are split into pieces of at most 1 GiB, and the loop also carries on after a
    // short read.
    ssize_t n = ::read(fd_, static_cast<char *>(buffer) + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void *buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    ssize_t n =
        ::write(fd_, static_cast<const char *>(buffer) + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
    if (n <= 0) {
      // Stays set, so the destructor drops the temporary file instead of putting it in place.
      failed_ = true;
      break;
    }
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  off_t r = ::lseek(fd_, offset, origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END);
  return r < 0 ? -1 : r;
}

void TFileStream::SetSize(int64_t size) {
  if (::ftruncate(fd_, size) != 0) throw EStreamError("Stream size cannot be changed");
}

void WriteFileWhole(const std::string &path, std::string_view bytes) {
  std::string tmp;
  int fd = CreateBeside(path, tmp);
  if (fd < 0) throw EFCreateError::CreateFmt("Cannot create file \"%s\"", {path});
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The system calls stand left of && so that they run even after a failed write; close can report
  // a late write error too.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    throw EFCreateError::CreateFmt("Cannot create file \"%s\"", {path});
  }
}

}  // namespace vcl
