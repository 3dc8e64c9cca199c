// terminal-demo: a pretend download of one file in parts, shown on the terminal as one bar.
// Each part moves at a speed of its own; one part fails half-way, one finishes with errors,
// and a line is printed above the bar as each part ends. With --busy, the size stays unknown
// for the first seconds: the bar shows busy work (a moving stripe, the amount so far).
//
//   terminal-demo [--parts N] [--seconds S] [--busy S] [--title TEXT]   (exits 1 when a part failed)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "terminal/kyTerminalBar.h"

int main(int argc, char** argv) {
  int parts = 12;
  double seconds = 20.0;
  double busy = 0.0;
  std::string title = "ubuntu.iso";
  for (int i = 1; i < argc; i += 2) {
    const char* option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value || (std::strcmp(option, "--parts") != 0 && std::strcmp(option, "--seconds") != 0 &&
                   std::strcmp(option, "--busy") != 0 && std::strcmp(option, "--title") != 0)) {
      std::fprintf(stderr, value ? "terminal-demo: unknown option %s\n" : "terminal-demo: %s needs a value\n",
                   option);
      return 2;
    }
    if (std::strcmp(option, "--parts") == 0) parts = std::atoi(value);
    if (std::strcmp(option, "--seconds") == 0) seconds = std::atof(value);
    if (std::strcmp(option, "--busy") == 0) busy = std::atof(value);
    if (std::strcmp(option, "--title") == 0) title = value;
  }
  if (parts < 1 || parts > 1000000 || !(seconds > 0.0) || !(busy >= 0.0 && busy <= 3600.0)) {
    std::fprintf(
        stderr, "terminal-demo: --parts takes 1 to 1000000, --seconds a positive number, --busy 0 to 3600\n");
    return 2;
  }

  const std::int64_t total = 4'700'000'000;
  ky::TkyResourceStateList list;
  ky::TkyTerminalBar bar(&list, STDOUT_FILENO);
  bar.SetTitle(title);
  bar.SetAmountUnit({ky::TkyAmountUnit::auBytes, ""});
  if (busy > 0.0) {
    // The size is not known yet: one part counts what has come so far.
    list.SetBusy(true);
    list.InitItems(1, 0);
    list.SetStatus(list.Items(0), ky::rsProcess);
    const auto asked = std::chrono::steady_clock::now();
    while (true) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
      if (t >= busy) break;
      list.SetProcessed(list.Items(0), static_cast<std::int64_t>(t * 2'500'000));
      bar.Update();
    }
    bar.Println("size known: 4.7 GB in " + std::to_string(parts) + " parts");
    list.Clear();  // InitItems fills an empty list only
  }
  list.InitItems(parts, total);
  list.SetBusy(false);

  std::mt19937 random(7);
  std::uniform_real_distribution<double> pace(0.6, 1.6);
  std::vector<double> speed(static_cast<std::size_t>(parts));
  for (double& s : speed) s = pace(random);
  const int failing = parts > 2 ? parts / 3 : -1;
  const int erring = parts > 4 ? 2 * parts / 3 : -1;
  for (int i = 0; i < parts; ++i) list.SetStatus(list.Items(i), ky::rsProcess);

  const auto start = std::chrono::steady_clock::now();
  int open = parts;
  while (open > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int i = 0; i < parts; ++i) {
      ky::TkyResourceStateItem* item = list.Items(i);
      if (item->Status() != ky::rsProcess) continue;
      const double share = std::min(1.0, t / seconds * speed[static_cast<std::size_t>(i)]);
      const auto done = static_cast<std::int64_t>(share * static_cast<double>(item->Size()));
      if (i == failing && share >= 0.5) {
        list.SetStatus(item, ky::rsFailed);
        bar.Println("part " + std::to_string(i + 1) + ": connection reset, giving up");
        --open;
        continue;
      }
      list.SetProcessed(item, done);
      if (share >= 1.0) {
        list.SetStatus(item, i == erring ? ky::rsErrors : ky::rsSuccess);
        bar.Println("part " + std::to_string(i + 1) +
                    (i == erring ? ": done, 3 blocks read again" : ": done"));
        --open;
      }
    }
    bar.Update();
  }
  bar.Finish();
  return list.GetStatus() == ky::rsFailed ? 1 : 0;
}
