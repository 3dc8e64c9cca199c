// TTimer: ticks from the event loop only while enabled, with an interval and a handler.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "sample/host/ExtCtrls.h"
#include "tests/support/EventLoop.h"
#include "toolkit/core/Properties.h"

using namespace ky;

namespace {

TEST(TimerTest, TicksFromTheEventLoopWithItselfAsSender) {
  TComponent owner(nullptr);
  auto* timer = new TTimer(&owner);
  EXPECT_TRUE(timer->Enabled());
  EXPECT_EQ(timer->Interval(), 1000u);
  // Enabled and an interval are not enough: Running also needs a handler, and turns true below
  // once one is set.
  EXPECT_FALSE(timer->Running()) << "no handler yet";
  int ticks = 0;
  timer->SetInterval(5);
  timer->SetOnTimer([&](TObject* sender) {
    EXPECT_EQ(sender, timer);
    ++ticks;
  });
  EXPECT_TRUE(timer->Running());
  EXPECT_EQ(ticks, 0) << "ticks come from the loop, never from the setter";
  // Three ticks rather than one, to show that the timer repeats without being started again.
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
}

// One way to stop a running timer. The name becomes the last part of the test's name, so it may
// hold only letters, digits and underscores.
struct TStoppedCase {
  std::string name;
  std::function<void(TTimer&)> stop;
};
// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const TStoppedCase& c, std::ostream* os) { *os << c.name; }

class TimerStoppedTest : public ::testing::TestWithParam<TStoppedCase> {};

TEST_P(TimerStoppedTest, DoesNotTick) {
  TComponent owner(nullptr);
  auto* timer = new TTimer(&owner);
  int ticks = 0;
  timer->SetInterval(1);
  timer->SetOnTimer([&](TObject*) { ++ticks; });
  GetParam().stop(*timer);
  EXPECT_FALSE(timer->Running());
  // The condition never holds, so the loop runs until the limit of 50 is used up, which leaves
  // room for many ticks at an interval of 1.
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(ticks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, TimerStoppedTest,
    ::testing::Values(TStoppedCase{"Disabled", [](TTimer& timer) { timer.SetEnabled(false); }},
                      TStoppedCase{"IntervalZero", [](TTimer& timer) { timer.SetInterval(0); }},
                      TStoppedCase{"NoHandler", [](TTimer& timer) { timer.SetOnTimer(nullptr); }}),
    [](const auto& param) { return param.param.name; });

TEST(TimerTest, EnabledAgainTicksAgain) {
  TComponent owner(nullptr);
  auto* timer = new TTimer(&owner);
  int ticks = 0;
  timer->SetInterval(2);
  timer->SetOnTimer([&](TObject* sender) {
    ++ticks;
    static_cast<TTimer*>(sender)->SetEnabled(false);  // one tick, then off
  });
  EXPECT_TRUE(PumpUntil([&] { return ticks == 1; }));
  // Gives an unwanted second tick time to arrive; without this wait the next check would pass even
  // if the handler's SetEnabled(false) had no effect.
  PumpUntil([] { return false; }, 30);
  EXPECT_EQ(ticks, 1);
  // Interval and handler were kept while the timer was off, so enabling it is all a restart takes.
  timer->SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return ticks == 2; }));
}

TEST(TimerTest, HandlerMayDestroyItsTimer) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* timer = new TTimer(owner.get());
  int ticks = 0;
  timer->SetInterval(1);
  timer->SetOnTimer([&](TObject*) {
    ++ticks;
    // Destroys the timer, and with it the stored handler, in the middle of a tick. Whatever called
    // the handler must not touch the timer afterwards.
    owner.reset();
  });
  EXPECT_TRUE(PumpUntil([&] { return owner == nullptr; }));
  PumpUntil([] { return false; }, 20);
  EXPECT_EQ(ticks, 1);
}

TEST(TimerTest, HandlerMayReplaceItself) {
  TComponent owner(nullptr);
  auto* timer = new TTimer(&owner);
  std::string log;
  timer->SetInterval(1);
  timer->SetOnTimer([&](TObject*) {
    log += "a";
    const std::string kept = "captured";  // the running handler's state must survive
    // The line after this still reaches log through the captures of the running closure, although
    // the timer now holds another handler.
    timer->SetOnTimer([&](TObject*) { log += "b"; });
    log += kept.substr(0, 1);
  });
  EXPECT_TRUE(PumpUntil([&] { return log.size() >= 3; }));
  // The first tick writes "a" and "c", the next one "b": a replacement counts from the following
  // tick on. More "b" may have come by now, hence only three characters are compared.
  EXPECT_EQ(log.substr(0, 3), "acb");
}

TEST(TimerTest, AnExceptionFromTheHandlerIsReportedAndTheTimerGoesOn) {
  TComponent owner(nullptr);
  auto* timer = new TTimer(&owner);
  int ticks = 0;
  timer->SetInterval(1);
  timer->SetOnTimer([&](TObject*) {
    ++ticks;
    throw std::runtime_error("tick failed");
  });
  testing::internal::CaptureStderr();
  // The second tick shows both that the exception did not leave the loop and that it did not stop
  // the timer.
  const bool went_on = PumpUntil([&] { return ticks >= 2; });
  const std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(went_on);
  EXPECT_NE(reported.find("Exception: tick failed"), std::string::npos) << reported;
}

TEST(TimerTest, PublishesEnabledIntervalAndOnTimer) {
  const TClassInfo* cls = PropertyRegistry::FindClass("TTimer");
  ASSERT_NE(cls, nullptr);
  std::string names;
  for (const TPropInfo* p : PropertyRegistry::Properties(cls)) names += p->Name + " ";
  // One string checks names and order together, so a property that is added, dropped or moved
  // fails here.
  EXPECT_EQ(names, "Tag Enabled Interval OnTimer ");
  TComponent owner(nullptr);
  TComponent* made = CreateComponent("TTimer", &owner);
  EXPECT_NE(dynamic_cast<TTimer*>(made), nullptr);
}

}  // namespace
