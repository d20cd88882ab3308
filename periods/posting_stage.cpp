#include "periods/posting_stage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "periods/switch_probe.h"
#include "runtime/platform/file_io.h"
#include "runtime/platform/file_system.h"

namespace velt {
namespace {

// A free name beside `target` of the form of an atomic write's temporary,
// and the new empty file of that name open for writing (`*fd`).
std::string TempNameBeside(const std::string& target, int* fd, int* err) {
  std::string templ = fs::JoinPath(fs::DirName(target), "." + fs::BaseName(target) + ".XXXXXX");
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  *fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (*fd < 0) {
    *err = errno;
    return {};
  }
  *err = 0;
  return buf.data();
}

// Copies `src` into the open `out`, keeping the file's time and mode (the
// copied index then agrees with the copied table). Nothing is forced to
// disk here: Commit does it once, before the renames.
int CopyInto(const std::string& src, int out) {
  int in = fs::OpenFd(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  std::vector<char> buf(1 << 20);
  int rc = 0;
  int64_t at = 0;
  for (;;) {
    int64_t r = fs::Io().Read(in, buf.data(), buf.size());
    if (r < 0) rc = static_cast<int>(-r);
    if (r <= 0) break;
    if ((rc = fs::PWriteAll(out, buf.data(), static_cast<std::size_t>(r), at)) != 0) break;
    at += r;
  }
  struct stat st;
  if (rc == 0 && ::fstat(in, &st) == 0) {
    ::fchmod(out, st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  ::close(in);
  return rc;
}

int SyncPath(const std::string& path) {
  int fd = fs::OpenFd(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = fs::DataSync(fd);
  ::close(fd);
  return rc;
}

std::string Reason(const std::string& file, int err) {
  return fs::BaseName(file) + ": " + std::strerror(err);
}

// The file a fault names, as the user knows it: a copy or a temporary
// ".oborot.dbf.XXXXXX" is named "oborot.dbf".
std::string ShownName(const std::string& path) {
  std::string name = fs::BaseName(path);
  while (fs::IsAtomicTemp(name)) name = name.substr(1, name.size() - 8);
  return name;
}

// A name without an extension takes the kind's, as the engine's opens do.
std::string WithExtension(const std::string& name, const char* ext) {
  return fs::BaseName(name).find('.') == std::string::npos ? name + ext : name;
}

bool IsFileFault(int gen_code) {
  switch (gen_code) {
    case gen::kCreate:
    case gen::kOpen:
    case gen::kClose:
    case gen::kRead:
    case gen::kWrite:
    case gen::kCorruption:
    case gen::kAppendLock:
    case gen::kLock:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::string> PostingStage::names() const {
  return {fs::BaseName(dbf_), fs::BaseName(ntx_)};
}

PostingStage::~PostingStage() {
  if (!committed_) Discard();
}

void PostingStage::Discard() {
  if (!stage_dbf_.empty()) ::unlink(stage_dbf_.c_str());
  if (!stage_ntx_.empty()) ::unlink(stage_ntx_.c_str());
  stage_dbf_.clear();
  stage_ntx_.clear();
}

bool PostingStage::Prepare(const std::string& dbf_name, const std::string& ntx_name,
                           std::string* why) {
  WorkAreas& areas = ctx_.areas();
  const std::string dbf = WithExtension(dbf_name, ".dbf"), ntx = WithExtension(ntx_name, ".ntx");
  std::optional<std::string> table = areas.Resolve(dbf);
  if (!table) {
    *why = dbf + ": " + std::strerror(ENOENT);
    return false;
  }
  dbf_ = *table;
  // The index lies where the engine looks for it; a missing one is built
  // beside the table, where the open of the table's directory finds it.
  std::optional<std::string> index = areas.Resolve(ntx);
  ntx_ = index ? *index : fs::JoinPath(fs::DirName(dbf_), fs::BaseName(ntx));
  int err = 0, table_fd = -1, index_fd = -1;
  stage_dbf_ = TempNameBeside(dbf_, &table_fd, &err);
  if (err == 0) stage_ntx_ = TempNameBeside(ntx_, &index_fd, &err);
  const std::string* failed = &dbf_;
  if (err == 0) err = CopyInto(dbf_, table_fd);
  if (err == 0 && index && (err = CopyInto(ntx_, index_fd)) != 0) failed = &ntx_;
  if (table_fd >= 0) ::close(table_fd);
  if (index_fd >= 0) ::close(index_fd);
  if (err == 0 && !index) ::unlink(stage_ntx_.c_str());  // built on the copy at its open
  if (err == 0) err = ProbeAt(ctx_, "calc-staged");
  if (err != 0) {
    *why = Reason(*failed, err);
    Discard();
    return false;
  }
  return true;
}

bool PostingStage::Commit(std::string* why) {
  int rc = SyncPath(stage_dbf_);
  const bool have_index = fs::Exists(stage_ntx_);
  if (rc == 0 && have_index) rc = SyncPath(stage_ntx_);
  if (rc == 0) rc = ProbeAt(ctx_, "calc-written");
  if (rc != 0) {
    *why = Reason(dbf_, rc);
    return false;
  }
  if (int r = fs::RenameFile(stage_dbf_, dbf_)) {
    *why = Reason(dbf_, r);
    return false;
  }
  stage_dbf_.clear();
  committed_ = true;  // the table is the new one from here on
  ProbeAt(ctx_, "calc-table");
  // Should this rename fail, the old index stays beside the new table; it
  // does not agree with it and is rebuilt at its next open.
  if (have_index && fs::RenameFile(stage_ntx_, ntx_) != 0) ::unlink(stage_ntx_.c_str());
  stage_ntx_.clear();
  fs::SyncDirOf(dbf_);
  return true;
}

FileFaultWatch::FileFaultWatch(Context& ctx, std::vector<std::string> files)
    : ctx_(ctx), handler_(ctx.error_handler()), files_(std::move(files)) {
  ctx_.set_error_handler([this](Context& c, const ErrorInfo& e) {
    ErrorResult r = handler_ ? handler_(c, e) : ErrorResult{};
    if (r.action == ErrorResult::Action::kRetry || !IsFileFault(e.gen_code) || !first_.empty())
      return r;
    // The fault itself was shown by the handler: the file is enough here.
    const std::string name = ShownName(e.filename);
    for (const std::string& f : files_)
      if (fs::NamesEqual(name, f)) first_ = name;
    return r;
  });
}

FileFaultWatch::~FileFaultWatch() { ctx_.set_error_handler(std::move(handler_)); }

}  // namespace velt
