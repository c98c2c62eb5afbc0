#pragma once

#include <cstddef>
#include <string>

namespace corvane::protocol {

enum class DetailField { LanIp, LanMac, WanIp, WanMac };

// The scan token is broadcast, so anyone on the network can answer with as many invented devices and
// folders as it likes. Far beyond any real network, these many are kept; the rest are dropped. The
// folder bound counts the rows shown: a device's table entry gathers the folders of every query
// that was answered while its details stayed unknown.
inline constexpr std::size_t MaxDevicesPerSearch = 4096;
inline constexpr std::size_t MaxFoldersPerDevice = 4096;
enum class Bound { DevicesPerSearch, FoldersPerDevice };

// What the record parser may touch of the main window: the device list, the four address fields and
// the folder rows. The window implements it over its widgets; tests implement it over plain containers.
// Texts cross this interface as the bytes a device sent.
class ReplyView {
  public:
    virtual ~ReplyView() = default;

    // The item index selected in the device list, or -1 when none is.
    virtual int SelectedDeviceIndex() const = 0;
    // Appends an item to the device list for the device of that name at that address (the address its
    // reply gives); the selection does not change.
    virtual void AppendDeviceItem(const std::string& name, const std::string& address) = 0;

    virtual void SetDetailField(DetailField field, const std::string& text) = 0;
    // The field's text read back from the control, as bytes.
    virtual std::string DetailFieldText(DetailField field) const = 0;

    // True when a folder row's caption stands for exactly these bytes (not merely the same text shown).
    virtual bool HasFolderRow(const std::string& caption) const = 0;
    // How many folder rows are shown.
    virtual std::size_t FolderRowCount() const = 0;
    // Appends an empty row and returns its index.
    virtual int AppendFolderRow() = 0;
    virtual void SetFolderRowCaption(int row, const std::string& caption) = 0;
    // The row's caption read back from the control, converted to bytes.
    virtual std::string FolderRowCaption(int row) const = 0;
    // Appends the next sub-item (second column, then third) to the row.
    virtual void AppendFolderRowSubItem(int row, const std::string& text) = 0;

    // A new device or folder was dropped because as many as the bound allows are already kept. A view
    // that keeps no trace has nothing to do.
    virtual void DroppedOverBound(Bound /*bound*/) {}
};

}  // namespace corvane::protocol
