#include "fuzz/ModelOps.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "model/kyProgressRates.h"
#include "model/kyResourceState.h"
#include "toolkit/core/HighResCounter.h"

using namespace ky;

namespace {

using kyfuzz::Check;

// Keeps each run fast: no list grows past this many items. InitItems counts between this
// and TCollection::MaxCount are folded below it, because the list accepts them (as far as
// memory allows) and they would only cost time.
constexpr int kMaxItems = 64;
constexpr int kMaxBatchDepth = 4;
constexpr std::size_t kMaxOps = 400;
const std::string kHandlerMessage = "change handler refused";

std::int64_t FoldCount(std::int64_t count) {
  if (count > kMaxItems && count <= TCollection::MaxCount) return count % (kMaxItems + 1);
  return count;
}

struct TReading {
  bool ok;
  std::int64_t value;
};

// Plays back readings and frequencies from the input, each in a cycle.
class TScriptCounter : public IHighResCounter {
public:
  std::vector<TReading> readings;
  std::vector<std::int64_t> frequencies;
  std::size_t queries = 0;
  std::size_t frequencyCalls = 0;
  // What the model holds in its frequency cache: the last frequency it was given, or 0
  // after the cache was emptied.
  std::int64_t cached = 0;

  TReading ReadingAt(std::size_t i) const { return readings[i % readings.size()]; }
  std::int64_t FrequencyAt(std::size_t i) const { return frequencies[i % frequencies.size()]; }

  bool Query(std::int64_t& count) override {
    const TReading r = ReadingAt(queries++);
    if (r.ok) count = r.value;
    return r.ok;
  }
  std::int64_t Frequency() override {
    cached = FrequencyAt(frequencyCalls++);
    return cached;
  }
};

struct TShadowItem {
  std::int64_t offset = 0, size = 0;
  std::uint8_t status = 0;
  std::int64_t processed = 0;
  bool busy = false;
};

// What a list must hold after each operation, kept by plain rules.
struct TShadow {
  std::vector<TShadowItem> items;
  std::int64_t total = 0;
  std::uint8_t common = 0;
  std::int64_t lastTick = 0, startTick = 0, startProcessed = 0;
  double speed = 0.0, elapsed = 0.0;
  bool speedFree = false;  // no counter time since the reset: any finite speed will do
  int depth = 0;
  bool busy = false;  // the list's own flag, which nothing but SetBusy changes

  std::int64_t Sum() const {
    std::int64_t sum = 0;
    for (const auto& item : items) sum = kyfuzz::Wrap64Add(sum, item.processed);
    return sum;
  }
};

struct TSide {
  TkyResourceStateList list;
  TShadow shadow;
  int calls = 0;  // notifications caused by the current top-level operation
  bool reentrant = false;
  bool throwing = false;
};

// The aggregate status by a rank: the higher rank wins, statuses outside the five ranked
// ones never do; CommonStatus shows through unknown and success.
TkyResourceStatus ExpectedStatus(const TkyResourceStateList& list) {
  auto rank = [](std::uint8_t s) {
    switch (s) {
      case rsProcess: return 5;
      case rsTerminated: return 4;
      case rsFailed: return 3;
      case rsErrors: return 2;
      case rsSuccess: return 1;
      default: return 0;
    }
  };
  std::uint8_t best = rsUnknown;
  for (int i = 0; i < list.Count(); ++i) {
    const std::uint8_t s = list.Items(i)->Status();
    if (rank(s) > rank(best)) best = s;
  }
  if ((best == rsUnknown || best == rsSuccess) && list.CommonStatus() != rsUnknown)
    return list.CommonStatus();
  return static_cast<TkyResourceStatus>(best);
}

bool Near(double actual, double expected) {
  if (expected == 0.0) return actual == 0.0;
  return std::fabs(actual - expected) <= 1e-12 * std::fabs(expected);
}

std::string IndexError(std::int64_t index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

class TRun {
public:
  TRun(const std::uint8_t* data, std::size_t size) : in_(data, size) { plain_.SetSampleWalk(swPlain); }

  std::size_t Go() {
    ReadCounterScript();
    TkyResourceStateList::ResetCounterFrequencyCache();
    TScopedHighResCounter scoped(counter_);
    for (int k = 0; k < 2; ++k)
      sides_[k].list.SetOnChanged([this, k](TObject* sender) { OnChanged(k, sender); });
    std::size_t ops = 0;
    for (; ops < kMaxOps && !in_.Empty(); ++ops) {
      Step();
      CompareQuietInit();
      CompareRateWalks(ops);
    }
    // Destroying a list notifies nothing; a handler that still ran would find this run gone.
    for (auto& side : sides_)
      side.list.SetOnChanged([](TObject*) { Check(false, "destroying a list notifies"); });
    // Other users of the model in this process must not see the scripted frequency.
    TkyResourceStateList::ResetCounterFrequencyCache();
    return ops;
  }

private:
  void ReadCounterScript() {
    const int readings = 1 + in_.Byte() % 8;
    std::int64_t previous = 0;
    for (int i = 0; i < readings; ++i) {
      const std::uint8_t kind = in_.Byte();
      TReading r{true, previous};
      switch (kind % 4) {
        case 0: r.ok = false; break;
        case 1: r.value = kyfuzz::Wrap64Add(previous, in_.Byte()); break;
        case 2: r.value = in_.Amount(); break;
        default: break;  // the counter has not moved
      }
      if (r.ok) previous = r.value;
      counter_.readings.push_back(r);
    }
    const int frequencies = 1 + in_.Byte() % 4;
    for (int i = 0; i < frequencies; ++i) {
      const std::uint8_t kind = in_.Byte();
      switch (kind % 4) {
        case 0: counter_.frequencies.push_back(0); break;
        case 1: counter_.frequencies.push_back(in_.Amount()); break;
        case 2: counter_.frequencies.push_back(1'000'000'000); break;
        default: counter_.frequencies.push_back(1 + in_.Byte()); break;
      }
    }
  }

  // --- Notifications ------------------------------------------------------------------

  void OnChanged(int k, TObject* sender) {
    TSide& side = sides_[k];
    Check(sender == &side.list, "the sender is the list itself");
    if (handlerDepth_ > 0) return;
    ++side.calls;
    if (adding_ == &side.list) {
      // Add notifies before its caller (InitItems included) has set anything on the item.
      Check(side.list.Count() > 0, "Add notifies with the new item in the list");
      const TkyResourceStateItem* item = side.list.Items(side.list.Count() - 1);
      Check(item->Offset() == 0 && item->Size() == 0 && item->Processed() == 0 && item->Status() == rsUnknown,
            "the new item is blank while Add notifies");
    }
    if (side.reentrant && (in_.Byte() & 1)) {
      perturbed_ = true;
      ++handlerDepth_;
      NestedOp();
      --handlerDepth_;
    }
    if (side.throwing && (in_.Byte() & 1)) {
      perturbed_ = true;
      throw EListError(kHandlerMessage);
    }
  }

  TkyResourceStateItem* NestedItem(TSide& side, TSide& other) {
    const std::uint8_t b = in_.Byte();
    TSide& from = (b & 1) ? other : side;
    if ((b & 2) || from.list.Count() == 0) return nullptr;
    return from.list.Items(in_.Byte() % from.list.Count());
  }

  // One change made by a handler while its list notifies. Its own errors stay inside.
  void NestedOp() {
    const std::uint8_t pick = in_.Byte();
    TSide& side = sides_[pick & 1];
    TSide& other = sides_[1 - (pick & 1)];
    TkyResourceStateList& list = side.list;
    Attempt([&] {
      switch ((pick >> 1) % 8) {
        case 0:
          if (list.Count() < kMaxItems) list.Add();
          break;
        case 1: list.Clear(); break;
        case 2:
          if (list.Count() > 0) list.Delete(in_.Byte() % list.Count());
          break;
        case 3: {
          TkyResourceStateItem* item = NestedItem(side, other);
          list.SetProcessed(item, in_.Amount());
          break;
        }
        case 4: {
          TkyResourceStateItem* item = NestedItem(side, other);
          list.SetStatus(item, static_cast<TkyResourceStatus>(in_.Byte()));
          break;
        }
        case 5: list.Assign((in_.Byte() & 1) ? &other.list : &list); break;
        case 6: {
          const std::int64_t count = FoldCount(in_.Amount());
          list.InitItems(count, in_.Amount());
          break;
        }
        default:
          if (in_.Byte() & 1) {
            if (list.UpdateCount() < kMaxBatchDepth) list.BeginUpdate();
          } else {
            list.EndUpdate();
          }
          break;
      }
    });
  }

  // --- The record ----------------------------------------------------------------------

  void ShadowReset(TShadow& sh) {
    for (auto& item : sh.items) item.status = rsUnknown;
    sh.common = rsUnknown;
    sh.lastTick = 0;
    sh.speed = sh.elapsed = 0.0;
    sh.speedFree = false;
    sh.startProcessed = sh.Sum();
    const TReading r = counter_.ReadingAt(shadowQueries_++);
    sh.startTick = r.ok ? r.value : 0;
  }

  void ShadowUpdateStatistics(TShadow& sh) {
    sh.speed = sh.elapsed = 0.0;
    sh.speedFree = false;
    const TReading r = counter_.ReadingAt(shadowQueries_++);
    if (!r.ok) return;
    if (shadowCache_ == 0) shadowCache_ = counter_.FrequencyAt(shadowFrequencyCalls_++);
    const std::int64_t f = shadowCache_;
    if (f <= 0) return;
    const std::int64_t done = kyfuzz::Wrap64Sub(sh.Sum(), sh.startProcessed);
    const std::int64_t ticks = kyfuzz::Wrap64Sub(r.value, sh.startTick);
    sh.lastTick = r.value;
    sh.elapsed = static_cast<double>(ticks) / static_cast<double>(f);
    if (ticks == 0)
      sh.speedFree = true;
    else
      sh.speed = static_cast<double>(done) / sh.elapsed;
  }

  // A change of the sequence: outside a batch, an empty list restarts its statistics, and
  // the list notifies once.
  void ShadowSequenceChanged(TShadow& sh, int& expectedCalls) {
    if (sh.depth > 0) return;
    if (sh.items.empty()) ShadowReset(sh);
    ++expectedCalls;
  }

  void Compare(TSide& side) {
    const TShadow& sh = side.shadow;
    TkyResourceStateList& list = side.list;
    Check(list.Count() == static_cast<int>(sh.items.size()), "Count");
    for (int i = 0; i < list.Count(); ++i) {
      const TkyResourceStateItem* item = list.Items(i);
      const TShadowItem& want = sh.items[static_cast<std::size_t>(i)];
      Check(item->Offset() == want.offset, "item Offset");
      Check(item->Size() == want.size, "item Size");
      Check(item->Status() == want.status, "item Status");
      Check(item->Processed() == want.processed, "item Processed");
      Check(item->Busy() == want.busy, "item Busy");
    }
    Check(list.Busy() == sh.busy, "the list's Busy");
    Check(list.TotalSize() == sh.total, "TotalSize");
    Check(list.CommonStatus() == sh.common, "CommonStatus");
    Check(list.StartTick() == sh.startTick, "StartTick");
    Check(list.LastTick() == sh.lastTick, "LastTick");
    Check(list.StartProcessed() == sh.startProcessed, "StartProcessed");
    Check(Near(list.ElapsedTime(), sh.elapsed), "ElapsedTime");
    if (!sh.speedFree) Check(Near(list.Speed(), sh.speed), "Speed");
    Check(list.UpdateCount() == sh.depth, "update batch depth");
  }

  // What holds whatever the handlers did.
  static void CheckStructure(TSide& side) {
    TkyResourceStateList& list = side.list;
    std::int64_t sum = 0;
    for (int i = 0; i < list.Count(); ++i) {
      const TkyResourceStateItem* item = list.Items(i);
      Check(item->Index() == i, "an item knows its index");
      Check(item->Collection() == &list, "an item knows its list");
      sum = kyfuzz::Wrap64Add(sum, item->Processed());
    }
    Check(list.GetTotalProcessed() == sum, "GetTotalProcessed is the wrapping sum");
    Check(list.GetStatus() == ExpectedStatus(list), "GetStatus");
    int busy = 0;
    for (int i = 0; i < list.Count(); ++i) busy += list.Items(i)->Busy() ? 1 : 0;
    Check(list.BusyCount() == busy, "BusyCount is the plain count");
    for (int status = rsUnknown; status <= rsTerminated; ++status) {
      int count = 0;
      for (int i = 0; i < list.Count(); ++i) count += list.Items(i)->Status() == status ? 1 : 0;
      Check(list.StatusCount(static_cast<TkyResourceStatus>(status)) == count, "StatusCount");
    }
    Check(std::isfinite(list.Speed()), "Speed is finite");
    Check(std::isfinite(list.ElapsedTime()), "ElapsedTime is finite");
  }

  void Resync(TSide& side) {
    TShadow& sh = side.shadow;
    TkyResourceStateList& list = side.list;
    sh.items.clear();
    for (int i = 0; i < list.Count(); ++i) {
      const TkyResourceStateItem* item = list.Items(i);
      sh.items.push_back({item->Offset(), item->Size(), item->Status(), item->Processed(), item->Busy()});
    }
    sh.busy = list.Busy();
    sh.total = list.TotalSize();
    sh.common = list.CommonStatus();
    sh.lastTick = list.LastTick();
    sh.startTick = list.StartTick();
    sh.startProcessed = list.StartProcessed();
    sh.speed = list.Speed();
    sh.elapsed = list.ElapsedTime();
    sh.speedFree = false;
    sh.depth = list.UpdateCount();
  }

  void ResyncCounter() {
    shadowQueries_ = counter_.queries;
    shadowFrequencyCalls_ = counter_.frequencyCalls;
    shadowCache_ = counter_.cached;
  }

  // Runs f; returns the message of a documented toolkit error it raised, or "" when it
  // raised none. Anything else escapes and ends the run as a finding.
  template <typename F>
  static std::string Attempt(F&& f) {
    try {
      f();
    } catch (const EListError& e) {
      return e.Message();
    } catch (const EConvertError& e) {
      return e.Message();
    } catch (const EOutOfResources& e) {
      return e.Message();
    }
    return {};
  }

  void ExpectError(const std::string& actual, const std::string& expected) {
    if (perturbed_ && actual == kHandlerMessage) return;
    Check(actual == expected, expected.empty() ? "no error" : "the documented error message");
  }

  // --- Top-level operations ------------------------------------------------------------

  struct TPick {
    TSide* side = nullptr;
    int index = -1;
    TkyResourceStateItem* item = nullptr;
    bool failed = false;  // an index outside the list was asked for, and refused
  };

  // None, an item of this list, an item of the other list (the model does not check), or
  // an index anywhere, which the list must refuse unless it lies inside.
  TPick PickItem(TSide& side, TSide& other) {
    TPick p;
    const std::uint8_t b = in_.Byte();
    switch (b % 4) {
      case 1:
      case 2: {
        TSide& from = (b % 4 == 1) ? side : other;
        if (from.list.Count() == 0) break;
        p.side = &from;
        p.index = in_.Byte() % from.list.Count();
        p.item = from.list.Items(p.index);
        break;
      }
      case 3: {
        const std::int32_t index = in_.Coord();
        const bool inside = index >= 0 && index < side.list.Count();
        const std::string error = Attempt([&] { p.item = side.list.Items(index); });
        ExpectError(error, inside ? "" : IndexError(index));
        if (inside) {
          p.side = &side;
          p.index = index;
          Check(p.item->Index() == index, "Items gives the item at that index");
        } else {
          p.failed = true;
        }
        break;
      }
      default: break;
    }
    return p;
  }

  void Step() {
    const std::uint8_t op = in_.Byte();
    TSide& side = sides_[op >> 7];
    TSide& other = sides_[1 - (op >> 7)];
    TShadow& sh = side.shadow;
    TkyResourceStateList& list = side.list;
    perturbed_ = false;
    side.calls = other.calls = 0;
    int expected = 0;
    bool initItems = false;

    // Twelve kinds from the first inputs on; a split takes the op values 120 to 127 and the
    // busy marks 112 to 119, which the inputs of the corpus hardly use, so that they keep the
    // runs they were made for.
    const int code = op & 0x7F;
    const int kind = code >= 120 ? 12 : code >= 112 ? 13 + (code & 1) : code % 12;
    switch (kind) {
      case 0: {  // Add
        if (list.Count() >= kMaxItems) break;
        sh.items.emplace_back();
        ShadowSequenceChanged(sh, expected);
        adding_ = &list;
        const std::string error = Attempt([&] { list.Add(); });
        adding_ = nullptr;
        ExpectError(error, "");
        break;
      }
      case 1: {  // InitItems
        const std::int64_t count = FoldCount(in_.Amount());
        const std::int64_t total = in_.Amount();
        ShadowReset(sh);
        std::string want;
        if (sh.items.empty()) {
          if (count > TCollection::MaxCount) {
            want = "List count out of bounds (" + std::to_string(count) + ")";
          } else {
            sh.total = total;
            const std::int64_t chunk = total > 0 && count > 0 ? total / count : 0;
            for (std::int64_t i = 0; i < count; ++i) {
              sh.items.emplace_back();
              ShadowSequenceChanged(sh, expected);
              if (total > 0) {
                sh.items.back().offset = i * chunk;
                sh.items.back().size = i + 1 < count ? chunk : total - i * chunk;
              }
            }
          }
        }
        initItems = true;
        const bool empty = sh.items.empty();
        adding_ = &list;
        const std::string error = Attempt([&] { list.InitItems(count, total); });
        adding_ = nullptr;
        ExpectError(error, want);
        if (empty && want.empty()) quietInit_ = {&list, count, total};
        break;
      }
      case 2:    // SetProcessed
      case 3: {  // SetStatus
        const TPick p = PickItem(side, other);
        if (p.failed) break;
        std::string error;
        if (kind == 2) {
          const std::int64_t value = in_.Amount();
          if (p.side) p.side->shadow.items[static_cast<std::size_t>(p.index)].processed = value;
          ShadowUpdateStatistics(sh);
          error = Attempt([&] { list.SetProcessed(p.item, value); });
        } else {
          const auto status = static_cast<TkyResourceStatus>(in_.Byte());
          if (p.side)
            p.side->shadow.items[static_cast<std::size_t>(p.index)].status = status;
          else
            sh.common = status;
          error = Attempt([&] { list.SetStatus(p.item, status); });
        }
        expected = sh.depth > 0 ? 0 : 1;  // a batch holds the notification back
        ExpectError(error, "");
        break;
      }
      case 4: {  // an item's Offset or Size
        if (list.Count() == 0) break;
        const std::uint8_t b = in_.Byte();
        const int index = b % list.Count();
        const std::int64_t value = in_.Amount();
        TShadowItem& want = sh.items[static_cast<std::size_t>(index)];
        // A negative value is ignored; 0 is stored.
        if (b & 0x80) {
          if (value > -1) want.size = value;
          list.Items(index)->SetSize(value);
        } else {
          if (value > -1) want.offset = value;
          list.Items(index)->SetOffset(value);
        }
        break;
      }
      case 5: {  // Clear
        if (!sh.items.empty()) {
          sh.items.clear();
          ShadowSequenceChanged(sh, expected);
        }
        ExpectError(Attempt([&] { list.Clear(); }), "");
        break;
      }
      case 6: {  // Delete
        const std::uint8_t b = in_.Byte();
        const std::int32_t index = (b & 1) ? in_.Coord() : (b >> 1) % std::max(list.Count(), 1);
        std::string want;
        if (index < 0 || index >= list.Count()) {
          want = IndexError(index);
        } else {
          sh.items.erase(sh.items.begin() + index);
          ShadowSequenceChanged(sh, expected);
        }
        ExpectError(Attempt([&] { list.Delete(index); }), want);
        break;
      }
      case 7: AssignList(side, other, expected); break;
      case 8: {  // an item's Assign
        if (list.Count() == 0) break;
        const std::uint8_t b = in_.Byte();
        const int index = in_.Byte() % list.Count();
        TkyResourceStateItem* item = list.Items(index);
        TShadowItem& want = sh.items[static_cast<std::size_t>(index)];
        switch (b % 3) {
          case 0: {
            TSide& from = (b & 4) ? other : side;
            if (from.list.Count() == 0) break;
            const int source = in_.Byte() % from.list.Count();
            want = from.shadow.items[static_cast<std::size_t>(source)];
            ExpectError(Attempt([&] { item->Assign(from.list.Items(source)); }), "");
            break;
          }
          case 1:
            ExpectError(Attempt([&] { item->Assign(&other.list); }),
                        "Cannot assign a TkyResourceStateList to a TkyResourceStateItem");
            break;
          default:
            ExpectError(Attempt([&] { item->Assign(nullptr); }),
                        "Cannot assign a nil to a TkyResourceStateItem");
            break;
        }
        break;
      }
      case 9: {  // statistics
        const std::uint8_t b = in_.Byte();
        if (b % 3 == 0) {
          ShadowReset(sh);
          list.ResetStatistics();
        } else if (b % 3 == 1) {
          ShadowUpdateStatistics(sh);
          list.UpdateStatistics();
        } else {
          shadowCache_ = 0;
          counter_.cached = 0;
          TkyResourceStateList::ResetCounterFrequencyCache();
        }
        break;
      }
      case 10: {  // update batches
        if (in_.Byte() & 1) {
          if (sh.depth >= kMaxBatchDepth) break;
          ++sh.depth;
          list.BeginUpdate();
        } else {
          if (sh.depth > 0) {
            --sh.depth;
            ShadowSequenceChanged(sh, expected);
          }
          ExpectError(Attempt([&] { list.EndUpdate(); }), "");
        }
        break;
      }
      case 12: SplitPart(side, expected); break;
      case 13: {  // a part's busy mark
        const TPick p = PickItem(side, other);
        if (p.failed) break;
        const bool busy = (in_.Byte() & 1) != 0;
        // None, or an unchanged mark, is no change and notifies nothing.
        if (p.side) {
          bool& want = p.side->shadow.items[static_cast<std::size_t>(p.index)].busy;
          if (want != busy && sh.depth == 0) expected = 1;
          want = busy;
        }
        ExpectError(Attempt([&] { list.SetBusy(p.item, busy); }), "");
        break;
      }
      case 14: {  // the list's busy flag, or a size set once known
        const std::uint8_t b = in_.Byte();
        if (b & 1) {
          const bool busy = (b & 2) != 0;
          if (busy != sh.busy && sh.depth == 0) expected = 1;
          sh.busy = busy;
          ExpectError(Attempt([&] { list.SetBusy(busy); }), "");
        } else {
          const std::int64_t total = in_.Amount();
          if (total >= 0 && total != sh.total) {
            if (sh.depth == 0) expected = 1;
            sh.total = total;
          }
          ExpectError(Attempt([&] { list.SetTotalSize(total); }), "");
        }
        break;
      }
      default: {  // what the handler does from now on
        const std::uint8_t b = in_.Byte();
        side.reentrant = (b & 1) != 0;
        side.throwing = (b & 2) != 0;
        break;
      }
    }

    Check(other.calls == 0, "an operation notifies only its own list");
    if (perturbed_) {
      // The handler's own changes come on top; the operation itself still notified as it
      // promises, except InitItems: a handler that raises ends it, and one that opens a
      // batch silences the Adds that follow.
      if (initItems)
        Check(side.calls <= expected && (expected == 0) == (side.calls == 0),
              "InitItems notifications with a handler that changes the list");
      else
        Check(side.calls == expected, "notifications with a handler that changes the list");
      Resync(side);
      Resync(other);
      ResyncCounter();
    } else {
      Check(side.calls == expected, "notifications per operation");
      Compare(side);
      Compare(other);
      Check(counter_.queries == shadowQueries_, "counter readings per operation");
      Check(counter_.frequencyCalls == shadowFrequencyCalls_, "frequency queries");
    }
    CheckStructure(side);
    CheckStructure(other);
  }

  // A list that nothing watches makes the parts of InitItems in one go: the same parts and
  // totals as the watched list, whose handler saw every add (unless it changed the list).
  void CompareQuietInit() {
    const TQuietInit init = quietInit_;
    quietInit_ = {};
    if (init.list == nullptr || perturbed_) return;
    TkyResourceStateList quiet;
    quiet.SetBusy(init.list->Busy());
    quiet.InitItems(init.count, init.total);
    const TkyResourceStateList& list = *init.list;
    Check(quiet.Count() == list.Count() && quiet.TotalSize() == list.TotalSize(), "a quiet InitItems: parts");
    for (int i = 0; i < quiet.Count(); ++i) {
      const TkyResourceStateItem* a = quiet.Items(i);
      const TkyResourceStateItem* b = list.Items(i);
      Check(a->Offset() == b->Offset() && a->Size() == b->Size() && a->Processed() == b->Processed() &&
                a->Status() == b->Status() && a->Busy() == b->Busy() && a->Index() == i,
            "a quiet InitItems: a part");
    }
    Check(quiet.GetTotalProcessed() == list.GetTotalProcessed() && quiet.GetStatus() == list.GetStatus() &&
              quiet.ProcessedBitWidth() == list.ProcessedBitWidth() &&
              quiet.BusyCount() == list.BusyCount() && quiet.Busy() == list.Busy(),
          "a quiet InitItems: totals");
    for (int s = 0; s < 6; ++s)
      Check(quiet.StatusCount(static_cast<TkyResourceStatus>(s)) ==
                list.StatusCount(static_cast<TkyResourceStatus>(s)),
            "a quiet InitItems: status counts");
    // Its reset read the counter too.
    ResyncCounter();
  }

  // The rates of the first list by both walks, sampled after every operation on a clock that
  // stands still now and then: taking each part at its newest recorded change reads what
  // visiting every change's part as the list holds it reads.
  void CompareRateWalks(std::size_t op) {
    now_ += static_cast<double>(op % 3) * 0.5;
    newest_.Sample();
    plain_.Sample();
    const TkyResourceStateList& list = sides_[0].list;
    Check(newest_.TotalRate() == plain_.TotalRate() && newest_.TimeLeft() == plain_.TimeLeft(),
          "the rates' walks: the whole");
    for (int i = 0; i < list.Count(); ++i)
      Check(newest_.PartRate(i) == plain_.PartRate(i) && newest_.PartTimeLeft(i) == plain_.PartTimeLeft(i) &&
                newest_.StalledFor(i) == plain_.StalledFor(i),
            "the rates' walks: a part");
  }

  // The part keeps [Offset, Offset + At) and at most At of its amount; the rest, and its
  // status (a part in process leaves a waiting one), go to a part appended at the end.
  void SplitPart(TSide& side, int& expected) {
    TShadow& sh = side.shadow;
    TkyResourceStateList& list = side.list;
    if (list.Count() >= kMaxItems) return;
    const std::uint8_t b = in_.Byte();
    const std::int32_t index = (b & 1) ? in_.Coord() : (b >> 1) % std::max(list.Count(), 1);
    const std::uint8_t c = in_.Byte();
    std::int64_t at = (c & 1) ? in_.Amount() : c >> 1;
    std::string want;
    if (index < 0 || index >= list.Count()) {
      want = IndexError(index);
    } else {
      TShadowItem& item = sh.items[static_cast<std::size_t>(index)];
      // A point picked from the part's own size reaches every cut of a small part.
      if ((c & 1) == 0 && item.size > 1) at = 1 + (c >> 1) % (item.size - 1);
      if (at <= 0 || at >= item.size) {
        want = "Split point out of bounds (" + std::to_string(at) + ")";
      } else {
        TShadowItem part;
        part.offset = kyfuzz::Wrap64Add(item.offset, at);
        part.size = item.size - at;
        part.status = item.status == rsProcess ? std::uint8_t{rsUnknown} : item.status;
        if (item.processed > at) {
          part.processed = item.processed - at;
          item.processed = at;
        }
        item.size = at;
        sh.items.push_back(part);
        ShadowSequenceChanged(sh, expected);
      }
    }
    int made = -1;
    ExpectError(Attempt([&] { made = list.SplitPart(index, at); }), want);
    if (want.empty() && !perturbed_) Check(made == list.Count() - 1, "SplitPart gives the new part's index");
  }

  void AssignList(TSide& side, TSide& other, int& expected) {
    TShadow& sh = side.shadow;
    TkyResourceStateList& list = side.list;
    const std::uint8_t kind = in_.Byte();
    // A copy that fails leaves the list exactly as it was and notifies nothing.
    auto refused = [&](const TPersistent* source, const std::string& message) {
      ExpectError(Attempt([&] { list.Assign(source); }), message);
      if (!perturbed_) ResyncCounter();
    };
    switch (kind % 6) {
      case 0: {  // another list
        ShadowReset(sh);
        sh.total = other.shadow.total;
        sh.items = other.shadow.items;
        ShadowSequenceChanged(sh, expected);
        ExpectError(Attempt([&] { list.Assign(&other.list); }), "");
        break;
      }
      case 1: {  // itself: as an identical copy would leave it
        std::vector<TShadowItem> items = sh.items;
        ShadowReset(sh);
        sh.items = std::move(items);
        ShadowSequenceChanged(sh, expected);
        ExpectError(Attempt([&] { list.Assign(&list); }), "");
        break;
      }
      case 2: refused(nullptr, "Cannot assign a nil to a TkyResourceStateList"); break;
      case 3: {
        TSide& from = other.list.Count() > 0 ? other : side;
        if (from.list.Count() == 0) break;
        refused(from.list.Items(0), "Cannot assign a TkyResourceStateItem to a TkyResourceStateList");
        break;
      }
      default: {  // a collection of another item class
        TCollection plain(TCollection::ItemClass<TCollectionItem>());
        const int items = (kind / 8) % 4;
        for (int i = 0; i < items; ++i) plain.Add();
        if (items > 0) {
          refused(&plain, "Cannot assign a TCollectionItem to a TkyResourceStateItem");
        } else {
          ShadowReset(sh);
          sh.total = 0;
          sh.items.clear();
          ShadowSequenceChanged(sh, expected);
          ExpectError(Attempt([&] { list.Assign(&plain); }), "");
        }
        break;
      }
    }
  }

  kyfuzz::TFuzzInput in_;
  TScriptCounter counter_;
  std::size_t shadowQueries_ = 0;
  std::size_t shadowFrequencyCalls_ = 0;
  std::int64_t shadowCache_ = 0;
  TSide sides_[2];
  struct TQuietInit {
    const TkyResourceStateList* list = nullptr;
    std::int64_t count = 0, total = 0;
  };
  TQuietInit quietInit_;
  double now_ = 0.0;
  TkyProgressRates newest_{&sides_[0].list, [this] { return now_; }};
  TkyProgressRates plain_{&sides_[0].list, [this] { return now_; }};
  int handlerDepth_ = 0;
  bool perturbed_ = false;
  TkyResourceStateList* adding_ = nullptr;
};

}  // namespace

std::size_t RunModelOps(const std::uint8_t* data, std::size_t size) {
  TRun run(data, size);
  return run.Go();
}
