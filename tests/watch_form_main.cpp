// Test entry for tests of the main window: offscreen, with the program's application
// object, whose one error handler the window uses.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "Application.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gst_init(&argc, &argv);
  qelvane::toolkit::TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
