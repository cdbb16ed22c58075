// Renders the application icon's SVG to one PNG per size, for embedding and installing.
// Usage: icon_render <icon.svg> <output-dir> <size>...
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <icon.svg> <output-dir> <size>...\n", argv[0]);
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(argv[1], size, size, &error);
    if (!pixbuf) {
      std::fprintf(stderr, "cannot render %s at %d px: %s\n", argv[1], size, error->message);
      return 1;
    }
    std::string out = std::string(argv[2]) + "/icon-" + argv[i] + ".png";
    if (!gdk_pixbuf_save(pixbuf, out.c_str(), "png", &error, nullptr)) {
      std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), error->message);
      return 1;
    }
    g_object_unref(pixbuf);
  }
  return 0;
}
