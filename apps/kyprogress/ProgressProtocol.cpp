/*
 * Turns a stream of bytes into operations on a TkyResourceStateList. Feed cuts the bytes at each
 * LF and keeps an unfinished line in pending_ for the next call; Line counts and checks the line,
 * and Apply picks a method by its first word. These methods check their words before they change
 * the list, so a refused line leaves it as it was. An error travels back as a message, often built
 * in message_, to Report, which counts it and may stop the reading. ExitStatus and Outcome judge
 * the result, bad lines first, then the statuses in the list.
 */
#include "apps/kyprogress/ProgressProtocol.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace ky {

namespace {

// A CR is not a blank: Line drops the one at the end of a line before words are cut.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next word of Rest (blanks before it skipped); Rest keeps what follows it.
std::string_view NextWord(std::string_view& Rest) {
  std::size_t i = 0;
  while (i < Rest.size() && IsBlank(Rest[i])) ++i;
  std::size_t end = i;
  while (end < Rest.size() && !IsBlank(Rest[end])) ++end;
  // For "  add 3 5" i is 2 and end is 5: the word is "add" and Rest keeps " 3 5". With no word
  // left the result is empty, which callers take as a missing argument.
  const std::string_view word = Rest.substr(i, end - i);
  Rest.remove_prefix(end);
  return word;
}

// The rest of a line as a command's TEXT: the blanks that part it from the words before go.
std::string_view TextOf(std::string_view Rest) {
  std::size_t i = 0;
  while (i < Rest.size() && IsBlank(Rest[i])) ++i;
  // Blanks at the end of TEXT stay, and a '#' in it is ordinary text.
  return Rest.substr(i);
}

// Whether nothing but blanks or a comment is left.
bool NothingMore(std::string_view Rest) {
  // Rest is a copy here, so the caller's view is not consumed.
  const std::string_view word = NextWord(Rest);
  return word.empty() || word[0] == '#';
}

// Out of range is kept apart from not a number so that callers can word their messages
// accordingly. ParseNumber writes Value only together with nmOk.
enum TNumber : std::uint8_t { nmOk, nmNotNumber, nmOutOfRange };

// A decimal number, with a sign only when Signed; no blanks, no other form.
TNumber ParseNumber(std::string_view Word, bool Signed, std::int64_t& Value) {
  bool negative = false;
  // One sign at most is taken: a lone "-" leaves an empty word, and "--5" fails at its second
  // character. Both are not numbers.
  if (Signed && !Word.empty() && (Word[0] == '-' || Word[0] == '+')) {
    negative = Word[0] == '-';
    Word.remove_prefix(1);
  }
  if (Word.empty()) return nmNotNumber;
  if (Word.size() <= 18) {
    // Below 10^18: no overflow to watch for.
    std::uint64_t magnitude = 0;
    for (const char c : Word) {
      // The cast wraps characters below '0' round to large values, so one comparison refuses both
      // sides: '/' gives 255 and ':' gives 10.
      const auto digit = static_cast<unsigned char>(c - '0');
      if (digit > 9) return nmNotNumber;
      magnitude = magnitude * 10 + digit;
    }
    Value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return nmOk;
  }
  // Magnitudes up to 2^63, so that INT64_MIN reads too (and is then refused as an amount).
  constexpr std::uint64_t limit = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  bool tooLarge = false;
  // Reads on to the end even after an overflow, so that a long word with a letter in it is not a
  // number rather than out of range. Leading zeros do no harm: twenty digits may still mean 5.
  for (const char c : Word) {
    if (c < '0' || c > '9') return nmNotNumber;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying whether the next step would pass limit. After 922337203685477580, a
    // digit 8 gives exactly 2^63 and is kept, while a 9 sets tooLarge.
    if (magnitude > (limit - digit) / 10)
      tooLarge = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  // 2^63 itself fits only with a minus sign.
  if (tooLarge || (!negative && magnitude == limit)) return nmOutOfRange;
  // Negated while still unsigned, because 2^63 has no positive int64_t: 0 - 2^63 is 2^63 again,
  // which converts to INT64_MIN.
  Value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return nmOk;
}

// One table serves both directions: ApplyStatus looks up the word of a line, StatusName the word
// for a message. Words must match exactly, so "Failed" is refused.
struct TStatusName {
  std::string_view Name;
  TkyResourceStatus Status;
};
constexpr TStatusName kStatusNames[] = {
    {"unknown", rsUnknown}, {"process", rsProcess}, {"success", rsSuccess},
    {"errors", rsErrors},   {"failed", rsFailed},   {"terminated", rsTerminated},
};

std::string_view StatusName(TkyResourceStatus Status) {
  for (const TStatusName& name : kStatusNames)
    if (name.Status == Status) return name.Name;
  return "unknown";
}

// A batch of the list from Open to the end of its lifetime. Closing a batch of an empty list
// restarts the list's statistics, the status of the whole included, so a batch is opened
// only once the list has parts.
class TBatch {
public:
  explicit TBatch(TkyResourceStateList* List) : list_(List) {}
  // Pairs with the one BeginUpdate on every way out of Feed or Finish.
  ~TBatch() {
    if (open_) list_->EndUpdate();
  }
  // A copy would call EndUpdate a second time for the same BeginUpdate.
  TBatch(const TBatch&) = delete;
  TBatch& operator=(const TBatch&) = delete;
  void OpenWhenParts() {
    // Feed calls this before each line, so when the list starts empty the batch opens at the line
    // after the one that made the first part.
    if (open_ || list_->Count() == 0) return;
    list_->BeginUpdate();
    open_ = true;
  }

private:
  TkyResourceStateList* list_;
  bool open_ = false;
};

void AppendReplacement(std::string& Out) { Out += "\xEF\xBF\xBD"; }

// The length of the valid UTF-8 sequence at Text[I], negative when it encodes a control
// character (C0, DEL, C1); 0 when the bytes there are not UTF-8.
int SequenceAt(std::string_view Text, std::size_t I) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(Text[I + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x20 || lead == 0x7F) return -1;
  if (lead < 0x7F) return 1;
  int length;
  std::uint32_t code;
  if (lead < 0xC2) return 0;  // continuation bytes, overlong two-byte forms
  if (lead < 0xE0) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead < 0xF0) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead < 0xF5) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence that the end of the text cuts off is not UTF-8, and its bytes are replaced one by
  // one.
  if (I + static_cast<std::size_t>(length) > Text.size()) return 0;
  for (int k = 1; k < length; ++k) {
    if ((byte(static_cast<std::size_t>(k)) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(static_cast<std::size_t>(k)) & 0x3Fu);
  }
  constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  // The table is indexed by length and catches overlong forms: E0 80 80 has three bytes but code
  // 0, below 0x800. Surrogates and codes past 0x10FFFF are refused as well.
  if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // C1 characters take two bytes: C2 9B gives code 0x9B and returns -2, so that the pair becomes a
  // single replacement.
  return code <= 0x9F ? -length : length;
}

}  // namespace

std::string PrintableText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  std::size_t i = 0;
  while (i < Text.size()) {
    // Must come before SequenceAt, which would report a tab as a control character.
    if (Text[i] == '\t') {
      out += ' ';
      ++i;
      continue;
    }
    const int length = SequenceAt(Text, i);
    if (length > 0) {
      out.append(Text.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    } else {
      // A control character is one replacement; bytes that are not UTF-8 are one each.
      AppendReplacement(out);
      // After a byte that is not UTF-8 only that byte is skipped, so a good character right behind
      // it survives: FF 41 gives a replacement and "A".
      i += length < 0 ? static_cast<std::size_t>(-length) : 1;
    }
  }
  return out;
}

std::string TkyProtocolError::Describe() const {
  return "line " + std::to_string(Line) + ": " + Message + ": \"" + Text + "\"";
}

TkyProtocolReader::TkyProtocolReader(TkyResourceStateList* List, TkyProtocolOptions Options)
    : list_(List), options_(Options) {
  // A negative limit counts as 0, with which no line can make a part.
  if (options_.MaxParts < 0) options_.MaxParts = 0;
  pending_.reserve(kMaxLine);
}

bool TkyProtocolReader::Feed(std::string_view Bytes) {
  if (stopped_ || ended_) return false;
  TBatch batch(list_);
  // stopped_ is tested again for each line, since the line just applied may have been done or a
  // bad one.
  while (!Bytes.empty() && !stopped_) {
    batch.OpenWhenParts();
    const void* found = std::memchr(Bytes.data(), '\n', Bytes.size());
    const std::size_t length =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - Bytes.data()) : Bytes.size();
    const std::string_view piece = Bytes.substr(0, length);
    if (!found) {
      // The start of a line: kept, up to the limit, for the next Feed.
      if (!overlong_ && pending_.size() + piece.size() <= kMaxLine) {
        pending_.append(piece);
      } else {
        // Report needs only kShownText bytes, plus one more by which it sees that the text was
        // cut. Later pieces of this line are dropped, so pending_ holds at most 4096 + 121 bytes
        // however long the line runs.
        if (!overlong_) pending_.append(piece.substr(0, kShownText + 1));
        overlong_ = true;
      }
      break;
    }
    Bytes.remove_prefix(length + 1);
    // A line that lies whole within Bytes is applied in place, without a copy into pending_.
    if (pending_.empty() && !overlong_) {
      Line(piece);
    } else {
      if (!overlong_ && pending_.size() + piece.size() > kMaxLine) {
        pending_.append(piece.substr(0, kShownText + 1));
        overlong_ = true;
      }
      if (!overlong_) pending_.append(piece);
      Line(pending_);
      // Cleared only after Line, whose Text is a view of pending_ and which still reads overlong_.
      pending_.clear();
      overlong_ = false;
    }
  }
  return !stopped_;
}

void TkyProtocolReader::Finish() {
  if (ended_) return;
  // Set before the last line is applied, so that a second Finish or a later Feed does nothing.
  ended_ = true;
  // Input that ends with LF leaves nothing pending, so no empty last line is counted.
  if (stopped_ || (pending_.empty() && !overlong_)) return;
  TBatch batch(list_);
  batch.OpenWhenParts();
  Line(pending_);
  pending_.clear();
  overlong_ = false;
}

void TkyProtocolReader::Line(std::string_view Text) {
  // Counted before anything can fail, so that an error names this line. Blank and comment lines
  // count too.
  ++line_;
  // The flag is needed besides the size, because an overlong line may arrive here shortened: 10
  // bytes kept and a further piece of 5000 leave only 131 in pending_.
  if (overlong_ || Text.size() > kMaxLine) {
    message_ = "the line is longer than " + std::to_string(kMaxLine) + " bytes";
    Report(Text, message_.c_str());
    return;
  }
  // The CR still counts towards the limit above: 4096 bytes and a CR make a line too long.
  if (!Text.empty() && Text.back() == '\r') Text.remove_suffix(1);
  if (const char* message = Apply(Text)) Report(Text, message);
}

void TkyProtocolReader::Report(std::string_view Text, const char* Message) {
  // Counting and stopping do not depend on a handler being set.
  ++errors_;
  if (!options_.KeepGoing) stopped_ = true;
  if (!onError_) return;
  TkyProtocolError error;
  error.Line = line_;
  error.Message = Message;
  // When the text is cut, the byte at kShownText exists and can be looked at. If it is a
  // continuation byte, a character straddles the limit, and the loop steps back to where that
  // character starts.
  const bool cut = Text.size() > kShownText;
  // Cut on a character boundary, so that the shortened text shows no replacement of its own.
  std::size_t shown = cut ? kShownText : Text.size();
  while (cut && shown > 0 && (static_cast<unsigned char>(Text[shown]) & 0xC0u) == 0x80u) --shown;
  // The limit applies before the replacements, which take three bytes each, so the shown text can
  // be longer than kShownText.
  error.Text = PrintableText(Text.substr(0, shown));
  if (cut) error.Text += "...";
  onError_(error);
}

const char* TkyProtocolReader::Apply(std::string_view Text) {
  std::string_view rest = Text;
  const std::string_view command = NextWord(rest);
  if (command.empty() || command[0] == '#') return nullptr;

  // The commands by their first letter; the hot ones (add, set) first.
  if (command == "add" || command == "set") {
    // The two are initialized from left to right, so the first word goes to index. Testing the
    // last one is enough: when index is missing, amount is empty as well.
    const std::string_view index = NextWord(rest), amount = NextWord(rest);
    if (amount.empty() || !NothingMore(rest))
      return command == "add" ? "expected: add INDEX AMOUNT" : "expected: set INDEX AMOUNT";
    return ApplyAmount(command == "add", index, amount);
  }
  if (command == "status") {
    const std::string_view index = NextWord(rest), status = NextWord(rest);
    if (status.empty()) return "expected: status INDEX STATUS [TEXT], or status all STATUS [TEXT]";
    // No NothingMore here: whatever follows STATUS is TEXT, even when it starts with '#'.
    return ApplyStatus(index, status, TextOf(rest));
  }
  if (command == "parts") {
    const std::string_view count = NextWord(rest), size = NextWord(rest);
    if (size.empty() || !NothingMore(rest)) return "expected: parts COUNT SIZE";
    return ApplyParts(count, size);
  }
  if (command == "part") {
    const std::string_view offset = NextWord(rest), size = NextWord(rest);
    if (size.empty() || !NothingMore(rest)) return "expected: part OFFSET SIZE";
    return ApplyPart(offset, size);
  }
  if (command == "split") {
    const std::string_view index = NextWord(rest), at = NextWord(rest);
    if (at.empty() || !NothingMore(rest)) return "expected: split INDEX AT";
    return ApplySplit(index, at);
  }
  if (command == "title") {
    // An empty TEXT clears the title, and the handler is told of that too.
    title_ = PrintableText(TextOf(rest));
    if (onTitle_) onTitle_(title_);
    return nullptr;
  }
  if (command == "log") {
    if (onLog_) onLog_(PrintableText(TextOf(rest)));
    return nullptr;
  }
  if (command == "done") {
    if (!NothingMore(rest)) return "expected: done";
    ApplyDone();
    return nullptr;
  }
  const bool cut = command.size() > 20;
  // Only 20 bytes of the word are shown; a character split by that cut appears as replacements.
  message_ = "unknown command \"" + PrintableText(command.substr(0, 20)) + (cut ? "...\"" : "\"") +
             " (parts, part, split, add, set, status, title, log, done)";
  return message_.c_str();
}

const char* TkyProtocolReader::ApplyParts(std::string_view Count, std::string_view Size) {
  std::int64_t count = 0, size = 0;
  const TNumber countRead = ParseNumber(Count, false, count);
  if (countRead == nmNotNumber) return "COUNT is not a whole number";
  // Checked before InitItems makes anything, so a huge COUNT costs no memory.
  if (countRead == nmOutOfRange || count < 1 || count > options_.MaxParts) {
    message_ = "COUNT must be 1 to " + std::to_string(options_.MaxParts);
    return message_.c_str();
  }
  if (ParseNumber(Size, false, size) != nmOk) return "SIZE must be a whole number, 0 to 9223372036854775807";
  // The command needs an empty list, so it is refused after a part line as well.
  if (list_->Count() > 0) {
    message_ = "the parts are already set (" + std::to_string(list_->Count()) + " parts)";
    return message_.c_str();
  }
  // One notification for the parts, not one for each.
  list_->BeginUpdate();
  list_->InitItems(count, size);
  list_->EndUpdate();
  return nullptr;
}

const char* TkyProtocolReader::ApplyPart(std::string_view Offset, std::string_view Size) {
  std::int64_t offset = 0, size = 0;
  if (ParseNumber(Offset, false, offset) != nmOk)
    return "OFFSET must be a whole number, 0 to 9223372036854775807";
  if (ParseNumber(Size, false, size) != nmOk) return "SIZE must be a whole number, 0 to 9223372036854775807";
  std::int64_t end = 0;
  // Both values are 0 or more here, so the sum can only overflow upwards.
  if (__builtin_add_overflow(offset, size, &end)) return "OFFSET + SIZE is past 9223372036854775807";
  if (list_->Count() >= options_.MaxParts) {
    message_ = "more than " + std::to_string(options_.MaxParts) + " parts";
    return message_.c_str();
  }
  TkyResourceStateItem* item = list_->Add();
  if (item == nullptr) return nullptr;  // the list's own change handler took it away again
  item->SetOffset(offset);
  item->SetSize(size);
  // Never shrinks the whole: with a total of 100, "part 50 20" ends at 70 and changes nothing
  // here.
  if (end > list_->TotalSize()) list_->SetTotalSize(end);
  return nullptr;
}

const char* TkyProtocolReader::ApplySplit(std::string_view Index, std::string_view At) {
  TkyResourceStateItem* item = nullptr;
  if (const char* error = PartAt(Index, item)) return error;
  const std::int64_t size = item->Size();
  // Comes before the check of AT, whose range 1 to size - 1 would be empty for such a part.
  if (size < 2) {
    message_ = "part " + std::to_string(item->Index()) + " (size " + std::to_string(size) +
               ") is too small to split";
    return message_.c_str();
  }
  std::int64_t at = 0;
  // Both halves must keep something: a part of size 10 takes 1 to 9.
  if (ParseNumber(At, false, at) != nmOk || at < 1 || at >= size) {
    message_ = "AT must be 1 to " + std::to_string(size - 1) + " (part " + std::to_string(item->Index()) +
               " has size " + std::to_string(size) + ")";
    return message_.c_str();
  }
  // A split appends a part, so it falls under the same limit as a part line.
  if (list_->Count() >= options_.MaxParts) {
    message_ = "more than " + std::to_string(options_.MaxParts) + " parts";
    return message_.c_str();
  }
  list_->SplitPart(item->Index(), at);
  return nullptr;
}

const char* TkyProtocolReader::PartAt(std::string_view Word, TkyResourceStateItem*& Item) {
  std::int64_t index = 0;
  if (ParseNumber(Word, false, index) == nmNotNumber)
    return "INDEX is not a whole number (or all, for status)";
  if (index < list_->Count()) {
    // The cast is lossless, as index is below the list's int count.
    Item = list_->Items(static_cast<int>(index));
    return nullptr;
  }
  // Word holds nothing but digits by now, so it needs no PrintableText and can be cut at any byte.
  const std::string shown = Word.size() > 20 ? std::string(Word.substr(0, 20)) + "..." : std::string(Word);
  if (list_->Count() == 0)
    message_ = "no part " + shown + ": there are no parts yet";
  else
    message_ = "no part " + shown + ": the parts are 0 to " + std::to_string(list_->Count() - 1);
  return message_.c_str();
}

const char* TkyProtocolReader::ApplyAmount(bool Add, std::string_view Index, std::string_view Amount) {
  TkyResourceStateItem* item = nullptr;
  if (const char* error = PartAt(Index, item)) return error;
  std::int64_t amount = 0;
  // A sign is read for add alone: "add 2 -5" takes 5 back, while "set 2 +5" is not a number.
  const TNumber read = ParseNumber(Amount, Add, amount);
  if (read == nmNotNumber)
    return Add ? "AMOUNT is not a whole number" : "AMOUNT must be a whole number, 0 or more";
  if (read == nmOutOfRange) return "AMOUNT is past 9223372036854775807";
  std::int64_t value = amount;
  // Processed 3 and amount -5 give -2 without an overflow; the check for a negative value then
  // refuses it.
  if (Add && __builtin_add_overflow(item->Processed(), amount, &value))
    return "the processed amount would pass 9223372036854775807";
  if (value < 0)
    return Add ? "the processed amount would fall below 0" : "AMOUNT must be a whole number, 0 or more";
  // Any accepted amount starts an unknown part, 0 included; a part with another status, such as
  // failed, keeps it. The amount is not compared with the part's size here.
  if (item->Status() == rsUnknown) list_->SetStatus(item, rsProcess);
  list_->SetProcessed(item, value);
  return nullptr;
}

const char* TkyProtocolReader::ApplyStatus(std::string_view Index, std::string_view Status,
                                           std::string_view Text) {
  TkyResourceStateItem* item = nullptr;
  // For "all" item stays nullptr, which is what SetStatus receives in place of a part.
  const bool all = Index == "all";
  if (!all)
    if (const char* error = PartAt(Index, item)) return error;
  const TStatusName* found = nullptr;
  for (const TStatusName& name : kStatusNames)
    if (name.Name == Status) found = &name;
  if (found == nullptr) return "STATUS must be unknown, process, success, errors, failed or terminated";
  list_->SetStatus(item, found->Status);
  // "status 3 failed disk full" is logged as "part 3 failed: disk full". Without TEXT nothing is
  // logged.
  if (!Text.empty() && onLog_) {
    const std::string who = all ? std::string("all") : "part " + std::string(Index);
    onLog_(who + " " + std::string(found->Name) + ": " + PrintableText(Text));
  }
  return nullptr;
}

void TkyProtocolReader::ApplyDone() {
  done_ = true;
  stopped_ = true;
  for (int i = 0; i < list_->Count(); ++i) {
    TkyResourceStateItem* item = list_->Items(i);
    // A part of size 0 succeeds without any progress, while one at 9 of 10 keeps its status and is
    // reported by Outcome. Parts marked errors, failed or terminated are left alone, whatever
    // their amount.
    if ((item->Status() == rsProcess || item->Status() == rsUnknown) && item->Processed() >= item->Size())
      list_->SetStatus(item, rsSuccess);
  }
}

int TkyProtocolReader::ExitStatus() const {
  // Bad lines outweigh the state of the parts, even when KeepGoing skipped them.
  if (errors_ > 0) return 2;
  // Decided by the text itself, so that status and explanation cannot disagree.
  return Outcome().empty() ? 0 : 1;
}

std::string TkyProtocolReader::Outcome() const {
  if (errors_ > 0) {
    if (options_.KeepGoing)
      return std::to_string(errors_) + (errors_ == 1 ? " bad line" : " bad lines") + " skipped";
    // Nothing is read after the first bad line without KeepGoing, so line_ is still its number.
    return "stopped at the bad line " + std::to_string(line_);
  }
  const int count = list_->Count();
  // Gives the index of the first part whose status satisfies pred. It is called only where a count
  // has shown that there is such a part, so the index can go straight to partText.
  const auto firstWith = [&](auto pred) {
    return list_->FindFrom(0, [&](const TCollectionItem* item) {
      return pred(static_cast<const TkyResourceStateItem*>(item)->Status());
    });
  };
  const auto partText = [&](int index) {
    return "part " + std::to_string(index) + " (" + std::string(StatusName(list_->Items(index)->Status())) +
           ")";
  };
  const TkyResourceStatus common = list_->CommonStatus();
  const int ended = list_->StatusCount(rsFailed) + list_->StatusCount(rsTerminated);
  if (ended > 0) {
    const int first = firstWith([](TkyResourceStatus s) { return s == rsFailed || s == rsTerminated; });
    return std::to_string(ended) + " of " + std::to_string(count) + (count == 1 ? " part" : " parts") +
           " failed or terminated, the first " + partText(first);
  }
  // No part failed by itself, but the whole was given such a status, as "status all failed" does.
  if (common == rsFailed || common == rsTerminated)
    return "the operation " + std::string(common == rsFailed ? "failed" : "was terminated");
  // Without parts only the status of the whole can tell of success.
  if (count == 0) return common == rsSuccess ? std::string() : std::string("the input gave no parts");
  const int unfinished = count - list_->StatusCount(rsSuccess);
  if (unfinished == 0) return {};
  const int first = firstWith([](TkyResourceStatus s) { return s != rsSuccess; });
  return std::to_string(unfinished) + " of " + std::to_string(count) + (count == 1 ? " part" : " parts") +
         " not successful, the first " + partText(first);
}

long ReadInto(int Fd, std::string& Buffer, TkyProtocolReader& Reader) {
  for (;;) {
    // Buffer's size, not its capacity, sets how much is read. It must not be 0, or the empty read
    // would be taken for the end of the input.
    const ssize_t n = ::read(Fd, Buffer.data(), Buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // Feed's result is not passed on: a caller has to ask Stopped() whether to go on reading.
    if (n == 0)
      Reader.Finish();
    else
      Reader.Feed(std::string_view(Buffer.data(), static_cast<std::size_t>(n)));
    return static_cast<long>(n);
  }
}

}  // namespace ky
