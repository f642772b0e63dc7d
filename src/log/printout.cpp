// The log printout of the log-maintenance menu.
//
// The printout goes through a printer stream 136 columns wide (condensed print). Items (a literal,
// a field, a number text) are sent one at a time; an item that does not fit the rest of a line
// that already holds characters starts a new line, and a line that reaches column 136 is ended at
// once. Printable characters take a column each, control codes none, and a carriage return goes
// back to column 0. Code 15 before each record selects condensed print; code 18 after the last one
// cancels it. A line is handed to the printer as one step when its CR LF is sent, so a
// failing printer that can be mended is reported once per printed line (one that cannot, once).
//
// Runs of records whose printed lines are plain (each shorter than 136 bytes) go through
// PrintPlainRecords without a program step each: no byte takes more than a column and a CR takes
// the column back to 0, so no item of such a line finds too little room or reaches column 136,
// and the line is its items one after the other, control codes or not. A record's four lines are
// built in the printer's own block: PrinterDevice::KeepRoom and Kept hand the printout the place
// where a printer file keeps its lines back, so each byte is copied once. That room is given only
// while no write can follow (no failure waiting, the 1 MB block not yet full), and asked for a page
// of records (15) at once; it is given back with one Kept before any other call that could touch
// the printer: the next page header, a check point (which may end the program on a signal), a
// record that is not plain (printed item by item) and the end of the run. So what the screen shows
// as printed is always in the printer's buffer, and a printout cut off at a check point loses
// nothing. Near the end of the block the page's room is refused; one record's room is tried, and
// failing that the lines go a write at a time, each as its line's report needs. TakeLine's item
// views go straight into the lines; record and page numbers are counted up in place as text and
// copied as a fixed 16 bytes; items are copied in 16-byte chunks (the reader keeps 64 readable
// bytes after a line); the page header's line keeps its memory from page to page, and the clock is
// still read for each page.
//
// The items of a plain record are copied into the kept LogRecord and App::ShipToLines only where
// they can be seen: before the screen is shown, before an error report, at the check point made
// every kBusyLookMs (5 ms), at a record handed to PrintRecord and on the way out. So a trap, F9,
// a signal, the viewer afterwards or a cut-short next record finds exactly the record being
// printed, and any screen sent to the terminal shows it.
#include "log/printout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "entry/fields.h"
#include "files/text_reader.h"
#include "log/log_printer.h"
#include "log/logfile.h"
#include "log/record.h"
#include "model/number_text.h"
#include "printer/printer.h"
#include "shell/channels.h"
#include "shell/errortrap.h"

namespace parvelt {

namespace {

constexpr int kPrintWidth = 136;
constexpr int kRecordsPerPage = 15;
constexpr char kCondensed = '\x0F';
constexpr char kFormFeed = '\x0C';
constexpr char kCondensedOff = '\x12';

struct PrintStream {
  PrinterChannel channel;
  std::string line;  // the bytes of the line not yet handed over
  int column = 0;
};

void EndPrintLine(App& app, PrintStream& out) {
  out.line += "\r\n";
  out.column = 0;
  PrintBytes(app, out.channel, out.line);
  out.line.clear();
}

// Whether every byte of the text is printable (code 32 and up): eight bytes at a time, a byte
// below 32 being one whose subtraction of 32 borrows into its top bit while that bit was clear.
bool AllPrintable(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if (((word - 32 * kOnes) & ~word & 0x80 * kOnes) != 0) return false;
  }
  for (; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) < 32) return false;
  }
  return true;
}

void PrintItem(App& app, PrintStream& out, std::string_view item) {
  if (out.column > 0 && item.size() > static_cast<size_t>(kPrintWidth - out.column))
    EndPrintLine(app, out);
  // Most items fit the rest of the line and hold no control code: they are taken whole.
  if (item.size() < static_cast<size_t>(kPrintWidth - out.column) && AllPrintable(item)) {
    out.line.append(item);
    out.column += static_cast<int>(item.size());
    return;
  }
  size_t at = 0;
  while (at < item.size()) {
    // A run of printable characters as far as the line has room, then at most one control code.
    size_t end = at;
    const size_t room = static_cast<size_t>(kPrintWidth - out.column);
    while (end < item.size() && end - at < room && static_cast<unsigned char>(item[end]) >= 32)
      ++end;
    out.line.append(item, at, end - at);
    out.column += static_cast<int>(end - at);
    if (out.column == kPrintWidth) EndPrintLine(app, out);
    if (end < item.size() && static_cast<unsigned char>(item[end]) < 32) {
      out.line += item[end];
      if (item[end] == '\r') out.column = 0;
      ++end;
    }
    at = end;
  }
}

void PrintLine(App& app, PrintStream& out, std::initializer_list<std::string_view> items) {
  for (std::string_view item : items) PrintItem(app, out, item);
  EndPrintLine(app, out);
}

// The texts of the printout's page header and of a record's lines, between its items.
constexpr std::string_view kHeaderTitle = "Shipping Log - ", kHeaderPage = " Page -";
constexpr std::string_view kLabel = "Logged Label Number",
                           kCount = " Number of Labels Printed was ",
                           kDate = " Date:", kTime = " Time:", kCompany = " Company:",
                           kAddress = "Address:", kCity = " City,Province/State:", kComma = ", ",
                           kPostal = "Postal/Zip Code:", kComment = " Comment/Instruction Line:";

// The clock is read as the header is sent, so every page shows its own time.
void PrintPageHeader(App& app, PrintStream& out, int page, const std::string& date,
                     const std::string& time) {
  PrintLine(app, out, {kHeaderTitle, date, " ", time, kHeaderPage, NumberText(page)});
  PrintLine(app, out, {});
  PrintLine(app, out, {});
}

void PrintPageHeader(App& app, PrintStream& out, int page) {
  const std::string date = app.clock.DateText();
  const std::string time = app.clock.TimeText();
  PrintPageHeader(app, out, page, date, time);
}

void PrintRecord(App& app, PrintStream& out, int number, const LogRecord& entry) {
  const std::array<std::string, kShipToItems>& to = entry.shipTo;
  const std::string condensed(1, kCondensed);
  PrintLine(app, out,
            {condensed, kLabel, NumberText(number), kCount, entry.labels, kDate, entry.date, kTime,
             entry.time, kCompany, to[0]});
  PrintLine(app, out, {kAddress, to[1], kCity, to[2], kComma, to[3]});
  PrintLine(app, out, {kPostal, to[4], kComment, to[5]});
  PrintLine(app, out, {});
}

void ShowPrinting(App& app, int number) {
  Locate(app, 1, 1);
  WriteText(app, "Label No.");
  WriteNumber(app, number);
  WriteText(app, "Shipped to:");
  WriteText(app, app.ShipToLines[1]);
}

// The screen of a record being printed, put in the console without the steps of ShowPrinting:
// the screen ClearScreen and ShowPrinting leave.
void ShowPrintingNow(App& app, int number) {
  app.con.Clear();
  app.con.Locate(1, 1);
  app.con.Write("Label No.");
  app.con.Write(NumberText(number));
  app.con.Write("Shipped to:");
  app.con.Write(app.ShipToLines[1]);
}

// A printed line of items that all fit it and hold no control code is the items one after the
// other, its CR LF after them: appended to line, or false when the items are not such.
bool AppendPlainLine(std::string& line, std::initializer_list<std::string_view> items) {
  const size_t start = line.size();
  for (std::string_view item : items) {
    if (!AllPrintable(item)) return false;
    line.append(item);
  }
  // Each item must find its room with at least a column to spare, as PrintItem takes it whole.
  if (line.size() - start >= static_cast<size_t>(kPrintWidth)) return false;
  line += "\r\n";
  return true;
}

// The records of the common shape, as the loop of PrintLog prints them, without a step each:
// their lines go into the printer's room a page at a time (a write a line where it gives none),
// and every few milliseconds (kBusyLookMs) the screen is brought to the record being printed and a
// check point is made; so the keys, the signals and the clock are served as often as a step a
// record would serve them, and the screen the terminal is sent is the one of the record being
// printed. Stops at a record that is not of the common shape, or whose lines are not plain
// (PrintLog's loop takes that one), or at a failed write, which goes to the trap as PrintBytes
// gives it. The screen is left at the last record printed.
struct PrintRun {
  int& number;
  int& onPage;
  int& page;
};

// A record's four printed lines when they are plain, each shorter than a line in bytes: as no
// byte takes more than a column and a CR takes the column back to 0, no item of such a line finds
// too little room or reaches column 136, so the line is its items one after the other, control
// codes or not. Into buf (kPlainRoom bytes): the items, views into a line of the reader with
// kLineSlack readable after it, are copied in whole chunks of 16 bytes. The ends of the lines in
// buf and where each item stands in it (good until buf is written again, unlike the reader's
// views; copies may be items itself), or false. Of number, a NumberCounter's text, kNumberRead
// bytes are read.
constexpr size_t kChunk = 16;
constexpr size_t kNumberRead = 16;  // the record number's text is copied as this many bytes
static_assert(kLineSlack >= kChunk, "a chunk copied from the end of an item stays in the slack");
constexpr size_t kPlainRoom = 4 * (kPrintWidth + 2) + 64;
// The records whose room PrintPlainRecords asks the printer for at once: a page's.
constexpr size_t kRoomRecords = kRecordsPerPage;
using PlainEnds = std::array<size_t, 4>;

bool PlainRecordLines(const std::array<std::string_view, kRecordItems>& items,
                      std::string_view number, char* buf, PlainEnds& ends,
                      std::array<std::string_view, kRecordItems>& copies) {
  const std::string_view* ship = items.data() + 3;
  const size_t widths[3] = {kLabel.size() + number.size() + kCount.size() + items[2].size() +
                                kDate.size() + items[0].size() + kTime.size() + items[1].size() +
                                kCompany.size() + ship[0].size(),
                            kAddress.size() + ship[1].size() + kCity.size() + ship[2].size() +
                                kComma.size() + ship[3].size(),
                            kPostal.size() + ship[4].size() + kComment.size() + ship[5].size()};
  for (size_t width : widths) {
    if (width >= static_cast<size_t>(kPrintWidth)) return false;
  }
  char* at = buf;
  const auto put = [&](std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  };
  // A chunk may run past the item's end: what follows it in buf is written after it.
  const auto item = [&](size_t index) {
    const std::string_view text = items[index];
    for (size_t done = 0; done < text.size(); done += kChunk)
      std::memcpy(at + done, text.data() + done, kChunk);
    copies[index] = std::string_view(at, text.size());
    at += text.size();
  };
  *at++ = kCondensed;  // a control code: it takes no column
  put(kLabel);
  std::memcpy(at, number.data(), kNumberRead);  // a fixed copy, not a call
  at += number.size();
  put(kCount);
  item(2);
  put(kDate);
  item(0);
  put(kTime);
  item(1);
  put(kCompany);
  item(3);
  put("\r\n");
  ends[0] = static_cast<size_t>(at - buf);
  put(kAddress);
  item(4);
  put(kCity);
  item(5);
  put(kComma);
  item(6);
  put("\r\n");
  ends[1] = static_cast<size_t>(at - buf);
  put(kPostal);
  item(7);
  put(kComment);
  item(8);
  put("\r\n");
  ends[2] = static_cast<size_t>(at - buf);
  put("\r\n");
  ends[3] = static_cast<size_t>(at - buf);
  return true;
}

// The number's text as NumberText gives it, counted up in place; kNumberRead bytes may be read
// from the start of its text.
class NumberCounter {
 public:
  explicit NumberCounter(int value) {
    const std::string text = NumberText(value);
    begin_ = kEnd - text.size();
    std::memcpy(text_.data() + begin_, text.data(), text.size());
  }
  std::string_view Text() const { return std::string_view(text_.data() + begin_, kEnd - begin_); }
  // For a value at least 1, as the counter is made for: its text is " digits ".
  void Next() {
    size_t at = kEnd - 2;
    while (text_[at] == '9') text_[at--] = '0';
    if (text_[at] != ' ') {
      ++text_[at];
      return;
    }
    text_[at] = '1';
    text_[--begin_] = ' ';
  }

 private:
  static constexpr size_t kEnd = 24;  // room for the text of any int
  std::array<char, kEnd + kNumberRead> text_{};
  size_t begin_ = 0;
};

// The records PrintPlainRecords takes in turn, and what it keeps from one to the next.
class PlainRecords {
 public:
  PlainRecords(App& app, PrintStream& out, LogRecord& entry, const PrintRun& run,
               TextReader& reader, PrinterDevice& device)
      : app_(app),
        out_(out),
        entry_(entry),
        run_(run),
        reader_(reader),
        device_(device),
        to_(&app.ShipToLines[1]),
        next_(run.number + 1),
        nextPage_(run.page + 1) {}
  void Print();

 private:
  void Keep();
  void Show();
  void HandOver();
  void Send(std::string_view line);
  void PageBreak();
  char* LinesRoom();
  void Sent(const char* lines);

  App& app_;
  PrintStream& out_;
  LogRecord& entry_;
  const PrintRun& run_;
  TextReader& reader_;
  PrinterDevice& device_;
  std::string* const to_;
  std::array<char, kPlainRoom> buf_;
  PlainEnds ends_{};
  BusyLook look_{app_.clock, 64};
  bool shown_ = true;  // the screen is of the last record printed
  // The record in hand is copied to the kept record and the Ship-To lines only where they can be
  // seen: before the screen is shown, a report or a check point, and on the way out. Until then
  // held_ has its items: views into the record's built lines (in buf_ or the printer's room),
  // which outlive the reader's next line, or, before they are built and for a record that is not
  // plain, the reader's own views, taken before the reader is called again.
  std::array<std::string_view, kRecordItems> held_;
  bool kept_ = true;
  NumberCounter next_;
  // The room the printer keeps back, asked for a few records at once: their lines go one after
  // the other in it, and are handed over before any other call on the printer (a page header, a
  // check point, a record that is not plain) and at the end. Null: none asked for or given.
  char* room_ = nullptr;
  size_t roomUsed_ = 0;
  size_t roomLeft_ = 0;  // the records it has room for still
  // The page header's line, its room kept from page to page, and the number of the next page.
  std::string header_;
  NumberCounter nextPage_;
};

void PlainRecords::Keep() {
  if (kept_) return;
  kept_ = true;
  entry_.date.assign(held_[0]);
  entry_.time.assign(held_[1]);
  entry_.labels.assign(held_[2]);
  for (size_t i = 0; i < kShipToItems; ++i) to_[i].assign(held_[3 + i]);
}

void PlainRecords::Show() {
  Keep();
  if (!shown_) ShowPrintingNow(app_, run_.number);
  shown_ = true;
}

void PlainRecords::HandOver() {
  if (room_ == nullptr) return;
  device_.Kept(roomUsed_);
  room_ = nullptr;
  roomUsed_ = 0;
}

// A failed write goes to the trap with the screen and the record as PrintBytes would find them.
void PlainRecords::Send(std::string_view line) {
  if (const int code = device_.Write(line)) {
    Show();
    ErrorTrap(app_, code);
  }
}

void PlainRecords::PageBreak() {
  HandOver();
  run_.onPage = 1;
  ++run_.page;
  header_.assign(1, kFormFeed);  // a control code: it takes no column
  const std::string date = app_.clock.DateText();
  const std::string time = app_.clock.TimeText();
  const bool plain =
      AppendPlainLine(header_, {kHeaderTitle, date, " ", time, kHeaderPage, nextPage_.Text()});
  nextPage_.Next();
  if (plain) {
    Send(header_);
    Send("\r\n");
    Send("\r\n");
  } else {
    Show();
    PrintItem(app_, out_, std::string(1, kFormFeed));
    PrintPageHeader(app_, out_, run_.page, date, time);
  }
}

// Where the record's lines are built: where the printer keeps its lines back when no write could
// fail there, so they are copied once; else in buf_, to be sent a write a line, as each line's
// report needs. Either way held_ then has views that outlive the reader's next line, good until
// the next write.
char* PlainRecords::LinesRoom() {
  if (room_ == nullptr) {
    room_ = device_.KeepRoom(kRoomRecords * kPlainRoom);
    roomLeft_ = kRoomRecords;
    if (room_ == nullptr) {
      room_ = device_.KeepRoom(kPlainRoom);  // near the end of the printer's block
      roomLeft_ = 1;
    }
  }
  return room_ != nullptr ? room_ + roomUsed_ : buf_.data();
}

// The record's lines built at lines (LinesRoom's) are the printer's.
void PlainRecords::Sent(const char* lines) {
  if (room_ != nullptr) {
    roomUsed_ += ends_.back();
    if (--roomLeft_ == 0) HandOver();
  } else {
    for (size_t line = 0, from = 0; line < ends_.size(); from = ends_[line++])
      Send(std::string_view(lines + from, ends_[line] - from));
  }
}

void PlainRecords::Print() {
  const ScreenCatchUp catchUp(app_, [this] { Show(); });
  // The reader's views go straight to held_: they hold until it is called again, through the page
  // header, whose failure may need the record shown.
  while (reader_.TakeLine(kRecordItems, held_.data())) {
    const std::string_view number = next_.Text();
    ++run_.number;
    kept_ = false;
    shown_ = false;
    if (++run_.onPage > kRecordsPerPage) PageBreak();
    char* const lines = LinesRoom();
    if (!PlainRecordLines(held_, number, lines, ends_, held_)) {
      HandOver();
      Show();
      std::copy(to_, to_ + kShipToItems, entry_.shipTo.begin());
      PrintRecord(app_, out_, run_.number, entry_);
      return;
    }
    next_.Next();
    Sent(lines);
    if (look_.Due()) {
      HandOver();
      Show();
      BeginStep(app_);
    }
  }
  HandOver();
  Show();
}

void PrintPlainRecords(App& app, InputChannel& log, PrintStream& out, LogRecord& entry,
                       const PrintRun& run) {
  if (!log.reader || !out.channel.device) return;
  PlainRecords(app, out, entry, run, *log.reader, *out.channel.device).Print();
}

}  // namespace

void PrintLog(App& app) {
  if (LogPrinterRefused(app)) return;
  app.ErrorContext = kLMViewTag;
  InputChannel log;
  OpenInput(app, log, kLogName);
  PrintStream out;
  OpenPrinter(app, out.channel, PrintJob::kLog);
  int number = 0;
  int onPage = 0;
  int page = 1;
  PrintPageHeader(app, out, page);
  LogRecord entry;
  const PrintRun run{number, onPage, page};
  while (!AtEnd(app, log)) {
    if (out.line.empty()) {
      const int before = number;
      PrintPlainRecords(app, log, out, entry, run);
      if (number != before) continue;
    }
    ClearScreen(app);
    ++number;
    ReadLogRecord(app, log, entry);
    ShowPrinting(app, number);
    if (++onPage > kRecordsPerPage) {
      onPage = 1;
      ++page;
      PrintItem(app, out, std::string(1, kFormFeed));
      PrintPageHeader(app, out, page);
    }
    PrintRecord(app, out, number, entry);
  }
  // Condensed print stays on in the printer: the labels printed next would come out condensed.
  if (number > 0) PrintBytes(app, out.channel, std::string(1, kCondensedOff));
  CloseInput(app, log);
  ClosePrinter(app, out.channel);
}

}  // namespace parvelt
