// Waits until the screen pixel at (x, y) shows the page's dark ground: not the empty screen's
// pure black, nor the light background of a window the page has not painted yet. Prints the elapsed
// milliseconds since the start time given in milliseconds (CLOCK_MONOTONIC). Usage: paint_probe <x>
// <y> <start-ms> <timeout-ms>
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
  if (argc != 5) return 2;
  int x = std::atoi(argv[1]);
  int y = std::atoi(argv[2]);
  double start = std::atof(argv[3]);
  double timeout = std::atof(argv[4]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 3;
  Window root = DefaultRootWindow(display);
  while (now_ms() - start < timeout) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xffffff : 0;
    if (image) XDestroyImage(image);
    const bool dark =
        ((pixel >> 16) & 0xff) < 0x30 && ((pixel >> 8) & 0xff) < 0x30 && (pixel & 0xff) < 0x30;
    if (image && pixel != 0x000000 && dark) {
      std::printf("%.1f\n", now_ms() - start);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 1;
}
