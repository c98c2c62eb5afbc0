#pragma once

namespace corvane::ui {

// On Linux Qt names a drop-down list by its current item, so assistive tools that look the language
// selector up by its name would find it under whichever language is picked. From this call on, a
// drop-down list that the user cannot type into is named by its accessible name and gives its current
// item as its value; its items stay reachable as its child list.
void InstallAccessibleComboBoxes();

}  // namespace corvane::ui
