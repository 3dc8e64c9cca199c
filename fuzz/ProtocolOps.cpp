/*
 * Runs one input through the progress protocol reader twice, whole and cut into pieces, and aborts
 * at the first difference. Read drives one pass: its handlers check and record what the reader
 * reports, and the final state is copied out after Finish. RunProtocolOps then compares the two
 * TResults, events first and parts last.
 */
#include "fuzz/ProtocolOps.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "apps/kyprogress/ProgressProtocol.h"

namespace {

using namespace ky;

constexpr int kMaxParts = 4096;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "protocol check failed: %s\n", what);
  std::abort();
}

// Printable as the reader promises: making it printable again changes nothing.
void CheckPrintable(std::string_view text) {
  // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and fail the
  // test.
  for (const char c : text)
    Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "a control byte handed out");
  Check(PrintableText(text) == text, "a text handed out is not printable UTF-8");
}

struct TResult {
  TkyResourceStateList list;
  std::vector<std::string> events;  // errors, logs and titles in the order they came
  int status = -1;
  std::string outcome;
  std::int64_t lines = 0;
};

void Read(TResult& result, std::string_view input, bool keepGoing, std::size_t piece) {
  TkyProtocolReader reader(&result.list, {.KeepGoing = keepGoing, .MaxParts = kMaxParts});
  reader.SetOnError([&](const TkyProtocolError& error) {
    Check(error.Line >= 1, "an error before the first line");
    CheckPrintable(error.Text);
    CheckPrintable(error.Message);
    // The prefix keeps the kinds apart, so a log line and a title with equal text still compare as
    // different events.
    result.events.push_back("error " + error.Describe());
  });
  reader.SetOnLog([&](std::string_view line) {
    CheckPrintable(line);
    result.events.push_back("log " + std::string(line));
  });
  reader.SetOnTitle([&](std::string_view title) {
    CheckPrintable(title);
    result.events.push_back("title " + std::string(title));
  });
  // With npos as the piece, the first step ends the loop, so the input goes in whole. A piece of 0
  // would never end it.
  for (std::size_t at = 0; at < input.size(); at += piece) reader.Feed(input.substr(at, piece));
  reader.Finish();
  Check(result.list.UpdateCount() == 0, "a batch left open");
  result.status = reader.ExitStatus();
  result.outcome = reader.Outcome();
  result.lines = reader.LineCount();
  Check(result.status >= 0 && result.status <= 2, "an exit status outside 0 to 2");
  Check((result.status == 0) == result.outcome.empty(), "the outcome and the exit status disagree");
  // With the check above, this leaves status 1 for a non-empty outcome without errors.
  Check((result.status == 2) == (reader.ErrorCount() > 0), "a bad line without exit status 2");
}

}  // namespace

void RunProtocolOps(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const bool keepGoing = (data[0] & 1) != 0;
  // 1 to 128 bytes, never 0: a first byte of 7 keeps going and cuts pieces of 4.
  const std::size_t piece = 1 + (data[0] >> 1);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  TResult whole, pieces;
  Read(whole, input, keepGoing, std::string_view::npos);
  Read(pieces, input, keepGoing, piece);

  Check(whole.events == pieces.events, "reading in pieces reported other events");
  Check(whole.status == pieces.status && whole.outcome == pieces.outcome,
        "reading in pieces ended otherwise");
  Check(whole.lines == pieces.lines, "reading in pieces counted other lines");
  Check(whole.list.Count() <= kMaxParts, "more parts than the limit");
  Check(whole.list.Count() == pieces.list.Count(), "reading in pieces made other parts");
  Check(whole.list.TotalSize() == pieces.list.TotalSize(), "reading in pieces made another whole");
  Check(whole.list.CommonStatus() == pieces.list.CommonStatus(),
        "reading in pieces gave the whole another status");
  // The counts are known to be equal here, so each index is valid in both lists.
  for (int i = 0; i < whole.list.Count(); ++i) {
    const TkyResourceStateItem* a = whole.list.Items(i);
    const TkyResourceStateItem* b = pieces.list.Items(i);
    Check(a->Processed() >= 0, "a processed amount below 0");
    Check(a->Processed() == b->Processed() && a->Status() == b->Status() && a->Offset() == b->Offset() &&
              a->Size() == b->Size(),
          "reading in pieces gave a part other values");
    // Subtracts because offset plus size could overflow a signed 64-bit integer.
    Check(a->Offset() <= whole.list.TotalSize() - a->Size(), "a part past the whole");
  }
}
