/*
 * Reads steady_clock as nanoseconds and keeps one process-wide pointer through which another
 * counter can take its place.
 */
#include "toolkit/core/HighResCounter.h"

#include <chrono>

namespace ky {

bool TSteadyClockCounter::Query(std::int64_t& count) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  count = static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  return true;
}

std::int64_t TSteadyClockCounter::Frequency() { return 1'000'000'000; }

namespace {

IHighResCounter* installed = nullptr;

}  // namespace

IHighResCounter& HighResCounter() {
  // Built on the first call, so code running in static initialisers can already use it.
  static TSteadyClockCounter steady;
  return installed ? *installed : steady;
}

IHighResCounter* SetHighResCounter(IHighResCounter* counter) {
  IHighResCounter* previous = installed;
  installed = counter;
  return previous;
}

}  // namespace ky
