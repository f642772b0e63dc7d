// The return address: FromLines slots 1 to 5 (company, street, city, province/state/country,
// postal/zip code) and slot 6, a text carried through from.shp untouched. The file is one line
// of six quoted fields; a hand-written one with one item a line reads the same.
#include "entry/fromaddress.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "entry/fields.h"
#include "files/record_line.h"
#include "files/text_reader.h"
#include "labels/preview.h"
#include "shell/channels.h"
#include "shell/errortrap.h"
#include "shell/frames.h"

namespace parvelt {

namespace {

// The name start-up opens; the name rule finds from.shp in any case.
constexpr std::string_view kFromName = "FROM.shp";

// What labels carry until the operator saves an address of their own.
constexpr std::array<std::string_view, 5> kDefaultLines{
    "Your Company Name", "123 Main Street", "Your City", "Province, Country", "A1A 1A1",
};

struct FormLine {
  int row;
  std::string_view prompt;
  int maxLength;
};

constexpr std::array<FormLine, 5> kFormLines{{
    {7, "Enter Company Name  : ", 40},
    {9, "Company Address     : ", 40},
    {11, "City                : ", 19},
    {13, "Prov./State/Country : ", 19},
    {15, "Postal/Zip Code     : ", 19},
}};

// The five lines typed afresh into an empty form.
void TypeFromAddress(App& app, Lines& from) {
  SetColors(app, Role::kText);
  ClearScreen(app);
  DrawFrame(app, 5, 5, 20, 75, Role::kFrame, " From Address ");
  for (size_t i = 0; i < kFormLines.size(); ++i) {
    const FormLine& line = kFormLines[i];
    Locate(app, line.row, 10);
    WriteText(app, line.prompt);
    std::string text;
    EditLine(app, line.maxLength, app.FillChar, text);
    from[i + 1] = text;
  }
}

void SetDefaultFromLines(Lines& from) {
  for (size_t i = 0; i < kDefaultLines.size(); ++i) from[i + 1] = kDefaultLines[i];
}

// The six items of the file, in its order.
std::array<std::string*, 6> FromSlots(Lines& from) {
  return {&from[1], &from[2], &from[3], &from[4], &from[5], &from[6]};
}

void SaveFromAddress(App& app, const Lines& from) {
  OutputChannel file;
  OpenOutput(app, file, "from.shp");
  WriteRecord(app, file, RecordLine({from[1], from[2], from[3], from[4], from[5], from[6]}));
  CloseOutput(app, file);
}

}  // namespace

void LoadFromAddress(App& app, Lines& from) {
  app.ErrorContext = kFromDataTag;
  app.ResumePoint = 2;
  SetDefaultFromLines(from);
  InputChannel file;
  OpenInput(app, file, kFromName);
  ReadItems(app, file, FromSlots(from));
  CloseInput(app, file);
}

int ReadFromAddress(const std::string& dataDir, Lines& from) {
  SetDefaultFromLines(from);
  std::unique_ptr<TextReader> reader;
  if (const int code = TextReader::Open(dataDir, kFromName, reader)) return code;
  for (std::string* slot : FromSlots(from)) {
    if (const int code = reader->ReadItem(*slot)) return code;
  }
  return kOk;
}

void EditFromAddress(App& app, Lines& from) {
  std::string answer;
  do {
    TypeFromAddress(app, from);
    ClearScreen(app);
    ShowFromAddress(app, from);
    Locate(app, 24, 20);
    WriteText(app, "Is This FROM Address Right (Y/N)? ");
    AskYesNo(app, answer, app.FillChar);
  } while (answer == "N");
  Locate(app, 24, 20);
  Beep(app);
  Beep(app);
  WriteText(app, "Do you want this Address Saved (Y/N)? ");
  AskYesNo(app, answer, app.FillChar);
  if (answer == "Y") SaveFromAddress(app, from);
  SetColors(app, Role::kText);
}

}  // namespace parvelt
