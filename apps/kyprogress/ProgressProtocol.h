// The kyprogress line protocol: progress that any program writes as text lines, applied to a
// TkyResourceStateList. Bytes in, operations on the list or errors out; no Qt, no I/O but the
// read helper at the end.
//
//   parts COUNT SIZE              COUNT equal parts of a whole of SIZE
//   part OFFSET SIZE              one more part (appended); the whole grows to cover it
//   split INDEX AT                the part keeps its first AT (0 < AT < its size); the rest
//                                 is appended as a new part, the index being the number of
//                                 parts before the line; amounts past AT move with it
//   add INDEX AMOUNT              the part's processed amount += AMOUNT
//   set INDEX AMOUNT              the part's processed amount = AMOUNT
//   status INDEX STATUS [TEXT]    unknown process success errors failed terminated
//   status all STATUS             the status of the whole operation
//   title TEXT
//   log TEXT
//   done                          the producer's last line: nothing after it is read
//
// Words are separated by spaces or tabs; a line ends with LF (a CR before it is dropped).
// Blank lines and lines whose first word starts with '#' are ignored, and so is a word
// starting with '#' after the last word of a command without TEXT. Indices count from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/kyResourceState.h"

namespace ky {

// A line that was not applied: its number (from 1), what was wrong, and its text made
// printable and shortened to kShownText bytes.
struct TkyProtocolError {
  std::int64_t Line = 0;
  std::string Message;
  std::string Text;
  // "line N: Message: \"Text\"".
  std::string Describe() const;
};

struct TkyProtocolOptions {
  // Report a bad line and go on with the next one, rather than stop reading.
  bool KeepGoing = false;
  // The most parts the input may make: every part costs memory, and outside input sets
  // the count. At most TCollection::MaxCount.
  int MaxParts = 1000000;
};

// Reads the protocol into a list that it does not own (it must outlive the reader). Meant
// for one input: Feed its bytes as they come, then Finish at its end.
//
// Processed amounts stay within 0 to INT64_MAX: an add or set that would leave that range
// (an overflow included) is refused as a bad line. A part that gets progress while its
// status is unknown becomes in process. At done, every part in process or unknown whose
// processed amount has reached its size becomes successful.
class TkyProtocolReader {
public:
  // Longest line, its LF excluded; a longer one is a bad line.
  static constexpr std::size_t kMaxLine = 4096;
  // Most bytes of a bad line's text that an error shows.
  static constexpr std::size_t kShownText = 120;

  using TTextEvent = std::function<void(std::string_view Text)>;
  using TErrorEvent = std::function<void(const TkyProtocolError& Error)>;

  explicit TkyProtocolReader(TkyResourceStateList* List, TkyProtocolOptions Options = {});

  // Applies every complete line of Bytes (with what earlier calls left of a line), all of
  // them inside one batch of the list, so that a burst of lines costs one notification.
  // Returns false once reading has stopped (done, or a bad line without KeepGoing); the
  // bytes from there on are not read.
  bool Feed(std::string_view Bytes);
  // The end of the input: applies a last line that has no LF. Feed reads nothing after it.
  void Finish();

  bool Stopped() const { return stopped_; }
  bool Ended() const { return ended_; }
  bool DoneSeen() const { return done_; }
  // Lines read so far, the one in progress not counted.
  std::int64_t LineCount() const { return line_; }
  std::int64_t ErrorCount() const { return errors_; }
  const std::string& Title() const { return title_; }

  // The program's exit status for what has been read: 2 when any line was bad; 1 when a
  // part or the whole failed or was terminated, or some part is not successful (with no
  // parts at all: unless the whole is successful); 0 otherwise.
  int ExitStatus() const;
  // Why ExitStatus is not 0, in a sentence ("3 of 10 parts unfinished, the first part 4");
  // empty when it is 0.
  std::string Outcome() const;

  // title TEXT and log TEXT, and a part's status with TEXT ("part 3 failed: TEXT") as a log
  // line; the text made printable.
  void SetOnTitle(TTextEvent Handler) { onTitle_ = std::move(Handler); }
  void SetOnLog(TTextEvent Handler) { onLog_ = std::move(Handler); }
  // A bad line, reported before the next line is read.
  void SetOnError(TErrorEvent Handler) { onError_ = std::move(Handler); }

private:
  void Line(std::string_view Text);
  // Applies one line; returns the error message, or nullptr after applying it.
  // Messages with numbers are built in message_.
  const char* Apply(std::string_view Text);
  const char* ApplyParts(std::string_view Count, std::string_view Size);
  const char* ApplyPart(std::string_view Offset, std::string_view Size);
  const char* ApplySplit(std::string_view Index, std::string_view At);
  const char* ApplyAmount(bool Add, std::string_view Index, std::string_view Amount);
  const char* ApplyStatus(std::string_view Index, std::string_view Status, std::string_view Text);
  const char* PartAt(std::string_view Word, TkyResourceStateItem*& Item);
  void Report(std::string_view Text, const char* Message);
  void ApplyDone();

  TkyResourceStateList* list_;
  TkyProtocolOptions options_;
  std::string pending_;    // the start of a line that the last Feed did not end
  bool overlong_ = false;  // the line in progress is past kMaxLine: skipped to its end
  bool stopped_ = false;
  bool ended_ = false;
  bool done_ = false;
  std::int64_t line_ = 0;
  std::int64_t errors_ = 0;
  std::string title_;
  std::string message_;
  TTextEvent onTitle_, onLog_;
  TErrorEvent onError_;
};

// Text as a terminal or a window may show it: valid UTF-8 stays, control characters (C0
// but tab, which becomes a space, DEL, C1) and bytes that are not UTF-8 become U+FFFD, so
// that no input can send escape sequences to a terminal.
std::string PrintableText(std::string_view Text);

// One read(2) of up to Buffer's size from Fd into Buffer, fed to Reader; at the end of the
// input (read gave 0) calls Finish. Returns the bytes read, 0 at the end, -1 with errno on
// an error (EINTR retried; EAGAIN left to the caller).
long ReadInto(int Fd, std::string& Buffer, TkyProtocolReader& Reader);

}  // namespace ky
