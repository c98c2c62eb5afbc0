// corvane-cli forget: a remembered device, or every one, taken out of what corvane-cli remembers.
#include <cstdio>

#include "cli/DeviceMemory.h"
#include "cli/ExitStatus.h"
#include "cli/commands/Command.h"
#include "cli/output/Terminal.h"

namespace corvane::cli {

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
    if (memory.Unread()) {
        return OutputNotWritten;  // the warning told why; nothing could be looked up or forgotten
    }
    if (!all) {
        if (NamedOnce(memory.Known(), typed).empty()) {
            Write(stderr,
                  QStringLiteral("corvane-cli: no remembered device is \"%1\".\n").arg(Escaped(typed)));
            return NothingAnswered;
        }
    }
    std::size_t forgotten = 0;
    const bool saved = memory.Save([&](memory::KnownDevices& devices) {
        forgotten = all ? devices.Entries().size() : ForgetNamed(devices, typed);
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
