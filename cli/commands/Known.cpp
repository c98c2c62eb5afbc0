// corvane-cli known: what corvane-cli remembers of the devices it has heard.
#include <cstdio>

#include "cli/DeviceMemory.h"
#include "cli/ExitStatus.h"
#include "cli/commands/Command.h"
#include "cli/output/Json.h"
#include "cli/output/Tables.h"
#include "cli/output/Terminal.h"

namespace corvane::cli {

void DeclareKnown(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Lists the devices that scan, details, watch, doctor and wake have heard, newest first: when each "
        "was last seen, its address (and the address its answer came from, where that is another), the "
        "interface it was heard on (or the target that reached it beyond a router), its LAN MAC when known, "
        "and its name. They are remembered in "
        "$XDG_STATE_HOME/corvane/known-devices (by default ~/.local/state/corvane/known-devices)."));
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print them as a JSON array.")});
}

int RunKnown(const QCommandLineParser& parser) {
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError("known takes no argument: " + Quoted(parser.positionalArguments().front()));
    }
    const DeviceMemory memory;
    if (memory.Unread()) {
        return OutputNotWritten;  // neither an empty list nor "no device" would be true
    }
    const std::vector<memory::KnownDevice> devices = memory.Known().NewestFirst();
    if (parser.isSet(QStringLiteral("json"))) {
        std::vector<JsonValue> elements;
        for (const memory::KnownDevice& device : devices) {
            elements.push_back(KnownDeviceJson(device));
        }
        Write(stdout, JsonValue::Array(std::move(elements)).Indented() + QLatin1Char('\n'));
    } else if (devices.empty()) {
        Write(stderr, QStringLiteral("corvane-cli: no device is remembered.\n"));
    } else {
        Write(stdout, KnownTable(devices, Painter(stdout)));
    }
    return Done;
}

}  // namespace corvane::cli
