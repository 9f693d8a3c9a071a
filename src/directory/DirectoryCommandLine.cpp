// The command line of hublane-directory.
#include "directory/DirectoryCommandLine.h"

#include "serverlist/IpFilterFile.h"
#include "text/ParserOptions.h"

#include <QCommandLineParser>
#include <cmath>
#include <memory>
#include <optional>

namespace hublane::directory {
namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

CommandLineExit Usage(const QString& reason) {
    return {
        kExitUsage,
        QStringLiteral("hublane-directory: %1\n%2\n").arg(reason, Text(text::UsageLine(DirectoryCommand())))};
}

// A positive number of hours as milliseconds (at most ten years); nullopt when it is not one.
std::optional<std::int64_t> HoursMs(const QString& text) {
    bool ok = false;
    const double hours = text.toDouble(&ok);
    if (!ok || !std::isfinite(hours) || hours <= 0 || hours > 24.0 * 3650) {
        return std::nullopt;
    }
    return std::max<std::int64_t>(1, std::llround(hours * 3600.0 * 1000.0));
}

}  // namespace

const text::CommandHelp& DirectoryCommand() {
    static const text::CommandHelp command{
        .program = "hublane-directory",
        .details =
            "The web directory of Hublane copies: liste.php lists verified eD2k servers, listeHBL.php "
            "the copies that announced themselves (connectHB.php), rcv.php takes the servers copies "
            "send, and versionHBL.txt gives the current version. One log line per request goes to "
            "standard error; SIGTERM or SIGINT ends it cleanly.",
        .options =
            {
                {"listen", "ADDR:PORT", "address and port to serve (IPv6 as [ADDR]:PORT)", true},
                {"db", "FILE|URL",
                 "an SQLite file (created on first start) or a PostgreSQL URL "
                 "postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME[?host=/socket/dir]",
                 true},
                {"peer-ttl", "HOURS", "copies announced within this are listed (default 6)"},
                {"version-text", "TEXT", "the exact body of versionHBL.txt (default: this build's version)"},
                {"allow-private", {}, "list private, loopback and other non-public addresses too"},
                {"recheck-hours", "HOURS", "listed servers are asked again this often (default 4)"},
                {"probes-per-second", "N",
                 "the most description requests sent per second (default 10; 0 stops verification)"},
                {"limit-per-minute", "N",
                 "rcv.php and connectHB.php requests per address and minute, each (default 60; 0 for no "
                 "limit)"},
                {"ip-filter", "FILE",
                 "never list, store or probe a server or copy this IP filter list blocks (ipfilter.dat or "
                 "guarding.p2p forms, gzip too)"},
            },
    };
    return command;
}

std::variant<DirectorySettings, CommandLineExit> ReadDirectoryCommandLine(const QStringList& args) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringLiteral("help"));
    parser.addOption(help);
    text::AddParserOptions(parser, DirectoryCommand().options);
    const QString listen = QStringLiteral("listen");
    const QString db = QStringLiteral("db");
    const QString peerTtl = QStringLiteral("peer-ttl");
    const QString versionText = QStringLiteral("version-text");
    const QString allowPrivate = QStringLiteral("allow-private");
    const QString recheck = QStringLiteral("recheck-hours");
    const QString probes = QStringLiteral("probes-per-second");
    const QString limit = QStringLiteral("limit-per-minute");
    const QString ipFilter = QStringLiteral("ip-filter");
    const QString helpText = Text(text::HelpText(DirectoryCommand()));

    if (!parser.parse(QStringList{QStringLiteral("hublane-directory")} + args)) {
        if (args.contains(QStringLiteral("--help"))) {
            return CommandLineExit{kExitOk, helpText};
        }
        return Usage(parser.errorText());
    }
    if (parser.isSet(help)) {
        return CommandLineExit{kExitOk, helpText};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Usage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    }
    for (const text::OptionHelp& option : DirectoryCommand().options) {
        if (!option.value.empty() && parser.values(Text(option.name)).size() > 1) {
            return Usage(QStringLiteral("--%1 given twice").arg(Text(option.name)));
        }
    }
    if (!parser.isSet(listen) || !parser.isSet(db)) {
        return Usage(QStringLiteral("--listen and --db are both needed"));
    }

    DirectorySettings settings;
    const auto address = ParseListenAddress(parser.value(listen).toStdString());
    if (!address) {
        return Usage(QStringLiteral("--listen needs ADDR:PORT, not '%1'").arg(parser.value(listen)));
    }
    settings.listen = *address;
    std::string why;
    const auto database = ParseDatabaseLocation(parser.value(db).toStdString(), &why);
    if (!database) {
        return Usage(QStringLiteral("--db: %1").arg(QString::fromStdString(why)));
    }
    settings.database = *database;
    if (parser.isSet(peerTtl)) {
        const auto ms = HoursMs(parser.value(peerTtl));
        if (!ms) {
            return Usage(QStringLiteral("--peer-ttl needs a number of hours above 0"));
        }
        settings.peerTtlMs = *ms;
    }
    if (parser.isSet(recheck)) {
        const auto ms = HoursMs(parser.value(recheck));
        if (!ms) {
            return Usage(QStringLiteral("--recheck-hours needs a number of hours above 0"));
        }
        settings.recheckMs = *ms;
    }
    if (parser.isSet(versionText)) {
        settings.versionText = parser.value(versionText).toStdString();
    }
    settings.allowPrivate = parser.isSet(allowPrivate);
    if (parser.isSet(probes)) {
        bool ok = false;
        const double rate = parser.value(probes).toDouble(&ok);
        if (!ok || !std::isfinite(rate) || rate < 0 || rate > 10000) {
            return Usage(QStringLiteral("--probes-per-second needs a number from 0 to 10000"));
        }
        settings.probesPerSecond = rate;
    }
    if (parser.isSet(limit)) {
        bool ok = false;
        const uint perMinute = parser.value(limit).toUInt(&ok);
        if (!ok || perMinute > 1000000) {
            return Usage(QStringLiteral("--limit-per-minute needs a whole number from 0 to 1000000"));
        }
        settings.writeLimitPerMinute = perMinute;
        // The list pages allow ten times as many (none when the writing pages have none).
        settings.readLimitPerMinute = static_cast<std::size_t>(perMinute) * 10;
    }
    if (parser.isSet(ipFilter)) {
        const serverlist::IpFilterLoad load = serverlist::IpFilterFile::Read(parser.value(ipFilter));
        if (load.Failed() || load.filter.Empty()) {
            return CommandLineExit{
                kExitFailure,
                QStringLiteral("hublane-directory: %1: %2\n")
                    .arg(parser.value(ipFilter), load.Failed() ? QString::fromStdString(load.error)
                                                               : QStringLiteral("no address range in it"))};
        }
        auto filter = std::make_shared<const serverlist::IpFilter>(load.filter);
        settings.blocked = [filter](std::string_view ip) { return filter->Blocked(ip); };
    }
    return settings;
}

}  // namespace hublane::directory
