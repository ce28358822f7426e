// Two pseudo-terminals linked by socat: what is written to one is read from
// the other, both ways.  socat is started here and ended by its PID when
// the object goes.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"

class PtyPair {
 public:
  // Starts socat when it is installed and waits (at most 5 s) for both
  // terminals.
  PtyPair() {
    const std::string socat = FindProgram("socat");
    if (socat.empty()) return;
    installed_ = true;
    first_ = dir_.File("first");
    second_ = dir_.File("second");
    socat_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{socat, "PTY,raw,echo=0,link=" + first_, "PTY,raw,echo=0,link=" + second_},
        true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(first_) && std::filesystem::exists(second_)) {
        ready_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // False only when socat is not installed.
  bool Installed() const { return installed_; }
  // Both terminals exist.
  bool Ready() const { return ready_; }
  const std::string& First() const { return first_; }
  const std::string& Second() const { return second_; }

 private:
  TempDir dir_;
  bool installed_ = false;
  bool ready_ = false;
  std::string first_;
  std::string second_;
  std::unique_ptr<ChildProcess> socat_;
};
