/*
 * Runs a callable to completion on a new POSIX thread whose stack size the caller picks, and
 * blocks until it finishes. An exception thrown by the work is caught on that thread and rethrown
 * on the caller's. Returns false, with the work not run, when the thread cannot be set up.
 */
#include "platform/large_stack.hpp"

#include <pthread.h>

#include <exception>

namespace sorvani::platform {

namespace {

struct Job {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void* run_job(void* data) {
  auto* job = static_cast<Job*>(data);
  try {
    (*job->work)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

bool run_on_large_stack(const std::function<void()>& work, std::size_t stack_size) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  Job job{&work, nullptr};
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attributes, stack_size) == 0 &&
                 pthread_create(&thread, &attributes, run_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  // `job` lives on this stack frame, so joining before returning keeps it alive for the thread's
  // whole run.
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
  return true;
}

}  // namespace sorvani::platform
