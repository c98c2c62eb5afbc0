#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "protocol/ReplyView.h"

namespace corvane::protocol {

// The record parser's view over plain containers: device items, a selection the caller sets, the four
// address fields and the folder rows. The command line reads replies through it, and tests stand it in
// for the window.
class PlainReplyView : public ReplyView {
  public:
    struct FolderRow {
        std::string caption;
        std::vector<std::string> subItems;
        bool operator==(const FolderRow&) const = default;
    };

    std::vector<std::string> deviceItems;
    int selectedIndex = -1;
    std::array<std::string, 4> fields;  // indexed by DetailField
    std::vector<FolderRow> folderRows;
    std::vector<Bound> dropped;  // every drop over a bound, in order
    // What a control makes of the bytes it is given, as its conversion to shown text and back would.
    // Unset, every text is kept as given; a test sets it to stand in for a lossy code page.
    std::function<std::string(const std::string&)> shownAs;

    const std::string& Field(DetailField field) const { return fields[Slot(field)]; }

    int SelectedDeviceIndex() const override { return selectedIndex; }
    void AppendDeviceItem(const std::string& name, const std::string& /*address*/) override {
        deviceItems.push_back(Shown(name));
    }

    void SetDetailField(DetailField field, const std::string& text) override {
        fields[Slot(field)] = Shown(text);
    }
    std::string DetailFieldText(DetailField field) const override { return Field(field); }

    bool HasFolderRow(const std::string& caption) const override {
        const std::string shown = Shown(caption);
        return std::any_of(folderRows.begin(), folderRows.end(),
                           [&](const FolderRow& row) { return row.caption == shown; });
    }
    std::size_t FolderRowCount() const override { return folderRows.size(); }
    int AppendFolderRow() override {
        folderRows.emplace_back();
        return static_cast<int>(folderRows.size()) - 1;
    }
    void SetFolderRowCaption(int row, const std::string& caption) override {
        folderRows.at(static_cast<std::size_t>(row)).caption = Shown(caption);
    }
    std::string FolderRowCaption(int row) const override {
        return folderRows.at(static_cast<std::size_t>(row)).caption;
    }
    void DroppedOverBound(Bound bound) override { dropped.push_back(bound); }
    void AppendFolderRowSubItem(int row, const std::string& text) override {
        folderRows.at(static_cast<std::size_t>(row)).subItems.push_back(Shown(text));
    }

  private:
    static std::size_t Slot(DetailField field) { return static_cast<std::size_t>(field); }
    std::string Shown(const std::string& text) const { return shownAs ? shownAs(text) : text; }
};

}  // namespace corvane::protocol
