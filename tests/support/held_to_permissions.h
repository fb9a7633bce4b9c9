// Root reads any file: while one lives, the calling thread gives up the
// right to pass over permissions (keeping it among those it may take back)
// and is held to a file's owner's permissions, as any user is. A test of a
// file that cannot be read takes its read permission away and holds the
// thread that reads it to that, in place of a child process of another user.
#pragma once
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fmtest {

class HeldToPermissions {
 public:
  HeldToPermissions() {
    if (geteuid() != 0) return;
    if (syscall(SYS_capget, &head_, saved_) != 0) return;
    __user_cap_data_struct caps[2] = {saved_[0], saved_[1]};
    for (__user_cap_data_struct& c : caps) c.effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    held_ = syscall(SYS_capset, &head_, caps) == 0;
  }
  ~HeldToPermissions() {
    if (held_) syscall(SYS_capset, &head_, saved_);
  }
  HeldToPermissions(const HeldToPermissions&) = delete;
  HeldToPermissions& operator=(const HeldToPermissions&) = delete;

 private:
  __user_cap_header_struct head_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool held_ = false;
};

}  // namespace fmtest
