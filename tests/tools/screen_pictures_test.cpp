#include "screen_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace parvelt::tools {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line (1-based) at which two texts differ, 0 when they are the same.
int FirstDifferentLine(const std::string& a, const std::string& b) {
  if (a == b) return 0;
  int line = 1;
  for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
    if (a[i] == '\n') ++line;
  }
  return line;
}

// A folder of the test's own, removed with what the test put in it.
struct TempFolder {
  TempFolder() {
    std::string name = (fs::temp_directory_path() / "parvelt-screens-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = name;
  }
  ~TempFolder() { fs::remove_all(path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  fs::path path;
};

constexpr const char* kRemake =
    "make them again with `make screens` (or: build/screen_svg doc/screens)";

// A screen whose text changed without its picture being made again fails here, named.
TEST(ScreenPictures, CommittedPicturesAreTheProgramsScreens) {
  const TempFolder made;
  const auto written = WriteScreenPictures(made.path.string());
  ASSERT_EQ(written.size(), 3U);
  std::set<std::string> names;
  for (const std::string& path : written) {
    const std::string name = fs::path(path).filename().string();
    names.insert(name);
    const fs::path committed = fs::path(PARVELT_SCREENS_DIR) / name;
    if (!fs::exists(committed)) {
      ADD_FAILURE() << "doc/screens/" << name << " is missing: " << kRemake;
      continue;
    }
    const int line = FirstDifferentLine(Slurp(committed), Slurp(path));
    EXPECT_EQ(line, 0) << "doc/screens/" << name << " is not the program's screen any more (line "
                       << line << " differs): " << kRemake;
  }
  for (const auto& entry : fs::directory_iterator(PARVELT_SCREENS_DIR)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(entry.path().extension() != ".svg" || names.count(name) == 1)
        << "doc/screens/" << name << " is no screen the tool makes: remove it or script it";
  }
}

// Each picture is taken at the moment it is meant to show, not a step early or late.
TEST(ScreenPictures, EachShowsItsScreen) {
  const struct {
    const char* file;
    const char* shown;
  } cases[] = {
      {"main_menu.svg", "Shipping Label Main Menu"},
      {"main_menu.svg", "020790p Ver 1.e"},
      {"ship_to.svg", "TO: Northern Supply Ltd."},
      {"ship_to.svg", "Is This Label Right (Y/N)?"},
      {"log_viewer.svg", "View Shipping Log"},
      {"log_viewer.svg", "Northern Supply Ltd."},
      {"log_viewer.svg", "Total Number of Records  3"},
  };
  const auto pictures = MakeScreenPictures();
  for (const auto& c : cases) {
    bool found = false;
    for (const ScreenPicture& picture : pictures) {
      if (picture.file != c.file) continue;
      found = true;
      EXPECT_NE(picture.text.find(c.shown), std::string::npos) << c.file << ": " << c.shown;
    }
    EXPECT_TRUE(found) << c.file;
  }
}

// The drawing of single cells: position, colour, glyph, blink and the background runs.
TEST(ScreenPictures, CellsInTheirPlacesColoursAndGlyphs) {
  Screen screen;
  screen.At(1, 1) = Cell{'A', 14, 1};
  screen.At(1, 2) = Cell{'<', 14, 1};
  screen.At(1, 3) = Cell{'&', 14, 1};
  screen.At(2, 80) = Cell{0xC9, 2, 0};  // a double corner of a frame
  screen.At(3, 5) = Cell{0xB0, 26, 0};  // a blinking light green shade
  screen.At(4, 10) = Cell{' ', 7, 4};   // a red background under a blank
  screen.At(4, 11) = Cell{' ', 7, 4};
  const std::string svg = ScreenSvg(screen);
  const char* expected[] = {
      R"(width="720" height="400")",
      R"(<rect x="0" y="0" width="27" height="16" fill="#0000AA"/>)",
      R"(<text y="12" x="0 9 18" fill="#FFFF55">A&lt;&amp;</text>)",
      R"(<text y="28" x="711" fill="#00AA00">╔</text>)",
      R"(<text y="44" x="36" fill="#55FF55" class="blink">░</text>)",
      R"(<rect x="81" y="48" width="18" height="16" fill="#AA0000"/>)",
  };
  for (const char* part : expected) EXPECT_NE(svg.find(part), std::string::npos) << part;
  // Blanks are drawn as nothing: the three texts above, none for the red blanks.
  size_t texts = 0;
  for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    ++texts;
  }
  EXPECT_EQ(texts, 3U);
}

}  // namespace
}  // namespace parvelt::tools
