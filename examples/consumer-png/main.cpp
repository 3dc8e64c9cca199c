// Paints five parts of a download into a PNG, without a window: consumer-png OUT.png
#include <cstdio>
#include <exception>

#include "component/kyProgressBar.h"
#include "kyProgressVersion.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer-png OUT.png\n");
    return 2;
  }
  // An exception from the painting or the saving ends in a message and status 1; status 2 stays
  // apart for a wrong command line.
  try {
    ky::TkyProgressBar bar(nullptr);  // a look only: it never shows itself
    bar.SetUseWindowsThemes(false);
    bar.SetDrawScheme(ky::dsWindowsXP_3);
    ky::TkyResourceStateList* list = bar.GetStateList();
    // Each part gets 1000 of the 5000. One is filled, one stands at 420, one failed at 310 and the
    // last two stay at 0, so 1730 of 5000 is done.
    list->InitItems(5, 5000);
    list->SetProcessed(list->Items(0), 1000);
    list->SetStatus(list->Items(0), ky::rsSuccess);
    list->SetProcessed(list->Items(1), 420);
    list->SetStatus(list->Items(1), ky::rsProcess);
    list->SetProcessed(list->Items(2), 310);
    list->SetStatus(list->Items(2), ky::rsFailed);

    ky::TBitmap picture;
    picture.SetSize(518, 25);
    // The rectangle repeats the bitmap's size; change the two together.
    bar.DrawProgress(list, picture.Canvas(), ky::Rect(0, 0, 518, 25));
    ky::SavePng(*picture.Surface(), argv[1]);
    std::printf("kyProgress %s: wrote %s\n", ky::VersionString, argv[1]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "consumer-png: %s\n", e.what());
    return 1;
  }
}
