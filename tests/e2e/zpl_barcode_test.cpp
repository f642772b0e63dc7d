// The postal barcode reads back: a ZPL label of the real program, rendered to an image by an
// independent ZPL renderer (zpl-renderer-js, from npm, in node) and decoded by a barcode reader
// (zbarimg, Debian's zbar-tools). Skipped where one of them is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/process.h"

namespace parvelt::test {
namespace {

// Renders the ZPL file argv[2] to the PNG argv[3], the label argv[4] x argv[5] mm at argv[6]
// dots a millimetre.
const char* kRenderScript = R"(const path = require("path");
const fs = require("fs");
const { ready } = require(path.join(process.env.ZPL_RENDERER, "node_modules", "zpl-renderer-js"));
(async () => {
  const { api } = await ready;
  const png = await api.zplToBase64Async(fs.readFileSync(process.argv[2], "latin1"),
      Number(process.argv[4]), Number(process.argv[5]), Number(process.argv[6]));
  fs.writeFileSync(process.argv[3], Buffer.from(png, "base64"));
})().catch((e) => { console.error(String(e)); process.exit(1); });
)";

// The renderer's folder (npm install --prefix BUILD/zplr zpl-renderer-js), or why there is none.
bool FindTools(std::string& renderer, std::string& why) {
  const char* build = std::getenv("PARVELT_TEST_BUILD");
  renderer = std::string(build ? build : ".") + "/zplr";
  if (RunIn("", {"/usr/bin/env", "node", "--version"}).status != 0) {
    why = "node is not installed";
  } else if (RunIn("", {"/usr/bin/test", "-d", renderer + "/node_modules/zpl-renderer-js"})
                 .status != 0) {
    why = "zpl-renderer-js is not installed: npm install --prefix " + renderer + " zpl-renderer-js";
  } else if (RunIn("", {"/usr/bin/env", "zbarimg", "--version"}).status != 0) {
    why = "zbarimg is not installed (Debian: zbar-tools)";
  }
  return why.empty();
}

struct Case {
  const char* dpi;
  const char* label;
  const char* dotsPerMm;
  const char* widthMm;
  const char* heightMm;
};

TEST(ZplBarcode, TheRenderedLabelReadsBackAsAI420AndThePostalCode) {
  std::string renderer;
  std::string why;
  if (!FindTools(renderer, why)) GTEST_SKIP() << why;
  for (const Case& c :
       {Case{"203", "5x3", "8", "127", "76.2"}, Case{"300", "5x3", "12", "127", "76.2"},
        Case{"203", "4x6", "8", "101.6", "152.4"}}) {
    SCOPED_TRACE(std::string(c.dpi) + " dpi, " + c.label);
    TempDir dir;
    dir.Write("from.shp",
              "\"Acme Shipping\",\"12 Dock Road\",\"Halifax\",\"NS\",\"B3H 1A1\",\"\"\r\n");
    dir.Write("labels.csv",
              "company,address,city,province_state_country,postal_zip,comment,labels\r\n"
              "Northern Supply,45 Harbour Road,Halifax,NS,b3h 1a1,Fragile,1\r\n");
    dir.Write("render.cjs", kRenderScript);
    const ProcessResult printed = RunIn(dir.path(), {PARVELT_BINARY, "--labels", "labels.csv"},
                                        {{"PARVELT_PRINTER", "zpl:" + dir.Path("label.zpl")},
                                         {"PARVELT_BARCODE", "postal"},
                                         {"PARVELT_DPI", c.dpi},
                                         {"PARVELT_LABEL", c.label}});
    ASSERT_EQ(printed.status, 0) << printed.err;
    const ProcessResult rendered = RunIn(dir.path(),
                                         {"/usr/bin/env", "node", "render.cjs", "label.zpl",
                                          "label.png", c.widthMm, c.heightMm, c.dotsPerMm},
                                         {{"ZPL_RENDERER", renderer}});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const ProcessResult read =
        RunIn(dir.path(), {"/usr/bin/env", "zbarimg", "--raw", "-q", "label.png"});
    EXPECT_EQ(read.out, "420B3H1A1\n") << read.err;
  }
}

}  // namespace
}  // namespace parvelt::test
