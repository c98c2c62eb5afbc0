#pragma once

class QAbstractItemView;
class QKeyEvent;

namespace corvane::ui {

// When the focus comes into an item view that has no current item, Qt makes the first one current
// without selecting it, so the first Down would move on and select the second. In a view where nothing
// is selected, Up or Down selects the current item instead (the first, after Tab). True when the key was
// taken so.
bool SelectCurrentOnFirstArrow(QAbstractItemView& view, const QKeyEvent& key);

}  // namespace corvane::ui
