// screen_svg FOLDER: writes the pictures of the program's screens (doc/screens/ in the
// repository; `make screens` runs it there) and names each file it wrote.
#include <cstdio>
#include <exception>
#include <string>

#include "screen_pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen_svg FOLDER\n");
    return 2;
  }
  try {
    for (const std::string& path : parvelt::tools::WriteScreenPictures(argv[1])) {
      std::printf("%s\n", path.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screen_svg: %s\n", e.what());
    return 1;
  }
  return 0;
}
