// Leaks one GCancellable on purpose. Run under the leak checker with the unit tests'
// suppressions, it must be reported: the suppressions hide the desktop libraries' own caches,
// never an object the host forgets to release.
#include <gio/gio.h>

int main() {
  GCancellable* forgotten = g_cancellable_new();
  (void)forgotten;
  return 0;
}
