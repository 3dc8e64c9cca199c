#include "examples/range-copy/RangeCopy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
  if (!request_.ReadAt)
    request_.ReadAt = [](int fd, void* b, std::size_t n, off_t o) { return ::pread(fd, b, n, o); };
  if (request_.Ranges < 1) throw TCopyError("the number of ranges must be at least 1");
  if (request_.BufferSize == 0) throw TCopyError("the buffer size must be at least 1 byte");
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

    struct stat to {};
    if (::stat(target.c_str(), &to) == 0) {
      if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        throw TCopyError(target + " is the source itself");
      if (S_ISDIR(to.st_mode)) throw TCopyError(target + " is a directory; give the path of the new file");
      if (!request_.Force) throw TCopyError(target + " exists; use --force to replace it");
    } else if (errno != ENOENT) {
      throw TCopyError(SystemError("cannot examine " + target, errno));
    }

    // Beside the target, so that the rename at the end stays on one file system.
    std::string pattern = DirectoryOf(target) + "/." + NameOf(target) + ".range-copy-XXXXXX";
    temporaryFd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (temporaryFd_ < 0)
      throw TCopyError(SystemError("cannot create a temporary file in " + DirectoryOf(target), errno));
    temporary_ = pattern;
    if (::ftruncate(temporaryFd_, size_) != 0)
      throw TCopyError(
          SystemError("cannot make " + temporary_ + " " + std::to_string(size_) + " bytes long", errno));

    // A file of fewer bytes than ranges gets a range per byte; an empty one a single range.
    const std::int64_t ranges = std::max<std::int64_t>(1, std::min<std::int64_t>(request_.Ranges, size_));
    list_.InitItems(ranges, size_);
    for (int i = 0; i < list_.Count(); ++i)
      ranges_.push_back({list_.Items(i)->Offset(), list_.Items(i)->Size()});
    rangeErrors_.assign(ranges_.size(), std::string());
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
  if (temporaryFd_ >= 0) ::close(temporaryFd_);
  temporaryFd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void TRangeCopy::Start() {
  if (started_) return;
  started_ = true;
  running_.store(static_cast<int>(ranges_.size()));
  workers_.reserve(ranges_.size());
  for (int i = 0; i < static_cast<int>(ranges_.size()); ++i) {
    try {
      workers_.emplace_back([this, i] { Work(i); });
    } catch (const std::system_error& e) {
      // No thread for this range: it fails, and the ranges without a thread end with it.
      Fail(i, std::string("cannot start a worker thread: ") + e.what());
      running_.fetch_sub(static_cast<int>(ranges_.size()) - i);
      break;
    }
  }
}

void TRangeCopy::Fail(int index, std::string message) {
  rangeErrors_[static_cast<std::size_t>(index)] = std::move(message);
  feed_->SetStatus(index, rsFailed);
  stop_.store(true);
}

void TRangeCopy::Work(int index) {
  feed_->SetStatus(index, rsProcess);
  std::vector<char> buffer, check;
  try {
    buffer.resize(request_.BufferSize);
    check.resize(request_.BufferSize);
    if (CopyRange(index, buffer, check)) feed_->SetStatus(index, rsSuccess);
  } catch (const std::exception& e) {
    Fail(index, e.what());
  }
  running_.fetch_sub(1);
}

// Walks the range in pieces of at most pieceSize bytes, each through step(at, want), which
// gives the bytes it got through (0 to try the same piece again), or -1 when it failed the
// range. False when the range failed or was stopped (its status is then set).
bool TRangeCopy::WalkRange(int index, std::size_t pieceSize, const TRangeStep& step) {
  const TRange range = ranges_[static_cast<std::size_t>(index)];
  for (std::int64_t done = 0; done < range.size;) {
    if (stop_.load()) {
      feed_->SetStatus(index, rsTerminated);
      return false;
    }
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(range.size - done, pieceSize));
    const std::int64_t n = step(range.offset + done, want);
    if (n < 0) return false;
    done += n;
  }
  return true;
}

// Copies the range, then reads it back and compares it with the source. False when the
// range failed or was stopped (its status is then set).
bool TRangeCopy::CopyRange(int index, std::vector<char>& buffer, std::vector<char>& check) {
  const std::string& source = request_.Source;
  const bool copied = WalkRange(index, buffer.size(), [&](off_t at, std::size_t want) -> std::int64_t {
    const ssize_t n = request_.ReadAt(source_, buffer.data(), want, at);
    if (n < 0 && errno == EINTR) return 0;
    if (n < 0) {
      Fail(index, SystemError("cannot read " + source + " at byte " + std::to_string(at), errno));
      return -1;
    }
    if (n == 0) {
      Fail(index, source + " ended at byte " + std::to_string(at) + ", before its size of " +
                      std::to_string(size_) + " bytes");
      return -1;
    }
    if (!WriteAll(temporaryFd_, buffer.data(), static_cast<std::size_t>(n), at)) {
      Fail(index, SystemError("cannot write " + temporary_ + " at byte " + std::to_string(at), errno));
      return -1;
    }
    feed_->Add(index, n);
    return n;
  });
  return copied && WalkRange(index, buffer.size(), [&](off_t at, std::size_t want) -> std::int64_t {
           const ssize_t copy =
               ReadAll([](int fd, void* b, std::size_t n, off_t o) { return ::pread(fd, b, n, o); },
                       temporaryFd_, check.data(), want, at);
           if (copy < 0) {
             Fail(index,
                  SystemError("cannot read back " + temporary_ + " at byte " + std::to_string(at), errno));
             return -1;
           }
           const ssize_t original = ReadAll(request_.ReadAt, source_, buffer.data(), want, at);
           if (original < 0) {
             Fail(index, SystemError("cannot read " + source + " at byte " + std::to_string(at), errno));
             return -1;
           }
           if (static_cast<std::size_t>(original) != want) {
             Fail(index,
                  source + " ended at byte " + std::to_string(at + original) + " while the copy was checked");
             return -1;
           }
           if (static_cast<std::size_t>(copy) != want ||
               std::memcmp(check.data(), buffer.data(), want) != 0) {
             std::size_t first = 0;
             while (first < static_cast<std::size_t>(copy) && check[first] == buffer[first]) ++first;
             Fail(index, "the copy differs from " + source + " at byte " +
                             std::to_string(at + static_cast<off_t>(first)));
             return -1;
           }
           return static_cast<std::int64_t>(want);
         });
}

TCopyOutcome TRangeCopy::Finish() {
  if (outcome_ != coRunning) return outcome_;
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
  bool anyFailed = false;
  for (const std::string& error : rangeErrors_) anyFailed = anyFailed || !error.empty();
  if (!started_) {
    stop_.store(true);
  }
  if (!anyFailed && !stop_.load()) Commit();

  if (outcome_ != coCopied) {
    RemoveTemporary();
    // Nothing of the copy was kept: every range that did not fail itself was stopped.
    for (std::size_t i = 0; i < ranges_.size(); ++i)
      if (rangeErrors_[i].empty()) feed_->SetStatus(static_cast<int>(i), rsTerminated);
    if (outcome_ == coRunning) outcome_ = anyFailed ? coFailed : coStopped;
  }
  feed_->Drain();
  if (!copyError_.empty()) list_.SetStatus(nullptr, rsFailed);
  return outcome_;
}

// Every range is copied and checked: the file as a whole must still match, then it takes
// the target's place.
void TRangeCopy::Commit() {
  auto fail = [this](std::string message) {
    copyError_ = std::move(message);
    outcome_ = coFailed;
  };
  struct stat now {};
  if (::fstat(source_, &now) != 0) return fail(SystemError("cannot examine " + request_.Source, errno));
  if (now.st_size != size_)
    return fail(request_.Source + " changed size during the copy, from " + std::to_string(size_) + " to " +
                std::to_string(now.st_size) + " bytes");
  struct stat written {};
  if (::fstat(temporaryFd_, &written) != 0 || written.st_size != size_)
    return fail(temporary_ + " is not " + std::to_string(size_) + " bytes long");
  if (::fchmod(temporaryFd_, mode_) != 0)
    return fail(SystemError("cannot set the mode of " + temporary_, errno));
  if (::fsync(temporaryFd_) != 0) return fail(SystemError("cannot write " + temporary_ + " to disk", errno));
  const std::string& target = request_.Target;
  if (request_.Force) {
    if (::rename(temporary_.c_str(), target.c_str()) != 0)
      return fail(SystemError("cannot rename " + temporary_ + " to " + target, errno));
  } else {
    // Never over a target that appeared while the copy ran.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      const int error = errno;
      if (error == EEXIST) return fail(target + " appeared during the copy; use --force to replace it");
      if (error != EINVAL && error != ENOSYS)
        return fail(SystemError("cannot rename " + temporary_ + " to " + target, error));
      // A file system without the no-replace rename: a hard link fails on an existing name too.
      if (::link(temporary_.c_str(), target.c_str()) != 0) {
        const int linkError = errno;
        if (linkError == EEXIST) return fail(target + " appeared during the copy; use --force to replace it");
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

// --- Command line and summary -------------------------------------------------------------

const char* const kUsage =
    "usage: range-copy [--ranges N] [--force] [--no-window] [--screenshot FILE] [--width PIXELS]\n"
    "                  SOURCE TARGET\n"
    "Copies SOURCE to the new file TARGET in N ranges side by side (default: one per core),\n"
    "through a temporary file beside TARGET that replaces it only when every range is copied\n"
    "and checked.\n"
    "  --ranges N         ranges copied side by side, 1 to 256\n"
    "  --force            replace TARGET when it exists\n"
    "  --no-window        print a summary instead of showing the progress in a window\n"
    "  --screenshot FILE  save a PNG of the window in the middle of the copy, close it at the end\n"
    "  --width PIXELS     the window's width\n"
    "Exit status: 0 copied, 1 not copied, 2 a wrong command line.\n";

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
      const double seconds = list.ElapsedTime();
      std::snprintf(timing, sizeof timing, "%.2f s", seconds);
      out << "copied " << request.Source << " to " << request.Target << ": " << copy.Size() << " bytes in "
          << ranges << (ranges == 1 ? " range, " : " ranges, ") << timing;
      if (seconds > 0) out << ", " << HumanBytes(static_cast<double>(copy.Size()) / seconds) << "/s";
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
        << item->Offset() << ", " << item->Processed() << " copied, ";
    switch (item->Status()) {
      case rsSuccess: out << "done"; break;
      case rsFailed: out << "failed: " << copy.RangeError(i); break;
      case rsTerminated: out << "stopped"; break;
      case rsProcess: out << "in process"; break;
      default: out << "not started"; break;
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace rangecopy
