#pragma once
// Windows only: a file held open by "another program" that shares nothing, so it is there but
// cannot be opened, read or replaced. It stands in for a file without read rights, which
// Windows tests cannot make with POSIX permission bits. No <windows.h> here: its macros would
// rename the framework's profile calls in the tests that include this.

#include <string>

namespace tolvik::testkit {

class HeldFile {
  public:
    explicit HeldFile(const std::string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    void release();

  private:
    void* handle_;
};

}  // namespace tolvik::testkit
