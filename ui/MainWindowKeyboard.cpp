// The window by keyboard alone: the focus chain and the image buttons' shortcuts.
#include <QComboBox>
#include <QKeySequence>
#include <QShortcut>
#include <QStringList>
#include <QTableWidget>

#include <array>
#include <initializer_list>

#include "ui/ImageButton.h"
#include "ui/MainWindow.h"

namespace corvane::ui {

void TfrmMain::SetUpKeyboard() {
    // Tab visits these in this order; a disabled or hidden button is passed over, the address fields
    // are reached by the pointer only.
    const std::array<QWidget*, 8> chain = {List_Device, UsbList,       Language_Combobox, Btn_Refresh,
                                           Btn_Access,  Btn_FileShare, Btn_About,         Btn_Quit};
    for (std::size_t i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
    // The window opens with the focus in the device list, the start of the chain.
    List_Device->setFocus();

    struct Keys {
        ImageButton* button;
        std::initializer_list<QKeySequence> sequences;
    };
    const std::array<Keys, 4> shortcuts = {{
        {Btn_Refresh, {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}},
        {Btn_FileShare, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {Btn_About, {QKeySequence(Qt::Key_F1)}},
        {Btn_Quit, {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
    }};
    for (const Keys& keys : shortcuts) {
        QStringList names;
        for (const QKeySequence& sequence : keys.sequences) {
            auto* shortcut = new QShortcut(sequence, this);
            // A held key acts once: a Refresh or an About box per repeat would queue up behind it.
            shortcut->setAutoRepeat(false);
            // A click as by the pointer: a disabled button ignores it, and the window's handler runs.
            connect(shortcut, &QShortcut::activated, keys.button, &QAbstractButton::click);
            names << sequence.toString(QKeySequence::NativeText);
        }
        // A screen reader tells the keys with the button; its tooltip stays its own.
        keys.button->setAccessibleDescription(names.join(QStringLiteral(", ")));
    }
}

}  // namespace corvane::ui
