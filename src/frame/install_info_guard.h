#pragma once
// A job that writes drawing files uses the installation record's header templates as its
// working storage; it keeps the whole record aside for its run and puts it back at the end,
// however the run ends.
#include "frame/config.h"

namespace hp {

class InstallInfoGuard {
  public:
    InstallInfoGuard() : saved_(TheInstallInfo()) {}
    ~InstallInfoGuard() { TheInstallInfo() = saved_; }
    InstallInfoGuard(const InstallInfoGuard&) = delete;
    InstallInfoGuard& operator=(const InstallInfoGuard&) = delete;

  private:
    InstallInfo saved_;
};

}  // namespace hp
