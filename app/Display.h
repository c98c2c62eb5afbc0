#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvane::app {

// Why the window cannot be shown, told before Qt tries: Qt's own answer to a missing display is an abort
// with advice to reinstall. None when a display is named, or Qt is asked for a platform that needs none
// (offscreen, for one), or the command line gives Qt a platform or a display of its own (-platform NAME,
// -display NAME), which Qt then tries.
using Environment = std::function<std::string(const char* name)>;
std::optional<std::string> MissingDisplay(const Environment& environment, int argc = 0,
                                          const char* const* argv = nullptr);
std::string FromProcessEnvironment(const char* name);

// While the application object connects to the display: a display that was named but cannot be reached
// ends the program with one line and status 1 instead of Qt's abort. Qt's own lines about it are held
// back; the first of them is told in that line. Ended by the guard's end.
class DisplayConnectionGuard {
  public:
    DisplayConnectionGuard();
    ~DisplayConnectionGuard();
    DisplayConnectionGuard(const DisplayConnectionGuard&) = delete;
    DisplayConnectionGuard& operator=(const DisplayConnectionGuard&) = delete;
};

}  // namespace corvane::app
