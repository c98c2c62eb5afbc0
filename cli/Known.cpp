// corvane-cli known and forget: what corvane-cli remembers of the devices it has heard, and forgetting it.
#include <QDateTime>

#include <cstdio>

#include "cli/Command.h"
#include "cli/DeviceMemory.h"
#include "cli/ExitStatus.h"
#include "cli/Json.h"
#include "cli/Terminal.h"

namespace corvane::cli {
namespace {

void PrintKnown(const std::vector<memory::KnownDevice>& devices) {
    const Painter painter(stdout);
    std::vector<QStringList> rows = {{QStringLiteral("LAST SEEN"), QStringLiteral("ADDRESS"),
                                      QStringLiteral("INTERFACE"), QStringLiteral("MAC"),
                                      QStringLiteral("NAME")}};
    for (const memory::KnownDevice& device : devices) {
        // A device beyond a router is told by the target that reached it.
        rows.push_back(
            {QDateTime::fromSecsSinceEpoch(device.lastSeen).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             ShownOrDash(device.address),
             ShownOrDash(device.target.empty() ? device.interfaceName : device.target),
             ShownOrDash(device.mac), ShownOrDash(device.name)});
    }
    const QString table = AlignedColumns(rows);
    const qsizetype headingEnd = table.indexOf(QLatin1Char('\n'));
    Write(stdout, painter.Paint(table.left(headingEnd), Tone::Heading) + table.mid(headingEnd));
}

}  // namespace

void DeclareKnown(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Lists the devices that scan, details, watch, doctor and wake have heard, newest first: when each "
        "was last seen, its address, the interface it was heard on (or the target that reached it beyond "
        "a router), its LAN MAC when known, and its name. They are remembered in "
        "$XDG_STATE_HOME/corvane/known-devices (by default ~/.local/state/corvane/known-devices)."));
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print them as a JSON array.")});
}

int RunKnown(const QCommandLineParser& parser) {
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError("known takes no argument: " + Quoted(parser.positionalArguments().front()));
    }
    const DeviceMemory memory;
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
        PrintKnown(devices);
    }
    return Done;
}

void DeclareForget(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Forgets the remembered device DEVICE (its name, address or MAC), or every one."));
    parser.addPositionalArgument(QStringLiteral("DEVICE"),
                                 QStringLiteral("A remembered device's name, address or MAC."));
    parser.addOption({QStringLiteral("all"), QStringLiteral("Forget every remembered device.")});
}

int RunForget(const QCommandLineParser& parser) {
    const bool all = parser.isSet(QStringLiteral("all"));
    if (all && !parser.positionalArguments().isEmpty()) {
        throw UsageError("forget --all takes no DEVICE: " + Quoted(parser.positionalArguments().front()));
    }
    const QString typed = all ? QString() : DeviceArgument(parser);
    DeviceMemory memory;
    if (!all) {
        if (NamedOnce(memory.Known(), typed).empty()) {
            Write(stderr,
                  QStringLiteral("corvane-cli: no remembered device is \"%1\".\n").arg(Escaped(typed)));
            return NothingAnswered;
        }
    }
    std::size_t forgotten = 0;
    const bool saved = memory.Save([&](memory::KnownDevices& devices) {
        forgotten = all ? devices.Entries().size()
                        : devices.Forget(typed.toLocal8Bit().toStdString(), NameMatching(typed));
        if (all) {
            devices.Clear();
        }
    });
    if (!saved) {
        return OutputNotWritten;
    }
    Write(stdout,
          QStringLiteral("Forgot %1 %2.\n").arg(forgotten).arg(forgotten == 1 ? "device" : "devices"));
    return Done;
}

}  // namespace corvane::cli
