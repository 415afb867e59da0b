/*
 * Runs a private GLib main loop on its own thread and feeds it queued closures. Post appends under
 * the mutex and attaches an idle source to the loop's context. RunPosted then drains the whole
 * queue in order. Join posts the quit as ordinary work, so everything posted before it still runs.
 */
#include "SoundThread.h"

#include <glib.h>

namespace qelvane {

// FThread is declared after FContext, FLoop, FMutex and FWork, so all of them exist before the
// thread body starts.
TSoundThread::TSoundThread()
    : FContext(g_main_context_new()), FLoop(g_main_loop_new(FContext, FALSE)), FThread([this] {
        // As thread default, the context receives the sources that posted work creates, such as
        // bus watches.
        g_main_context_push_thread_default(FContext);
        g_main_loop_run(FLoop);
        g_main_context_pop_thread_default(FContext);
      }) {}

TSoundThread::~TSoundThread() {
  Join();
  FWork.clear();
  g_main_loop_unref(FLoop);
  g_main_context_unref(FContext);
}

void TSoundThread::Join() {
  if (!FThread.joinable()) return;
  // The quit is queued behind earlier work, so that work runs before the loop stops.
  Post([this] { g_main_loop_quit(FLoop); });
  FThread.join();
}

void TSoundThread::Post(std::function<void()> Work) {
  {
    std::lock_guard lock(FMutex);
    FWork.push_back(std::move(Work));
  }
  // One wake-up per piece of work; each runs everything queued, in order.
  GSource* idle = g_idle_source_new();
  g_source_set_callback(idle, &TSoundThread::RunPosted, this, nullptr);
  g_source_attach(idle, FContext);
  g_source_unref(idle);  // the context keeps it until it has run
}

int TSoundThread::RunPosted(void* Data) {
  auto* self = static_cast<TSoundThread*>(Data);
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(self->FMutex);
      if (self->FWork.empty()) break;
      work = std::move(self->FWork.front());
      self->FWork.pop_front();
    }
    work();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace qelvane
