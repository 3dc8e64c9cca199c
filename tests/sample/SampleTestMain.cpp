// The sample's window tests run on the offscreen platform, chosen before the QApplication
// exists, with the program's own manifest in force as in the program.
#include <gtest/gtest.h>
#include <QApplication>

#include "sample/main.h"

using namespace ky;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  RegisterSampleManifest();
  Application->Initialize();
  return RUN_ALL_TESTS();
}
