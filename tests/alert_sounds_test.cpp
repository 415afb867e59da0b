// The main window's sounds: the built-in WAVE resources as the program embeds them, their
// lookup by name, the alert sound player, the desktop's default sound and the media
// player's GStreamer backend; what played is read back from WAV files written by the sink.
#include <QFile>
#include <QTest>
#include <QThread>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "AlertSounds.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "GstPtr.h"
#include "MediaBackend.h"
#include "SoundResources.h"
#include "sound_file_sink.h"
#include "wav_file.h"

using namespace qelvane;
using namespace qelvane::test;
using namespace qelvane::toolkit;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// One built-in sound's expected format, exact length and audible span; each row of kSounds below
// becomes one instance of the parameterised test.
struct SoundCase {
  const char* name;
  int channels, rate, bits;
  double ms;
  // Where the sound is (-1: not checked), at more than -54 dB.
  double soundFromMs, soundToMs;
  // How long the window lets it play (SoundTimer, one ring for the bell).
  int timer2Ms;
};

// Each length is the data size over the byte rate: WELCOME, mono 8-bit at 22050 Hz, plays 22050
// bytes a second, so its 999.5 ms is about 22039 bytes of data.
const SoundCase kSounds[] = {
    {"WELCOME", 1, 22050, 8, 999.5, -1, -1, 1000},
    {"WELCOMEC", 1, 32000, 16, 1187.1, 40, 965, 1018},
    {"MWELCOME", 2, 44100, 16, 2683.4, -1, -1, 2680},
    {"MWELCOMEC", 2, 44100, 16, 2766.0, -1, -1, 2760},
    {"DINGDANG", 2, 44100, 16, 1031.6, 74, 892, 1030},
    {"MUSIC", 1, 22050, 16, 1675.7, -1, -1, 1670},
    {"THANKS", 1, 22050, 8, 999.5, -1, -1, 1000},
    {"THANKSC", 1, 32000, 16, 1000.0, 40, 965, 1018},
};

// So that ctest names each case by the sound, not by the object's bytes.
void PrintTo(const SoundCase& c, std::ostream* out) { *out << c.name; }

class BuiltInSoundTest : public ::testing::TestWithParam<SoundCase> {};

// Parses the embedded bytes with ParseWav and checks the header fields against each other:
// MWELCOME's 2 channels of 16 bits must give a block of 4 bytes and 176400 bytes a second.
TEST_P(BuiltInSoundTest, HasItsFormatAndLength) {
  const SoundCase& c = GetParam();
  const TSoundBytes bytes = FindWaveResource(c.name);
  // A false TSoundBytes means no resource has that name; every later line would dereference it, so
  // the test stops here.
  ASSERT_TRUE(bytes);
  const TWavFile wav = ParseWav(*bytes);
  ASSERT_TRUE(wav.Valid);
  EXPECT_EQ(wav.FormatTag, 1) << "uncompressed PCM";
  EXPECT_EQ(wav.Channels, c.channels);
  EXPECT_EQ(wav.Rate, unsigned(c.rate));
  EXPECT_EQ(wav.Bits, c.bits);
  EXPECT_EQ(wav.BlockAlign, c.channels * c.bits / 8);
  EXPECT_EQ(wav.ByteRate, unsigned(c.rate * c.channels * c.bits / 8));
  // The bytes present must equal the size the header declares, so a shortened chunk fails here and
  // not only in the length check that follows.
  EXPECT_EQ(wav.Data.size(), wav.DeclaredDataSize) << "the data chunk is whole";
  // The length is the data size over the byte rate, to a tenth of a millisecond.
  EXPECT_EQ(std::lround(wav.DataMs() * 10), std::lround(c.ms * 10)) << wav.DataMs();
  // Rows holding -1 skip the span checks; an amplitude of 0.002 of full scale is about -54 dB, the
  // level named in SoundCase.
  if (c.soundFromMs >= 0) {
    EXPECT_NEAR(wav.FirstAboveMs(0.002), c.soundFromMs, 5);
    EXPECT_NEAR(wav.LastAboveMs(0.002), c.soundToMs, 5);
    // A lower threshold, 0.0005 or about -66 dB, must also end by soundToMs + 5, so no quiet tail
    // trails what counts as the sound.
    EXPECT_LT(wav.LastAboveMs(0.0005), c.soundToMs + 5) << "silence after the sound";
  }
  // The sound (above the 8-bit sound's one step of dither) is over well before SoundTimer stops
  // it: the last syllable of a greeting is heard even when the output starts a little late.
  EXPECT_LT(wav.LastAboveMs(0.01), c.timer2Ms - 40);
}

// The name generator makes each instance's name the resource name, as in
// Resources/BuiltInSoundTest.HasItsFormatAndLength/DINGDANG.
INSTANTIATE_TEST_SUITE_P(Resources, BuiltInSoundTest, ::testing::ValuesIn(kSounds),
                         [](const auto& info) { return std::string(info.param.name); });

// Case only is ignored: "welcomec" finds WELCOMEC, which must differ from WELCOME, while the same
// name in any case returns an equal TSoundBytes; unknown and empty names give a false value.
TEST(BuiltInSoundLookup, FindsANameInAnyCase) {
  const TSoundBytes welcome = FindWaveResource("WELCOME");
  ASSERT_TRUE(welcome);
  EXPECT_EQ(FindWaveResource("welcome"), welcome);
  EXPECT_EQ(FindWaveResource("Welcome"), welcome);
  EXPECT_EQ(FindWaveResource("dingDang"), FindWaveResource("DINGDANG"));
  EXPECT_NE(FindWaveResource("welcomec"), welcome);
  EXPECT_FALSE(FindWaveResource("NOSUCH"));
  EXPECT_FALSE(FindWaveResource(""));
  // The list holds the eight sounds, sorted and in upper case, and leaves out hMusic although it
  // sits under the same prefix.
  EXPECT_EQ(WaveResourceNames(),
            (QStringList{"DINGDANG", "MUSIC", "MWELCOME", "MWELCOMEC", "THANKS", "THANKSC", "WELCOME", "WELCOMEC"}));
}

// :/WAVE/hMusic exists beside the sounds, yet neither its own spelling nor the upper-case one
// finds it, so lookup does not return every file under that prefix.
TEST(BuiltInSoundLookup, TheLayoutResourceIsNoSound) {
  ASSERT_TRUE(QFile::exists(":/WAVE/hMusic")) << "the program embeds the layout beside the sounds";
  EXPECT_FALSE(FindWaveResource("HMUSIC"));
  EXPECT_FALSE(FindWaveResource("hMusic"));
}

// Adds a helper that writes input files into the fixture's dir; the inherited FileSink writes
// whatever plays to out as a WAV file, which the tests read back.
class SoundOutputTest : public SoundFileSinkTest {
 protected:
  std::string WriteFile(const char* name, const std::vector<std::uint8_t>& bytes) const {
    const std::string file = (dir / name).string();
    // The temporary stream is closed at the end of this statement, so the file is whole before its
    // path is returned.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
  }
};

// Playing turns true as soon as PlayResource returns and false once Wait succeeds; the output
// length matches MWELCOME's 2683.4 ms, so the whole resource was written.
TEST_F(SoundOutputTest, PlaysABuiltInSoundByName) {
  TAlertSounds sounds(FileSink());
  EXPECT_FALSE(sounds.Playing());
  ASSERT_TRUE(sounds.PlayResource("mwelcome"));
  EXPECT_TRUE(sounds.Playing());
  ASSERT_TRUE(sounds.Player().Wait(10s));
  EXPECT_FALSE(sounds.Playing());
  EXPECT_EQ(sounds.Player().Outcome().State, TWaveOutcome::Finished) << sounds.Player().Outcome().ErrorText;
  EXPECT_NEAR(ReadWav(out).DataMs(), 2683.4, 0.1);
}

TEST_F(SoundOutputTest, LoopsABuiltInSoundUntilStopped) {
  // DINGDANG lasts about 1031.6 ms, so still playing after 1500 ms shows the loop restarted it.
  TAlertSounds sounds(FileSink(true));
  ASSERT_TRUE(sounds.PlayResource("DingDang", true));
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(sounds.Playing()) << "ended after one ring";
  // Stop ends the loop at once, and the outcome is Stopped rather than Finished.
  sounds.Stop();
  EXPECT_FALSE(sounds.Playing());
  EXPECT_EQ(sounds.Player().Outcome().State, TWaveOutcome::Stopped);
}

// A failed PlayResource still stops the ring already looping; HMUSIC names the layout resource,
// which is no sound.
TEST_F(SoundOutputTest, AnUnknownNameStopsTheSoundAndPlaysNothing) {
  TAlertSounds sounds(FileSink(true));
  ASSERT_TRUE(sounds.PlayResource("DINGDANG", true));
  EXPECT_FALSE(sounds.PlayResource("HMUSIC"));
  EXPECT_FALSE(sounds.Playing());
}

// Needs the freedesktop sound theme installed; its bell is decoded from Ogg and must give more
// than 100 ms of output that rises above 0.01.
TEST_F(SoundOutputTest, TheSystemSoundComesFromTheSoundTheme) {
  const QString file = SystemSoundFile();
  ASSERT_FALSE(file.isEmpty()) << "sound-theme-freedesktop is installed";
  EXPECT_TRUE(file.endsWith("sounds/freedesktop/stereo/bell.oga")) << file.toStdString();
  TAlertSounds sounds(FileSink());
  sounds.PlaySystemSound();
  EXPECT_TRUE(sounds.Playing());
  ASSERT_TRUE(sounds.Player().Wait(10s));
  EXPECT_EQ(sounds.Player().Outcome().State, TWaveOutcome::Finished) << sounds.Player().Outcome().ErrorText;
  const TWavFile played = ReadWav(out);
  EXPECT_GT(played.FramesMs(), 100);
  EXPECT_GT(played.LastAboveMs(0.01), 0) << "silence";
}

// Pointing XDG_DATA_DIRS at the empty test folder hides every sound theme; the variable is
// restored before any check, and with no sound file found nothing reaches the player, whose
// outcome stays None.
TEST_F(SoundOutputTest, WithoutASoundThemeTheSystemSoundIsABeep) {
  const QByteArray saved = qgetenv("XDG_DATA_DIRS");
  qputenv("XDG_DATA_DIRS", QFile::encodeName(QString::fromStdString(dir.string())));
  const QString file = SystemSoundFile();
  TAlertSounds sounds(FileSink());
  sounds.PlaySystemSound();
  qputenv("XDG_DATA_DIRS", saved);
  EXPECT_TRUE(file.isEmpty()) << file.toStdString();
  EXPECT_FALSE(sounds.Playing());
  EXPECT_EQ(sounds.Player().Outcome().State, TWaveOutcome::None);
}

// Only a regular file that can be read is a sound file to offer and play.
TEST_F(SoundOutputTest, OnlyAReadableRegularFileIsASoundFile) {
  const std::string tone = WriteFile("tone.wav", ToneWav(22050, 100, 440));
  const std::string locked = WriteFile("locked.wav", ToneWav(22050, 100, 440));
  // Without any permission bits the file stays readable only to root, so its expected result is
  // the root flag below.
  fs::permissions(locked, fs::perms::none);
  fs::create_directory(dir / "folder.wav");
  const bool root = ::geteuid() == 0;  // root reads every file
  const struct {
    const char* what;
    std::string name;
    bool expected;
  } cases[] = {
      {"a readable file", tone, true},
      {"a folder", (dir / "folder.wav").string(), false},
      {"a missing file", (dir / "missing.wav").string(), false},
      {"an empty name", "", false},
      {"a file without read permission", locked, root},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsReadableSoundFile(QString::fromStdString(c.name)), c.expected) << c.what;
  fs::permissions(locked, fs::perms::owner_all);
}

// The media player on its GStreamer backend, as the main window's CustomSoundPlayer.
class MediaPlayerTest : public SoundOutputTest {
 protected:
  // Each call makes a new player on the GStreamer backend writing into the file sink; OnNotify
  // records how often, on which thread and in which mode it was notified.
  void UsePlayer(bool sync = false) {
    player = new TMediaPlayer(&form, &form);
    player->SetName("MediaPlayer1");
    UseGstMediaBackend(*player, FileSink(sync));
    player->OnNotify = [this](QObject*) {
      ++notified;
      notifiedOnUiThread = QThread::currentThread() == form.thread();
      modeAtNotify = player->Mode();
    };
  }
  // Runs the event loop for a while; true once a notification came.
  bool WaitForNotify(int ms = 10000) { return QTest::qWaitFor([this] { return notified > 0; }, ms); }

  TForm form;
  TMediaPlayer* player = nullptr;
  int notified = 0;
  bool notifiedOnUiThread = false;
  // -1 means OnNotify has not run yet.
  int modeAtNotify = -1;
};

// The end must be reported from the event loop, not inside Play, once, on the form's thread and
// with the mode already mpStopped; the extra 300 ms wait would catch a second notification.
TEST_F(MediaPlayerTest, PlaysAWaveFileAndNotifiesOnceAtItsEnd) {
  UsePlayer();
  player->SetFileName(QString::fromStdString(WriteFile("tone.wav", ToneWav(44100, 600, 440))));
  player->Open();
  EXPECT_EQ(player->Mode(), TMediaPlayer::mpOpen);
  player->Play();
  EXPECT_EQ(player->Mode(), TMediaPlayer::mpPlaying);
  EXPECT_EQ(notified, 0) << "notified inside Play";
  ASSERT_TRUE(WaitForNotify());
  QTest::qWait(300);
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(notifiedOnUiThread);
  EXPECT_EQ(modeAtNotify, TMediaPlayer::mpStopped);
  player->Close();
  const TWavFile played = ReadWav(out);
  EXPECT_EQ(played.Rate, 44100u);
  EXPECT_NEAR(played.FramesMs(), 600, 1);
}

// A compressed file, made here by GStreamer's own encoders: Ogg Vorbis always (it is in
// the base plugins), MP3 where its encoder and decoder are installed.
TEST_F(MediaPlayerTest, PlaysCompressedFiles) {
  // Each pair is a file name and the encoder chain spliced between audioconvert and filesink in
  // the pipeline below.
  const std::pair<const char*, const char*> formats[] = {
      {"tone.ogg", "vorbisenc ! oggmux"},
      {"tone.mp3", "lamemp3enc ! id3v2mux"},
  };
  EnsureGstInit();
  for (const auto& [name, encoder] : formats) {
    const std::string file = (dir / name).string();
    GError* error = nullptr;
    GstPtr<GstElement> encode(gst_parse_launch(
        ("audiotestsrc num-buffers=40 ! audioconvert ! " + std::string(encoder) + " ! filesink location=\"" + file + "\"")
            .c_str(),
        &error));
    ErrorPtr owned(error);
    // A missing encoder is printed as skipped and the next format is tried, so a build without the
    // MP3 encoder still checks Vorbis.
    if (!encode || error) {
      std::cout << "[ SKIPPED ] " << name << ": " << (error ? error->message : "no encoder") << "\n";
      continue;
    }
    gst_element_set_state(encode.get(), GST_STATE_PLAYING);
    GstPtr<GstBus> bus(gst_element_get_bus(encode.get()));
    // Waits up to 10 s for end of stream or an error; the pipeline is set to NULL before the
    // check, so it is torn down even when the assertion returns, and only EOS counts as a finished
    // file.
    MessagePtr done(gst_bus_timed_pop_filtered(bus.get(), 10 * GST_SECOND,
                                               GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    gst_element_set_state(encode.get(), GST_STATE_NULL);
    ASSERT_TRUE(done && GST_MESSAGE_TYPE(done.get()) == GST_MESSAGE_EOS) << name;

    // notified is reset for each format because the fixture is shared across iterations; the
    // player made here is deleted at the end of the iteration.
    notified = 0;
    UsePlayer();
    player->SetFileName(QString::fromStdString(file));
    player->Open();
    player->Play();
    ASSERT_TRUE(WaitForNotify()) << name;
    // 40 buffers of 1024 samples at 44100 Hz: 929 ms, give or take the encoder's padding.
    EXPECT_NEAR(ReadWav(out).FramesMs(), 929, 80) << name;
    delete player;
  }
}

// The 5000 ms tone is still playing at 500 ms; Stop must set mpStopped at once, notify only
// afterwards from the event loop, and the output file must stop growing.
TEST_F(MediaPlayerTest, StopNotifiesAfterTheCallAndTheSoundEnds) {
  UsePlayer(true);
  player->SetFileName(QString::fromStdString(WriteFile("tone.wav", ToneWav(44100, 5000, 440))));
  player->Open();
  player->Play();
  QTest::qWait(500);
  EXPECT_EQ(notified, 0);
  player->Stop();
  EXPECT_EQ(notified, 0) << "notified inside Stop";
  EXPECT_EQ(player->Mode(), TMediaPlayer::mpStopped);
  ASSERT_TRUE(WaitForNotify(2000));
  EXPECT_TRUE(notifiedOnUiThread);
  const auto size = fs::file_size(out);
  QTest::qWait(500);
  EXPECT_EQ(fs::file_size(out), size) << "the sound goes on after Stop";
  EXPECT_EQ(notified, 1);
}

// The noise bytes match no audio format; Open must throw std::runtime_error with non-empty text
// and leave the mode mpNotReady, and the text is printed so the media system's messages show in
// the test output.
TEST_F(MediaPlayerTest, AFileThatCannotBePlayedGivesTheMediaSystemsText) {
  std::vector<std::uint8_t> noise(20000);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 7919 % 251);
  const std::pair<const char*, std::string> files[] = {
      {"garbage", WriteFile("garbage.wav", noise)},
      {"a missing file", (dir / "missing.mp3").string()},
      {"a folder", dir.string()},
  };
  UsePlayer();
  for (const auto& [what, file] : files) {
    player->SetFileName(QString::fromStdString(file));
    try {
      player->Open();
      ADD_FAILURE() << what << " opened";
    } catch (const std::runtime_error& e) {
      EXPECT_GT(std::strlen(e.what()), 0u) << what;
      std::cout << what << ": " << e.what() << "\n";
    }
    EXPECT_EQ(player->Mode(), TMediaPlayer::mpNotReady) << what;
  }
}

}  // namespace
