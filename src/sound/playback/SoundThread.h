#pragma once
// A thread with a GLib main loop of its own, on which a sound player builds, runs and tears
// down its pipelines and receives their bus messages. The player's callers only post work
// here, so they never wait for a sound device or a pipeline's state change; and the sound
// goes on whether or not the caller's thread runs a GLib main loop.
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace qelvane {

class TSoundThread {
 public:
  TSoundThread();
  // Joins the thread; work posted after that is dropped.
  ~TSoundThread();
  TSoundThread(const TSoundThread&) = delete;
  TSoundThread& operator=(const TSoundThread&) = delete;

  // Runs Work on this thread, after all work posted before it. Any thread; returns at once.
  // Work must not throw.
  void Post(std::function<void()> Work);
  // The main context of this thread: bus watches of its pipelines are attached to it.
  GMainContext* Context() const { return FContext; }
  // Runs the work posted so far, then ends the loop and joins the thread. The owner calls
  // it while the work may still reach it through its pointer to this thread.
  void Join();

 private:
  static int RunPosted(void* Data);
  GMainContext* FContext;
  GMainLoop* FLoop;
  std::mutex FMutex;
  std::deque<std::function<void()>> FWork;
  std::thread FThread;
};

}  // namespace qelvane
