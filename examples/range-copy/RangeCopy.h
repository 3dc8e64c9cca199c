// The copy engine of range-copy: one file copied to a new path in ranges side by side, one
// worker thread per range, each with positioned reads and writes. Progress reaches the
// caller's list only through a TkyProgressFeed, drained on the list's own thread.
//
// Nothing is ever left half done at the target: the ranges are written to a temporary
// file beside it, each range is read back and compared with the source, and only when
// every range succeeded is the temporary file renamed to the target. On any failure, or
// when stopped, the temporary file is removed and the target stays as it was.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/kyProgressFeed.h"
#include "model/kyResourceState.h"

namespace rangecopy {

using ky::TkyProgressFeed;
using ky::TkyResourceStateList;

// A copy that cannot start: its message names the file and the reason.
class TCopyError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Reads up to size bytes at offset of fd, as pread does (errno set on -1).
using TReadAt = std::function<ssize_t(int fd, void* buffer, std::size_t size, off_t offset)>;

struct TCopyRequest {
  std::string Source;
  std::string Target;
  int Ranges = 1;                    // at least 1; a file of fewer bytes gets fewer
  bool Force = false;                // replace an existing target
  std::size_t BufferSize = 1 << 20;  // bytes each worker moves per read
  TReadAt ReadAt;                    // empty: pread; tests put faults here
};

enum TCopyOutcome : std::uint8_t { coRunning, coCopied, coFailed, coStopped };

// One copy. Made, started, finished and destroyed on the thread that owns the list; the
// workers reach the list only through Feed().
class TRangeCopy {
public:
  // Checks the source and the target, makes the temporary file and splits the list into
  // the ranges (the list must be empty). Raises TCopyError, leaving nothing behind.
  TRangeCopy(TCopyRequest request, TkyResourceStateList& list);
  // Stops and waits for the workers; removes the temporary file unless it became the target.
  ~TRangeCopy();
  TRangeCopy(const TRangeCopy&) = delete;
  TRangeCopy& operator=(const TRangeCopy&) = delete;

  TkyProgressFeed& Feed() { return *feed_; }
  std::int64_t Size() const { return size_; }
  int Ranges() const { return static_cast<int>(ranges_.size()); }
  const std::string& TemporaryPath() const { return temporary_; }

  void Start();
  // Asks the workers to stop; any thread (a signal handler's flag, a closed window).
  void Stop() { stop_.store(true); }
  // True when every worker has ended; Finish then does not wait.
  bool WorkersDone() const { return running_.load() == 0; }
  // Waits for the workers, then commits or cleans up and gives the outcome. Every part's
  // final status goes through the feed; a failure of the whole copy after its ranges
  // (a source that changed size, a target that appeared, a failed rename) sets the list's
  // common status to rsFailed. Drains the feed. Later calls return the same outcome.
  TCopyOutcome Finish();
  TCopyOutcome Outcome() const { return outcome_; }

  // Why the part failed ("" for a part that did not); read after Finish.
  const std::string& RangeError(int index) const { return rangeErrors_[static_cast<std::size_t>(index)]; }
  // Why the whole copy failed after its ranges, or "".
  const std::string& CopyError() const { return copyError_; }

private:
  struct TRange {
    std::int64_t offset, size;
  };
  using TRangeStep = std::function<std::int64_t(off_t at, std::size_t want)>;
  void Work(int index);
  bool WalkRange(int index, std::size_t pieceSize, const TRangeStep& step);
  bool CopyRange(int index, std::vector<char>& buffer, std::vector<char>& check);
  void Fail(int index, std::string message);
  void Commit();
  void RemoveTemporary();

  TCopyRequest request_;
  TkyResourceStateList& list_;
  std::unique_ptr<TkyProgressFeed> feed_;
  std::int64_t size_ = 0;
  mode_t mode_ = 0644;
  int source_ = -1;
  int temporaryFd_ = -1;
  std::string temporary_;
  std::vector<TRange> ranges_;
  std::vector<std::string> rangeErrors_;  // each written by its worker alone
  std::string copyError_;
  std::vector<std::thread> workers_;
  std::atomic<bool> stop_{false};
  std::atomic<int> running_{0};
  TCopyOutcome outcome_ = coRunning;
  bool started_ = false;
};

// The whole program's command line, parsed. Bad input raises TCopyError with a message
// meant for the user.
struct TCommandLine {
  TCopyRequest Request;
  bool Window = true;
  bool Help = false;
  std::string Screenshot;  // with a window: a picture taken in the middle of the copy
  int WidthPixels = 0;     // with a window: its width, 0 for the default
};
TCommandLine ParseCommandLine(int argc, char** argv, int defaultRanges);
extern const char* const kUsage;

// The summary printed without a window: one line for the copy, one per range.
std::string Summary(const TRangeCopy& copy, const TkyResourceStateList& list, const TCopyRequest& request);

// "12.3 MiB" and the like, for sizes and speeds.
std::string HumanBytes(double bytes);

}  // namespace rangecopy
