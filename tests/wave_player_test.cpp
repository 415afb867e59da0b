// The wave player, heard through a file: its sink writes a WAV file, whose samples tell
// what played, how long and whether the repeats left a gap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "WavePlayer.h"
#include "sound_file_sink.h"
#include "wav_file.h"

using namespace qelvane;
using namespace qelvane::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

TSoundBytes Sound(const char* name) {
  return std::make_shared<std::vector<std::uint8_t>>(ReadBytes(std::string(QELVANE_SOUNDS_DIR "/") + name + ".wav"));
}

std::vector<std::uint8_t> HeadOf(const TSoundBytes& bytes, std::size_t n) { return {bytes->begin(), bytes->begin() + n}; }

using WavePlayerTest = SoundFileSinkTest;

TEST_F(WavePlayerTest, PlaysTheGreetingWithItsPreludeFromMemory) {
  TWavePlayer player(FileSink());
  const TSoundBytes sound = Sound("MWELCOME");
  ASSERT_TRUE(player.PlayBytes(sound));
  EXPECT_TRUE(player.Playing());
  ASSERT_TRUE(player.Wait(10s));
  EXPECT_EQ(player.Outcome().State, TWaveOutcome::Finished) << player.Outcome().ErrorText;
  const TWavFile played = ReadWav(out), original = ParseWav(*sound);
  ASSERT_TRUE(played.Valid);
  EXPECT_EQ(played.Rate, 44100u);
  EXPECT_EQ(played.Channels, 2u);
  EXPECT_NEAR(played.DataMs(), 2683.4, 0.1);
  EXPECT_EQ(played.Data, original.Data);
}

TEST_F(WavePlayerTest, PlaysAFileAndConvertsWhatTheSinkNeeds) {
  // The sink takes 16-bit stereo at 48 kHz only: the 8-bit mono greeting is converted.
  TWavePlayer player("capsfilter caps=audio/x-raw,format=S16LE,rate=48000,channels=2 ! " + FileSink());
  ASSERT_TRUE(player.Play(QELVANE_SOUNDS_DIR "/WELCOME.wav"));
  ASSERT_TRUE(player.Wait(10s));
  EXPECT_EQ(player.Outcome().State, TWaveOutcome::Finished) << player.Outcome().ErrorText;
  const TWavFile played = ReadWav(out);
  EXPECT_EQ(played.Rate, 48000u);
  EXPECT_NEAR(played.FramesMs(), 999.5, 1.0);
}

// Ten rings back to back are ten copies of the ring, sample for sample: no gap, no overlap.
TEST_F(WavePlayerTest, RepeatsTheDoorBellWithoutAGap) {
  TWavePlayer player(FileSink());
  const TSoundBytes bell = Sound("DINGDANG");
  ASSERT_TRUE(player.PlayBytes(bell, TRepeat{10}));
  ASSERT_TRUE(player.Wait(20s));
  EXPECT_EQ(player.Outcome().State, TWaveOutcome::Finished) << player.Outcome().ErrorText;
  const TWavFile ring = ParseWav(*bell), played = ReadWav(out);
  ASSERT_EQ(played.Frames(), 10 * ring.Frames());
  EXPECT_NEAR(played.DataMs(), 10 * 1031.6, 0.5);
  for (std::size_t k = 0; k < 10; ++k) {
    const auto begin = played.Data.begin() + std::ptrdiff_t(k * ring.Data.size());
    EXPECT_TRUE(std::equal(ring.Data.begin(), ring.Data.end(), begin)) << "ring " << k + 1;
  }
}

TEST_F(WavePlayerTest, ALoopPlaysUntilStopped) {
  TWavePlayer player(FileSink(true));
  ASSERT_TRUE(player.PlayBytes(Sound("DINGDANG"), true));
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(player.Playing());
  player.Stop();
  EXPECT_FALSE(player.Playing());
  EXPECT_EQ(player.Outcome().State, TWaveOutcome::Stopped);
  std::this_thread::sleep_for(300ms);
  const auto size = fs::file_size(out);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(fs::file_size(out), size) << "the sound goes on after Stop";
  // More than two rings went out at the pace of a sound card, and not much more.
  const TWavFile played = ReadWav(out);
  EXPECT_GT(played.FramesMs(), 2 * 1031.6);
  EXPECT_LT(played.FramesMs(), 6000);
}

TEST_F(WavePlayerTest, ANewSoundReplacesTheOneThatPlays) {
  TWavePlayer player(FileSink(true));
  ASSERT_TRUE(player.PlayBytes(Sound("MWELCOME")));
  std::this_thread::sleep_for(400ms);
  const TSoundBytes bell = Sound("DINGDANG");
  ASSERT_TRUE(player.PlayBytes(bell));
  EXPECT_TRUE(player.Playing());
  ASSERT_TRUE(player.Wait(10s));
  EXPECT_EQ(player.Outcome().State, TWaveOutcome::Finished) << player.Outcome().ErrorText;
  // The output was opened anew by the bell: it holds the bell, whole, and nothing else.
  const TWavFile played = ReadWav(out);
  EXPECT_EQ(played.Data, ParseWav(*bell).Data);
}

// Each sound says once that it started, a looping one too, or that it failed before; the
// number it gives is the latest only until the next Play or Stop.
TEST_F(WavePlayerTest, SaysOnceWhenASoundStartsOrFailsBeforeIt) {
  struct Case {
    const char* name;
    std::string sink;
    TRepeat repeat;
    bool playing;
  };
  const Case cases[] = {
      {"once", FileSink(), TRepeat::Once(), true},
      {"three times", FileSink(), TRepeat{3}, true},
      {"an unknown sink", "no-such-sink-element", TRepeat::Once(), false},
  };
  for (const Case& c : cases) {
    std::mutex mutex;
    std::vector<std::pair<unsigned, bool>> starts;
    TWavePlayer player(c.sink);
    player.OnStarted = [&](unsigned sound, bool playing) {
      std::lock_guard lock(mutex);
      starts.emplace_back(sound, playing);
    };
    ASSERT_TRUE(player.PlayBytes(Sound("WELCOME"), c.repeat)) << c.name;
    ASSERT_TRUE(player.Wait(10s)) << c.name;
    std::lock_guard lock(mutex);
    ASSERT_EQ(starts.size(), 1u) << c.name;
    EXPECT_EQ(starts[0].second, c.playing) << c.name;
    EXPECT_TRUE(player.Latest(starts[0].first)) << c.name;
    player.Stop();
    EXPECT_FALSE(player.Latest(starts[0].first)) << c.name;
  }
}

// What has been played is the sink's position, its runs added up: through an output that
// plays in real time it follows the clock, past the length of one run of a repeated sound,
// and it is told as unknown once the sound is stopped. The end of the last run is told once.
TEST_F(WavePlayerTest, TellsHowMuchHasBeenPlayedAndWhenItEnded) {
  struct Case {
    const char* name;
    TRepeat repeat;
    int lookAtMs;
  };
  const Case cases[] = {
      {"once, halfway", TRepeat::Once(), 500},
      {"the bell twice, in its second run", TRepeat{2}, 1600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWavePlayer player("fakesink sync=true");
    std::mutex mutex;
    std::vector<TWaveOutcome::TState> ends;
    player.OnEnded = [&](unsigned, const TWaveOutcome& outcome) {
      std::lock_guard lock(mutex);
      ends.push_back(outcome.State);
    };
    EXPECT_EQ(player.PlayedMs(), -1);
    ASSERT_TRUE(player.PlayBytes(Sound("DINGDANG"), c.repeat));
    const auto asked = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(c.lookAtMs));
    const int played = player.PlayedMs();
    const auto sinceAskedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
    // Never more than the time since it was asked for; less only by the start's own delay.
    EXPECT_LE(played, sinceAskedMs);
    EXPECT_GE(played, c.lookAtMs - 300);
    ASSERT_TRUE(player.Wait(10s));
    std::lock_guard lock(mutex);
    EXPECT_EQ(ends, std::vector<TWaveOutcome::TState>{TWaveOutcome::Finished});
    player.Stop();
    EXPECT_EQ(player.PlayedMs(), -1);
  }
}

TEST_F(WavePlayerTest, NothingToPlayFailsAtOnce) {
  TWavePlayer player(FileSink());
  EXPECT_FALSE(player.Play((dir / "missing.wav").string()));
  EXPECT_FALSE(player.Playing());
  EXPECT_EQ(player.Outcome().State, TWaveOutcome::Failed);
  EXPECT_FALSE(player.PlayBytes(std::make_shared<std::vector<std::uint8_t>>()));
  EXPECT_EQ(player.Outcome().State, TWaveOutcome::Failed);
}

TEST_F(WavePlayerTest, SoundsThatCannotBePlayedFailLater) {
  struct Case {
    const char* name;
    std::string sink;
    TSoundBytes bytes;
  };
  const Case cases[] = {
      {"garbage bytes", FileSink(), std::make_shared<std::vector<std::uint8_t>>(4000, std::uint8_t(0x5a))},
      {"a header cut short", FileSink(), std::make_shared<std::vector<std::uint8_t>>(HeadOf(Sound("WELCOME"), 30))},
      {"an unknown sink", "no-such-sink-element", Sound("WELCOME")},
  };
  for (const Case& c : cases) {
    TWavePlayer player(c.sink);
    ASSERT_TRUE(player.PlayBytes(c.bytes)) << c.name;
    ASSERT_TRUE(player.Wait(10s)) << c.name;
    const TWaveOutcome outcome = player.Outcome();
    EXPECT_EQ(outcome.State, TWaveOutcome::Failed) << c.name;
    EXPECT_FALSE(outcome.ErrorText.empty()) << c.name;
    EXPECT_FALSE(player.Playing()) << c.name;
  }
}

// With no sound server and no sound card, the automatic sink has nowhere to play: the
// sound fails in silence.
TEST_F(WavePlayerTest, WithoutASoundDeviceTheSoundFails) {
  setenv("PULSE_SERVER", "unix:/nonexistent/pulse", 1);
  setenv("PIPEWIRE_REMOTE", "/nonexistent/pipewire", 1);
  const fs::path alsa = dir / "alsa.conf";
  std::ofstream(alsa) << "\n";
  setenv("ALSA_CONFIG_PATH", alsa.c_str(), 1);
  TWavePlayer player;
  ASSERT_TRUE(player.PlayBytes(Sound("WELCOME")));
  ASSERT_TRUE(player.Wait(10s));
  const TWaveOutcome outcome = player.Outcome();
  unsetenv("PULSE_SERVER");
  unsetenv("PIPEWIRE_REMOTE");
  unsetenv("ALSA_CONFIG_PATH");
  if (outcome.State == TWaveOutcome::Finished) GTEST_SKIP() << "a sound device was found all the same";
  EXPECT_EQ(outcome.State, TWaveOutcome::Failed);
  EXPECT_NE(outcome.ErrorText.find("No sound output device"), std::string::npos) << outcome.ErrorText;
}

TEST_F(WavePlayerTest, APlayerFreedWhilePlayingStopsItsSound) {
  {
    TWavePlayer player(FileSink(true));
    ASSERT_TRUE(player.PlayBytes(Sound("DINGDANG"), true));
    std::this_thread::sleep_for(300ms);
  }
  const auto size = fs::file_size(out);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(fs::file_size(out), size);
}

// Freed at any moment of a sound's life: while it starts, plays or has just ended (its end
// is then on its way from the bus to the player).
TEST_F(WavePlayerTest, APlayerCanBeFreedAtAnyMoment) {
  const TSoundBytes sound = Sound("WELCOME");
  for (int delayMs = 0; delayMs < 40; delayMs += 2) {
    TWavePlayer player(FileSink());
    ASSERT_TRUE(player.PlayBytes(sound, delayMs % 4 == 0 ? TRepeat::Once() : TRepeat{3}));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  }
}

}  // namespace
