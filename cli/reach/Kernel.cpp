#include "cli/reach/Kernel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/firewall/Tools.h"
#include "net/HostAddress.h"

namespace corvane::cli::reach {
namespace {

using firewall::FindTool;
using firewall::RunTool;

net::Ipv4 Address(const QString& text) {
    const auto address = net::ParseDottedQuad(text.toStdString());
    return address.value_or(net::Ipv4());
}

QString Text(net::Ipv4 address) {
    return QString::fromStdString(Dotted(address));
}

QJsonArray Array(const QByteArray& json) {
    return QJsonDocument::fromJson(json).array();
}

// "10.66.1.0/24" or "default" or "10.66.1.1" (a /32).
std::pair<net::Ipv4, int> Destination(const QString& text) {
    if (text == QLatin1String("default")) {
        return {net::Ipv4(), 0};
    }
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        return {Address(text), 32};
    }
    return {Address(text.left(slash)), text.mid(slash + 1).toInt()};
}

QString TableOf(const QJsonObject& object) {
    const QJsonValue table = object.value(QLatin1String("table"));
    return table.isUndefined() ? QStringLiteral("main") : table.toVariant().toString();
}

bool IPv6(const QJsonObject& route) {
    return route.value(QLatin1String("dst")).toString().contains(QLatin1Char(':'));
}

// Tables the kernel fills by itself, and rules every host has.
bool KernelMade(const QJsonObject& route) {
    return TableOf(route) == QLatin1String("local") || IPv6(route) ||
           route.contains(QLatin1String("nexthops")) || route.contains(QLatin1String("encap"));
}

const QString Marker = QStringLiteral("route get 127.0.0.1");

}  // namespace

std::vector<Route> ParseRoutes(const QByteArray& json) {
    std::vector<Route> routes;
    for (const QJsonValue& value : Array(json)) {
        const QJsonObject object = value.toObject();
        if (IPv6(object)) {
            continue;
        }
        Route route;
        route.table = TableOf(object).toStdString();
        route.type = object.value(QLatin1String("type")).toString(QStringLiteral("unicast")).toStdString();
        std::tie(route.destination, route.prefix) =
            Destination(object.value(QLatin1String("dst")).toString());
        route.dev = object.value(QLatin1String("dev")).toString().toStdString();
        route.gateway = Address(object.value(QLatin1String("gateway")).toString());
        route.metric = object.value(QLatin1String("metric")).toInt();
        routes.push_back(route);
    }
    return routes;
}

std::vector<Rule> ParseRules(const QByteArray& json) {
    std::vector<Rule> rules;
    for (const QJsonValue& value : Array(json)) {
        const QJsonObject object = value.toObject();
        Rule rule;
        rule.priority = object.value(QLatin1String("priority")).toInt();
        rule.table = TableOf(object).toStdString();
        // The rule in ip's words, without "rule add" and its priority.
        QString text;
        for (const QString& line : RuleLines(QJsonDocument(QJsonArray{object}).toJson())) {
            text = line.section(QLatin1Char(' '), 4);
        }
        rule.text =
            (text.isEmpty() ? QStringLiteral("from all lookup ") + TableOf(object) : text).toStdString();
        rules.push_back(rule);
    }
    return rules;
}

QStringList RouteLines(const QByteArray& json) {
    QStringList lines;
    for (const QJsonValue& value : Array(json)) {
        const QJsonObject object = value.toObject();
        if (KernelMade(object)) {
            continue;
        }
        QStringList words{QStringLiteral("route"), QStringLiteral("append"),
                          object.value(QLatin1String("type")).toString(QStringLiteral("unicast")),
                          object.value(QLatin1String("dst")).toString()};
        const auto add = [&](const char* key, const char* word) {
            const QJsonValue field = object.value(QLatin1String(key));
            if (!field.isUndefined()) {
                words << QLatin1String(word) << field.toVariant().toString();
            }
        };
        add("gateway", "via");
        add("dev", "dev");
        add("table", "table");
        add("metric", "metric");
        add("scope", "scope");
        add("protocol", "proto");
        add("prefsrc", "src");
        if (object.value(QLatin1String("flags")).toArray().contains(QStringLiteral("onlink"))) {
            words << QStringLiteral("onlink");
        }
        lines << words.join(QLatin1Char(' '));
    }
    return lines;
}

QStringList RuleLines(const QByteArray& json) {
    QStringList lines;
    for (const QJsonValue& value : Array(json)) {
        const QJsonObject object = value.toObject();
        const int priority = object.value(QLatin1String("priority")).toInt();
        const QString table = TableOf(object);
        const bool plain = object.value(QLatin1String("src")).toString() == QLatin1String("all") &&
                           object.keys().size() == 3;
        if (plain && ((priority == 0 && table == QLatin1String("local")) ||
                      (priority == 32766 && table == QLatin1String("main")) ||
                      (priority == 32767 && table == QLatin1String("default")))) {
            continue;  // every host has these
        }
        QStringList words{QStringLiteral("rule"), QStringLiteral("add"), QStringLiteral("priority"),
                          QString::number(priority)};
        if (object.contains(QLatin1String("not"))) {
            words << QStringLiteral("not");
        }
        const auto prefixed = [&](const char* key, const char* length, const char* word) {
            const QString address = object.value(QLatin1String(key)).toString();
            if (address.isEmpty()) {
                return;
            }
            const QJsonValue bits = object.value(QLatin1String(length));
            words << QLatin1String(word)
                  << (bits.isUndefined() ? address
                                         : address + QLatin1Char('/') + QString::number(bits.toInt()));
        };
        prefixed("src", "srclen", "from");
        prefixed("dst", "dstlen", "to");
        const QString mark = object.value(QLatin1String("fwmark")).toString();
        if (!mark.isEmpty()) {
            const QString mask = object.value(QLatin1String("fwmask")).toString();
            words << QStringLiteral("fwmark") << (mask.isEmpty() ? mark : mark + QLatin1Char('/') + mask);
        }
        for (const auto& [key, word] : {std::pair{"iif", "iif"}, std::pair{"oif", "oif"}}) {
            const QString name = object.value(QLatin1String(key)).toString();
            if (!name.isEmpty()) {
                words << QLatin1String(word) << name;
            }
        }
        words << QStringLiteral("lookup") << table;
        const QJsonValue suppress = object.value(QLatin1String("suppress_prefixlen"));
        if (!suppress.isUndefined()) {
            words << QStringLiteral("suppress_prefixlength") << QString::number(suppress.toInt());
        }
        lines << words.join(QLatin1Char(' '));
    }
    return lines;
}

QStringList InterfaceLines(const QByteArray& addressesJson) {
    QStringList lines{QStringLiteral("link set lo up")};
    int peer = 0;
    for (const QJsonValue& value : Array(addressesJson)) {
        const QJsonObject link = value.toObject();
        const QString name = link.value(QLatin1String("ifname")).toString();
        if (name.isEmpty() || name == QLatin1String("lo")) {
            continue;
        }
        const QString other = QStringLiteral("cvreach%1").arg(peer++);
        lines << QStringLiteral("link add %1 type veth peer name %2").arg(name, other)
              << QStringLiteral("link set %1 up").arg(other) << QStringLiteral("link set %1 up").arg(name);
        for (const QJsonValue& entry : link.value(QLatin1String("addr_info")).toArray()) {
            const QJsonObject address = entry.toObject();
            if (address.value(QLatin1String("family")).toString() == QLatin1String("inet")) {
                lines << QStringLiteral("addr add %1/%2 dev %3")
                             .arg(address.value(QLatin1String("local")).toString())
                             .arg(address.value(QLatin1String("prefixlen")).toInt())
                             .arg(name);
            }
        }
    }
    return lines;
}

HostRouting ReadHostRouting() {
    HostRouting host;
    const QString ip = FindTool(QStringLiteral("ip"));
    // One ip for the three lists, a line of JSON each; every interface is listed, also one without an
    // IPv4 address (routes may lead out of it), so IPv6 routes come too and are left out when read.
    const firewall::ToolRun run =
        RunTool(ip, {QStringLiteral("-j"), QStringLiteral("-batch"), QStringLiteral("-")},
                QByteArrayLiteral("route show table all\nrule show\naddr show\n"));
    const QStringList lists = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!run.ok || lists.size() != 3) {
        host.failure =
            QStringLiteral("ip: ") + (run.errors.isEmpty() ? QStringLiteral("no lists") : run.errors);
        return host;
    }
    const QByteArray routes = lists[0].toUtf8(), rules = lists[1].toUtf8(), addresses = lists[2].toUtf8();
    host.facts.routes = ParseRoutes(routes);
    host.facts.rules = ParseRules(rules);
    host.rebuild = InterfaceLines(addresses) + RouteLines(routes) + RuleLines(rules);
    const QDir conf(QStringLiteral("/proc/sys/net/ipv4/conf"));
    for (const QString& name : conf.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(conf.filePath(name + QStringLiteral("/rp_filter")));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const int value = file.readAll().trimmed().toInt();
        if (name == QLatin1String("all")) {
            host.facts.rpFilterAll = value;
        } else if (name != QLatin1String("default")) {
            host.facts.rpFilter.emplace_back(name.toStdString(), value);
        }
        if (name != QLatin1String("default")) {
            host.rpFilter.emplace_back(name, value);
        }
    }
    return host;
}

QString Question::Line() const {
    QString line = QStringLiteral("route get ") + Text(destination);
    if (!source.IsAny()) {
        line += QStringLiteral(" from ") + Text(source);
    }
    if (!inputInterface.isEmpty()) {
        line += QStringLiteral(" iif ") + inputInterface;
    }
    return line;
}

QString QuestionBatch(const std::vector<Question>& questions) {
    QString batch;
    for (const Question& question : questions) {
        batch += Marker + QLatin1Char('\n') + question.Line() + QLatin1Char('\n');
    }
    return batch + Marker + QLatin1Char('\n');
}

std::vector<Lookup> ParseAnswers(const QString& output, std::size_t questions) {
    std::vector<Lookup> answers;
    int markers = 0;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonArray array = QJsonDocument::fromJson(line.toUtf8()).array();
        const QJsonObject object = array.isEmpty() ? QJsonObject() : array.first().toObject();
        if (object.value(QLatin1String("dst")).toString() == QLatin1String("127.0.0.1") &&
            !object.contains(QLatin1String("from"))) {
            if (++markers > 1 && answers.size() < static_cast<std::size_t>(markers - 1)) {
                answers.push_back({});  // nothing between two markers: the kernel refused it
            }
            continue;
        }
        if (markers == 0 || answers.size() >= static_cast<std::size_t>(markers)) {
            continue;
        }
        Lookup lookup;
        lookup.ok = !object.isEmpty();
        lookup.type = object.value(QLatin1String("type")).toString(QStringLiteral("unicast")).toStdString();
        lookup.dev = object.value(QLatin1String("dev")).toString().toStdString();
        lookup.gateway = Address(object.value(QLatin1String("gateway")).toString());
        lookup.table = TableOf(object).toStdString();
        answers.push_back(lookup);
    }
    answers.resize(questions);  // a batch cut short: the rest unanswered
    return answers;
}

std::vector<Lookup> AskHost(const std::vector<Question>& questions) {
    if (questions.empty()) {
        return {};
    }
    const firewall::ToolRun run = RunTool(
        FindTool(QStringLiteral("ip")),
        {QStringLiteral("-force"), QStringLiteral("-j"), QStringLiteral("-batch"), QStringLiteral("-")},
        QuestionBatch(questions).toUtf8());
    return ParseAnswers(run.output, questions.size());
}

QString CopyScript(const HostRouting& host, const QStringList& commands,
                   const std::vector<Question>& questions) {
    QString script = QStringLiteral("ip -force -batch - 2>/dev/null <<'CORVANE_COPY'\n") +
                     host.rebuild.join(QLatin1Char('\n')) + QStringLiteral("\nCORVANE_COPY\n");
    for (const auto& [name, value] : host.rpFilter) {
        script += QStringLiteral("{ echo %1 >'/proc/sys/net/ipv4/conf/%2/rp_filter'; } 2>/dev/null\n")
                      .arg(value)
                      .arg(name);
    }
    for (const QString& command : commands) {
        script +=
            command + QStringLiteral(" >/dev/null || echo 'failed: ") + command + QStringLiteral("' >&2\n");
    }
    return script + QStringLiteral("ip -force -j -batch - 2>/dev/null <<'CORVANE_ASK'\n") +
           QuestionBatch(questions) + QStringLiteral("CORVANE_ASK\n");
}

std::vector<Lookup> AskCopy(const HostRouting& host, const QStringList& commands,
                            const std::vector<Question>& questions, QString& why) {
    const QString unshare = FindTool(QStringLiteral("unshare"));
    const firewall::ToolRun run =
        RunTool(unshare, {QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("/bin/sh"),
                          QStringLiteral("-c"), CopyScript(host, commands, questions)});
    if (!run.ok || !run.errors.isEmpty()) {
        why = run.errors.isEmpty() ? QStringLiteral("the copy did not run") : run.errors;
        return {};
    }
    return ParseAnswers(run.output, questions.size());
}

}  // namespace corvane::cli::reach
