#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "protocol/RecordParser.h"
#include "support/ExampleMessages.h"
#include "support/FakeReplyView.h"

namespace corvane::protocol {
namespace {

using testing::Elements;
using testing::EndElement;
using testing::Record;
using testing::SubFields;
using Row = testing::FakeReplyView::FolderRow;

// One-byte strings, because "a" + RS with a plain char would move a pointer instead of joining
// text.
const std::string Soh(1, SOH);
const std::string Stx(1, STX);
const std::string Gs(1, GS);
const std::string Rs(1, RS);

// Everything the record parser can change, in one text, so a test can show that nothing changed.
std::string Describe(const testing::FakeReplyView& view, const model::DeviceTable& devices) {
    // The brackets keep an empty text apart from a missing one: an empty item prints as [] and a
    // missing item prints nothing.
    std::ostringstream out;
    out << "items:";
    for (const std::string& item : view.deviceItems) {
        out << " [" << item << ']';
    }
    out << "\nselected: " << view.selectedIndex << "\nfields:";
    for (const std::string& field : view.fields) {
        out << " [" << field << ']';
    }
    for (const Row& row : view.folderRows) {
        out << "\nrow [" << row.caption << ']';
        for (const std::string& item : row.subItems) {
            out << " [" << item << ']';
        }
    }
    for (const model::TDeviceInfo& d : devices.Entries()) {
        out << "\nentry [" << d.Address << "] [" << d.Name << "] [" << d.LanIP << "] [" << d.LanMac << "] ["
            << d.WanIP << "] [" << d.WanMac << "] [" << d.AccessUrl << "] " << d.DetailsKnown;
        for (const model::TUsbInfo& f : d.Folders) {
            out << "\n  folder [" << f.Folder << "] [" << f.Space << "] [" << f.FreeSpace << ']';
        }
    }
    return out.str();
}

// Positions in view.deviceItems and in devices.Entries() run in step, which is what lets a
// selected index name a table entry.
class RecordParser : public ::testing::Test {
  protected:
    // True means the records were gone through, including unknown, skipped or dropped ones. False
    // means a record lacked a part it needs, such as a DEVICE without element 1 or a LAN without a
    // second sub-field, and the remainder was given up.
    bool Parse(std::string_view recordPart, bool applyDetailRecords = true) {
        return ParseReplyRecords(recordPart, view, devices, applyDetailRecords);
    }

    // Two listed devices, the second selected: detail records must land on it alone.
    void ListTwoDevicesAndSelectTheSecond() {
        // Starting from an empty view and table lets a loop call this once per case. A failed
        // ASSERT in here leaves only this helper, not the test that called it.
        view = {};
        devices.Clear();
        ASSERT_TRUE(Parse(Elements({Record("DEVICE", "First"), Record("IP", "192.168.1.10"), EndElement})));
        ASSERT_TRUE(Parse(Elements({Record("DEVICE", "Second"), Record("IP", "192.168.1.20"), EndElement})));
        view.selectedIndex = 1;
    }

    // Fixed at index 1 whatever view.selectedIndex says, so a test that moves the selection has to
    // index the table itself. at() throws if the setup listed fewer than two devices.
    const model::TDeviceInfo& Selected() const { return devices.Entries().at(1); }

    std::string State() const { return Describe(view, devices); }

    testing::FakeReplyView view;
    model::DeviceTable devices;
};

// Listing a device neither selects it nor marks its details known. Address and LanIP start out
// with the same value, and only a later LAN record makes them differ.
TEST_F(RecordParser, AScanReplyListsTheDevice) {
    EXPECT_TRUE(Parse(Elements({Record("DEVICE", "Store1"), Record("IP", "192.168.1.20"), EndElement})));

    EXPECT_EQ(view.deviceItems, std::vector<std::string>{"Store1"});
    EXPECT_EQ(view.selectedIndex, -1);
    ASSERT_EQ(devices.Count(), 1u);
    const model::TDeviceInfo& entry = devices.Entries()[0];
    EXPECT_EQ(entry.Name, "Store1");
    EXPECT_EQ(entry.Address, "192.168.1.20");
    EXPECT_EQ(entry.LanIP, "192.168.1.20");
    EXPECT_FALSE(entry.DetailsKnown);
    EXPECT_TRUE(entry.LanMac.empty() && entry.WanIP.empty() && entry.WanMac.empty() &&
                entry.AccessUrl.empty());
    EXPECT_TRUE(entry.Folders.empty());
}

// Elements count from 0, so the address comes from the second element wherever the DEVICE record
// stands. With IP "a" first and DEVICE "n" second, the device is both named "n" and reached at
// "n".
TEST_F(RecordParser, ADeviceIsReachedAtTheValueOfElementOneWhateverItHolds) {
    struct Case {
        const char* name;
        std::string recordPart;
        std::string address;
    };
    // The value is what follows the first STX, or the whole element when there is none: "ab", STX,
    // "cd" gives "cd", while "1.2", STX, "x" after the key's own STX stays whole. Neither the key
    // nor the form of the address is checked, so even the end element or an empty text is taken.
    const std::vector<Case> cases = {
        {"another key in element 1", Elements({Record("DEVICE", "n"), Record("ACCESS", "x"), EndElement}),
         "x"},
        {"the DEVICE record itself as element 1", Elements({Record("IP", "a"), Record("DEVICE", "n")}), "n"},
        {"an element with neither SOH nor STX", Elements({Record("DEVICE", "n"), "plain"}), "plain"},
        {"an element with STX but no SOH", Elements({Record("DEVICE", "n"), "ab" + Stx + "cd"}), "cd"},
        {"a value holding a further STX", Elements({Record("DEVICE", "n"), Record("IP", "1.2" + Stx + "x")}),
         "1.2" + Stx + "x"},
        {"the end element", Elements({Record("DEVICE", "n"), EndElement}), EndElement},
        {"an empty element", Elements({Record("DEVICE", "n"), ""}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = {};
        devices.Clear();
        EXPECT_TRUE(Parse(c.recordPart));
        ASSERT_EQ(devices.Count(), 1u);
        EXPECT_EQ(devices.Entries()[0].Name, "n");
        EXPECT_EQ(devices.Entries()[0].Address, c.address);
        EXPECT_EQ(devices.Entries()[0].LanIP, c.address);
    }
}

// The single record is element 0 and nothing follows it. List and table both stay empty, so the
// missing address has to be noticed before either of them is touched.
TEST_F(RecordParser, ADeviceWithoutElementOneGivesTheReplyUp) {
    EXPECT_FALSE(Parse(Record("DEVICE", "Store1")));
    EXPECT_TRUE(view.deviceItems.empty());
    EXPECT_EQ(devices.Count(), 0u);
}

TEST_F(RecordParser, ADeviceIsListedOncePerAddress) {
    const std::string reply =
        Elements({Record("DEVICE", "Store1"), Record("IP", "192.168.1.20"), EndElement});
    EXPECT_TRUE(Parse(reply));
    EXPECT_TRUE(Parse(reply));
    // Both DEVICE records of one reply take element 1 as their address; the second finds it listed.
    EXPECT_TRUE(Parse(
        Elements({Record("DEVICE", "Other"), Record("IP", "192.168.1.30"), Record("DEVICE", "Again")})));
    // Same name, other address: a second item with the same text.
    EXPECT_TRUE(Parse(Elements({Record("DEVICE", "Store1"), Record("IP", "192.168.1.40"), EndElement})));

    // A duplicate must be left out of both list and table. If it reached only one of them, the
    // later positions would no longer match and a selection would point at the wrong device.
    EXPECT_EQ(view.deviceItems, (std::vector<std::string>{"Store1", "Other", "Store1"}));
    ASSERT_EQ(devices.Count(), 3u);
    EXPECT_EQ(devices.Entries()[2].Address, "192.168.1.40");
}

// Its LAN record gives another address than the one it answers from: the device is still listed once,
// at the address it was listed at, however often it answers again.
TEST_F(RecordParser, ADeviceWhoseLanRecordMovedItsAddressIsNotListedAgain) {
    const std::string scanReply =
        Elements({Record("DEVICE", "Store1"), Record("IP", "192.168.1.20"), EndElement});
    ASSERT_TRUE(Parse(scanReply));
    view.selectedIndex = 0;
    ASSERT_TRUE(Parse(Elements({Record("LAN", SubFields({{"IP", "10.1.1.1"}, {"MAC", "m"}})), EndElement})));

    EXPECT_TRUE(Parse(scanReply));
    ASSERT_EQ(devices.Count(), 1u);
    EXPECT_EQ(devices.Entries()[0].LanIP, "10.1.1.1");
    EXPECT_EQ(devices.Entries()[0].Address, "192.168.1.20");
    EXPECT_TRUE(NamesListedDevice(scanReply, devices)) << "an answer repeating the device";
}

TEST_F(RecordParser, AGetReplyFillsTheFieldsTheFoldersAndTheSelectedEntry) {
    ListTwoDevicesAndSelectTheSecond();
    // A copy, not a reference, so the comparison at the end sees the values from before the reply.
    const model::TDeviceInfo first = devices.Entries()[0];

    EXPECT_TRUE(Parse(testing::ExampleGetRecordPart()));

    // The four fields stand in the order LAN IP, LAN MAC, WAN IP, WAN MAC.
    EXPECT_EQ(view.fields, (std::array<std::string, 4>{"192.168.1.20", "00:11:22:33:44:55", "10.0.0.7",
                                                       "00:11:22:33:44:56"}));
    EXPECT_EQ(view.folderRows,
              (std::vector<Row>{{"Public", {"931.5 GB", "512.0 GB"}}, {"Media", {"931.5 GB", "512.0 GB"}}}));
    const model::TDeviceInfo& entry = Selected();
    EXPECT_EQ(entry.AccessUrl, "http://192.168.1.20/");
    EXPECT_TRUE(entry.DetailsKnown);
    EXPECT_EQ(entry.LanIP, "192.168.1.20");
    EXPECT_EQ(entry.LanMac, "00:11:22:33:44:55");
    EXPECT_EQ(entry.WanIP, "10.0.0.7");
    EXPECT_EQ(entry.WanMac, "00:11:22:33:44:56");
    ASSERT_EQ(entry.Folders.size(), 2u);
    EXPECT_EQ(entry.Folders[1].Folder, "Media");
    EXPECT_EQ(entry.Folders[1].Space, "931.5 GB");
    EXPECT_EQ(entry.Folders[1].FreeSpace, "512.0 GB");
    EXPECT_EQ(devices.Entries()[0].LanIP, first.LanIP);
    EXPECT_FALSE(devices.Entries()[0].DetailsKnown);
    EXPECT_TRUE(devices.Entries()[0].Folders.empty());
}

// The second pass writes the same texts over the fields, and its folders are skipped because their
// captions are already among the rows.
TEST_F(RecordParser, TheSameGetReplyTwiceChangesNothingMore) {
    ListTwoDevicesAndSelectTheSecond();
    ASSERT_TRUE(Parse(testing::ExampleGetRecordPart()));
    const std::string once = State();
    EXPECT_TRUE(Parse(testing::ExampleGetRecordPart()));
    EXPECT_EQ(State(), once);
}

TEST_F(RecordParser, RecordsThatAreNotReadChangeNothing) {
    ListTwoDevicesAndSelectTheSecond();
    const std::string before = State();
    // A key is the exact bytes between SOH and STX, so letter case and a trailing space count, and
    // an element missing either mark has no usable key. An IP record is read only as element 1 of
    // a reply with a DEVICE record. None of these makes the parser give up.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"an empty record part", ""},
        {"empty elements only", "\x03\x03"},
        {"keys in lower case", Elements({Record("device", "x"), Record("IP", "y"), Record("access", "u")})},
        {"a key with a trailing space", Record("ACCESS ", "u")},
        {"a record without STX has an empty key", Soh + "ACCESS"},
        {"a keyed element without SOH", "ACCESS" + Stx + "u"},
        {"an IP record alone", Record("IP", "192.168.1.99")},
        {"records after a leading end element", Elements({EndElement, Record("ACCESS", "u")})},
    };
    for (const auto& [name, recordPart] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Parse(recordPart));
        EXPECT_EQ(State(), before);
    }
}

// EOT followed by "x" is an ordinary element without a known key, so the ACCESS record after it
// still applies. The bare EOT then ends the reading, and the WAN record behind it leaves both the
// table and the field empty.
TEST_F(RecordParser, OnlyAnElementOfTheSingleByteEotEndsTheRecordPart) {
    ListTwoDevicesAndSelectTheSecond();
    EXPECT_TRUE(Parse(
        Elements({EndElement + "x", Record("ACCESS", "u"), EndElement, Record("WAN", "a" + Rs + "b")})));
    EXPECT_EQ(Selected().AccessUrl, "u");
    EXPECT_TRUE(Selected().WanIP.empty());
    EXPECT_TRUE(view.Field(DetailField::WanIp).empty());
}

TEST_F(RecordParser, DetailRecordsWithoutASelectedDeviceAreSkippedWhileDevicesStillApply) {
    struct Case {
        const char* name;
        int selection;
        bool applyDetailRecords;
    };
    // The first two cases have no table entry to write to; 7 stays past the end even once Third
    // makes three entries. In the last case the selection is valid, so the flag alone holds the
    // detail records back.
    const std::vector<Case> cases = {
        {"no item selected", -1, true},
        {"a selection past the table's end", 7, true},
        {"detail records held back by the caller", 1, false},
    };
    const std::string device = Elements({Record("DEVICE", "Third"), Record("IP", "192.168.1.30")});
    const std::string reply =
        Elements({device, Record("ACCESS", "http://x/"), Record("LAN", "a" + Rs + "b"),
                  Record("WAN", "c" + Rs + "d"), Record("HDDSPACE", "FOLDER" + Gs + "f"), EndElement});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListTwoDevicesAndSelectTheSecond();
        view.selectedIndex = c.selection;
        ASSERT_TRUE(Parse(device));
        const std::string deviceAlone = State();

        ListTwoDevicesAndSelectTheSecond();
        view.selectedIndex = c.selection;
        EXPECT_TRUE(Parse(reply, c.applyDetailRecords));
        EXPECT_EQ(State(), deviceAlone);
        EXPECT_EQ(devices.Count(), 3u);
    }
}

// The value is split at RS, and each part's text is what follows its first GS, or the whole part
// without one. The first text becomes the IP and the second the MAC, whatever their names; a third
// is ignored. So "IP", GS, "a", GS, "b", RS, "MAC", GS, "c" gives "a", GS, "b" and "c".
TEST_F(RecordParser, LanAndWanTakeTheirSubFieldsByPosition) {
    struct Case {
        const char* name;
        std::string value;
        std::string ip;
        std::string mac;
    };
    const std::vector<Case> cases = {
        {"named sub-fields", SubFields({{"IP", "10.0.0.7"}, {"MAC", "00:11"}}), "10.0.0.7", "00:11"},
        {"empty names", SubFields({{"", "a"}, {"", "b"}}), "a", "b"},
        {"sub-fields without GS", "a" + Rs + "b", "a", "b"},
        {"a third sub-field", SubFields({{"IP", "a"}, {"MAC", "b"}, {"X", "c"}}), "a", "b"},
        {"a text holding GS", SubFields({{"IP", "a" + Gs + "b"}, {"MAC", "c"}}), "a" + Gs + "b", "c"},
        {"empty texts empty the fields", SubFields({{"IP", ""}, {"MAC", ""}}), "", ""},
    };
    ListTwoDevicesAndSelectTheSecond();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling the fields first makes the last case mean something: empty texts must overwrite
        // earlier values, not just leave empty fields empty.
        ASSERT_TRUE(Parse(testing::ExampleGetRecordPart()));
        EXPECT_TRUE(Parse(Elements({Record("LAN", c.value), Record("WAN", c.value)})));
        EXPECT_EQ(view.fields, (std::array<std::string, 4>{c.ip, c.mac, c.ip, c.mac}));
        EXPECT_EQ(Selected().LanIP, c.ip);
        EXPECT_EQ(Selected().LanMac, c.mac);
        EXPECT_EQ(Selected().WanIP, c.ip);
        EXPECT_EQ(Selected().WanMac, c.mac);
    }
}

TEST_F(RecordParser, LanOrWanWithoutASecondSubFieldGivesUpAfterTheIpField) {
    for (const auto& [key, ipField] :
         {std::pair{"LAN", DetailField::LanIp}, std::pair{"WAN", DetailField::WanIp}}) {
        SCOPED_TRACE(key);
        ListTwoDevicesAndSelectTheSecond();
        ASSERT_TRUE(Parse(testing::ExampleGetRecordPart()));
        const std::string before = State();
        // Kept so that the one expected change can be undone below and everything else compared as
        // a single text.
        const std::string ipBefore = view.Field(ipField);

        EXPECT_FALSE(Parse(Elements({Record(key, "IP" + Gs + "1.2.3.4"), Record("ACCESS", "later")})));

        EXPECT_EQ(view.Field(ipField), "1.2.3.4");
        // Apart from the IP field nothing changed: not the MAC field, not the table, not the later ACCESS.
        view.fields[static_cast<std::size_t>(ipField)] = ipBefore;
        EXPECT_EQ(State(), before);
    }
}

TEST_F(RecordParser, HddspaceAddsARowAndAFolderFilledBySubFieldName) {
    struct Case {
        const char* name;
        std::string value;
        Row row;
        model::TUsbInfo folder;
    };
    // The row and the table entry are filled by different rules. The row takes FOLDER as its
    // caption and appends SPACE and FREE texts as they arrive; the entry stores each by name, in
    // the order folder, space, free space. FREE "1 GB" before SPACE "9 GB" thus gives the columns
    // 1 GB, 9 GB, but Space 9 GB and FreeSpace 1 GB.
    const std::vector<Case> cases = {
        {"FREE before SPACE fills the columns in arrival order",
         SubFields({{"FOLDER", "P"}, {"FREE", "1 GB"}, {"SPACE", "9 GB"}}),
         {"P", {"1 GB", "9 GB"}},
         {"P", "9 GB", "1 GB"}},
        {"no FOLDER sub-field", SubFields({{"SPACE", "9"}, {"FREE", "1"}}), {"", {"9", "1"}}, {"", "9", "1"}},
        {"a name twice appends twice and keeps the later text",
         SubFields({{"FOLDER", "a"}, {"SPACE", "1"}, {"SPACE", "2"}}),
         {"a", {"1", "2"}},
         {"a", "2", ""}},
        {"no known name still adds an empty row and folder",
         SubFields({{"SIZE", "9"}, {"folder", "a"}}),
         {"", {}},
         {"", "", ""}},
        {"only the first GS splits a sub-field",
         SubFields({{"FOLDER", "a" + Gs + "b"}}),
         {"a" + Gs + "b", {}},
         {"a" + Gs + "b", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListTwoDevicesAndSelectTheSecond();
        EXPECT_TRUE(Parse(Record("HDDSPACE", c.value)));
        EXPECT_EQ(view.folderRows, std::vector<Row>{c.row});
        // ASSERT rather than EXPECT, because the checks below index the first folder.
        ASSERT_EQ(Selected().Folders.size(), 1u);
        EXPECT_EQ(Selected().Folders[0].Folder, c.folder.Folder);
        EXPECT_EQ(Selected().Folders[0].Space, c.folder.Space);
        EXPECT_EQ(Selected().Folders[0].FreeSpace, c.folder.FreeSpace);
    }
}

// The text compared is that of the first sub-field even if it is not named FOLDER, and it is
// compared with the captions of the rows on show. With "Public" first and FOLDER "Other" second,
// the record is skipped as Public and Other is never added.
TEST_F(RecordParser, AFolderAlreadyShownIsSkippedByTheTextOfTheFirstSubField) {
    ListTwoDevicesAndSelectTheSecond();
    ASSERT_TRUE(Parse(Record("HDDSPACE", SubFields({{"FOLDER", "Public"}, {"SPACE", "1"}}))));
    // Compared as "2", which no caption matches, so the row is added. The last case below needs
    // its empty caption to match against.
    ASSERT_TRUE(Parse(Record("HDDSPACE", SubFields({{"SPACE", "2"}}))));  // a row with an empty caption
    const std::string before = State();
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"the same FOLDER again", SubFields({{"FOLDER", "Public"}, {"SPACE", "3"}})},
        {"a first sub-field without GS is the name whole", "Public" + Rs + "FOLDER" + Gs + "Other"},
        {"the first sub-field counts whatever its name", SubFields({{"X", "Public"}, {"FOLDER", "Other"}})},
        {"an empty first text matches the empty caption", SubFields({{"FOLDER", ""}, {"SPACE", "4"}})},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Parse(Record("HDDSPACE", value)));
        EXPECT_EQ(State(), before);
    }

    // The rows decide, not the table: rows rebuilt empty take the folder again.
    view.folderRows.clear();
    EXPECT_TRUE(Parse(Record("HDDSPACE", SubFields({{"FOLDER", "Public"}}))));
    // Public, the folder with the empty name, and Public once more: clearing the rows does not
    // empty the table, which keeps the repeated name.
    EXPECT_EQ(Selected().Folders.size(), 3u);
}

// After setting an address, a MAC or a folder caption, the parser stores what the view gives back,
// so "caf" plus 0xE9 ends up in the table as "caf?".
TEST_F(RecordParser, TheTableKeepsWhatTheControlsShowReadBack) {
    ListTwoDevicesAndSelectTheSecond();
    // A control that cannot show bytes above 127, as a narrow code page would.
    view.shownAs = [](const std::string& text) {
        std::string shown = text;
        for (char& c : shown) {
            // Where char is signed, 0xE9 is negative and would not compare above 127 without the
            // cast.
            c = static_cast<unsigned char>(c) > 127 ? '?' : c;
        }
        return shown;
    };

    EXPECT_TRUE(Parse(Elements({Record("LAN", SubFields({{"IP", "caf\xE9"}, {"MAC", "\xFF"}})),
                                Record("HDDSPACE", SubFields({{"FOLDER", "caf\xE9"}, {"SPACE", "\xE9"}}))})));

    EXPECT_EQ(Selected().LanIP, "caf?");
    EXPECT_EQ(Selected().LanMac, "?");
    ASSERT_EQ(Selected().Folders.size(), 1u);
    EXPECT_EQ(Selected().Folders[0].Folder, "caf?");
    // The space texts are stored as received, not read back.
    EXPECT_EQ(Selected().Folders[0].Space, "\xE9");
}

// The flag depends on an ACCESS record being there, not on its value, so an empty one counts too.
// The other records fill in data but leave the flag alone, which means a device can have folders
// and addresses while its details still count as unknown.
TEST_F(RecordParser, OnlyAnAccessRecordMarksTheDetailsKnown) {
    struct Case {
        const char* name;
        std::string record;
        bool known;
    };
    const std::vector<Case> cases = {
        {"ACCESS", Record("ACCESS", "http://192.168.1.20/"), true},
        {"an empty ACCESS", Record("ACCESS", ""), true},
        {"LAN", Record("LAN", SubFields({{"IP", "192.168.1.20"}, {"MAC", "00:11:22:33:44:55"}})), false},
        {"WAN", Record("WAN", SubFields({{"IP", "10.0.0.7"}, {"MAC", "00:11:22:33:44:56"}})), false},
        {"HDDSPACE", Record("HDDSPACE", SubFields({{"FOLDER", "Public"}, {"SPACE", "1 GB"}})), false},
        {"access in lower case", Record("access", "http://192.168.1.20/"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListTwoDevicesAndSelectTheSecond();
        EXPECT_TRUE(Parse(Elements({c.record, EndElement})));
        EXPECT_EQ(Selected().DetailsKnown, c.known);
        EXPECT_FALSE(devices.Entries().at(0).DetailsKnown);
    }
}

// Anyone who reads the broadcast token can invent devices and folders without end: each one over its
// bound is dropped and reported, while devices and folders already kept still answer as before.
TEST_F(RecordParser, DevicesAndFoldersOverTheirBoundsAreDroppedAndReported) {
    // The number alone makes each address new, for example "10.0.7" for 7. The text need not be a
    // valid IP address, and the shared name does not matter.
    const auto device = [](const std::string& name, std::size_t number) {
        return Elements({Record("DEVICE", name), Record("IP", "10.0." + std::to_string(number)), EndElement});
    };
    const auto folder = [](std::size_t number) {
        return Record("HDDSPACE", SubFields({{"FOLDER", "f" + std::to_string(number)}, {"SPACE", "1 GB"}}));
    };
    for (std::size_t number = 0; number < MaxDevicesPerSearch; ++number) {
        ASSERT_TRUE(Parse(device("Kept", number)));
    }
    EXPECT_TRUE(Parse(device("Kept", 0)));  // already listed: no drop
    EXPECT_TRUE(view.dropped.empty());
    // The first number not used above, so this is a new device arriving at a full table. Dropping
    // it is not giving up: Parse still returns true.
    EXPECT_TRUE(Parse(device("Over", MaxDevicesPerSearch)));
    EXPECT_EQ(devices.Count(), MaxDevicesPerSearch);
    EXPECT_EQ(view.deviceItems.size(), MaxDevicesPerSearch);
    EXPECT_EQ(view.dropped, std::vector<Bound>{Bound::DevicesPerSearch});

    view.selectedIndex = 0;
    std::string records;
    for (std::size_t number = 0; number < MaxFoldersPerDevice; ++number) {
        records += folder(number) + ETX;
    }
    ASSERT_TRUE(Parse(records));
    // Exactly MaxFoldersPerDevice folders fit, so the only report is still the one for the device.
    EXPECT_EQ(view.dropped.size(), 1u);
    // Folder 0 is already shown and is skipped without a report, so only the new folder adds one
    // to the dropped list.
    EXPECT_TRUE(Parse(Elements({folder(0), folder(MaxFoldersPerDevice), Record("ACCESS", "http://x/")})));
    EXPECT_EQ(devices.Entries()[0].Folders.size(), MaxFoldersPerDevice);
    EXPECT_EQ(view.folderRows.size(), MaxFoldersPerDevice);
    EXPECT_EQ(view.dropped, (std::vector<Bound>{Bound::DevicesPerSearch, Bound::FoldersPerDevice}));
    EXPECT_TRUE(devices.Entries()[0].DetailsKnown);  // the rest of the reply still applies

    // The bound is per device: another one, shown with its own rows, takes folders.
    view.selectedIndex = 1;
    // The rows still show the first device's folders; left in place, they would make folder 0
    // count as already shown and it would be skipped.
    view.folderRows.clear();
    EXPECT_TRUE(Parse(folder(0)));
    EXPECT_EQ(devices.Entries()[1].Folders.size(), 1u);
}

}  // namespace
}  // namespace corvane::protocol
