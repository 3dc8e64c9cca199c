// The platform is chosen before the QApplication exists, so that the tests never need a
// display.
#include <gtest/gtest.h>
#include <QApplication>

#include "sample/host/Forms.h"

using namespace ky;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
