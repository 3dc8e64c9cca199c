// The process's high-resolution counter: a monotonic signed 64-bit count and its
// frequency in counts per second. Timing code reads it through HighResCounter(), so that
// tests can install a counter whose readings they choose.
#pragma once

#include <cstdint>

#include "kyProgressExport.h"

namespace ky {

class KY_EXPORT IHighResCounter {
public:
  virtual ~IHighResCounter() = default;
  // Reads the counter into count. Returns false when no reading could be taken; count
  // is then left as it was.
  virtual bool Query(std::int64_t& count) = 0;
  // Counts per second; 0 when there is no counter.
  virtual std::int64_t Frequency() = 0;
};

// The default counter: std::chrono::steady_clock in nanoseconds (frequency 1e9).
class KY_EXPORT TSteadyClockCounter : public IHighResCounter {
public:
  bool Query(std::int64_t& count) override;
  std::int64_t Frequency() override;
};

// The counter in use: the installed one, or the steady-clock default.
KY_EXPORT IHighResCounter& HighResCounter();

// Installs counter for the whole process and returns the one it replaces (nullptr when
// that was the default). nullptr restores the default. The caller keeps ownership and
// must restore the previous counter before counter is destroyed.
KY_EXPORT IHighResCounter* SetHighResCounter(IHighResCounter* counter);

// Installs a counter for the lifetime of a scope (a test) and restores the previous one.
class TScopedHighResCounter {
public:
  explicit TScopedHighResCounter(IHighResCounter& counter) : previous_(SetHighResCounter(&counter)) {}
  ~TScopedHighResCounter() { SetHighResCounter(previous_); }
  TScopedHighResCounter(const TScopedHighResCounter&) = delete;
  TScopedHighResCounter& operator=(const TScopedHighResCounter&) = delete;

private:
  IHighResCounter* previous_;
};

}  // namespace ky
