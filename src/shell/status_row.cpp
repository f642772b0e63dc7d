#include "shell/status_row.h"

#include <string_view>

namespace parvelt {

namespace {

constexpr int kNumberingCol = 55;

}  // namespace

void PaintNumberingStatus(App& app, StatusPaint how) {
  // A step is a check point followed by the console operation (shell/app.h); the handler must not
  // serve events, so it writes without them. The flag is read at the last write, as a step would.
  const auto step = [&app, how] {
    if (how == StatusPaint::kAsSteps) BeginStep(app);
  };
  const ColorPair colors = ColorsOf(Role::kStatusNumbering);
  step();
  app.con.Locate(kStatusRow, kNumberingCol);
  step();
  app.con.SetColors(colors.fg, colors.bg);
  step();
  app.con.Write("Package Numbering is ");
  step();
  const std::string_view on = how == StatusPaint::kInHandler ? "ON " : "ON";
  app.con.Write(app.PackageNumbering ? on : "OFF");
}

}  // namespace parvelt
