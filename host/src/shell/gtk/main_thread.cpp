#include "shell/gtk/main_thread.hpp"

#include <glib.h>

#include <cstdio>
#include <exception>

namespace sorvani::shell {

namespace {

struct Posted {
  std::shared_ptr<MainThread> owner;
  std::function<void()> task;
};

gboolean run_posted(gpointer data) {
  auto* posted = static_cast<Posted*>(data);
  if (!posted->owner->open()) return G_SOURCE_REMOVE;
  // An exception must not unwind through GLib's C frames.
  try {
    posted->task();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "a main-loop task failed: %s\n", error.what());
  } catch (...) {
    std::fputs("a main-loop task failed\n", stderr);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void MainThread::post(std::function<void()> task) {
  if (!open_) return;
  // An idle source, never g_main_context_invoke: that runs the task at once on a thread that can
  // acquire the context, which is any thread while the loop is not running.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source, run_posted, new Posted{shared_from_this(), std::move(task)},
      +[](gpointer data) { delete static_cast<Posted*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace sorvani::shell
