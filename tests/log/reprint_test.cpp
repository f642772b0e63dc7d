// The viewer's reprint (R): a typed run printed and logged through the main menu, then its
// labels printed again from the viewer, all of them and one, with F9's numbering.
#include "log/reprint.h"

#include <gtest/gtest.h>

#include <string>

#include "log/log_fixtures.h"
#include "log/viewer.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

const std::string kFrom = "\"Parvelt\",\"2 Quay\",\"Digby\",\"NS\",\"B0V 1A0\",\"\"\r\n";

struct Reprint {
  const char* name;
  bool numbering;
  const char* answer;  // typed at the reprint's question
  int first;           // the labels of the first run it must equal
  int last;
};

class ReprintTest : public testing::TestWithParam<Reprint> {};

TEST_P(ReprintTest, PrintsTheFirstRunsBytesAndLogsNothing) {
  const Reprint& c = GetParam();
  Session s;
  s.WriteFile("from.shp", kFrom);
  s.At(0).Type("L");
  if (!c.numbering) s.Press(F(9));
  s.At(20).Type("Acme Ltd\r1 Main St\rTruro\rNS\rB2N 1A1\rFragile\rY3\r");
  std::string first;
  std::string log;
  s.At(30).Check([&] {
    first = s.Printed();
    log = s.ReadFile("ship.shp");
  });
  s.At(31).Press(kCtrlA).Type("V");
  s.At(32).Type("R");
  s.At(32.5).Check([&] {
    EXPECT_EQ(s.Text(24, 7, 48), "Print again: Enter for all 3 or a label number: ");
    EXPECT_EQ(s.Text(24, 55, 3), "\xB0\xB0 ");
  });
  s.At(33).Type(std::string(c.answer) + "\r");
  s.At(34).Check([&] {
    EXPECT_EQ(s.Text(21, 24, 26), "Label now Displayed    1  ");
    EXPECT_EQ(s.Text(10, 36, 9), "Acme Ltd ");
    EXPECT_EQ(s.Text(24, 1, 79), std::string(79, ' '));
    EXPECT_EQ(s.ReadFile("ship.shp"), log);
    EXPECT_EQ(first.find(" 1  of 3 ") != std::string::npos, c.numbering);
    const std::string again = s.Printed().substr(first.size());
    const size_t label = first.size() / 3;
    EXPECT_EQ(again, first.substr(label * static_cast<size_t>(c.first - 1),
                                  label * static_cast<size_t>(c.last - c.first + 1)));
  });
  s.At(35).Type("qq");
  s.At(36).Type("q");
  s.Run();
  EXPECT_EQ(s.ReadFile("ship.shp"), log);
  EXPECT_EQ(first.size() % 3, 0U);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReprintTest,
                         testing::Values(Reprint{"AllNumbered", true, "", 1, 3},
                                         Reprint{"OneNumbered", true, "2", 2, 2},
                                         Reprint{"AllUnnumbered", false, "", 1, 3},
                                         Reprint{"OneUnnumbered", false, "3", 3, 3}),
                         [](const testing::TestParamInfo<Reprint>& param) {
                           return param.param.name;
                         });

void ViewFromMenu(App& app) {
  SetColors(app, 2, 0);
  ViewLog(app);
}

// A number out of 1 to N beeps and asks again; Escape leaves; a record of no labels has nothing
// to print.
TEST(Reprint, OutOfRangeEscapeAndNoLabels) {
  Session s;
  std::vector<std::string> none = NumberedFields(1);
  none[2] = "00";
  std::vector<std::string> two = NumberedFields(2);
  two[2] = "2";
  s.WriteFile("ship.shp", LogLine(none) + LogLine(two));
  s.At(1).Type("r");
  s.At(1.5).Check([&] {
    EXPECT_EQ(s.Text(24, 7, 57), "This record printed no labels: there is nothing to print.");
  });
  s.At(2).Type("x");  // the next record, the note gone
  s.At(2.5).Check([&] { EXPECT_EQ(s.Text(24, 1, 79), std::string(79, ' ')); });
  s.At(3).Type("R3\r0\r");
  s.At(3.5).Check([&] {
    EXPECT_EQ(s.Beeps(), 2);
    EXPECT_EQ(s.Text(24, 7, 27), "Print again: Enter for all ");
  });
  s.At(4).Press(kEscape);
  s.At(4.5).Check([&] {
    EXPECT_EQ(s.Text(24, 1, 79), std::string(79, ' '));
    EXPECT_EQ(s.Text(21, 46, 3), " 2 ");
  });
  s.At(5).Type("q");
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
  EXPECT_FALSE(s.PrinterExists());
}

// A printer fault goes to the error trap as in a label run: a path that does not exist is
// "Printer Not Found", a key goes on, and the viewer's form comes back.
TEST(Reprint, PrinterFaultGoesToTheTrapAndTheViewerComesBack) {
  Session s;
  s.app.printerTarget = s.Path("no/such/folder/printer.prn");
  s.WriteFile("ship.shp", NumberedLog(2));
  s.At(1).Type("R\r");
  s.At(1.5).Check([&] {
    EXPECT_NE(s.Screen().find("Printer Not Found, Check if printer is on"), std::string::npos)
        << s.Screen();
  });
  s.At(2).Type(" ");
  s.At(2.5).Check([&] {
    EXPECT_EQ(s.Text(2, 31, 17), "View Shipping Log");
    EXPECT_EQ(s.Text(10, 36, 9), "Company 1");
  });
  s.At(3).Type("q");
  s.app.errorTrapArmed = true;
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
}

}  // namespace
}  // namespace parvelt::test
