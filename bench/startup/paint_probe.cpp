// Waits until the screen pixel at (x, y) shows the given colour, then prints the elapsed
// milliseconds since the start time given in milliseconds (CLOCK_MONOTONIC).
// Usage: paint_probe <x> <y> <rrggbb> <start-ms> <timeout-ms>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

static double now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  int x = std::atoi(argv[1]);
  int y = std::atoi(argv[2]);
  unsigned long want = std::strtoul(argv[3], nullptr, 16);
  double start = std::atof(argv[4]);
  double timeout = std::atof(argv[5]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 3;
  Window root = DefaultRootWindow(display);
  while (now_ms() - start < timeout) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xffffff : 0;
    if (image) XDestroyImage(image);
    if (pixel == want) {
      std::printf("%.1f\n", now_ms() - start);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 1;
}
