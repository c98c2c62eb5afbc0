#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "ui/MessageBoxes.h"

namespace corvane::testing {

// Boxes answered in advance: each one is recorded and closed at once, as if the user had pressed its
// only button.
class FakeMessageBoxes : public ui::MessageBoxes {
  public:
    enum class Kind { Plain, Error, MessageDialog };
    struct Shown {
        Kind kind;
        QString caption;  // the message dialog's own caption; empty for the two boxes
        QString text;
    };

    void ShowPlainMessage(const QString& text) override { Record({Kind::Plain, {}, text}); }
    void ShowError(const QString& text) override { Record({Kind::Error, {}, text}); }
    void ShowMessageDialog(const QString& caption, const QString& text) override {
        Record({Kind::MessageDialog, caption, text});
    }

    std::vector<Shown> shown;
    // Runs while a box is open, as the box's modal loop would run pending work.
    std::function<void()> whileOpen;

  private:
    void Record(Shown box) {
        shown.push_back(std::move(box));
        if (whileOpen) {
            whileOpen();
        }
    }
};

}  // namespace corvane::testing
