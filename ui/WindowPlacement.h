#pragma once

class QWidget;

namespace corvane::ui {

// Opens window, a top-level window not yet shown, centred on the screen that holds the mouse pointer
// (the primary screen when that is unknown), by its frame and never across two screens. The window
// manager tells the size of the frame only once the window is on screen, so until then the frame of
// another window of the program stands in for it, and the window is centred again by its real frame as
// soon as that is known, up to its first activation.
void CentreOnPointerScreen(QWidget& window);

}  // namespace corvane::ui
