#include "labels/datetext.h"

#include <array>
#include <cstdlib>

#include "shell/commands.h"

namespace parvelt {

namespace {

constexpr std::array<const char*, 13> kMonthNames{
    "",     "January", "February",  "March",   "Apirl",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

// The log's archive names keep two year digits, which serve to 2099.
constexpr std::string_view kFirstPlausibleYear = "1990";
constexpr std::string_view kLastPlausibleYear = "2099";

}  // namespace

void BuildDateText(App& app, std::string& todayText) {
  const std::string date = app.clock.DateText();
  const int month = std::atoi(date.substr(0, 2).c_str());
  const std::string day = date[3] == '0' ? date.substr(4, 1) : date.substr(3, 2);
  const std::string year = date.substr(date.size() - 4);
  if (year < kFirstPlausibleYear || year > kLastPlausibleYear) {
    // Before the error trap is armed: a command that cannot start is simply passed over.
    RunCommand(app, "date");
    RunCommand(app, "time");
  }
  const char* name = month >= 1 && month <= 12 ? kMonthNames[static_cast<size_t>(month)] : "";
  todayText = std::string(name) + " " + day + " " + year;
}

}  // namespace parvelt
