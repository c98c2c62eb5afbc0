#pragma once

#include <QString>

namespace corvane::ui {

// Whether corvane(1) was installed with the program: beside it, in the share/man of its prefix. A build
// run from its build folder has none, and points to the README instead.
bool ManualPageInstalled();

// The notice that no device answered, in a language, with where to read on.
QString NoAnswerNoticeText(int language, bool manualInstalled);

}  // namespace corvane::ui
