/*
 * Feeds command text to TkyProtocolReader and checks what reaches a TkyResourceStateList, the
 * error, log and title callbacks, and the exit status. ReadInput does this for whole inputs: it
 * connects the callbacks to a TRead, feeds the text in one or more reads, calls Finish and then
 * stores status and outcome. Tests about the effect of a single read drive a reader themselves and
 * leave Finish out. In the expected values, status 0 is full success, 1 is input without bad lines
 * that left something unsuccessful, and 2 is a refused line. PrintableText is tested by itself on
 * plain strings.
 */
#include "apps/kyprogress/ProgressProtocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace ky;

namespace {

// A list read from a whole input, with what the reader reported.
struct TRead {
  TkyResourceStateList list;
  std::vector<std::string> errors;  // Describe() of each
  std::vector<std::string> logs;
  std::string title;
  int notifications = 0;
  // Not a status that any test here expects, so a TRead that was never filled can't pass for a
  // result.
  int status = -1;
  std::string outcome;
};

// Fills a TRead owned by the caller instead of returning one: the list keeps a callback that
// refers to read after this function ends, so the object has to stay where it is.
void ReadInput(TRead& read, std::string_view input, TkyProtocolOptions options = {},
               std::size_t chunk = std::string_view::npos) {
  read.list.SetOnChanged([&](TObject*) { ++read.notifications; });
  TkyProtocolReader reader(&read.list, options);
  reader.SetOnError([&](const TkyProtocolError& e) { read.errors.push_back(e.Describe()); });
  reader.SetOnLog([&](std::string_view line) { read.logs.emplace_back(line); });
  reader.SetOnTitle([&](std::string_view title) { read.title = title; });
  // With the default chunk the first substr takes everything, and 0 + npos then ends the loop.
  // Empty input makes no Feed call at all. A chunk of 0 would never advance, so callers must pass
  // at least 1.
  for (std::size_t at = 0; at < input.size(); at += chunk) reader.Feed(input.substr(at, chunk));
  // Needed before the results are taken: a last line without LF is complete only once the input is
  // known to have ended.
  reader.Finish();
  read.status = reader.ExitStatus();
  read.outcome = reader.Outcome();
}

// Collects the amounts in index order, so a test can compare all parts at once; parts made by a
// split come last.
std::vector<std::int64_t> Processed(const TkyResourceStateList& list) {
  std::vector<std::int64_t> values;
  for (int i = 0; i < list.Count(); ++i) values.push_back(list.Items(i)->Processed());
  return values;
}

}  // namespace

// The exit status and the error lines a whole input gives.
TEST(ProgressProtocol, ExitStatusAndErrorsOfWholeInputs) {
  struct Row {
    const char* name;
    std::string input;
    int status;
    std::vector<std::string> errors;
  };
  // Two parts over 10 have size 5 each, so "set 1 4" followed by done leaves one unfinished and
  // gives 1. Split points run from 1 to the size less 1: 1 to 9 for size 10, and 1 to 3 once
  // "split 0 4" has cut part 0 down to 4. A size of 1 has no valid point and gets its own message.
  // Without KeepGoing a row has at most one error, since reading stops there.
  const std::vector<Row> rows = {
      {"every part done", "parts 2 10\nadd 0 5\nadd 1 5\nstatus 0 success\nstatus 1 success\n", 0, {}},
      {"done completes the parts that reached their size", "parts 2 10\nset 0 5\nset 1 5\ndone\n", 0, {}},
      {"done leaves a short part unfinished", "parts 2 10\nset 0 5\nset 1 4\ndone\n", 1, {}},
      {"input ends with a part in process", "parts 2 10\nset 0 5\nset 1 5\n", 1, {}},
      {"a failed part", "parts 2 10\nset 0 5\nset 1 5\nstatus 1 failed disk full\ndone\n", 1, {}},
      {"a terminated part", "parts 1 10\nstatus 0 terminated\n", 1, {}},
      {"the whole failed", "parts 1 10\nset 0 10\nstatus all failed\ndone\n", 1, {}},
      {"errors are not success", "parts 1 10\nset 0 10\nstatus 0 errors\ndone\n", 1, {}},
      {"no input at all", "", 1, {}},
      {"no parts but a successful whole", "status all success\n", 0, {}},
      {"comments, blank lines, CRLF and a last line without LF",
       "# a job\n\n   \t\nparts 1 4 # four\r\nadd\t0   4 #all of it\r\n   # more\nstatus 0 success",
       0,
       {}},
      {"parts one by one", "part 0 10\npart 10 5\nset 0 10\nset 1 5\ndone\n", 0, {}},
      {"a split, then amounts to both halves", "parts 1 10\nsplit 0 4\nset 0 4\nadd 1 6\ndone\n", 0, {}},
      {"the new half split again",
       "parts 1 10\nsplit 0 4\nsplit 1 3\nset 0 4\nset 1 3\nset 2 3\ndone\n",
       0,
       {}},
      {"a split leaves the second half to do", "parts 1 10\nsplit 0 4\nset 0 4\ndone\n", 1, {}},
      {"lines after done are not read", "parts 1 1\nset 0 1\ndone\nbogus line\n", 0, {}},
      {"unknown command",
       "parts 1 1\nfrob 0 1\n",
       2,
       {"line 2: unknown command \"frob\" (parts, part, split, add, set, status, title, log, done): \"frob 0 "
        "1\""}},
      {"no part at that index",
       "parts 3 9\nadd 3 1\n",
       2,
       {"line 2: no part 3: the parts are 0 to 2: \"add 3 1\""}},
      {"progress before any part",
       "add 0 1\n",
       2,
       {"line 1: no part 0: there are no parts yet: \"add 0 1\""}},
      {"a split of no part",
       "parts 2 10\nsplit 2 1\n",
       2,
       {"line 2: no part 2: the parts are 0 to 1: \"split 2 1\""}},
      {"a split at the part's start",
       "parts 1 10\nsplit 0 0\n",
       2,
       {"line 2: AT must be 1 to 9 (part 0 has size 10): \"split 0 0\""}},
      {"a split at the part's end",
       "parts 1 10\nsplit 0 10\n",
       2,
       {"line 2: AT must be 1 to 9 (part 0 has size 10): \"split 0 10\""}},
      {"a split past the part's end, of a half",
       "parts 1 10\nsplit 0 4\nsplit 0 5\n",
       2,
       {"line 3: AT must be 1 to 3 (part 0 has size 4): \"split 0 5\""}},
      {"a signed split point",
       "parts 1 10\nsplit 0 +4\n",
       2,
       {"line 2: AT must be 1 to 9 (part 0 has size 10): \"split 0 +4\""}},
      {"a part too small to split",
       "parts 1 1\nsplit 0 1\n",
       2,
       {"line 2: part 0 (size 1) is too small to split: \"split 0 1\""}},
      {"a split point missing",
       "parts 1 10\nsplit 0\n",
       2,
       {"line 2: expected: split INDEX AT: \"split 0\""}},
      {"a word too many", "parts 1 1\nadd 0 1 2\n", 2, {"line 2: expected: add INDEX AMOUNT: \"add 0 1 2\""}},
      {"a word missing", "parts 1\n", 2, {"line 1: expected: parts COUNT SIZE: \"parts 1\""}},
      {"not a number",
       "parts 1 1\nset 0 1.5\n",
       2,
       {"line 2: AMOUNT must be a whole number, 0 or more: \"set 0 1.5\""}},
      {"an index in hex",
       "parts 1 1\nadd 0x0 1\n",
       2,
       {"line 2: INDEX is not a whole number (or all, for status): \"add 0x0 1\""}},
      {"a status name",
       "parts 1 1\nstatus 0 ok\n",
       2,
       {"line 2: STATUS must be unknown, process, success, errors, failed or terminated: \"status 0 ok\""}},
      {"parts twice",
       "parts 1 1\nparts 2 2\n",
       2,
       {"line 2: the parts are already set (1 parts): \"parts 2 2\""}},
      {"no parts to make", "parts 0 10\n", 2, {"line 1: COUNT must be 1 to 1000000: \"parts 0 10\""}},
      {"more parts than the reader takes",
       "parts 1000001 10\n",
       2,
       {"line 1: COUNT must be 1 to 1000000: \"parts 1000001 10\""}},
      {"an amount past 64 bits",
       "parts 1 1\nadd 0 9223372036854775808\n",
       2,
       {"line 2: AMOUNT is past 9223372036854775807: \"add 0 9223372036854775808\""}},
      {"adding past the largest amount",
       "parts 1 1\nset 0 9223372036854775807\nadd 0 1\n",
       2,
       {"line 3: the processed amount would pass 9223372036854775807: \"add 0 1\""}},
      {"adding below zero",
       "parts 1 1\nadd 0 2\nadd 0 -3\n",
       2,
       {"line 3: the processed amount would fall below 0: \"add 0 -3\""}},
      {"a negative set",
       "parts 1 1\nset 0 -1\n",
       2,
       {"line 2: AMOUNT must be a whole number, 0 or more: \"set 0 -1\""}},
      {"a part past the largest offset",
       "part 9223372036854775807 1\n",
       2,
       {"line 1: OFFSET + SIZE is past 9223372036854775807: \"part 9223372036854775807 1\""}},
      {"the first bad line stops the reading",
       "parts 1 1\nfrob\nfrob\n",
       2,
       {"line 2: unknown command \"frob\" (parts, part, split, add, set, status, title, log, done): "
        "\"frob\""}},
      {"control characters in the echoed line",
       "parts 1 1\nset 0 \x1b[2J\n",
       2,
       {"line 2: AMOUNT must be a whole number, 0 or more: \"set 0 \xEF\xBF\xBD[2J\""}},
      {"done with a word after it", "done now\n", 2, {"line 1: expected: done: \"done now\""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TRead read;
    ReadInput(read, row.input);
    EXPECT_EQ(read.status, row.status) << read.outcome;
    EXPECT_EQ(read.errors, row.errors);
    // The outcome text explains a lack of success, so it must be empty exactly when the status is
    // 0.
    EXPECT_EQ(read.outcome.empty(), row.status == 0) << read.outcome;
  }
}

// Bad lines change nothing, and with KeepGoing the lines after them still apply.
TEST(ProgressProtocol, KeepGoingSkipsEachBadLineWithNothingApplied) {
  TRead read;
  ReadInput(read,
            "parts 3 30\nadd 0 4\nadd 0 -9\nadd 7 1\nadd 1 x\nset 2 10 10\nadd 1 3\nstatus 2 fine\n"
            "status 2 success\n",
            {.KeepGoing = true});
  // Part 0 keeps its 4 because adding -9 would fall below zero. Part 2 stays at 0: "set 2 10 10"
  // has a word too many and must not apply its first amount, and the later success status doesn't
  // fill in an amount.
  EXPECT_EQ(Processed(read.list), (std::vector<std::int64_t>{4, 3, 0}));
  EXPECT_EQ(read.list.Items(2)->Status(), rsSuccess);
  ASSERT_EQ(read.errors.size(), 5u);
  EXPECT_EQ(read.errors[0].substr(0, 8), "line 3: ");
  EXPECT_EQ(read.errors[4].substr(0, 8), "line 8: ");
  // Skipping a bad line doesn't forgive it: the status is 2 even though reading went on to the
  // end.
  EXPECT_EQ(read.status, 2);
  EXPECT_EQ(read.outcome, "5 bad lines skipped");
}

// A split cuts as the list's SplitPart does: the new part is appended, what was processed past
// the point moves with it, the whole stays; a bad split, the parts limit included, applies
// nothing and reading goes on with KeepGoing.
TEST(ProgressProtocol, SplitsAppendTheSecondHalf) {
  TRead read;
  ReadInput(read,
            "parts 2 100\nset 0 30\nsplit 0 20\nstatus 1 success\nsplit 1 10\nsplit 0 20\n"
            "split 1 5\nadd 2 7\n",
            {.KeepGoing = true, .MaxParts = 4});
  ASSERT_EQ(read.list.Count(), 4);
  // Offset and size of each part. The start is {0, 50} and {50, 50}. "split 0 20" leaves {0, 20}
  // and appends {20, 30} as part 2; "split 1 10" leaves {50, 10} and appends {60, 40} as part 3.
  // Existing indexes never shift, so later lines can go on using them.
  const std::vector<std::pair<std::int64_t, std::int64_t>> parts = {{0, 20}, {50, 10}, {20, 30}, {60, 40}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.list.Items(i)->Offset(), parts[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(read.list.Items(i)->Size(), parts[static_cast<std::size_t>(i)].second);
  }
  EXPECT_EQ(read.list.TotalSize(), 100);
  // Part 0 had 30 processed and was cut at 20, so it keeps 20 and passes 10 to part 2; "add 2 7"
  // makes that 17. Part 1 was marked successful with nothing processed, so both its halves hold 0.
  EXPECT_EQ(Processed(read.list), (std::vector<std::int64_t>{20, 0, 17, 0}));
  // The half of a part in process waits until it moves; a finished part's halves stay so.
  EXPECT_EQ(read.list.Items(0)->Status(), rsProcess);
  EXPECT_EQ(read.list.Items(2)->Status(), rsProcess);
  EXPECT_EQ(read.list.Items(1)->Status(), rsSuccess);
  EXPECT_EQ(read.list.Items(3)->Status(), rsSuccess);
  // The point 5 would be valid for part 1, which has size 10, so the second error comes from the
  // limit of four parts alone. The first comes from part 0 having shrunk to 20.
  EXPECT_EQ(read.errors, (std::vector<std::string>{
                             "line 6: AT must be 1 to 19 (part 0 has size 20): \"split 0 20\"",
                             "line 7: more than 4 parts: \"split 1 5\"",
                         }));
}

TEST(ProgressProtocol, AmountsStatusesAndTheWhole) {
  TRead read;
  ReadInput(read,
            "parts 3 100\nadd 0 10\nadd 0 5\nset 1 7\nset 1 3\nstatus 2 errors checksum\n"
            "part 100 50\nstatus all process\ntitle  Nightly  image \nlog copied\tpart 0\n");
  EXPECT_EQ(read.list.TotalSize(), 150);  // the appended part grew the whole
  EXPECT_EQ(read.list.Items(3)->Offset(), 100);
  EXPECT_EQ(read.list.Items(3)->Size(), 50);
  // add sums up, 10 + 5 = 15, while set replaces, so the 7 of part 1 gives way to 3. The appended
  // part starts at 0.
  EXPECT_EQ(Processed(read.list), (std::vector<std::int64_t>{15, 3, 0, 0}));
  // A part with progress is in process; an untouched one stays unknown.
  EXPECT_EQ(read.list.Items(0)->Status(), rsProcess);
  EXPECT_EQ(read.list.Items(2)->Status(), rsErrors);
  EXPECT_EQ(read.list.Items(3)->Status(), rsUnknown);
  // "status all" sets the status of the whole only: part 2 keeps its errors and part 3 stays
  // unknown.
  EXPECT_EQ(read.list.CommonStatus(), rsProcess);
  // The blanks between the command and its text are dropped, but those inside and at the end of
  // the title are kept.
  EXPECT_EQ(read.title, "Nightly  image ");
  // Words after a part's status become a log line of their own, in order with the log commands.
  // The tab in the second one is shown as a space.
  EXPECT_EQ(read.logs, (std::vector<std::string>{"part 2 errors: checksum", "copied part 0"}));
  EXPECT_EQ(read.outcome, "4 of 4 parts not successful, the first part 0 (process)");
}

// Where the input is cut into reads changes nothing: lines split across reads, CR before LF
// in another read, a long line ending in a later read.
TEST(ProgressProtocol, ReadsCutAnywhereGiveTheSameResult) {
  std::string input = "title a job\nparts 4 1000\r\n";
  // Gives each part 50 short lines, so small reads cut them at many different places. Amounts may
  // run past a part's size: part 1 alone is sent 4950 out of a total of 1000 for all parts.
  for (int i = 0; i < 200; ++i) input += "add " + std::to_string(i % 4) + " " + std::to_string(i) + "\n";
  // The four bytes of "log " and the filler together make exactly kMaxLine, the longest line still
  // accepted.
  input += "log " + std::string(TkyProtocolReader::kMaxLine - 4, 'x') + "\n";  // just fits
  input += "status 3 failed\nadd 9 1\nset 0 1\n";
  TRead whole;
  ReadInput(whole, input, {.KeepGoing = true});
  // The one error is "add 9 1", which names no such part. A second would mean that the line at the
  // limit had been refused, and the comparisons below would no longer cover it.
  ASSERT_EQ(whole.errors.size(), 1u);
  // Reads of 1 to 3 bytes cut inside words and between CR and LF; 4095 and 4097 lie one below and
  // one above the 4096-byte line limit.
  for (const std::size_t chunk : {1u, 2u, 3u, 7u, 64u, 4095u, 4097u}) {
    SCOPED_TRACE(chunk);
    TRead cut;
    ReadInput(cut, input, {.KeepGoing = true}, chunk);
    EXPECT_EQ(Processed(cut.list), Processed(whole.list));
    EXPECT_EQ(cut.errors, whole.errors);
    EXPECT_EQ(cut.logs, whole.logs);
    EXPECT_EQ(cut.title, "a job");
    EXPECT_EQ(cut.status, 2);
  }
}

TEST(ProgressProtocol, ALineOverTheLimitIsOneBadLineShownShort) {
  // Four bytes over the limit: "log " comes on top of a filler that already has kMaxLine bytes.
  const std::string longLine = "log " + std::string(TkyProtocolReader::kMaxLine, 'y');
  for (const std::size_t chunk : {std::string_view::npos, std::size_t{1000}, std::size_t{5}}) {
    SCOPED_TRACE(chunk);
    TRead read;
    // The long line comes twice, once ended by LF and once by the end of input, so both ways of
    // finishing a line must report it. The good line between them shows that skipping stops at the
    // LF.
    ReadInput(read, "parts 1 1\n" + longLine + "\nset 0 1\n" + longLine, {.KeepGoing = true}, chunk);
    // The message quotes only the first kShownText bytes and marks the cut with dots, whatever
    // size the reads had.
    const std::string shown = "\"" + longLine.substr(0, TkyProtocolReader::kShownText) + "...\"";
    EXPECT_EQ(read.errors,
              (std::vector<std::string>{"line 2: the line is longer than 4096 bytes: " + shown,
                                        "line 4: the line is longer than 4096 bytes: " + shown}));
    // An oversized line is refused as a whole: its beginning must not come through as a log entry,
    // even when it arrived in an earlier read.
    EXPECT_TRUE(read.logs.empty());
    EXPECT_EQ(Processed(read.list), std::vector<std::int64_t>{1});
  }
}

// A burst of lines costs one notification per read, whatever the number of lines.
TEST(ProgressProtocol, EachReadNotifiesOnce) {
  TkyResourceStateList list;
  int notifications = 0;
  // Set before the first Feed, so the notification for creating the parts is counted as well.
  list.SetOnChanged([&](TObject*) { ++notifications; });
  TkyProtocolReader reader(&list);
  reader.Feed("parts 1000 1000000\n");
  EXPECT_EQ(notifications, 1);
  std::string burst;
  for (int i = 0; i < 1000; ++i)
    burst += "add " + std::to_string(i) + " 1\nstatus " + std::to_string(i) + " process\n";
  // 2000 lines in one read, two for each part, raise the count only from 1 to 2. The total of 1000
  // shows that the changes were all applied and not just announced together.
  reader.Feed(burst);
  EXPECT_EQ(notifications, 2);
  EXPECT_EQ(list.GetTotalProcessed(), 1000);
}

// The whole's status set before any part survives the end of each read.
TEST(ProgressProtocol, TheWholesStatusHoldsWithoutParts) {
  TkyResourceStateList list;
  TkyProtocolReader reader(&list);
  reader.Feed("status all errors\n");
  // This read touches neither a part nor a status. If the end of a read worked out the whole's
  // status from the empty list of parts, the errors set before would be lost here.
  reader.Feed("log still going\n");
  EXPECT_EQ(list.CommonStatus(), rsErrors);
}

TEST(ProgressProtocol, PrintableTextKeepsUtf8AndReplacesControlsAndBadBytes) {
  struct Row {
    const char* name;
    std::string in, out;
  };
  // Bad bytes are replaced one by one: the three bytes of a surrogate give three U+FFFD, a
  // sequence cut after two bytes gives two. A C1 control is valid UTF-8 of two bytes and so gives
  // just one. The row with NUL passes its length, 9, because the literal would otherwise end at
  // the NUL. "2J" is a separate literal so that its 2 isn't read as part of the hex escape.
  const std::vector<Row> rows = {
      {"plain", "copy 3 files", "copy 3 files"},
      {"tab", "a\tb", "a b"},
      {"UTF-8 of two to four bytes", "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x93\x81",
       "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x93\x81"},
      {"escape, bell, DEL, NUL", std::string("\x1b]0;x\x07\x7f\0z", 9),
       "\xEF\xBF\xBD]0;x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"C1 control (CSI)",
       "\xC2\x9B"
       "2J",
       "\xEF\xBF\xBD"
       "2J"},
      {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut sequence at the end", "ab\xE2\x86", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PrintableText(row.in), row.out);
  }
}

// Numbers of up to 18 digits take a short way, longer ones a checked one: both read alike.
TEST(ProgressProtocol, NumbersReadAlikeAtAnyLength) {
  struct Row {
    const char* amount;
    std::int64_t processed;  // -1: the line is refused
  };
  // The rows change sides at 18 and 19 digits and again at the largest 64-bit amount and one above
  // it. 18446744073709551616 is 2 to the 64th, which would wrap to 0 if overflow went unnoticed.
  // Leading zeros make 42 long without making it large. The empty amount leaves a word missing,
  // and "1 2" is a word too many.
  const std::vector<Row> rows = {
      {"0", 0},
      {"999999999999999999", 999999999999999999},
      {"1000000000000000000", 1000000000000000000},
      {"9223372036854775807", 9223372036854775807},
      {"9223372036854775808", -1},
      {"18446744073709551616", -1},
      {"00000000000000000000000042", 42},
      {"+5", -1},  // a sign only where an amount is added
      {"", -1},
      {"12a", -1},
      {"1 2", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.amount);
    TRead read;
    ReadInput(read, std::string("parts 1 1\nset 0 ") + row.amount + "\n");
    EXPECT_EQ(read.errors.size(), row.processed < 0 ? 1u : 0u);
    // A refused line leaves the part at its starting 0, so -1 is only a mark in the table and
    // never an amount to expect.
    EXPECT_EQ(read.list.Items(0)->Processed(), row.processed < 0 ? 0 : row.processed);
  }
  for (const char* add : {"+7", "-0", "0000000000000000000007"}) {
    SCOPED_TRACE(add);
    TRead read;
    // Each amount is added twice, so 7 gives 14 and shows that add sums rather than sets. "-0" is
    // accepted although nothing has been processed yet: the result decides whether an amount falls
    // below zero, not the sign.
    ReadInput(read, std::string("parts 1 1\nadd 0 ") + add + "\nadd 0 " + add + "\n");
    EXPECT_TRUE(read.errors.empty());
    EXPECT_EQ(read.list.Items(0)->Processed(), std::string(add) == "-0" ? 0 : 14);
  }
}
