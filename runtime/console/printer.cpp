/*
 * Sends bytes to the printer port and keeps prow_ and pcol_ as a running count of where the head
 * stands. Output goes through Track once the port has taken it, and SayAt reads those counters to
 * work out which moves to send first. The port is opened on first use through port(), while EndJob
 * and DiscardJob leave an unopened one alone.
 */
#include "runtime/console/printer.h"

namespace velt {

PrinterPort& Printer::port() {
  if (!port_) port_ = PrinterPort::FromEnvironment();
  return *port_;
}

void Printer::SetTarget(std::string_view setup) {
  if (setup.empty())
    port_ = PrinterPort::FromEnvironment();
  else
    port_ = std::make_unique<PrinterPort>(setup);
}

void Printer::Track(std::string_view text) {
  for (unsigned char c : text) {
    if (c == '\r')
      pcol_ = 0;
    else if (c == '\n')
      ++prow_;
    else if (c == '\f')
      prow_ = pcol_ = 0;
    else if (c == '\b') {
      if (pcol_ > 0) --pcol_;
    } else
      ++pcol_;
  }
}

int Printer::PrintByte(unsigned char b) {
  char c = static_cast<char>(b);
  int status = port().Write(std::string_view(&c, 1));
  if (!(status & printer_status::kIoError)) Track(std::string_view(&c, 1));
  return status;
}

int Printer::PrintRun(std::string_view bytes, std::size_t* sent, bool hold) {
  std::size_t n = 0;
  int status = sink_ ? sink_(bytes, &n) : port().Write(bytes, &n, hold);
  // The count from the sink or port matters only when the status reports a fault; otherwise the
  // whole run counts as sent.
  if (!(status & (printer_status::kIoError | printer_status::kOutOfPaper))) n = bytes.size();
  Track(bytes.substr(0, n));
  if (sent) *sent = n;
  return status;
}

int Printer::Status() { return port().Status(); }

bool Printer::Print(std::string_view text) {
  if (text.empty()) return true;
  bool ok = !(port().Write(text) & printer_status::kIoError);
  if (ok) Track(text);
  return ok;
}

bool Printer::SayAt(int row, int col, std::string_view text) {
  if (row < prow_ && !Eject()) return false;
  std::string move;
  int from = pcol_;
  // From row 5, column 10, a call for row 7, column 3 sends two CR LF pairs and then three blanks.
  if (row > prow_) {
    for (int r = prow_; r < row; ++r) move += "\r\n";
    from = 0;
  } else if (col < pcol_) {
    move += '\r';
    from = 0;
  }
  if (col > from) move.append(static_cast<std::size_t>(col - from), ' ');
  return Print(move) && Print(text);
}

bool Printer::Eject() {
  bool ok = Print("\f");
  // Print skips Track after a failed write, so the counters are cleared here in either case.
  prow_ = pcol_ = 0;
  return ok;
}

bool Printer::EndJob() { return port_ ? port_->Close() : true; }

void Printer::DiscardJob() {
  if (port_) port_->Discard();
}

}  // namespace velt
