// The one result convention below the screens' own calls: a step either
// succeeded or failed with a reason, in words a caller can print as they stand
// ("walk.png: No such file or directory"), so that no caller works the reason
// out again. The kit's drawing and input calls keep their 0 / -1, and the list
// file's operations their 0 / 1 / 3, since the screens are written against those.
#pragma once

#include <string>
#include <utility>

class [[nodiscard]] Status {
 public:
  static Status success() { return Status(); }
  static Status failure(std::string reason) {
    Status status;
    status.failed_ = true;
    status.reason_ = std::move(reason);
    return status;
  }

  bool ok() const { return !failed_; }
  // Empty on success.
  const std::string& reason() const { return reason_; }

 private:
  bool failed_ = false;
  std::string reason_;
};
