// Pictures of the program's own screens for the README: each is a scripted run of the whole
// program on the test rig (fake clock at a fixed date and time, a data folder of its own), its
// 80 x 25 console model taken at one moment and drawn as an SVG in the 16 DOS colours. The same
// run gives the same bytes, so a committed picture can be checked against the screen it shows.
#pragma once

#include <string>
#include <vector>

#include "model/console.h"

namespace parvelt::tools {

// The console model as an SVG: one cell 9 x 16 pixels, the background by runs of cells, the
// glyphs (code page 437 as Unicode) placed one a cell, blinking cells blinking.
std::string ScreenSvg(const Screen& screen);

struct ScreenPicture {
  std::string file;  // the name in doc/screens/
  std::string text;  // the screen's 25 rows as code page 437 text, joined by '\n'
  std::string svg;
};

// Runs each screen's script and takes its picture. Throws std::runtime_error naming the picture
// when a run does not reach the moment it is taken at or leaves part of its script unused.
std::vector<ScreenPicture> MakeScreenPictures();

// Writes every picture into folder (which must exist); returns the files written.
std::vector<std::string> WriteScreenPictures(const std::string& folder);

}  // namespace parvelt::tools
