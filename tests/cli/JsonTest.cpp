// corvane-cli's JSON: every character a terminal acts on escaped, keys in the documented order, and one
// rule for what a device did not give.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "CaseName.h"
#include "cli/output/Json.h"

namespace corvane::cli {
namespace {

struct StringCase {
    const char* what;
    const char* text;  // UTF-8
    const char* json;
};

class JsonStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonStringTest, EveryCharacterATerminalActsOnIsEscaped) {
    EXPECT_EQ(JsonString(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().json)
        << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringTest,
    ::testing::Values(
        StringCase{"plain text and Chinese stay", "Storage-1 书房", "\"Storage-1 书房\""},
        StringCase{"a quote and a backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        StringCase{"C0 controls, escape included", "a\x1b[31m\n\t", "\"a\\u001b[31m\\u000a\\u0009\""},
        StringCase{"DEL", "a\x7f", "\"a\\u007f\""},
        StringCase{"C1 controls: CSI alone starts a sequence", "\u0085\u009b2J", "\"\\u0085\\u009b2J\""},
        StringCase{"bidirectional overrides and isolates", "\u202e\u202a\u2066\u2069",
                   "\"\\u202e\\u202a\\u2066\\u2069\""},
        StringCase{"zero-width characters", "a\u200b\u200db", "\"a\\u200b\\u200db\""},
        StringCase{"line and paragraph separators", "a\u2028b\u2029", "\"a\\u2028b\\u2029\""},
        StringCase{"a private character beyond the first plane, as a surrogate pair", "\U000F0000",
                   "\"\\udb80\\udc00\""},
        StringCase{"an emoji stays as it is", "\U0001F600", "\"\U0001F600\""}),
    testing::CaseName());

// Made of code units: Qt's UTF-8 decoder drops a byte-order mark.
TEST(JsonEscapeTest, TheByteOrderMarkIsEscaped) {
    EXPECT_EQ(JsonString(QStringLiteral("a") + QChar(0xFEFF) + QStringLiteral("b")).toStdString(),
              "\"a\\ufeffb\"");
}

model::TDeviceInfo Storage() {
    model::TDeviceInfo device;
    device.Name = "Storage-1";
    device.Address = device.LanIP = "192.168.1.20";
    device.LanMac = "00:11:22:33:44:55";
    device.AccessUrl = "http://192.168.1.20/";
    device.Folders.push_back({"Public", "931.5 GB", ""});
    return device;
}

TEST(JsonShapeTest, DetailsAreOneDocumentInTheDocumentedOrderAndLayout) {
    // No WAN record, no free space: null, as every text that is not known. The answer came from another
    // address than the one its records name, and both are told.
    model::TDeviceInfo device = Storage();
    device.Heard.SenderIP = "192.168.1.30";
    EXPECT_EQ(DetailsJson(device).Indented().toStdString(),
              "{\n"
              "  \"name\": \"Storage-1\",\n"
              "  \"address\": \"192.168.1.20\",\n"
              "  \"sender\": \"192.168.1.30\",\n"
              "  \"lan\": {\n"
              "    \"ip\": \"192.168.1.20\",\n"
              "    \"mac\": \"00:11:22:33:44:55\"\n"
              "  },\n"
              "  \"wan\": {\n"
              "    \"ip\": null,\n"
              "    \"mac\": null\n"
              "  },\n"
              "  \"access\": \"http://192.168.1.20/\",\n"
              "  \"folders\": [\n"
              "    {\n"
              "      \"name\": \"Public\",\n"
              "      \"space\": \"931.5 GB\",\n"
              "      \"free\": null,\n"
              "      \"share\": \"smb://192.168.1.20/Public\"\n"
              "    }\n"
              "  ]\n"
              "}");
}

TEST(JsonShapeTest, ADeviceNamedByItsAddressWithoutFoldersHasANullNameAndNoFolders) {
    model::TDeviceInfo device;
    device.Address = device.LanIP = "192.168.1.40";
    EXPECT_EQ(DetailsJson(device).Line().toStdString(),
              "{\"name\": null, \"address\": \"192.168.1.40\", \"sender\": null, \"lan\": {\"ip\": "
              "\"192.168.1.40\", \"mac\": null}, "
              "\"wan\": {\"ip\": null, \"mac\": null}, \"access\": null, \"folders\": []}");
}

TEST(JsonShapeTest, ScanLinesAreADeviceEachThenASummary) {
    EXPECT_EQ(FoundDeviceJson(Storage(), {QStringLiteral("eth0"), QStringLiteral("192.168.1.5")})
                  .Line()
                  .toStdString(),
              "{\"type\": \"device\", \"name\": \"Storage-1\", \"address\": \"192.168.1.20\", \"sender\": "
              "null, \"interface\": "
              "\"eth0\", "
              "\"local_address\": \"192.168.1.5\", \"new\": false, \"moved_from\": null}");
    EXPECT_EQ(FoundDeviceJson(Storage(), {}).Line().toStdString(),
              "{\"type\": \"device\", \"name\": \"Storage-1\", \"address\": \"192.168.1.20\", \"sender\": "
              "null, \"interface\": null, "
              "\"local_address\": null, \"new\": false, \"moved_from\": null}");
    EXPECT_EQ(FoundDeviceJson(Storage(), {}, {memory::Recognition::Kind::New, {}}).Line().toStdString(),
              "{\"type\": \"device\", \"name\": \"Storage-1\", \"address\": \"192.168.1.20\", \"sender\": "
              "null, \"interface\": "
              "null, \"local_address\": null, \"new\": true, \"moved_from\": null}");
    EXPECT_EQ(FoundDeviceJson(Storage(), {}, {memory::Recognition::Kind::Moved, "192.168.1.7"})
                  .Line()
                  .toStdString(),
              "{\"type\": \"device\", \"name\": \"Storage-1\", \"address\": \"192.168.1.20\", \"sender\": "
              "null, \"interface\": "
              "null, \"local_address\": null, \"new\": false, \"moved_from\": \"192.168.1.7\"}");
    EXPECT_EQ(ScanSummaryJson(2).Line().toStdString(), "{\"type\": \"summary\", \"devices\": 2}");
}

TEST(JsonTest, ARememberedDeviceHasItsKeysInOrderAndNullWhereNothingIsKnown) {
    memory::KnownDevice device{"", "192.168.1.20", "eth0", "", "Storage-1", 0, 86400};
    // The times are local, as watch's are, in whatever zone the test runs.
    const QString time = QStringLiteral(R"("\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d")");
    const auto expected = [&](const char* sender) {
        return QRegularExpression(QStringLiteral(R"(^\{"name": "Storage-1", "address": "192\.168\.1\.20", )"
                                                 R"("sender": %2, "interface": "eth0", "target": null, )"
                                                 R"("mac": null, "first_seen": %1, "last_seen": %1\}$)")
                                      .arg(time, QString::fromLatin1(sender)));
    };
    QString line = KnownDeviceJson(device).Line();
    EXPECT_TRUE(expected("null").match(line).hasMatch()) << line.toStdString();
    device.sender = "192.168.1.30";
    line = KnownDeviceJson(device).Line();
    EXPECT_TRUE(expected(R"("192\.168\.1\.30")").match(line).hasMatch()) << line.toStdString();
}

}  // namespace
}  // namespace corvane::cli
