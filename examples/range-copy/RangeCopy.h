// The copy engine of range-copy: one file copied to a new path in ranges side by side, one
// worker thread per range, each moving its bytes with copy_file_range where the file systems
// allow it (positioned reads and writes otherwise). Progress reaches the caller's list only
// through a TkyProgressFeed, drained on the list's own thread.
//
// Nothing is ever left half done at the target: the ranges are written to an unnamed file in
// the target's folder (O_TMPFILE; a temporary name beside the target where the file system
// has none), each range is read back and compared with the source, and only when every range
// succeeded is the file put on disk and given the target's name. On any failure, or when
// stopped, what was written goes and the target stays as it was.
//
// A part's amount counts both phases of its range, copy and check, each as half of the
// range's bytes: the bar fills once as the range is copied and checked, and the speed read
// from the list covers both. While it is checked a part is "verifying": status rsUnknown with
// an amount above 0 (IsVerifying), a status the copy uses for nothing else once it has
// started. With Verify off a part's amount is its bytes copied.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/kyProgressFeed.h"
#include "model/kyResourceState.h"

namespace rangecopy {

using ky::TkyProgressFeed;
using ky::TkyResourceStateItem;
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
  int Ranges = 1;                       // at least 1; a file of fewer bytes gets fewer
  bool Force = false;                   // replace an existing target
  bool Verify = true;                   // read every range back and compare it with the source
  std::size_t BufferSize = 1 << 20;     // bytes each worker reads per step (reads, writes, checks)
  std::size_t ChunkSize = 8 << 20;      // bytes per copy_file_range call: one progress step
  TReadAt ReadAt;                       // empty: pread; tests put faults here (and the copy then
                                        // always reads and writes, since the kernel's copy
                                        // would pass them by)
  bool UnnamedTemporary = true;         // false: a temporary name even where O_TMPFILE works
  bool Split = true;                    // a worker whose range is done takes over half of what
                                        // is left of the largest range
  std::int64_t SplitMinimum = 4 << 20;  // ... when that half is at least this many bytes
};

enum TCopyOutcome : std::uint8_t { coRunning, coCopied, coFailed, coStopped };

// A part being checked: see the file's comment.
inline bool IsVerifying(const TkyResourceStateItem& item) {
  return item.Status() == ky::rsUnknown && item.Processed() > 0;
}

// What a part is doing, in the words the summary, the window and its tooltips use: "not
// started", "copying", "verifying", "done", "failed", "stopped".
const char* PartState(const TkyResourceStateItem& item);
// The parts at work and done, for the line under the bar: "2 copying, 1 verifying, 1 done"
// (states with no part left out; "" for no parts).
std::string PartStates(const TkyResourceStateList& list);

// One copy. Made, started, finished and destroyed on the thread that owns the list; the
// workers reach the list only through Feed().
class TRangeCopy {
public:
  // Checks the source and the target, makes the file the copy goes into and splits the
  // list into the ranges (the list must be empty). Raises TCopyError, leaving nothing behind.
  TRangeCopy(TCopyRequest request, TkyResourceStateList& list);
  // Stops and waits for the workers; removes what was written unless it became the target.
  ~TRangeCopy();
  TRangeCopy(const TRangeCopy&) = delete;
  TRangeCopy& operator=(const TRangeCopy&) = delete;

  TkyProgressFeed& Feed() { return *feed_; }
  const TCopyRequest& Request() const { return request_; }
  std::int64_t Size() const { return size_; }
  // The ranges: those of the start, then those split off (read before Start or after Finish).
  int Ranges() const { return static_cast<int>(ranges_.size()); }
  // The ranges split off the others; read after Finish.
  int Splits() const { return splits_; }
  // The temporary name beside the target, or "" when the copy goes into an unnamed file.
  const std::string& TemporaryPath() const { return temporary_; }
  bool Unnamed() const { return unnamed_; }
  // True when the bytes move through copy_file_range (read after Finish: a file system that
  // refuses it turns every worker to reads and writes).
  bool KernelCopy() const { return kernelCopy_.load(); }

  // Starts the workers; the list's common status reads rsProcess until Finish.
  void Start();
  // Asks the workers to stop; any thread (a signal handler's flag, a closed window).
  void Stop() { stop_.store(true); }
  // True when every worker has ended; Finish then does not wait.
  bool WorkersDone() const { return running_.load() == 0; }
  // Waits at most `most` for every worker to end; true when they have.
  bool WaitForWorkers(std::chrono::milliseconds most);
  // Waits for the workers, then commits or cleans up and gives the outcome. Every part's
  // final status goes through the feed; a failure of the whole copy after its ranges
  // (a source that changed, a target that appeared, a failed link) sets the list's common
  // status to rsFailed. Drains the feed. Later calls return the same outcome.
  TCopyOutcome Finish();
  TCopyOutcome Outcome() const { return outcome_; }
  // From Start to the end of Finish: the copy, its check, the disk and the name; read after
  // Finish.
  double Seconds() const { return seconds_; }

  // Why the part failed ("" for a part that did not); read after Finish.
  const std::string& RangeError(int index) const { return ranges_[static_cast<std::size_t>(index)]->error; }
  // The bytes of the part copied and checked; read after Finish.
  std::int64_t Copied(int index) const { return ranges_[static_cast<std::size_t>(index)]->copied; }
  std::int64_t Checked(int index) const { return ranges_[static_cast<std::size_t>(index)]->checked; }
  // Why the whole copy failed after its ranges, or "".
  const std::string& CopyError() const { return copyError_; }

private:
  // One part's range of the file. The worker that owns it moves `next` up to `end`.
  struct TRange {
    int part = 0;  // its index in the list and the feed
    std::int64_t offset = 0;
    std::int64_t end = 0;   // one past the last byte
    std::int64_t next = 0;  // the first byte not yet taken for copying
    std::int64_t copied = 0, checked = 0;
    std::int64_t reported = 0;  // the part's amount as sent through the feed
    std::string error;
    std::mutex lock;  // next and end
  };
  void Work(TRange* range);
  void WorkerEnded(int workers);
  bool CopyAndCheck(TRange& range, std::vector<char>& buffer, std::vector<char>& check);
  TRange* TakeOver();
  bool CopyRange(TRange& range, std::vector<char>& buffer);
  bool CheckRange(TRange& range, std::vector<char>& buffer, std::vector<char>& check);
  std::int64_t CopyPiece(TRange& range, off_t at, std::size_t want, std::vector<char>& buffer);
  void Report(TRange& range);
  void Fail(TRange& range, std::string message);
  std::string Where(off_t at) const;
  // Why the source is not the file the copy began with, or "".
  std::string SourceChanged() const;
  void Commit();
  bool LinkUnnamed(const std::string& name, int& error);
  void RemoveTemporary();

  TCopyRequest request_;
  TkyResourceStateList& list_;
  std::unique_ptr<TkyProgressFeed> feed_;
  std::int64_t size_ = 0;
  mode_t mode_ = 0644;
  struct timespec modified_ {};
  int source_ = -1;
  int temporaryFd_ = -1;
  bool unnamed_ = false;
  std::string temporary_;
  // The ranges by part index; grown by TakeOver under rangesLock_, read by the workers only
  // through the range each holds, and as a whole once they have ended.
  std::vector<std::unique_ptr<TRange>> ranges_;
  std::mutex rangesLock_;
  int splits_ = 0;
  std::string copyError_;
  std::vector<std::thread> workers_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> kernelCopy_{true};
  std::atomic<int> running_{0};
  std::mutex endedLock_;  // with ended_: the last worker's end wakes WaitForWorkers
  std::condition_variable ended_;
  TCopyOutcome outcome_ = coRunning;
  bool started_ = false;
  std::chrono::steady_clock::time_point startedAt_;
  double seconds_ = 0.0;
};

// The protocol of the kyprogress viewer, written for a copy's list to a descriptor: the
// parts at the start, then what changed at each Update, then the end. Used on the list's
// thread. A descriptor that stops taking lines (a closed pipe) ends the writing, not the
// copy: Failed() tells, and Error() gives the system's words.
class TProgressWriter {
public:
  // A write held up in a full pipe gives up once *interrupted is set (by a signal handler).
  TProgressWriter(int fd, const TkyResourceStateList& list,
                  const volatile std::sig_atomic_t* interrupted = nullptr);
  // "title", the parts as they lie, and the whole in process.
  void Begin(const std::string& title);
  // A split line for each part the list gained by a split (a part line for any other), then
  // a line for each part whose amount or status changed since the last call.
  void Update();
  // The last changes, a log line for each error, the whole's status and "done".
  void End(const TRangeCopy& copy);
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }

private:
  // What the reader holds of a part after the lines sent so far.
  struct TSent {
    std::int64_t offset = 0, size = 0;
    std::int64_t processed = 0;  // as a new part starts, so that nothing is sent for it
    int status = ky::rsUnknown;
    bool verifying = false;
  };
  void Line(const std::string& text);

  int fd_;
  const TkyResourceStateList& list_;
  const volatile std::sig_atomic_t* interrupted_;
  std::vector<TSent> sent_;
  bool failed_ = false;
  std::string error_;
};

// A line's free text: control characters (a line break in a file name) become spaces, so
// that one text stays one line.
std::string ProtocolText(const std::string& text);

// The whole program's command line, parsed. Bad input raises TCopyError with a message
// meant for the user.
struct TCommandLine {
  TCopyRequest Request;
  bool Window = true;
  bool Help = false;
  std::string Screenshot;  // with a window: a picture taken in the middle of the copy
  int WidthPixels = 0;     // with a window: its width, 0 for the default
  int ProgressFd = -1;     // the viewer's protocol goes here, or -1
};
TCommandLine ParseCommandLine(int argc, char** argv, int defaultRanges);
extern const char* const kUsage;

// The summary printed without a window: one line for the copy, one per range.
std::string Summary(const TRangeCopy& copy, const TkyResourceStateList& list, const TCopyRequest& request);

// "12.3 MiB" and the like, for sizes and speeds.
std::string HumanBytes(double bytes);

}  // namespace rangecopy
