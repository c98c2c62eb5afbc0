#include "cli/firewall/Tools.h"

#include <QProcess>
#include <QStandardPaths>

#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace corvane::cli::firewall {

QString FindTool(const QString& name) {
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

QString ToolMessage(const QString& errors) {
    QStringList lines;
    for (const QString& line : errors.split(QLatin1Char('\n'))) {
        const QString text = line.simplified();
        if (!text.isEmpty() && !text.startsWith(QLatin1String("Command failed ")) && !lines.contains(text)) {
            lines << text;
        }
    }
    return lines.join(QStringLiteral("; "));
}

ToolRun RunTool(const QString& program, const QStringList& arguments, const QByteArray& input,
                int namespaceFd) {
    ToolRun run;
    if (program.isEmpty()) {
        run.errors = QStringLiteral("not installed");
        return run;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.remove(QStringLiteral("LANGUAGE"));  // gettext reads it before LC_ALL
    process.setProcessEnvironment(environment);
    const pid_t parent = getpid();
    process.setChildProcessModifier([namespaceFd, parent] {
        // A tool that outlives doctor would hold the private copy's namespace open; doctor may have
        // died before the death signal was asked for.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(126);
        }
        if (namespaceFd >= 0 && setns(namespaceFd, CLONE_NEWNET) != 0) {
            _exit(126);
        }
    });
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        run.errors = process.errorString();
        return run;
    }
    if (!input.isEmpty()) {
        process.write(input);
    }
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(20000);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    run.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (!finished) {
        run.errors = QStringLiteral("%1 gave no answer within 20 s").arg(program);
    } else if (!run.ok && run.errors.isEmpty()) {
        run.errors = process.exitCode() == 126 && namespaceFd >= 0
                         ? QStringLiteral("cannot enter the private copy's network")
                         : QStringLiteral("%1 ended with status %2").arg(program).arg(process.exitCode());
    }
    return run;
}

}  // namespace corvane::cli::firewall
