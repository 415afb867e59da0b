// Alarm cycles as the history and the publisher see them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AlarmCycle.h"
#include "NumberText.h"
#include "comma_locale.h"

namespace qelvane {
namespace {

using namespace std::chrono_literals;

struct TRecorder : IAlarmCycleListener {
  std::vector<std::string> Steps;
  std::vector<TAlarmCycle> Ended;
  void CycleFound(const TAlarmCycle& c) override { Steps.push_back("found " + c.Id); }
  void CycleAlarmed(const TAlarmCycle&) override { Steps.push_back("alarm"); }
  void CycleGreeted(const TAlarmCycle& c) override { Steps.push_back(std::string("greeted ") + GreetingName(c.Greeting)); }
  void SnapshotWritten(const TAlarmCycle&, const std::string& f) override { Steps.push_back("snapshot " + f); }
  void CycleEnded(const TAlarmCycle& c) override {
    Steps.push_back("end");
    Ended.push_back(c);
  }
};

const TWallTime t0 = TWallTime{} + 1'700'000'000s;

TEST(AlarmCycleTest, AVisitCarriesItsTimesPeakGreetingAndPictures) {
  TAlarmCycleTracker tracker;
  TRecorder r;
  tracker.AddListener(&r);
  tracker.SetCamera("门口");
  tracker.SetZone(true);
  tracker.SnapshotWritten("before.jpg");  // outside a cycle: nobody's
  tracker.AlterChanged(asBegin, 12.0, t0);
  tracker.RateSeen(30.54);
  tracker.AlterChanged(asAlter, 20.05, t0 + 1s);
  tracker.Greeted(TGreetingOutcome::Played);
  tracker.SnapshotWritten("a.jpg");
  tracker.RateSeen(25.0);
  tracker.AlterChanged(asEnd, 3.0, t0 + 5s);
  ASSERT_EQ(r.Ended.size(), 1u);
  const TAlarmCycle& c = r.Ended[0];
  EXPECT_EQ(c.Camera, "门口");
  EXPECT_TRUE(c.Zone);
  EXPECT_EQ(c.Found, t0);
  EXPECT_EQ(c.Alarm, t0 + 1s);
  EXPECT_EQ(c.End, t0 + 5s);
  // Both rates as shown, to a tenth: the alarm's is the one at the alarm, not the peak.
  ASSERT_TRUE(c.AlarmRate);
  EXPECT_DOUBLE_EQ(*c.AlarmRate, 20.1);
  EXPECT_DOUBLE_EQ(c.PeakRate, 30.5);
  EXPECT_EQ(c.Greeting, TGreetingOutcome::Played);
  EXPECT_EQ(c.Snapshots, std::vector<std::string>{"a.jpg"});
  EXPECT_TRUE(c.IsVisit());
  EXPECT_EQ(r.Steps, (std::vector<std::string>{"found " + c.Id, "alarm", "greeted played", "snapshot a.jpg", "end"}));
  EXPECT_FALSE(tracker.Current().has_value());
}

// The passage given before an alarm is the alarm's; a cycle without one (no door direction)
// has none, and the publisher is told the passage with the alarm itself.
TEST(AlarmCycleTest, EachAlarmCarriesThePassageGivenBeforeIt) {
  TAlarmCycleTracker tracker;
  struct : TRecorder {
    std::vector<std::optional<TDoorPassage>> AtAlarm;
    void CycleAlarmed(const TAlarmCycle& c) override { AtAlarm.push_back(c.Passage); }
  } r;
  tracker.AddListener(&r);
  const std::optional<TDoorPassage> given[] = {TDoorPassage::In, TDoorPassage::Out, std::nullopt};
  for (int i = 0; i < 3; ++i) {
    tracker.AlterChanged(asBegin, 5.0, t0 + i * 10s);
    tracker.SetPassage(given[i]);
    tracker.AlterChanged(asAlter, 20.0, t0 + i * 10s + 1s);
    tracker.AlterChanged(asEnd, 1.0, t0 + i * 10s + 5s);
  }
  ASSERT_EQ(r.Ended.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.AtAlarm[i], given[i]) << i;
    EXPECT_EQ(r.Ended[i].Passage, given[i]) << i;
  }
}

TEST(AlarmCycleTest, AChangeThatWentAwayIsNoVisit) {
  TAlarmCycleTracker tracker;
  TRecorder r;
  tracker.AddListener(&r);
  tracker.AlterChanged(asBegin, 12.0, t0);
  tracker.Greeted(TGreetingOutcome::Played);  // no alarm yet: nothing to greet
  tracker.AlterChanged(asCancel, 2.0, t0 + 1s);
  ASSERT_EQ(r.Ended.size(), 1u);
  EXPECT_FALSE(r.Ended[0].IsVisit());
  EXPECT_EQ(r.Ended[0].Greeting, TGreetingOutcome::Pending);
}

TEST(AlarmCycleTest, AStopOrANewBeginEndsTheOpenCycleAndIdsDiffer) {
  TAlarmCycleTracker tracker;
  TRecorder r;
  tracker.AddListener(&r);
  tracker.AlterChanged(asBegin, 10.0, t0);
  tracker.AlterChanged(asAlter, 10.0, t0 + 1s);
  tracker.AlterChanged(asAlter, 10.0, t0 + 2s);  // a second alarm in one cycle keeps the first time
  tracker.AlterChanged(asBegin, 10.0, t0 + 3s);  // cut off: its end is the new begin
  tracker.Stopped(t0 + 4s);
  tracker.Stopped(t0 + 5s);  // nothing open: nothing told
  ASSERT_EQ(r.Ended.size(), 2u);
  EXPECT_EQ(r.Ended[0].Alarm, t0 + 1s);
  EXPECT_EQ(r.Ended[0].End, t0 + 3s);
  EXPECT_EQ(r.Ended[1].End, t0 + 4s);
  EXPECT_NE(r.Ended[0].Id, r.Ended[1].Id);
}

// The id goes into MQTT events and the alarm command's environment: seconds with a point,
// whatever locale the desktop gives the program.
TEST(AlarmCycleTest, IdsAreTheFoundTimeWithAPointAndACountUnderACommaLocale) {
  const testing::TCommaLocale comma;
  if (!comma.Why().empty()) GTEST_SKIP() << comma.Why();
  TAlarmCycleTracker tracker;
  TRecorder r;
  tracker.AddListener(&r);
  tracker.AlterChanged(asBegin, 10.0, t0 + 250ms);
  tracker.AlterChanged(asBegin, 10.0, t0 + 2s);
  tracker.Stopped(t0 + 3s);
  ASSERT_EQ(r.Ended.size(), 2u);
  EXPECT_EQ(r.Ended[0].Id, "1700000000.250000-1");
  EXPECT_EQ(r.Ended[1].Id, "1700000002.000000-2");
}

TEST(AlarmCycleTest, GreetingNamesAreStable) {
  const std::pair<TGreetingOutcome, const char*> cases[] = {{TGreetingOutcome::Pending, "pending"},
                                                            {TGreetingOutcome::Played, "played"},
                                                            {TGreetingOutcome::Silent, "silent"},
                                                            {TGreetingOutcome::OutsideOpeningHours, "closed"},
                                                            {TGreetingOutcome::Failed, "failed"}};
  for (const auto& [g, name] : cases) EXPECT_STREQ(GreetingName(g), name);
  EXPECT_DOUBLE_EQ(UnixSeconds(t0 + 250ms), 1'700'000'000.25);
}

// One figure whatever prints it: rounded once, it reads the same with one decimal (the list,
// the CSV) as in a JSON number (the events), also at a half, which printf would round to even.
TEST(AlarmCycleTest, RatesAreRoundedOnceToATenthHalvesAwayFromZero) {
  const std::pair<double, const char*> cases[] = {{7.26, "7.3"},  {12.0, "12.0"},  {7.25, "7.3"},   {0.25, "0.3"},
                                                  {0.04, "0.0"},  {31.43, "31.4"}, {99.95, "100.0"}, {14.849, "14.8"}};
  for (const auto& [rate, text] : cases) {
    EXPECT_EQ(FixedText(RoundedRate(rate), 1), text) << rate;
    EXPECT_DOUBLE_EQ(RoundedRate(RoundedRate(rate)), RoundedRate(rate)) << rate;
  }
}

}  // namespace
}  // namespace qelvane
