#include "protocol/RecordParser.h"

#include <cstddef>
#include <optional>
#include <string>

#include "protocol/ControlBytes.h"
#include "protocol/PieceCursor.h"

namespace corvane::protocol {

namespace {

using namespace std::string_view_literals;

// What follows the first `separator`, or the whole text when there is none: the value of an element
// (after STX) and the text of a sub-field (after GS) are both read this way.
std::string_view AfterFirst(std::string_view text, char separator) {
    const std::size_t at = text.find(separator);
    return at == std::string_view::npos ? text : text.substr(at + 1);
}

// The bytes before the first `separator`, or the empty text when there is none (a record without STX
// has an empty key, a sub-field without GS an empty name).
std::string_view BeforeFirst(std::string_view text, char separator) {
    const std::size_t at = text.find(separator);
    return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
}

std::string_view RecordKey(std::string_view record) {
    return BeforeFirst(record.substr(1), STX);
}
std::string_view ElementValue(std::string_view element) {
    return AfterFirst(element, STX);
}
std::string_view SubFieldName(std::string_view subField) {
    return BeforeFirst(subField, GS);
}
std::string_view SubFieldText(std::string_view subField) {
    return AfterFirst(subField, GS);
}

// A device's address is the value of element 1 of the record part, whatever that element is; none
// when the record part has a single element.
std::optional<std::string_view> DeviceAddress(std::string_view recordPart) {
    PieceCursor elements(recordPart, ETX);
    std::string_view element;
    elements.Next(element);
    if (!elements.Next(element)) {
        return std::nullopt;
    }
    return ElementValue(element);
}

class RecordApplier {
  public:
    RecordApplier(std::string_view recordPart, ReplyView& view, model::DeviceTable& devices,
                  bool applyDetailRecords)
        : recordPart_(recordPart), view_(view), devices_(devices), applyDetailRecords_(applyDetailRecords) {}

    bool Run() {
        PieceCursor elements(recordPart_, ETX);
        for (std::string_view element; elements.Next(element);) {
            if (element == "\x04"sv) {
                return true;
            }
            if (element.empty() || element.front() != SOH) {
                continue;
            }
            if (!Apply(RecordKey(element), ElementValue(element))) {
                return false;
            }
        }
        return true;
    }

  private:
    // False when the reply is given up.
    bool Apply(std::string_view key, std::string_view value) {
        if (key == "DEVICE"sv) {
            return ApplyDevice(value);
        }
        // Detail records describe the selected device, so they go nowhere without one. The selection is
        // read per record: a record never changes it, but the window owns it.
        const bool isDetail = key == "ACCESS"sv || key == "LAN"sv || key == "WAN"sv || key == "HDDSPACE"sv;
        if (!isDetail || !applyDetailRecords_) {
            return true;
        }
        const int selected = view_.SelectedDeviceIndex();
        if (devices_.At(selected) == nullptr) {
            return true;
        }
        if (key == "ACCESS"sv) {
            devices_.SetAccess(selected, std::string(value));
            return true;
        }
        if (key == "LAN"sv) {
            return ApplyAddresses(selected, value, DetailField::LanIp, DetailField::LanMac,
                                  &model::DeviceTable::SetLan);
        }
        if (key == "WAN"sv) {
            return ApplyAddresses(selected, value, DetailField::WanIp, DetailField::WanMac,
                                  &model::DeviceTable::SetWan);
        }
        ApplyFolder(selected, value);
        return true;
    }

    bool ApplyDevice(std::string_view name) {
        const std::optional<std::string_view> address = DeviceAddress(recordPart_);
        if (!address) {
            return false;
        }
        if (devices_.IsKnownAddress(*address)) {
            return true;
        }
        if (devices_.Count() >= MaxDevicesPerSearch) {
            view_.DroppedOverBound(Bound::DevicesPerSearch);
            return true;
        }
        std::string nameText(name);
        std::string addressText(*address);
        view_.AppendDeviceItem(nameText, addressText);
        devices_.Append(std::move(nameText), std::move(addressText));
        return true;
    }

    using AddressSetter = void (model::DeviceTable::*)(int, std::string, std::string);

    // LAN and WAN take their two sub-fields by position. The table stores what the fields show, read
    // back, so it always agrees with the window; without a second sub-field only the IP field changes.
    bool ApplyAddresses(int selected, std::string_view value, DetailField ipField, DetailField macField,
                        AddressSetter store) {
        PieceCursor subFields(value, RS);
        std::string_view subField;
        subFields.Next(subField);
        view_.SetDetailField(ipField, std::string(SubFieldText(subField)));
        if (!subFields.Next(subField)) {
            return false;
        }
        view_.SetDetailField(macField, std::string(SubFieldText(subField)));
        (devices_.*store)(selected, view_.DetailFieldText(ipField), view_.DetailFieldText(macField));
        return true;
    }

    // One shared folder. A folder already shown is skipped; the check uses the first sub-field's text,
    // whatever its name, because devices send FOLDER first.
    void ApplyFolder(int selected, std::string_view value) {
        PieceCursor subFields(value, RS);
        std::string_view subField;
        subFields.Next(subField);
        if (view_.HasFolderRow(std::string(SubFieldText(subField)))) {
            return;
        }
        if (view_.FolderRowCount() >= MaxFoldersPerDevice) {
            view_.DroppedOverBound(Bound::FoldersPerDevice);
            return;
        }
        devices_.AppendFolder(selected);
        const std::size_t folder = devices_.At(selected)->Folders.size() - 1;
        const int row = view_.AppendFolderRow();

        PieceCursor named(value, RS);
        while (named.Next(subField)) {
            const std::string_view name = SubFieldName(subField);
            const std::string_view text = SubFieldText(subField);
            if (name == "FOLDER"sv) {
                view_.SetFolderRowCaption(row, std::string(text));
                devices_.FolderAt(selected, folder).Folder = view_.FolderRowCaption(row);
            } else if (name == "SPACE"sv) {
                view_.AppendFolderRowSubItem(row, std::string(text));
                devices_.FolderAt(selected, folder).Space = text;
            } else if (name == "FREE"sv) {
                view_.AppendFolderRowSubItem(row, std::string(text));
                devices_.FolderAt(selected, folder).FreeSpace = text;
            }
        }
    }

    std::string_view recordPart_;
    ReplyView& view_;
    model::DeviceTable& devices_;
    bool applyDetailRecords_;
};

}  // namespace

bool ParseReplyRecords(std::string_view recordPart, ReplyView& view, model::DeviceTable& devices,
                       bool applyDetailRecords) {
    return RecordApplier(recordPart, view, devices, applyDetailRecords).Run();
}

bool NamesListedDevice(std::string_view recordPart, const model::DeviceTable& devices) {
    const std::optional<ListedDevice> device = DeviceToList(recordPart);
    return device && devices.IsKnownAddress(device->address);
}

std::optional<ListedDevice> DeviceToList(std::string_view recordPart) {
    PieceCursor elements(recordPart, ETX);
    for (std::string_view element; elements.Next(element) && element != "\x04"sv;) {
        if (!element.empty() && element.front() == SOH && RecordKey(element) == "DEVICE"sv) {
            const std::optional<std::string_view> address = DeviceAddress(recordPart);
            if (!address) {
                return std::nullopt;
            }
            return ListedDevice{ElementValue(element), *address};
        }
    }
    return std::nullopt;
}

}  // namespace corvane::protocol
