// qelvane-watch: the detection of the watch control on a camera or a video file, without
// a desktop. Prints one JSON line per alter event and a summary; messages go to stderr.
#include <getopt.h>
#include <unistd.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "CaptureGraph.h"
#include "DataFolder.h"
#include "DetectionOptions.h"
#include "DetectionTrace.h"
#include "FileFrameReader.h"
#include "GstPtr.h"
#include "PlatformError.h"
#include "PlatformLog.h"
#include "VirtualCamera.h"
#include "WatchMqtt.h"
#include "WatchRun.h"

using namespace qelvane;

namespace {

// Printed whole to stdout by --help. The defaults in brackets are only text here; the values a run
// starts with come from TDetectionOptions and TRunOptions.
const char kUsage[] =
    "Usage: qelvane-watch [options] [SOURCE]\n"
    "Runs the motion detection on a video file (SOURCE), a camera (--camera) or, with\n"
    "neither, on the bundled demo clip; prints one JSON line per alarm event.\n"
    "\n"
    "  --camera INDEX|NAME   watch a camera (real time) instead of a file\n"
    "  --format INDEX        the camera's capture format (default: the camera's own)\n"
    "  --seconds N           stop a camera after N seconds (default: run until interrupted)\n"
    "  --reconnect           when the camera fails or is unplugged, wait for it and go on\n"
    "                        (default: say so on stderr and exit with status 1)\n"
    "  --ini FILE            read the detection settings from a settings file\n"
    "  --sample-x N          horizontal sample spacing in pixels (16)\n"
    "  --sample-y N          vertical sample spacing in pixels (16)\n"
    "  --frame-distance N    analyse every N-th frame (2)\n"
    "  --noise N             noise floor in colour levels (20)\n"
    "  --learn, --no-learn   adaptive learning of the noise level (on)\n"
    "  --threshold PERCENT   alarm threshold of the change rate (8)\n"
    "  --trigger-ms MS       the change must last this long (1500)\n"
    "  --hold-ms MS          alarm hold time (3000)\n"
    "  --lock-ms MS          lock time after the hold (1000)\n"
    "  --zone L,T,W,H        watch only this part of the picture, as fractions of its\n"
    "                        width and height (e.g. 0.5,0.2,0.3,0.8); the rate is then the\n"
    "                        share of the zone's sample points that changed (default: the\n"
    "                        whole picture)\n"
    "  --entry-direction D   up, down, left or right: the way a person coming in moves\n"
    "                        through the zone (needs a zone); each alarm then says whether\n"
    "                        its visitor came in or went out (\"direction\": in, out or\n"
    "                        unknown); none: no direction (the default)\n"
    "  --light-guard PERCENT take a frame whose own rate reaches PERCENT for a light\n"
    "                        switched on or off: take it as the scene, raise no alarm\n"
    "                        (0 = off, the default)\n"
    "  --snapshots DIR       save one JPEG picture per alarm into DIR\n"
    "  --plot FILE           draw the smoothed and raw change rate, threshold and alarm\n"
    "                        phases of the whole run into FILE (.png or .svg)\n"
    "  --suggest-zone        at the end, print the door zone and threshold suggested by\n"
    "                        where the picture changed, as one JSON line (\"zone\": L,T,W,H\n"
    "                        for --zone, \"threshold\" for --threshold); with --plot FILE\n"
    "                        also FILE-heat.png (.svg): where the picture changed, over\n"
    "                        its last frame, and the suggested zone\n"
    "  --mqtt HOST[:PORT]    publish the alarm cycles to an MQTT broker (port 1883) as the\n"
    "                        window does; at the end wait until they are sent (at most 5 s)\n"
    "  --mqtt-prefix P       the prefix of the MQTT topics (qelvane); its availability is\n"
    "                        P/qelvane-watch/available, the window's stays its own\n"
    "  --help                this text\n";

// Every command-line problem gets the same message form and exit status 2, returned straight from
// main.
int BadOption(const std::string& text) {
  std::fprintf(stderr, "qelvane-watch: %s (see --help)\n", text.c_str());
  return 2;
}

// Accepts only a whole decimal integer from -1000000 to 1000000, which also keeps the cast to int
// from overflowing. An empty string or trailing text fails. For example, "-1" parses but "12x" and
// "1e3" do not.
bool ParseNumber(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < -1000000 || v > 1000000) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The codes start at 1000 so none can equal a character that getopt_long returns, such as '?'.
  // The short-option string is empty, so only these long forms exist.
  enum { kCamera = 1000, kFormat, kSeconds, kIni, kSampleX, kSampleY, kFrameDistance, kNoise, kLearn, kNoLearn,
         kThreshold, kTrigger, kHold, kLock, kSnapshots, kPlot, kReconnect, kZone, kLightGuard, kHelp,
         kMqtt, kMqttPrefix, kEntryDirection, kSuggestZone };
  // Each entry has a null flag pointer, so getopt_long returns its code as the value. The all-null
  // entry ends the table.
  static const option longOptions[] = {
      {"camera", required_argument, nullptr, kCamera},    {"format", required_argument, nullptr, kFormat},
      {"seconds", required_argument, nullptr, kSeconds},  {"ini", required_argument, nullptr, kIni},
      {"sample-x", required_argument, nullptr, kSampleX}, {"sample-y", required_argument, nullptr, kSampleY},
      {"frame-distance", required_argument, nullptr, kFrameDistance},
      {"noise", required_argument, nullptr, kNoise},      {"learn", no_argument, nullptr, kLearn},
      {"no-learn", no_argument, nullptr, kNoLearn},       {"threshold", required_argument, nullptr, kThreshold},
      {"trigger-ms", required_argument, nullptr, kTrigger}, {"hold-ms", required_argument, nullptr, kHold},
      {"lock-ms", required_argument, nullptr, kLock},     {"help", no_argument, nullptr, kHelp},
      {"snapshots", required_argument, nullptr, kSnapshots}, {"plot", required_argument, nullptr, kPlot},
      {"reconnect", no_argument, nullptr, kReconnect},
      {"zone", required_argument, nullptr, kZone},       {"light-guard", required_argument, nullptr, kLightGuard},
      {"mqtt", required_argument, nullptr, kMqtt},       {"mqtt-prefix", required_argument, nullptr, kMqttPrefix},
      {"entry-direction", required_argument, nullptr, kEntryDirection},
      {"suggest-zone", no_argument, nullptr, kSuggestZone},
      {nullptr, 0, nullptr, 0}};

  TDetectionOptions options;
  TRunOptions run;
  // The settings file is read first, so options given on the command line win whatever
  // their order: collect the numeric options, apply them after --ini.
  std::vector<std::pair<int, int>> numbers;
  std::string iniFile;
  // Zone and direction are also held back until the settings file has been read, so the command
  // line overrides the file for them too.
  std::optional<TDetectionZone> zoneOption;
  std::optional<TEntryDirection> directionOption;
  // Set only by --mqtt. When it stays empty, no publisher is built and RunWatch runs alone.
  std::optional<TMqttOptions> mqtt;
  std::string mqttPrefix = kMqttDefaultPrefix;
  // Silences getopt's own messages: an unknown option or a missing value comes back as '?' and is
  // reported through BadOption.
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, "", longOptions, nullptr)) != -1) {
    int value = 0;
    switch (c) {
      // Help ends the program at once. Options after it are neither parsed nor checked, but any
      // before it have already been.
      case kHelp: std::fputs(kUsage, stdout); return 0;
      case kCamera: run.Camera = optarg; break;
      case kReconnect: run.Reconnect = true; break;
      case kSuggestZone: run.SuggestZone = true; break;
      case kIni: iniFile = optarg; break;
      case kSnapshots: run.SnapshotFolder = optarg; break;
      case kMqtt:
        // Emplaced fresh each time, so if --mqtt is given twice the later host fully replaces the
        // earlier one.
        mqtt.emplace();
        if (!ParseHostPort(optarg, *mqtt)) return BadOption(std::string("--mqtt takes HOST or HOST:PORT: ") + optarg);
        break;
      case kMqttPrefix:
        // A non-empty reason from TopicPrefixProblem refuses the prefix, and that reason is quoted
        // in the message.
        if (const std::string problem = TopicPrefixProblem(optarg); !problem.empty())
          return BadOption(std::string("--mqtt-prefix ") + optarg + " cannot begin a topic: " + problem);
        mqttPrefix = optarg;
        break;
      case kPlot:
        // A name that IsPlotFileName rejects stops the program before anything runs, rather than
        // after a whole run.
        if (!IsPlotFileName(optarg)) return BadOption(std::string("the plot must be a .png or .svg file: ") + optarg);
        run.PlotFile = optarg;
        break;
      case kEntryDirection: {
        TEntryDirection direction;
        if (!ParseEntryDirection(optarg, direction))
          return BadOption(std::string("--entry-direction takes up, down, left, right or none: ") + optarg);
        directionOption = direction;
        break;
      }
      case kZone: {
        TDetectionZone zone;
        // Checking on a 1x1 frame with 1 px sampling judges only the zone's own shape, and only
        // Malformed is refused here. A zone that holds no sample point on the real frames is found
        // later, on the first frame, and refused then.
        if (!ParseZoneText(optarg, zone) || CheckZone(zone, 1, 1, 1, 1) == TZoneCheck::Malformed)
          return BadOption(std::string("--zone ") + optarg + ": " + ZoneCheckText(TZoneCheck::Malformed));
        zoneOption = zone;
        break;
      }
      // Both flags share one queued code, so whichever of --learn and --no-learn comes last wins.
      case kLearn: numbers.push_back({kLearn, 1}); break;
      case kNoLearn: numbers.push_back({kLearn, 0}); break;
      // For a known option missing its value, getopt_long sets optopt to that option's code; for
      // an unknown option it is 0. That picks the message, and each quotes argv[optind - 1].
      case '?': return BadOption(optopt ? std::string("option needs a value or is unknown: ") + argv[optind - 1]
                                        : std::string("unknown option ") + argv[optind - 1]);
      default:
        // Every remaining code takes a number. --format and --seconds are run options and are
        // stored at once; the rest wait in numbers until after --ini.
        if (!ParseNumber(optarg, value)) return BadOption(std::string("not a number: ") + optarg);
        if (c == kFormat) run.FormatIndex = value;
        else if (c == kSeconds) run.Seconds = value;
        else numbers.push_back({c, value});
    }
  }
  // getopt_long moves non-option words behind the options by default, so argv from optind on holds
  // only SOURCE candidates.
  if (argc - optind > 1) return BadOption("only one SOURCE may be given");
  if (optind < argc && !run.Camera.empty()) return BadOption("give either --camera or a SOURCE file, not both");
  if (!iniFile.empty()) {
    std::string error;
    // A settings file that cannot be loaded counts as a bad option, with LoadIni's own message.
    if (!options.LoadIni(iniFile, error)) return BadOption(error);
  }
  // Applied in command-line order, so a repeated option keeps its last value: --threshold 5
  // --threshold 9 gives 9.
  for (const auto& [option, value] : numbers) {
    switch (option) {
      case kSampleX: options.SampleX = value; break;
      case kSampleY: options.SampleY = value; break;
      case kFrameDistance: options.FrameDistance = value; break;
      case kNoise: options.Noise = value; break;
      case kLearn: options.Learn = value != 0; break;
      case kThreshold: options.ThresholdPercent = value; break;
      case kTrigger: options.TriggerMs = value; break;
      case kHold: options.HoldMs = value; break;
      case kLock: options.LockMs = value; break;
      case kLightGuard: options.LightGuardPercent = value; break;
    }
  }
  // Only a zone given on the command line replaces the settings file's zone; without --zone the
  // file's zone stays.
  if (zoneOption) options.Zone = zoneOption;
  if (directionOption) options.EntryDirection = *directionOption;
  // Checked after the settings file is applied, so a zone from either source satisfies it. Only an
  // explicit direction other than none, with no zone at all, is refused; a direction that comes
  // from the file alone is dropped just below.
  if (directionOption && *directionOption != TEntryDirection::None && !options.Zone)
    return BadOption("--entry-direction needs a zone (--zone): the door is told by where it is");
  // The window keeps its direction while its zone is cleared, for the next zone drawn: from a
  // settings file without a zone it is not in effect, as in the window.
  if (!options.Zone) options.EntryDirection = TEntryDirection::None;
  // Validation runs on the merged values, so a bad value from the settings file is refused the
  // same way as one from the command line.
  for (int v : {options.SampleX, options.SampleY, options.FrameDistance})
    if (v < 1) return BadOption("sampling distances and the frame distance must be 1 or more");
  // Zero passes here: --hold-ms 0 is accepted and --hold-ms -1 is refused.
  for (int v : {options.Noise, options.ThresholdPercent, options.TriggerMs, options.HoldMs, options.LockMs})
    if (v < 0) return BadOption("the noise floor, threshold and times cannot be negative");
  // 0 stays valid: RunCamera then adds no timeout, and the camera runs until interrupted.
  if (run.Seconds < 0) return BadOption("--seconds cannot be negative");
  // Both bounds are inclusive: 0 and 100 pass, 101 fails.
  if (options.LightGuardPercent < 0 || options.LightGuardPercent > 100)
    return BadOption("the light guard is a percentage from 0 (off) to 100");

  if (run.Camera.empty()) {
    // Without --camera, the single SOURCE is the file. Without SOURCE, the clip found through
    // DataPath is watched, and stderr says so.
    run.File = optind < argc ? argv[optind] : DataPath("demo-visitor.avi");
    if (optind >= argc) std::fprintf(stderr, "qelvane-watch: no source given, watching the demo clip %s\n", run.File.c_str());
  }
  // The platform's warnings in the companion's own voice; virtual cameras as in the window.
  SetPlatformLogHandler([](TLogLevel level, const std::string& text) {
    // Messages below Warning are dropped. Error is told apart from the rest by its prefix.
    if (level >= TLogLevel::Warning)
      std::fprintf(stderr, "qelvane-watch: %s: %s\n", level == TLogLevel::Error ? "error" : "warning", text.c_str());
  });
  // Called before RegisterVirtualCameras; RunWatch calls it again itself.
  EnsureGstInit();
  if (VirtualCamerasWanted()) RegisterVirtualCameras();
  // Without --mqtt, the run's three hooks stay empty and RunWatch only prints.
  if (!mqtt) return RunWatch(options, run);
  // The MQTT options are completed only here, after parsing, so --mqtt-prefix applies whichever
  // side of --mqtt it was given on.
  mqtt->Enabled = true;
  mqtt->Prefix = mqttPrefix;
  // Its own availability, no device: its end must not mark the window's entities unavailable.
  mqtt->Availability = CompanionAvailabilityTopic(mqttPrefix);
  mqtt->Device = false;
  // Beside a window on the same machine: a client id of its own, or the broker would
  // drop one of the two.
  mqtt->ClientId = DefaultClientId() + "-watch-" + std::to_string(getpid());
  // The camera label is either the file's name without its folder (clip.avi for /data/clip.avi) or
  // the --camera text as given. Door counts are published only when a direction is still in effect
  // after the zone checks above.
  TWatchMqtt publisher(*mqtt, run.Camera.empty() ? std::filesystem::path(run.File).filename().string() : run.Camera,
                       options.EntryDirection != TEntryDirection::None);
  // Must come before RunWatch, because RunWatch hands the hooks to the report before the first
  // frame.
  publisher.Attach(run);
  const int result = RunWatch(options, run);
  // Runs whatever RunWatch returned, so the tracker is stopped and queued messages get up to the
  // default 5 s even after a failed run. The exit code is still the run's.
  publisher.Finish();
  return result;
}
