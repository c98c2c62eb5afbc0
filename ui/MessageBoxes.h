#pragma once

#include <QString>

namespace corvane::ui {

// The caption of every box the program shows, and its application name.
inline constexpr char ApplicationTitle[] = "Corvane";

// The boxes that the main window opens. They stand behind this interface so that tests can answer
// them in advance instead of running a modal loop.
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;

    // Modal; the application title as caption, the text, no icon, one OK button, centred on the screen.
    virtual void ShowPlainMessage(const QString& text) = 0;
    // The same with an error icon. The text is shown as given; ErrorBoxText makes it.
    virtual void ShowError(const QString& text) = 0;
    // The program's own message dialog (TfrmErrorMessage); returns when the user has closed it.
    virtual void ShowMessageDialog(const QString& caption, const QString& text) = 0;
};

// The boxes on the desktop. Every text is shown as plain text: none of it is ever read as markup.
class DesktopMessageBoxes : public MessageBoxes {
  public:
    void ShowPlainMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    void ShowMessageDialog(const QString& caption, const QString& text) override;
};

// The error box's text for an error message: a full stop is added when the last character sorts after
// ".", as letters and digits do; a message that ends in ".", ")" or a line break stays as it is.
QString ErrorBoxText(const QString& message);

}  // namespace corvane::ui
