// COM1 as one end of a socat pseudo-terminal pair, with python3-serial
// (tests/data/serial_peer.py) at the other end.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/uart.h"
#include "support/child_process.h"
#include "support/pty_pair.h"
#include "support/test_data.h"

// Bytes as lowercase hexadecimal digits, two per byte.
inline std::string HexBytes(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

class LinkedComPort {
 public:
  // COM1 names the first terminal of the pair (when socat runs).
  LinkedComPort() {
    if (pair_.Ready()) {
      setenv("KESTRIX_COM1", pair_.First().c_str(), 1);
      ResetSerialPorts();
    }
  }
  ~LinkedComPort() {
    ResetSerialPorts();
    unsetenv("KESTRIX_COM1");
  }
  LinkedComPort(const LinkedComPort&) = delete;
  LinkedComPort& operator=(const LinkedComPort&) = delete;

  bool Installed() const { return pair_.Installed(); }
  bool Ready() const { return pair_.Ready(); }

  // serial_peer.py on the far terminal: {mode, baud, ...} as the script
  // takes them after its port.
  std::unique_ptr<ChildProcess> StartPeer(const std::string& mode, const std::vector<std::string>& rest) {
    std::vector<std::string> argv = {"/usr/bin/python3", TestDataPath("serial_peer.py"), mode,
                                     pair_.Second()};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return std::make_unique<ChildProcess>(argv);
  }

 private:
  PtyPair pair_;
};
