#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

#include <exception>

#include "net/PortHolder.h"
#include "net/SocketError.h"
#include "protocol/ControlBytes.h"
#include "ui/AboutDialog.h"
#include "ui/AccessibleComboBox.h"
#include "ui/ArtworkPalette.h"
#include "ui/FolderCaptionIndex.h"
#include "ui/Fonts.h"
#include "ui/ImageButton.h"
#include "ui/MessageBoxes.h"
#include "ui/PictureRendering.h"
#include "ui/WindowPlacement.h"

namespace corvane::ui {

TfrmMain::TfrmMain(net::Endpoint& endpoint, MessageBoxes& boxes, net::AddressLister addresses,
                   net::TokenSource tokens, net::Clock& clock)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      IdUDPServer1(endpoint),
      boxes_(boxes),
      session_(endpoint, Memo1, Devices, *this, clock, std::move(addresses), std::move(tokens)) {
    session_.KeepTokensIn(ScanToken, DetailToken);
    session_.SetUnsentTokensMatch(true);
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(QString::fromUtf8(ApplicationTitle));
    setWindowIcon(IconAt(QStringLiteral(":/pictures/corvane.svg"), {16, 32, 64, 128}));
    setFont(TahomaFont(11));
    // Set before the controls are made, which take it from the window.
    setPalette(ArtworkPalette());
    setFixedSize(741, 573);
    InstallAccessibleComboBoxes();
    BuildControls();
    SetUpKeyboard();
    SetUpContextMenus();
    SetUpSearchTargets();
    folderCaptions_ = std::make_unique<FolderCaptionIndex>(UsbList);
    noAnswerWait_ = new QTimer(this);
    noAnswerWait_->setSingleShot(true);
    noAnswerWait_->setObjectName(QStringLiteral("NoAnswerWait"));
    activationFallback_ = new QTimer(this);
    activationFallback_->setSingleShot(true);
    activationFallback_->setInterval(1000);
    activationFallback_->setObjectName(QStringLiteral("ActivationFallback"));
    ConnectEvents();

    CentreOnPointerScreen(*this);
}

TfrmMain::~TfrmMain() {
    try {
        session_.OnAnswer({});
        IdUDPServer1.Deactivate();
    } catch (...) {
        // The program is ending; a socket that fails to close has nothing left to tell.
    }
}

void TfrmMain::ConnectEvents() {
    ConnectHandler(Btn_Refresh, &QAbstractButton::clicked, &TfrmMain::Btn_RefreshClick);
    ConnectHandler(Btn_About, &QAbstractButton::clicked, &TfrmMain::Btn_AboutClick);
    ConnectHandler(Btn_Quit, &QAbstractButton::clicked, &TfrmMain::Btn_QuitClick);
    ConnectHandler(List_Device, &ListBox::Click, &TfrmMain::List_DeviceClick);
    ConnectHandler(JvTimer1, &net::ClockTimer::timeout, &TfrmMain::JvTimer1Timer);
    ConnectHandler(Btn_Access, &QAbstractButton::clicked, &TfrmMain::Btn_AccessClick);
    ConnectHandler(Btn_Access, &ImageButton::PointerEntered, &TfrmMain::Btn_AccessMouseEnter);
    ConnectHandler(Btn_Access, &ImageButton::PointerLeft, &TfrmMain::Btn_AccessMouseLeave);
    ConnectHandler(Btn_FileShare, &QAbstractButton::clicked, &TfrmMain::Btn_FileShareClick);
    // What Btn_FileShare would open changes with the selected device, its LAN IP, the selected folder
    // row and the folder's name; whether it may open with Btn_Access.
    connect(Btn_Access, &ImageButton::EnabledChanged, this, &TfrmMain::UpdateFileShare);
    connect(Edt_LAN_IP, &QLineEdit::textChanged, this, &TfrmMain::UpdateFileShare);
    connect(List_Device, &QListWidget::itemSelectionChanged, this, &TfrmMain::UpdateFileShare);
    connect(UsbList, &QTableWidget::itemSelectionChanged, this, &TfrmMain::UpdateFileShare);
    connect(UsbList, &QTableWidget::itemChanged, this, &TfrmMain::UpdateFileShare);
    UsbList->installEventFilter(this);
    UpdateFileShare();
    // Raised when the user picks an item, the one already shown included; never by the program.
    ConnectHandler(Language_Combobox, &QComboBox::activated, &TfrmMain::Language_ComboboxChange);
    ConnectHandler(noAnswerWait_, &QTimer::timeout, &TfrmMain::NoAnswerWaitTimeout);
    ConnectHandler(activationFallback_, &QTimer::timeout, &TfrmMain::ActivationFallbackTimeout);
    session_.OnAnswer([this](const net::SearchSession::Answer& answer) { IdUDPServer1UDPRead(answer); });
}

bool TfrmMain::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Qt activates the window also when the user comes back from another program; only the very
    // first activation counts here, the later ones come from ActivateAfterOwnDialog.
    if (event->type() == QEvent::WindowActivate && !activationSeen_) {
        activationSeen_ = true;
        activationFallback_->stop();
        RunHandler([this] { FormActivate(); });
    }
    // A desktop that prevents focus stealing may show the window without ever activating it: then the
    // window activates itself once it has been on screen for a while (ActivationFallbackTimeout).
    if (event->type() == QEvent::Show && !activationSeen_) {
        activationFallback_->start();
    } else if (event->type() == QEvent::Hide) {
        activationFallback_->stop();
    }
    return handled;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == UsbList && event->type() == QEvent::KeyPress && !inTimedWait_) {
        return FolderRowKey(*static_cast<QKeyEvent*>(event));
    }
    if (event->type() == QEvent::ContextMenu) {
        for (QAbstractItemView* view :
             {static_cast<QAbstractItemView*>(List_Device), static_cast<QAbstractItemView*>(UsbList)}) {
            if (watched == view || watched == view->viewport()) {
                return ContextMenuAsked(*view, *static_cast<QContextMenuEvent*>(event));
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (inTimedWait_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmMain::RunHandler(const std::function<void()>& handler) {
    if (inTimedWait_) {
        return;
    }
    QString error;
    try {
        handler();
        return;
    } catch (const net::SocketError& failure) {
        error = QString::fromLocal8Bit(failure.what());
        // The endpoint's words leave out the port and who holds it, which the user needs to free it.
        if (failure.IsBindInUse()) {
            const std::uint16_t port = protocol::ProtocolPort;
            error +=
                QLatin1Char('\n') + (tellPortInUse_ ? tellPortInUse_(port) : net::PortInUseMessage(port));
        }
    } catch (const std::exception& failure) {
        error = QString::fromLocal8Bit(failure.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    try {
        boxes_.ShowError(ErrorBoxText(error));
    } catch (...) {
        // Nothing may leave an event handler, not even a box that failed to open.
    }
}

void TfrmMain::ActivateAfterOwnDialog() {
    QMetaObject::invokeMethod(
        this, [this] { RunHandler([this] { FormActivate(); }); }, Qt::QueuedConnection);
}

void TfrmMain::ShowMessageDialog(const QString& caption, const QString& text) {
    boxes_.ShowMessageDialog(caption, text);
    ActivateAfterOwnDialog();
}

void TfrmMain::Btn_AboutClick() {
    TfrmAbout::ShowAbout(this);
    ActivateAfterOwnDialog();
}

void TfrmMain::ForgetDevices() {
    noAnswerWait_->stop();
    List_Device->SetEmptyNotice({});
    List_Device->clear();
    Devices.Clear();
    // No device, no page to open: a search that then fails to bind leaves it so.
    Btn_Access->setEnabled(false);
    UsbList->setRowCount(0);
    session_.Forget();
    devicesDroppedTraced_ = false;
    foldersDroppedTraced_ = false;
}

}  // namespace corvane::ui
