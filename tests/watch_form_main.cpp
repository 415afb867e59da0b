// Test entry for tests of the main window: offscreen, with the program's application
// object, whose one error handler the window uses, and a visit record of the run's own.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>

#include "Application.h"
#include "WatchForm.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gst_init(&argc, &argv);
  qelvane::toolkit::TApplication app(argc, argv);
  QTemporaryDir history;
  qelvane::TWatchForm::HistoryFile = [&] { return history.filePath("history.sqlite"); };
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // As the program's end: the windows' MQTT publishers stop on threads of their own.
  qelvane::TMqttPublisher::WaitRetired(std::chrono::seconds(10));
  return result;
}
