// The description of a run-time fault, shared by every layer: the table engine
// returns it inside a Status, the evaluator throws it inside an EvalError, and
// the error handler (DEFERROR) shows it. Field names follow the error object
// that the handler reads (GENCODE, OSCODE, SEVERITY, ...).
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace velt {

// Generic error codes. The handler treats kZeroDiv, kOpen and kAppendLock
// specially; the others classify the description.
namespace gen {
inline constexpr int kArg = 1;          // argument error (wrong type or count)
inline constexpr int kBound = 2;        // array index out of bounds
inline constexpr int kStrOverflow = 3;  // string too long
inline constexpr int kNumOverflow = 4;  // number does not fit
inline constexpr int kZeroDiv = 5;      // division by zero
inline constexpr int kNumErr = 6;       // other arithmetic fault
inline constexpr int kSyntax = 7;       // expression syntax error
inline constexpr int kComplexity = 8;   // expression nested too deep
inline constexpr int kNoFunc = 12;      // undefined function
inline constexpr int kNoVar = 14;       // undefined variable or field
inline constexpr int kNoAlias = 15;     // alias does not exist / area not in use
inline constexpr int kCreate = 20;      // create error
inline constexpr int kOpen = 21;        // open error
inline constexpr int kClose = 22;
inline constexpr int kRead = 23;        // read error
inline constexpr int kWrite = 24;       // write error
inline constexpr int kPrint = 25;
inline constexpr int kUnsupported = 30;
inline constexpr int kCorruption = 32;  // damaged file
inline constexpr int kDataType = 33;    // wrong type for a field
inline constexpr int kDataWidth = 34;   // value does not fit a field
inline constexpr int kNoTable = 35;     // work area not in use
inline constexpr int kNoOrder = 36;
inline constexpr int kShared = 37;      // operation needs exclusive use
inline constexpr int kUnlocked = 38;
inline constexpr int kReadOnly = 39;
inline constexpr int kAppendLock = 40;  // append lock failed
inline constexpr int kLock = 41;        // lock failed
}  // namespace gen

// Operating-system code of a sharing violation.
inline constexpr int kOsSharingViolation = 32;

struct ErrorInfo {
  int gen_code = 0;        // GENCODE
  int os_code = 0;         // OSCODE
  int severity = 2;        // SEVERITY: 1 warning, 2 error, 3 fatal
  std::string subsystem;   // SUBSYSTEM: "DBFNTX", "BASE", "TERM", "VELT", ...
  int sub_code = 0;        // SUBCODE
  std::string description; // DESCRIPTIO
  std::string filename;    // FILENAME
  std::string operation;   // OPERATION
  bool can_default = false;  // CANDEFAULT
  bool can_retry = false;    // CANRETRY
};

// Result of a file or format operation: ok, or an ErrorInfo. An ok Status is
// one flag and a null pointer, so that returning it from the engine's hot
// paths (a skip per record) costs nothing; the ErrorInfo lives on the heap
// only for errors.
class Status {
 public:
  Status() = default;
  Status(const Status& o) : ok_(o.ok_), info_(o.info_ ? std::make_unique<ErrorInfo>(*o.info_) : nullptr) {}
  Status(Status&& o) noexcept = default;
  Status& operator=(const Status& o) {
    if (this != &o) {
      ok_ = o.ok_;
      info_ = o.info_ ? std::make_unique<ErrorInfo>(*o.info_) : nullptr;
    }
    return *this;
  }
  Status& operator=(Status&& o) noexcept = default;

  static Status Ok() { return Status(); }
  static Status Error(ErrorInfo e) {
    Status s;
    s.ok_ = false;
    s.info_ = std::make_unique<ErrorInfo>(std::move(e));
    return s;
  }
  // Convenience factory; subsystem defaults to the table engine's.
  static Status Error(int gen_code, std::string description, std::string filename = {},
                      std::string operation = {}, int os_code = 0) {
    ErrorInfo e;
    e.gen_code = gen_code;
    e.os_code = os_code;
    e.subsystem = "DBFNTX";
    e.description = std::move(description);
    e.filename = std::move(filename);
    e.operation = std::move(operation);
    return Error(std::move(e));
  }
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  // An ok Status reads as an empty ErrorInfo.
  const ErrorInfo& info() const { return info_ ? *info_ : Empty(); }
  ErrorInfo& info() {
    if (!info_) info_ = std::make_unique<ErrorInfo>();
    return *info_;
  }

 private:
  static const ErrorInfo& Empty() {
    static const ErrorInfo empty;
    return empty;
  }
  bool ok_ = true;
  std::unique_ptr<ErrorInfo> info_;
};

}  // namespace velt
