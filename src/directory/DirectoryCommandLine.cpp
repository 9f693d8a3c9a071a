// The command line of hublane-directory.
#include "directory/DirectoryCommandLine.h"

#include "serverlist/IpFilterFile.h"

#include <QCommandLineParser>
#include <cmath>
#include <memory>
#include <optional>

namespace hublane::directory {
namespace {

const QString kUsage = QStringLiteral(
    "usage: hublane-directory --listen ADDR:PORT --db FILE|postgresql://USER@HOST:PORT/DBNAME\n"
    "                         [--peer-ttl HOURS] [--version-text TEXT] [--allow-private]\n"
    "                         [--recheck-hours HOURS] [--probes-per-second N] [--limit-per-minute N]\n"
    "                         [--ip-filter FILE]");

const QString kHelp = QStringLiteral(
    "\n"
    "The web directory of Hublane copies: liste.php lists verified eD2k servers, listeHBL.php the\n"
    "copies that announced themselves (connectHB.php), rcv.php takes the servers copies send, and\n"
    "versionHBL.txt gives the current version. One log line per request goes to standard error;\n"
    "SIGTERM or SIGINT ends it cleanly.\n"
    "\n"
    "  --listen ADDR:PORT        address and port to serve (IPv6 as [ADDR]:PORT)\n"
    "  --db FILE|URL             an SQLite file (created on first start) or a PostgreSQL URL\n"
    "                            postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME[?host=/socket/dir]\n"
    "  --peer-ttl HOURS          copies announced within this are listed (default 6)\n"
    "  --version-text TEXT       the exact body of versionHBL.txt (default: this build's version)\n"
    "  --allow-private           list private, loopback and other non-public addresses too\n"
    "  --recheck-hours HOURS     listed servers are asked again this often (default 4)\n"
    "  --probes-per-second N     the most description requests sent per second (default 10; 0 stops\n"
    "                            verification)\n"
    "  --limit-per-minute N      rcv.php and connectHB.php requests per address and minute, each\n"
    "                            (default 60; 0 for no limit)\n"
    "  --ip-filter FILE          never list, store or probe a server or copy this IP filter list\n"
    "                            blocks (ipfilter.dat or guarding.p2p forms, gzip too)\n"
    "  --help                    this text\n");

CommandLineExit Usage(const QString& reason) {
    return {kExitUsage, QStringLiteral("hublane-directory: %1\n%2\n").arg(reason, kUsage)};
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

std::variant<DirectorySettings, CommandLineExit> ReadDirectoryCommandLine(const QStringList& args) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption listen(QStringLiteral("listen"), {}, QStringLiteral("ADDR:PORT"));
    const QCommandLineOption db(QStringLiteral("db"), {}, QStringLiteral("FILE"));
    const QCommandLineOption peerTtl(QStringLiteral("peer-ttl"), {}, QStringLiteral("HOURS"));
    const QCommandLineOption versionText(QStringLiteral("version-text"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption allowPrivate(QStringLiteral("allow-private"));
    const QCommandLineOption recheck(QStringLiteral("recheck-hours"), {}, QStringLiteral("HOURS"));
    const QCommandLineOption probes(QStringLiteral("probes-per-second"), {}, QStringLiteral("N"));
    const QCommandLineOption limit(QStringLiteral("limit-per-minute"), {}, QStringLiteral("N"));
    const QCommandLineOption ipFilter(QStringLiteral("ip-filter"), {}, QStringLiteral("FILE"));
    parser.addOptions(
        {help, listen, db, peerTtl, versionText, allowPrivate, recheck, probes, limit, ipFilter});

    if (!parser.parse(QStringList{QStringLiteral("hublane-directory")} + args)) {
        if (args.contains(QStringLiteral("--help"))) {
            return CommandLineExit{kExitOk, kUsage + QLatin1Char('\n') + kHelp};
        }
        return Usage(parser.errorText());
    }
    if (parser.isSet(help)) {
        return CommandLineExit{kExitOk, kUsage + QLatin1Char('\n') + kHelp};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Usage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    }
    for (const QCommandLineOption& option :
         {listen, db, peerTtl, versionText, recheck, probes, limit, ipFilter}) {
        if (parser.values(option).size() > 1) {
            return Usage(QStringLiteral("--%1 given twice").arg(option.names().first()));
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
