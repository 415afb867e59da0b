#pragma once
// Plays a sound file asynchronously: Play returns at once, and a sound that is still
// playing is replaced by the new one. The sink is a GStreamer bin description, so a test
// can route the sound into a file ("wavenc ! filesink location=out.wav").
#include <string>

typedef struct _GstElement GstElement;

namespace qelvane {

class TWavePlayer {
 public:
  explicit TWavePlayer(std::string sinkDescription = {});
  ~TWavePlayer();
  TWavePlayer(const TWavePlayer&) = delete;
  TWavePlayer& operator=(const TWavePlayer&) = delete;

  // False when the file cannot be played (missing, or no player could be made).
  bool Play(const std::string& fileName, bool loop = false);
  void Stop();
  bool Playing() const;

 private:
  friend struct TWavePlayerCallbacks;
  std::string FSinkDescription;
  GstElement* FPlaybin = nullptr;
  unsigned FBusWatch = 0;
  bool FLoop = false;
};

}  // namespace qelvane
