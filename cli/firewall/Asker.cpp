#include "cli/firewall/Asker.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace corvane::cli::firewall {
namespace {

// A uid or gid as sudo and pkexec write it: decimal digits only, below the kernel's invalid id.
std::optional<std::uint32_t> IdOf(const char* text) {
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || value > 0xfffffffeULL) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    }
    if (value >= 0xffffffffULL) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

struct Account {
    QString name;
    std::optional<gid_t> gid;
};

Account AccountOf(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return {};
    }
    return {QString::fromLocal8Bit(entry.pw_name), entry.pw_gid};
}

}  // namespace

QString Asker::Text() const {
    QString who = name.isEmpty() ? QStringLiteral("uid %1").arg(uid)
                                 : QStringLiteral("%1 (uid %2, gid %3)").arg(name).arg(uid).arg(gid);
    if (name.isEmpty()) {
        who += QStringLiteral(" (gid %1)").arg(gid);
    }
    return through.isEmpty() ? who : QStringLiteral("%1, who ran doctor through %2").arg(who, through);
}

Asker AskerOf(uid_t euid, gid_t egid, const char* sudoUid, const char* sudoGid, const char* pkexecUid) {
    Asker asker;
    asker.uid = euid;
    asker.gid = egid;
    if (euid == 0) {
        const std::optional<std::uint32_t> sudo = IdOf(sudoUid);
        const std::optional<std::uint32_t> pkexec = IdOf(pkexecUid);
        if (sudo) {
            asker.uid = *sudo;
            asker.through = QStringLiteral("sudo");
        } else if (pkexec) {
            asker.uid = *pkexec;
            asker.through = QStringLiteral("pkexec");
        }
        if (sudoUid != nullptr && *sudoUid != '\0' && !sudo) {
            asker.ignored = QStringLiteral("SUDO_UID");
        } else if (!sudo && pkexecUid != nullptr && *pkexecUid != '\0' && !pkexec) {
            asker.ignored = QStringLiteral("PKEXEC_UID");
        }
    }
    const Account account = AccountOf(asker.uid);
    asker.name = account.name;
    if (asker.through == QLatin1String("sudo") && IdOf(sudoGid)) {
        asker.gid = *IdOf(sudoGid);
    } else if (!asker.through.isEmpty()) {
        asker.gid = account.gid.value_or(static_cast<gid_t>(asker.uid));
    }
    return asker;
}

Asker CurrentAsker() {
    return AskerOf(geteuid(), getegid(), std::getenv("SUDO_UID"), std::getenv("SUDO_GID"),
                   std::getenv("PKEXEC_UID"));
}

}  // namespace corvane::cli::firewall
