#include "examples/range-copy/RangeCopy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>
#include <utility>

using namespace ky;

namespace rangecopy {

namespace {

std::string SystemError(const std::string& what, int error) { return what + ": " + std::strerror(error); }

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of size bytes at offset, or returns false with errno set.
bool WriteAll(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// Reads exactly size bytes at offset through readAt. Returns the bytes read: fewer than
// size when the file ends first, -1 with errno set on an error.
ssize_t ReadAll(const TReadAt& readAt, int fd, char* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = readAt(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

// --- TRangeCopy ---------------------------------------------------------------------------

TRangeCopy::TRangeCopy(TCopyRequest request, TkyResourceStateList& list)
    : request_(std::move(request)), list_(list) {
  if (request_.ReadAt)
    kernelCopy_.store(false);  // the kernel's copy would pass a test's faults by
  else
    request_.ReadAt = [](int fd, void* b, std::size_t n, off_t o) { return ::pread(fd, b, n, o); };
  if (request_.Ranges < 1) throw TCopyError("the number of ranges must be at least 1");
  if (request_.BufferSize == 0) throw TCopyError("the buffer size must be at least 1 byte");
  if (request_.ChunkSize == 0) throw TCopyError("the chunk size must be at least 1 byte");
  if (request_.SplitMinimum < 1) throw TCopyError("the split minimum must be at least 1 byte");
  if (list_.Count() != 0) throw TCopyError("the list for the ranges must be empty");
  const std::string& source = request_.Source;
  const std::string& target = request_.Target;

  source_ = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (source_ < 0) throw TCopyError(SystemError("cannot open " + source, errno));
  try {
    struct stat from {};
    if (::fstat(source_, &from) != 0) throw TCopyError(SystemError("cannot examine " + source, errno));
    if (!S_ISREG(from.st_mode)) throw TCopyError(source + " is not a regular file");
    size_ = from.st_size;
    mode_ = from.st_mode & 07777;
    modified_ = from.st_mtim;

    struct stat to {};
    if (::stat(target.c_str(), &to) == 0) {
      if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        throw TCopyError(target + " is the source itself");
      if (S_ISDIR(to.st_mode)) throw TCopyError(target + " is a directory; give the path of the new file");
      if (!request_.Force) throw TCopyError(target + " exists; use --force to replace it");
    } else if (errno != ENOENT) {
      throw TCopyError(SystemError("cannot examine " + target, errno));
    }

    // In the target's folder, so that the link (or rename) at the end stays on one file
    // system. An unnamed file leaves nothing behind however the program ends; a file system
    // without them gets a temporary name, removed on every way out this program sees.
    const std::string folder = DirectoryOf(target);
    if (request_.UnnamedTemporary) {
      temporaryFd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (temporaryFd_ >= 0)
        unnamed_ = true;
      else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw TCopyError(SystemError("cannot create a temporary file in " + folder, errno));
    }
    if (temporaryFd_ < 0) {
      std::string pattern = folder + "/." + NameOf(target) + ".range-copy-XXXXXX";
      temporaryFd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (temporaryFd_ < 0)
        throw TCopyError(SystemError("cannot create a temporary file in " + folder, errno));
      temporary_ = pattern;
    }

    // A file of fewer bytes than ranges gets a range per byte; an empty one a single range.
    const std::int64_t ranges = std::max<std::int64_t>(1, std::min<std::int64_t>(request_.Ranges, size_));
    list_.InitItems(ranges, size_);
    for (int i = 0; i < list_.Count(); ++i) {
      auto range = std::make_unique<TRange>();
      range->part = i;
      range->offset = range->next = list_.Items(i)->Offset();
      range->end = range->offset + list_.Items(i)->Size();
      ranges_.push_back(std::move(range));
    }
    feed_ = std::make_unique<TkyProgressFeed>(&list_);
  } catch (...) {
    RemoveTemporary();
    ::close(source_);
    throw;
  }
}

TRangeCopy::~TRangeCopy() {
  Stop();
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
  RemoveTemporary();
  if (source_ >= 0) ::close(source_);
}

void TRangeCopy::RemoveTemporary() {
  // An unnamed file goes with its last descriptor.
  if (temporaryFd_ >= 0) ::close(temporaryFd_);
  temporaryFd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void TRangeCopy::Start() {
  if (started_) return;
  started_ = true;
  startedAt_ = std::chrono::steady_clock::now();
  // While parts are checked or wait, the whole still reads as in process.
  list_.SetStatus(nullptr, rsProcess);
  // The ranges of the start, taken before any worker runs: a worker that is done at once
  // may split one and grow ranges_.
  std::vector<TRange*> starting;
  for (const auto& range : ranges_) starting.push_back(range.get());
  const int count = static_cast<int>(starting.size());
  running_.store(count);
  workers_.reserve(starting.size());
  for (int i = 0; i < count; ++i) {
    TRange* range = starting[static_cast<std::size_t>(i)];
    try {
      workers_.emplace_back([this, range] { Work(range); });
    } catch (const std::system_error& e) {
      // No thread for this range: it fails, and the ranges without a thread end with it.
      Fail(*range, std::string("cannot start a worker thread: ") + e.what());
      WorkerEnded(count - i);
      break;
    }
  }
}

void TRangeCopy::Fail(TRange& range, std::string message) {
  range.error = std::move(message);
  feed_->SetStatus(range.part, rsFailed);
  stop_.store(true);
}

std::string TRangeCopy::Where(off_t at) const {
  return (unnamed_ ? request_.Target : temporary_) + " at byte " + std::to_string(at);
}

// The part's amount: half for the bytes copied, half for the bytes checked (see the header).
void TRangeCopy::Report(TRange& range) {
  const std::int64_t amount = request_.Verify ? (range.copied + range.checked + 1) / 2 : range.copied;
  if (amount != range.reported) feed_->Add(range.part, amount - range.reported);
  range.reported = amount;
}

void TRangeCopy::Work(TRange* range) {
  std::vector<char> buffer, check;
  try {
    buffer.resize(request_.BufferSize);
    if (request_.Verify) check.resize(request_.BufferSize);
    // A worker whose range is done takes over half of what is left of the largest one.
    while (range != nullptr && CopyAndCheck(*range, buffer, check))
      range = request_.Split ? TakeOver() : nullptr;
  } catch (const std::exception& e) {
    if (range != nullptr) Fail(*range, e.what());
  }
  WorkerEnded(1);
}

void TRangeCopy::WorkerEnded(int workers) {
  const std::lock_guard<std::mutex> hold(endedLock_);
  if (running_.fetch_sub(workers) == workers) ended_.notify_all();
}

bool TRangeCopy::WaitForWorkers(std::chrono::milliseconds most) {
  std::unique_lock<std::mutex> hold(endedLock_);
  return ended_.wait_for(hold, most, [this] { return running_.load() == 0; });
}

bool TRangeCopy::CopyAndCheck(TRange& range, std::vector<char>& buffer, std::vector<char>& check) {
  feed_->SetStatus(range.part, rsProcess);
  if (!CopyRange(range, buffer)) return false;
  if (request_.Verify) {
    feed_->SetStatus(range.part, rsUnknown);  // verifying
    if (!CheckRange(range, buffer, check)) return false;
  }
  // A source written to meanwhile may have kept its size and given the check the same new
  // bytes as the copy: its modification time tells.
  if (std::string changed = SourceChanged(); !changed.empty()) {
    Fail(range, std::move(changed));
    return false;
  }
  feed_->SetStatus(range.part, rsSuccess);
  return true;
}

std::string TRangeCopy::SourceChanged() const {
  const std::string& source = request_.Source;
  struct stat now {};
  if (::fstat(source_, &now) != 0) return SystemError("cannot examine " + source, errno);
  if (now.st_size != size_)
    return source + " changed size during the copy, from " + std::to_string(size_) + " to " +
           std::to_string(now.st_size) + " bytes";
  if (now.st_mtim.tv_sec != modified_.tv_sec || now.st_mtim.tv_nsec != modified_.tv_nsec)
    return source + " was written to during the copy";
  return "";
}

// The range with the most bytes not yet taken for copying loses the second half of them to
// a new range, when both halves are at least the split minimum; nullptr when no range has
// that much left or the copy is stopping.
TRangeCopy::TRange* TRangeCopy::TakeOver() {
  const std::lock_guard<std::mutex> hold(rangesLock_);
  if (stop_.load()) return nullptr;
  TRange* largest = nullptr;
  std::int64_t most = 0;
  for (const auto& range : ranges_) {
    const std::lock_guard<std::mutex> holdRange(range->lock);
    if (range->end - range->next > most) {
      most = range->end - range->next;
      largest = range.get();
    }
  }
  if (largest == nullptr) return nullptr;
  const std::lock_guard<std::mutex> holdVictim(largest->lock);
  const std::int64_t left = largest->end - largest->next;
  if (left / 2 < request_.SplitMinimum || left < 2) return nullptr;
  // On a page boundary where there is room for one, as the file system's own pieces lie.
  std::int64_t at = largest->next + left / 2;
  if (at % 4096 != 0 && at - at % 4096 > largest->next) at -= at % 4096;
  // Split while the victim's end is held, so that the list's splits of one part arrive in
  // the order of their points; the victim never takes a byte at or past the new end. A
  // split that cannot be made (a list at its most parts) leaves the ranges as they are.
  auto taken = std::make_unique<TRange>();
  ranges_.reserve(ranges_.size() + 1);
  int part = 0;
  try {
    part = feed_->Split(largest->part, at - largest->offset);
  } catch (const std::exception&) {
    return nullptr;
  }
  taken->part = part;
  taken->offset = taken->next = at;
  taken->end = largest->end;
  largest->end = at;
  ranges_.push_back(std::move(taken));
  ++splits_;
  return ranges_.back().get();
}

// Copies the bytes [at, at + want) as far as it can: the bytes it got through, 0 to try
// again, -1 when it failed the range.
std::int64_t TRangeCopy::CopyPiece(TRange& range, off_t at, std::size_t want, std::vector<char>& buffer) {
  const std::string& source = request_.Source;
  if (kernelCopy_.load()) {
    loff_t from = at, to = at;
    const ssize_t n = ::copy_file_range(source_, &from, temporaryFd_, &to, want, 0);
    if (n > 0) return n;
    if (n == 0) {
      Fail(range, source + " ended at byte " + std::to_string(at) + ", before its size of " +
                      std::to_string(size_) + " bytes");
      return -1;
    }
    const int error = errno;
    if (error == EINTR) return 0;
    // File systems that cannot copy between these two files: reads and writes from here on.
    if (error != EXDEV && error != EINVAL && error != ENOSYS && error != EOPNOTSUPP && error != ENOTSUP) {
      Fail(range, SystemError("cannot copy " + source + " to " + Where(at), error));
      return -1;
    }
    kernelCopy_.store(false);
  }
  const std::size_t piece = std::min(want, buffer.size());
  const ssize_t n = request_.ReadAt(source_, buffer.data(), piece, at);
  if (n < 0 && errno == EINTR) return 0;
  if (n < 0) {
    Fail(range, SystemError("cannot read " + source + " at byte " + std::to_string(at), errno));
    return -1;
  }
  if (n == 0) {
    Fail(range, source + " ended at byte " + std::to_string(at) + ", before its size of " +
                    std::to_string(size_) + " bytes");
    return -1;
  }
  if (!WriteAll(temporaryFd_, buffer.data(), static_cast<std::size_t>(n), at)) {
    Fail(range, SystemError("cannot write " + Where(at), errno));
    return -1;
  }
  return n;
}

// Copies the range a piece at a time, each piece taken from the range's unclaimed bytes
// before it is copied. False when the range failed or was stopped (its status is then set).
bool TRangeCopy::CopyRange(TRange& range, std::vector<char>& buffer) {
  for (;;) {
    std::int64_t at = 0, want = 0;
    {
      const std::lock_guard<std::mutex> hold(range.lock);
      const auto piece = static_cast<std::int64_t>(kernelCopy_.load() ? request_.ChunkSize : buffer.size());
      at = range.next;
      want = std::min(range.end - at, piece);
      range.next = at + want;
    }
    if (want == 0) return true;
    while (want > 0) {
      if (stop_.load()) {
        feed_->SetStatus(range.part, rsTerminated);
        return false;
      }
      const std::int64_t n = CopyPiece(range, at, static_cast<std::size_t>(want), buffer);
      if (n < 0) return false;
      // The disk starts on the piece now, so that the fsync before the link has little left
      // to wait for; a file system that cannot say so still gets the fsync.
      ::sync_file_range(temporaryFd_, at, n, SYNC_FILE_RANGE_WRITE);
      at += n;
      want -= n;
      range.copied += n;
      Report(range);
    }
  }
}

// Reads the range back and compares it with the source. False when the range failed or
// was stopped (its status is then set).
bool TRangeCopy::CheckRange(TRange& range, std::vector<char>& buffer, std::vector<char>& check) {
  const std::string& source = request_.Source;
  std::int64_t end = 0;
  {
    const std::lock_guard<std::mutex> hold(range.lock);
    end = range.end;
  }
  for (std::int64_t at = range.offset; at < end;) {
    if (stop_.load()) {
      feed_->SetStatus(range.part, rsTerminated);
      return false;
    }
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(end - at, buffer.size()));
    const ssize_t copy = ReadAll([](int fd, void* b, std::size_t n, off_t o) { return ::pread(fd, b, n, o); },
                                 temporaryFd_, check.data(), want, at);
    if (copy < 0) {
      Fail(range, SystemError("cannot read back " + Where(at), errno));
      return false;
    }
    const ssize_t original = ReadAll(request_.ReadAt, source_, buffer.data(), want, at);
    if (original < 0) {
      Fail(range, SystemError("cannot read " + source + " at byte " + std::to_string(at), errno));
      return false;
    }
    if (static_cast<std::size_t>(original) != want) {
      Fail(range, source + " ended at byte " + std::to_string(at + original) + " while the copy was checked");
      return false;
    }
    if (static_cast<std::size_t>(copy) != want || std::memcmp(check.data(), buffer.data(), want) != 0) {
      std::size_t first = 0;
      while (first < static_cast<std::size_t>(copy) && check[first] == buffer[first]) ++first;
      Fail(range,
           "the copy differs from " + source + " at byte " + std::to_string(at + static_cast<off_t>(first)));
      return false;
    }
    at += static_cast<std::int64_t>(want);
    range.checked += static_cast<std::int64_t>(want);
    Report(range);
  }
  return true;
}

TCopyOutcome TRangeCopy::Finish() {
  if (outcome_ != coRunning) return outcome_;
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
  bool anyFailed = false;
  for (const auto& range : ranges_) anyFailed = anyFailed || !range->error.empty();
  if (!started_) {
    stop_.store(true);
  }
  if (!anyFailed && !stop_.load()) Commit();

  if (outcome_ != coCopied) {
    RemoveTemporary();
    // Nothing of the copy was kept: every range that did not fail itself was stopped.
    for (std::size_t i = 0; i < ranges_.size(); ++i)
      if (ranges_[i]->error.empty()) feed_->SetStatus(static_cast<int>(i), rsTerminated);
    if (outcome_ == coRunning) outcome_ = anyFailed ? coFailed : coStopped;
  }
  feed_->Drain();
  list_.SetStatus(nullptr, copyError_.empty() ? rsUnknown : rsFailed);
  if (started_)
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_).count();
  return outcome_;
}

// Gives the unnamed file a name: through /proc (which needs no privilege), else by its
// descriptor (which needs CAP_DAC_READ_SEARCH). Fails with EEXIST where the name is taken.
bool TRangeCopy::LinkUnnamed(const std::string& name, int& error) {
  const std::string self = "/proc/self/fd/" + std::to_string(temporaryFd_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  error = errno;
  if (error == EEXIST) return false;
  if (::linkat(temporaryFd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  const int second = errno;
  if (second == EEXIST || error == ENOENT) error = second;  // without /proc, the second's words
  return false;
}

// Every range is copied and checked: the source must not have changed meanwhile, then the
// file goes to disk and takes the target's name.
void TRangeCopy::Commit() {
  auto fail = [this](std::string message) {
    copyError_ = std::move(message);
    outcome_ = coFailed;
  };
  const std::string& source = request_.Source;
  const std::string& target = request_.Target;
  if (std::string changed = SourceChanged(); !changed.empty()) return fail(std::move(changed));
  struct stat written {};
  if (::fstat(temporaryFd_, &written) != 0 || written.st_size != size_)
    return fail("the copy of " + source + " is not " + std::to_string(size_) + " bytes long");
  if (::fchmod(temporaryFd_, mode_) != 0) return fail(SystemError("cannot set the mode of " + target, errno));
  if (::fsync(temporaryFd_) != 0) return fail(SystemError("cannot write " + target + " to disk", errno));
  const std::string appeared = target + " appeared during the copy; use --force to replace it";
  if (unnamed_) {
    int error = 0;
    if (!request_.Force) {
      // The link fails on a name that is taken: never over a target that appeared meanwhile.
      if (!LinkUnnamed(target, error))
        return fail(error == EEXIST ? appeared : SystemError("cannot create " + target, error));
    } else {
      // A name of its own beside the target, then renamed over it in one step.
      std::string beside;
      for (int attempt = 0;; ++attempt) {
        std::string pattern = DirectoryOf(target) + "/." + NameOf(target) + ".range-copy-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return fail(SystemError("cannot create a name in " + DirectoryOf(target), errno));
        ::close(fd);
        ::unlink(pattern.c_str());
        if (LinkUnnamed(pattern, error)) {
          beside = pattern;
          break;
        }
        if (error != EEXIST || attempt == 10) return fail(SystemError("cannot create " + pattern, error));
      }
      if (::rename(beside.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(beside.c_str());
        return fail(SystemError("cannot rename " + beside + " to " + target, renameError));
      }
    }
  } else if (request_.Force) {
    if (::rename(temporary_.c_str(), target.c_str()) != 0)
      return fail(SystemError("cannot rename " + temporary_ + " to " + target, errno));
  } else {
    // Never over a target that appeared while the copy ran.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      const int error = errno;
      if (error == EEXIST) return fail(appeared);
      if (error != EINVAL && error != ENOSYS)
        return fail(SystemError("cannot rename " + temporary_ + " to " + target, error));
      // A file system without the no-replace rename: a hard link fails on an existing name too.
      if (::link(temporary_.c_str(), target.c_str()) != 0) {
        const int linkError = errno;
        if (linkError == EEXIST) return fail(appeared);
        return fail(SystemError("cannot rename " + temporary_ + " to " + target, linkError));
      }
      ::unlink(temporary_.c_str());
    }
  }
  ::close(temporaryFd_);
  temporaryFd_ = -1;
  temporary_.clear();  // it is the target now
  outcome_ = coCopied;
}

// --- The viewer's protocol ----------------------------------------------------------------

namespace {

const char* ProtocolStatus(TkyResourceStatus status) {
  switch (KnownStatus(status)) {
    case rsSuccess: return "success";
    case rsFailed: return "failed";
    case rsErrors: return "errors";
    case rsProcess: return "process";
    case rsTerminated: return "terminated";
    case rsUnknown: break;
  }
  return "unknown";
}

}  // namespace

std::string ProtocolText(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

TProgressWriter::TProgressWriter(int fd, const TkyResourceStateList& list,
                                 const volatile std::sig_atomic_t* interrupted)
    : fd_(fd), list_(list), interrupted_(interrupted) {}

void TProgressWriter::Line(const std::string& text) {
  if (failed_) return;
  const std::string line = text + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A signal that stops the program also ends a write into a full pipe that nobody reads.
    if (errno == EINTR && !(interrupted_ && *interrupted_)) continue;
    failed_ = true;
    error_ = std::strerror(errno);
    return;
  }
}

void TProgressWriter::Begin(const std::string& title) {
  Line("title " + ProtocolText(title));
  Update();
  Line("status all process");
}

void TProgressWriter::Update() {
  // The parts the list gained, in the order it appended them. A split's new part starts
  // strictly inside the part it came from, as that part stood when it was cut; the parts
  // sent so far tile the file, so exactly one holds it, and replaying the splits in index
  // order gives the reader the same indices. A part that lies in none (the empty part of a
  // split that came too late, the parts of Begin) is appended as it lies.
  for (int i = static_cast<int>(sent_.size()); i < list_.Count(); ++i) {
    const TkyResourceStateItem& item = *list_.Items(i);
    TSent added{.offset = item.Offset(), .size = item.Size()};
    TSent* from = nullptr;
    for (TSent& sent : sent_)
      if (sent.offset < item.Offset() && item.Offset() - sent.offset < sent.size) from = &sent;
    if (from == nullptr) {
      Line("part " + std::to_string(item.Offset()) + " " + std::to_string(item.Size()));
    } else {
      // What the reader makes of the line, as the list's SplitPart does it.
      const std::int64_t at = item.Offset() - from->offset;
      const auto index = static_cast<std::size_t>(from - sent_.data());
      Line("split " + std::to_string(index) + " " + std::to_string(at));
      added.size = from->size - at;
      from->size = at;
      if (from->processed > at) {
        added.processed = from->processed - at;
        from->processed = at;
      }
      added.status = from->status == ky::rsProcess ? static_cast<int>(ky::rsUnknown) : from->status;
    }
    sent_.push_back(added);
  }
  for (int i = 0; i < list_.Count(); ++i) {
    const TkyResourceStateItem& item = *list_.Items(i);
    const auto index = static_cast<std::size_t>(i);
    TSent& sent = sent_[index];
    const bool verifying = IsVerifying(item);
    bool moved = false;
    if (item.Processed() != sent.processed) {
      Line("set " + std::to_string(i) + " " + std::to_string(item.Processed()));
      sent.processed = item.Processed();
      moved = true;
    }
    // A reader takes a part of unknown status that moves as in process: a part being checked
    // says again that it is.
    if (item.Status() != sent.status || verifying != sent.verifying || (verifying && moved)) {
      Line("status " + std::to_string(i) + " " + ProtocolStatus(item.Status()) +
           (verifying ? " verifying" : ""));
      sent.status = item.Status();
      sent.verifying = verifying;
    }
  }
}

void TProgressWriter::End(const TRangeCopy& copy) {
  Update();
  for (int i = 0; i < list_.Count() && i < copy.Ranges(); ++i) {
    const std::string& error = copy.RangeError(i);
    if (error.empty()) continue;
    Line("status " + std::to_string(i) + " failed " + ProtocolText(error));
    Line("log range " + std::to_string(i + 1) + ": " + ProtocolText(error));
  }
  if (!copy.CopyError().empty()) Line("log " + ProtocolText(copy.CopyError()));
  const char* whole = "terminated";
  if (copy.Outcome() == coCopied) whole = "success";
  if (copy.Outcome() == coFailed) whole = "failed";
  Line(std::string("status all ") + whole);
  Line("done");
}

// --- What the parts do -------------------------------------------------------------------

const char* PartState(const TkyResourceStateItem& item) {
  switch (KnownStatus(item.Status())) {
    case rsSuccess: return "done";
    case rsFailed: return "failed";
    case rsTerminated: return "stopped";
    case rsProcess: return "copying";
    case rsErrors: return "with errors";  // never set by the copy
    case rsUnknown: break;
  }
  return IsVerifying(item) ? "verifying" : "not started";
}

std::string PartStates(const TkyResourceStateList& list) {
  static const char* const kOrder[] = {"copying", "verifying", "not started", "done", "failed", "stopped"};
  int counts[std::size(kOrder)] = {};
  for (int i = 0; i < list.Count(); ++i) {
    const char* state = PartState(*list.Items(i));
    for (std::size_t k = 0; k < std::size(kOrder); ++k)
      if (std::strcmp(state, kOrder[k]) == 0) ++counts[k];
  }
  std::string text;
  for (std::size_t k = 0; k < std::size(kOrder); ++k) {
    if (counts[k] == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(counts[k]) + " " + kOrder[k];
  }
  return text;
}

// --- Command line and summary -------------------------------------------------------------

const char* const kUsage =
    "usage: range-copy [--ranges N] [--force] [--no-verify] [--no-split] [--progress-fd N]\n"
    "                  [--no-window] [--screenshot FILE] [--width PIXELS] SOURCE TARGET\n"
    "Copies SOURCE to the new file TARGET in N ranges side by side (default: one per core, at most 4).\n"
    "The copy is written into an unnamed file in TARGET's folder, read back and compared with\n"
    "SOURCE, and given TARGET's name only when every range is copied and checked; on any\n"
    "failure or signal nothing is left.\n"
    "  --ranges N         ranges copied side by side, 1 to 256\n"
    "  --force            replace TARGET when it exists\n"
    "  --no-verify        leave out the read-back compare\n"
    "  --no-split         keep the ranges as they are at the start (by default a worker whose\n"
    "                     range is done takes over half of what is left of the largest one)\n"
    "  --progress-fd N    write the progress of the ranges to descriptor N in the kyprogress\n"
    "                     viewer's line protocol\n"
    "  --no-window        print a summary instead of showing the progress in a window\n"
    "  --screenshot FILE  save a PNG of the window in the middle of the copy, close it at the end\n"
    "  --width PIXELS     the window's width\n"
    "Exit status: 0 copied, 1 not copied, 2 a wrong command line, 128 + N stopped by signal N.\n";

namespace {

int ParseCount(const std::string& option, const std::string& text, int low, int high) {
  std::size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || value < low || value > high)
    throw TCopyError(option + " takes a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + text + "\"");
  return static_cast<int>(value);
}

}  // namespace

TCommandLine ParseCommandLine(int argc, char** argv, int defaultRanges) {
  TCommandLine line;
  line.Request.Ranges = std::clamp(defaultRanges, 1, 256);
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const std::string& option) -> std::string {
      if (i + 1 >= argc) throw TCopyError(option + " needs a value");
      return argv[++i];
    };
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--ranges") {
      line.Request.Ranges = ParseCount(arg, value(arg), 1, 256);
    } else if (arg.rfind("--ranges=", 0) == 0) {
      line.Request.Ranges = ParseCount("--ranges", arg.substr(9), 1, 256);
    } else if (arg == "--force") {
      line.Request.Force = true;
    } else if (arg == "--no-verify") {
      line.Request.Verify = false;
    } else if (arg == "--no-split") {
      line.Request.Split = false;
    } else if (arg == "--progress-fd") {
      line.ProgressFd = ParseCount(arg, value(arg), 0, 1 << 20);
    } else if (arg == "--no-window") {
      line.Window = false;
    } else if (arg == "--screenshot") {
      line.Screenshot = value(arg);
    } else if (arg == "--width") {
      line.WidthPixels = ParseCount(arg, value(arg), 200, 4000);
    } else if (arg == "--help" || arg == "-h") {
      line.Help = true;
    } else {
      throw TCopyError("unknown option " + arg);
    }
  }
  if (line.Help) return line;
  if (operands.size() != 2)
    throw TCopyError(operands.size() < 2 ? "give a SOURCE and a TARGET" : "give only a SOURCE and a TARGET");
  if (!line.Screenshot.empty() && !line.Window) throw TCopyError("--screenshot needs the window");
  line.Request.Source = operands[0];
  line.Request.Target = operands[1];
  return line;
}

std::string HumanBytes(double bytes) {
  static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (bytes >= 1024.0 && unit < 4) {
    bytes /= 1024.0;
    ++unit;
  }
  char text[32];
  if (unit == 0)
    std::snprintf(text, sizeof text, "%.0f bytes", bytes);
  else
    std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
  return text;
}

std::string Summary(const TRangeCopy& copy, const TkyResourceStateList& list, const TCopyRequest& request) {
  std::ostringstream out;
  const int ranges = list.Count();
  switch (copy.Outcome()) {
    case coCopied: {
      char timing[64];
      const double seconds = copy.Seconds();
      std::snprintf(timing, sizeof timing, "%.2f s", seconds);
      out << "copied " << request.Source << " to " << request.Target << ": " << copy.Size() << " bytes in "
          << ranges << (ranges == 1 ? " range" : " ranges");
      if (copy.Splits() > 0) out << " (" << copy.Splits() << " split off)";
      out << ", " << timing;
      if (seconds > 0) out << ", " << HumanBytes(static_cast<double>(copy.Size()) / seconds) << "/s";
      if (request.Verify) out << ", read back and checked";
      out << "\n";
      break;
    }
    case coFailed:
      out << "not copied: " << request.Source << " to " << request.Target << " failed; " << request.Target
          << " was left as it was\n";
      if (!copy.CopyError().empty()) out << "  " << copy.CopyError() << "\n";
      break;
    default: out << "not copied: stopped; " << request.Target << " was left as it was\n"; break;
  }
  for (int i = 0; i < ranges; ++i) {
    const TkyResourceStateItem* item = list.Items(i);
    out << "  range " << (i + 1) << " of " << ranges << ": " << item->Size() << " bytes from byte "
        << item->Offset() << ", " << copy.Copied(i) << " copied, ";
    if (request.Verify) out << copy.Checked(i) << " checked, ";
    if (item->Status() == rsFailed)
      out << "failed: " << copy.RangeError(i);
    else
      out << PartState(*item);
    out << "\n";
  }
  return out.str();
}

}  // namespace rangecopy
