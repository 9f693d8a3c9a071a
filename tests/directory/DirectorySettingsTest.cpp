// The reading of the directory's --listen and --db values.
#include "directory/DirectorySettings.h"

#include <gtest/gtest.h>

namespace hublane::directory {
namespace {

TEST(DirectorySettings, ListenAddressesWithTheirPort) {
    struct Case {
        const char* text;
        std::optional<std::pair<std::string, int>> listen;
    };
    for (const Case& c : {
             Case{"127.0.0.1:8080", std::pair<std::string, int>{"127.0.0.1", 8080}},
             Case{"0.0.0.0:80", std::pair<std::string, int>{"0.0.0.0", 80}},
             Case{"127.31.0.1:0", std::pair<std::string, int>{"127.31.0.1", 0}},
             Case{"[::1]:8080", std::pair<std::string, int>{"::1", 8080}},
             Case{"[::]:65535", std::pair<std::string, int>{"::", 65535}},
             Case{"localhost:8080", std::pair<std::string, int>{"localhost", 8080}},
             Case{"127.0.0.1", std::nullopt},
             Case{"127.0.0.1:", std::nullopt},
             Case{":8080", std::nullopt},
             Case{"127.0.0.1:65536", std::nullopt},
             Case{"127.0.0.1:80x", std::nullopt},
             Case{"127.0.0.1:-1", std::nullopt},
             Case{"::1:8080", std::nullopt},
             Case{"[]:8080", std::nullopt},
             Case{"[::1]8080", std::nullopt},
         }) {
        const auto listen = ParseListenAddress(c.text);
        ASSERT_EQ(listen.has_value(), c.listen.has_value()) << c.text;
        if (listen) {
            EXPECT_EQ(listen->host, c.listen->first) << c.text;
            EXPECT_EQ(listen->port, c.listen->second) << c.text;
        }
    }
}

TEST(DirectorySettings, AnythingButAPostgresUrlIsAnSqliteFile) {
    for (const char* path :
         {"dir.sqlite", "/var/lib/hublane/dir.sqlite", "postgresql:dir", "./postgresql://x"}) {
        const auto location = ParseDatabaseLocation(path);
        ASSERT_TRUE(location) << path;
        EXPECT_EQ(location->kind, DatabaseLocation::Kind::Sqlite);
        EXPECT_EQ(location->file, path);
    }
    EXPECT_FALSE(ParseDatabaseLocation(""));
}

TEST(DirectorySettings, PostgresUrlsInTheirPieces) {
    const auto full = ParseDatabaseLocation("postgresql://hub%40lane:p%3Ass@db.example:5433/hublane%20dir");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->kind, DatabaseLocation::Kind::Postgres);
    EXPECT_EQ(full->user, "hub@lane");
    EXPECT_EQ(full->password, "p:ss");
    EXPECT_EQ(full->host, "db.example");
    EXPECT_EQ(full->port, 5433);
    EXPECT_EQ(full->database, "hublane dir");

    const auto socket =
        ParseDatabaseLocation("postgres://hublane@/postgres?host=/tmp/pg&sslmode=disable&port=5439");
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->user, "hublane");
    EXPECT_EQ(socket->host, "/tmp/pg");
    EXPECT_EQ(socket->port, 5439);
    EXPECT_EQ(socket->database, "postgres");
    EXPECT_EQ(socket->options, (std::vector<std::pair<std::string, std::string>>{{"sslmode", "disable"}}));

    const auto bare = ParseDatabaseLocation("postgresql://");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->host.empty());
    EXPECT_FALSE(bare->port);

    const auto v6 = ParseDatabaseLocation("postgresql://u@[::1]:5432/d");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host, "::1");
    EXPECT_EQ(v6->port, 5432);

    for (const char* bad : {"postgresql://u@h:port/d", "postgresql://u@h:70000/d", "postgresql://u@[::1/d",
                            "postgresql://u@h/d?Bad=1", "postgresql://u@h/d?x=a;b", "postgresql://u@h/d%G0",
                            "postgresql://u@h:/d"}) {
        std::string why;
        EXPECT_FALSE(ParseDatabaseLocation(bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

}  // namespace
}  // namespace hublane::directory
