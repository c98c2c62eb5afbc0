#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/DeviceTable.h"
#include "model/TraceLog.h"
#include "net/Clock.h"
#include "net/Endpoint.h"
#include "net/QueryTimes.h"
#include "net/SearchSession.h"
#include "net/SendingSequences.h"
#include "net/ShareOpener.h"
#include "protocol/ReplyView.h"
#include "ui/ListBox.h"
#include "ui/MenuTexts.h"

class QAbstractItemView;
class QComboBox;
class QContextMenuEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTableWidget;
class QTimer;

namespace corvane::ui {

class ImageButton;
class FolderCaptionIndex;
class MessageBoxes;
class Picture;

// Corvane's only permanent window. It owns all of the program's state and wires the endpoint, the
// reply checks and parser, and the dialogs together.
class TfrmMain : public QWidget, private protocol::ReplyView {
    Q_OBJECT
  public:
    // The endpoint, the boxes and the clock must outlive the window. addresses and tokens default to
    // the local interface list and the time of day; clock, which times the search's copies, the Refresh
    // wait and the detail query's ticks, to the system's.
    TfrmMain(net::Endpoint& endpoint, MessageBoxes& boxes, net::AddressLister addresses = {},
             net::TokenSource tokens = {}, net::Clock& clock = net::SystemClock());
    ~TfrmMain() override;

    // How long each of the 101 steps of the Refresh wait lasts; tests shorten it.
    void SetRefreshStepDelay(std::chrono::milliseconds delay) { refreshStepDelay_ = delay; }
    // The interval of JvTimer1's ticks, 200 ms; tests shorten it.
    void SetDetailTickInterval(std::chrono::milliseconds interval);
    // How long the first search waits for an answer before the empty device list says that none came,
    // about three seconds; tests shorten it.
    void SetFirstSearchWait(std::chrono::milliseconds wait) { firstSearchWait_ = wait; }
    // Whether the notice that no device answered points to the manual page or to the README; found out
    // beside the program unless tests say.
    void SetManualPageInstalled(bool installed) { manualPageInstalled_ = installed; }
    // How long the window stays on screen without being activated before it runs its first activation
    // itself, about a second; tests shorten it.
    void SetActivationFallbackDelay(std::chrono::milliseconds delay);
    // What hands an address to the desktop and calls back with what came of it, on the window's thread.
    using AddressOpener =
        std::function<void(const QString& address, std::function<void(const net::ShareOpening&)> done)>;
    // What opens a device's management page, given the exact text the desktop's opener gets: the
    // desktop's default handler (OpenWithDesktop) unless tests put their own.
    void SetUrlOpener(AddressOpener opener) { openUrl_ = std::move(opener); }
    // What opens a share address in a file manager: the desktop's file manager, else gio, else xdg-open
    // (net::OpenShare), unless tests put their own.
    void SetShareOpener(AddressOpener opener) { openShare_ = std::move(opener); }
    // What tells who holds the port that the endpoint could not bind, as corvane-cli tells it: the
    // holders found in /proc (net::PortInUseMessage) unless tests put their own.
    using PortInUseTeller = std::function<QString(std::uint16_t port)>;
    void SetPortInUseTeller(PortInUseTeller teller) { tellPortInUse_ = std::move(teller); }
    // How "Search another network…" looks host names up; the system's resolver unless tests put their
    // own.
    void SetHostLookup(net::HostLookup lookup);
    // Whether copies of the latest search's request are still to go.
    bool SearchRepeating() const { return session_.Repeating(); }
    // How many answers read during the Refresh wait are waiting to be listed after it.
    std::size_t AnswersHeldInWait() const { return session_.HeldAnswers(); }

    // The window's state, named as the rest of the program knows it.
    QString ActivatedFlag;  // "Y" once the first activation has run to its end
    std::string ScanToken;
    std::string DetailToken;
    std::uint32_t ListenPort = 0;
    std::int32_t TickCount = 0;
    bool DetailMode = false;
    std::uint8_t LanguageIndex = 0;
    model::DeviceTable Devices;  // index-aligned with the items of List_Device
    model::TraceLog Memo1;       // the hidden trace: never shown, nobody reads it

    // The controls, each also findable by its name as objectName. Null until BuildControls makes them,
    // which looks controls up among these members while it is still filling them in.
    Picture* Image1 = nullptr;
    Picture* Image2 = nullptr;
    Picture* Image3 = nullptr;
    ImageButton* Btn_Refresh = nullptr;
    ImageButton* Btn_Access = nullptr;
    ImageButton* Btn_FileShare = nullptr;
    ImageButton* Btn_About = nullptr;
    ImageButton* Btn_Quit = nullptr;
    QLabel* Lab_Refresh_List = nullptr;
    QLabel* Lab_Access_via_web = nullptr;
    QLabel* Lab_File_Share = nullptr;
    QLabel* Lab_About = nullptr;
    QLabel* Lab_Quit = nullptr;
    QLabel* Lab_Basic_Information = nullptr;
    QLabel* Lab_WAN_IP = nullptr;
    QLabel* Lab_WAN_MAC = nullptr;
    QLabel* Lab_LAN_IP = nullptr;
    QLabel* Lab_LAN_MAC = nullptr;
    QLabel* Lab_Language = nullptr;
    QWidget* Line001 = nullptr;
    QWidget* Line002 = nullptr;
    QWidget* Line003 = nullptr;
    QWidget* Line004 = nullptr;
    QWidget* Line005 = nullptr;
    QLineEdit* Edt_WAN_IP = nullptr;
    QLineEdit* Edt_WAN_MAC = nullptr;
    QLineEdit* Edt_LAN_IP = nullptr;
    QLineEdit* Edt_LAN_MAC = nullptr;
    QGroupBox* GBX_Device_List = nullptr;
    ListBox* List_Device = nullptr;
    QGroupBox* GBX_USB_Information = nullptr;
    QTableWidget* UsbList = nullptr;
    QComboBox* Language_Combobox = nullptr;
    QProgressBar* JvProgressBar1 = nullptr;
    net::ClockTimer* JvTimer1 = nullptr;
    net::Endpoint& IdUDPServer1;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    class TimedWaitHold;

    void BuildControls();
    // Sizes a caption label to its text, never below its designed size; call after changing the text.
    void FitLabelToText(QLabel* label);
    // Moves the two lists below their group boxes' captions where a caption's glyphs need more room than
    // designed (the Chinese ones); call after changing a caption.
    void FitListsBelowCaptions();
    void ConnectEvents();

    // Event handlers.
    void FormActivate();
    void Btn_QuitClick();
    void Btn_RefreshClick();
    void Btn_AboutClick();
    // What the read handler does after the search session has checked an answer and read its records.
    void IdUDPServer1UDPRead(const net::SearchSession::Answer& answer);
    void List_DeviceClick();
    void JvTimer1Timer();
    void Btn_AccessClick();
    void Btn_AccessMouseEnter();
    void Btn_AccessMouseLeave();
    void Btn_FileShareClick();
    void Language_ComboboxChange();
    void NoAnswerWaitTimeout();
    void ActivationFallbackTimeout();
    void SearchAnotherNetwork();

    // Runs an event handler; an error that escapes it is shown in the error box and goes no further.
    // While the Refresh wait lasts no handler runs: a command given meanwhile is dropped.
    void RunHandler(const std::function<void()>& handler);
    template <typename Sender, typename Signal>
    void ConnectHandler(Sender* sender, Signal signal, void (TfrmMain::*handler)());
    // Focus comes back to the window when one of its own dialogs closes: that is an activation.
    void ActivateAfterOwnDialog();

    // The entry of Devices at the list's selected item, or nullptr when there is none.
    const model::TDeviceInfo* SelectedDevice() const;
    void ShowKnownDetails(const model::TDeviceInfo& device);
    // The management page opened by the desktop, if it is a web address; a box says why not otherwise.
    void OpenManagementPage(const QString& address);

    // The share address of a device's folder, or of the list of its shares for an empty folder; none
    // without a device at deviceIndex or a LAN IP of it.
    std::optional<QString> ShareAddressOf(int deviceIndex, const QString& folder) const;
    // The name a folder row shows, edited in place or as received.
    QString FolderRowName(int row) const;
    // The row of UsbList that is selected, or -1.
    int SelectedFolderRow() const;
    // What Btn_FileShare opens: the selected device's selected folder, or all of its shares.
    std::optional<QString> FileShareAddress() const;
    // Btn_FileShare follows Btn_Access, where there is an address to open; its tooltip is that address.
    void UpdateFileShare();
    // Hands a share address to the file manager; where none could open it, a box shows the address.
    void OpenShare(const QString& address);
    // The box that tells that nothing on the desktop could open an address, with the address to type in;
    // told during the Refresh wait, it comes after the wait, as the window's other boxes do.
    void TellNotOpened(const MenuText& text, const QString& address);
    void ShowNotOpened(const MenuText& text, const QString& address);
    // Return or Enter on a folder row; true when the key is taken.
    bool FolderRowKey(const QKeyEvent& key);

    // The context menus of List_Device and UsbList, opened by the pointer or the keyboard.
    void SetUpContextMenus();
    bool ContextMenuAsked(QAbstractItemView& view, const QContextMenuEvent& asked);
    void SelectRowOfMenu(QAbstractItemView& view, int row);
    QMenu* NewContextMenu(const char* name);
    void AddMenuEntry(QMenu& menu, const MenuText& text, bool enabled, std::function<void()> action);
    void ShowDeviceMenu(int row, const QPoint& at);
    void ShowFolderMenu(int row, const QPoint& at);
    // Disables List_Device for a detail query, and enables it again; a list that had the focus gets
    // it back.
    void LockDeviceList();
    void UnlockDeviceList();
    // Ctrl+L for "Search another network…".
    void SetUpSearchTargets();
    // The focus chain through the lists, the selector and the image buttons, and the buttons' shortcuts.
    void SetUpKeyboard();
    // Rewrites the sixteen captions in a language, and the accessible names that follow them.
    void SetCaptions(int language);
    // Gives every control a user works with the caption that names it on screen.
    void NameControlsByCaptions();
    QString NoAnswerNoticeIn(int language) const;

    void ShowMessageDialog(const QString& caption, const QString& text);
    void ShowDiskNotice();
    // Empties the device list, the device table and the folder rows together, and takes away the notice
    // that no device answered, with its pending wait.
    void ForgetDevices();
    // Waits for wait, then tells inside the device list that no device answered, if none has.
    void AwaitAnswers(std::chrono::milliseconds wait);

    // protocol::ReplyView over the device list, the four address fields and the folder rows.
    int SelectedDeviceIndex() const override;
    void AppendDeviceItem(const std::string& name, const std::string& address) override;
    void SetDetailField(protocol::DetailField field, const std::string& text) override;
    std::string DetailFieldText(protocol::DetailField field) const override;
    bool HasFolderRow(const std::string& caption) const override;
    std::size_t FolderRowCount() const override;
    int AppendFolderRow() override;
    void SetFolderRowCaption(int row, const std::string& caption) override;
    std::string FolderRowCaption(int row) const override;
    void AppendFolderRowSubItem(int row, const std::string& text) override;
    void DroppedOverBound(protocol::Bound bound) override;
    QLineEdit* DetailFieldEdit(protocol::DetailField field) const;

    MessageBoxes& boxes_;
    // The search with its copies, until a device is selected or the search is replaced, and the detail
    // query.
    net::SearchSession session_;
    std::unique_ptr<FolderCaptionIndex> folderCaptions_;  // the captions of UsbList, for the folder test
    std::chrono::milliseconds refreshStepDelay_{100};
    std::chrono::milliseconds firstSearchWait_ = net::SearchListenTime;
    std::optional<bool> manualPageInstalled_;
    QTimer* noAnswerWait_ = nullptr;        // single-shot: no timer runs while the window is idle
    QTimer* activationFallback_ = nullptr;  // single-shot, from the first show until the first activation
    AddressOpener openUrl_;
    AddressOpener openShare_;
    PortInUseTeller tellPortInUse_;
    net::HostLookup hostLookup_;
    // What was last typed into "Search another network…", for the rest of the run.
    QString targetsTyped_;
    // Whether the trace already tells of devices, or of folders, dropped over their bound in this search.
    bool devicesDroppedTraced_ = false;
    bool foldersDroppedTraced_ = false;
    bool activationSeen_ = false;
    bool listLentFocus_ = false;     // List_Device had the focus when a detail query locked it
    QPointer<QWidget> focusLentTo_;  // where Qt moved that focus
    bool inTimedWait_ = false;
    // Addresses that nothing could open, told during the Refresh wait, with their box's text.
    std::vector<std::pair<const MenuText*, QString>> notOpened_;
};

template <typename Sender, typename Signal>
void TfrmMain::ConnectHandler(Sender* sender, Signal signal, void (TfrmMain::*handler)()) {
    connect(sender, signal, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
}

}  // namespace corvane::ui
