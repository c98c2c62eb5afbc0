#pragma once

class QAbstractItemView;

namespace corvane::ui {

// A list with the keyboard focus and no current row shows no focus frame of its own (an empty list has
// no row to frame): this draws one around its viewport, so that a Tab stop on it can be seen. Call at the
// end of the view's paintEvent.
void DrawFocusWithoutCurrentRow(QAbstractItemView& view);

}  // namespace corvane::ui
