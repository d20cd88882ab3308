// A private copy of the tables an export reads, so that the export works
// while the program runs and changes nothing: the program holds its tables
// exclusively, and the totals need scratch files. Each file is read once,
// read-only and under a shared lock where one can be had; where the running
// program holds the file, it is read as it stands (the program writes every
// record whole). Index files are not copied: the copy builds what it needs.
#pragma once

#include <string>

namespace velt::exporter {

class Snapshot {
 public:
  Snapshot() = default;
  ~Snapshot();  // removes the copy
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  // Copies the configuration tables (*.vlt, their memo files) of `work`.
  // False with the reason in *error.
  bool TakeWork(const std::string& work, std::string* error);
  // Then every table of its period directory `period` (a name like "2026.12").
  bool TakePeriod(const std::string& period, std::string* error);

  const std::string& work() const { return dir_; }  // the copy of the working directory
  std::string period() const { return dir_ + "/" + period_; }

 private:
  std::string source_, dir_, period_;
};

}  // namespace velt::exporter
