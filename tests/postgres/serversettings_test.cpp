/*
 * Checks how ReadServerSettings reads the [数据库服务器] section of a temporary config.ini. Each case
 * writes its keys there, next to an unrelated 系统 entry, and reads the file back. The test then
 * checks three things: whether server settings come back, what the problem message starts with,
 * and the connection string the settings build.
 */
#include "datalayer/inifile.h"
#include "postgres/serversettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// One parameter row: the test's name suffix, the keys to write, and what reading them must yield.
struct SettingsCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> keys; // 数据库服务器 keys written
    bool server;                                             // the books are on a server
    const char *conninfo;                                    // without the fixed tail
    const char *problem;                                     // start of the message, or ""
};

// Every built connection string ends with this, so the cases list only the part before it.
const char *const kTail = " connect_timeout=10 application_name='tessaly'";

class ReadingSettings : public ::testing::TestWithParam<SettingsCase> {};
} // namespace

TEST_P(ReadingSettings, TheSectionGivesTheServerOrTheFile)
{
    const SettingsCase &c = GetParam();
    QTemporaryDir dir;
    IniFile ini(dir.filePath("config.ini"));
    ASSERT_TRUE(ini.WriteString("系统", "皮肤", "1"));
    for (const auto &[key, value] : c.keys)
        ASSERT_TRUE(ini.WriteString(kServerSection, QString::fromUtf8(key), QString::fromUtf8(value)));
    // Preset to a non-empty value, so a case expecting no problem proves the read clears it rather
    // than leaving it alone.
    QString problem = "stale";
    const std::optional<ServerSettings> s = ReadServerSettings(ini, &problem);
    EXPECT_EQ(s.has_value(), c.server);
    // An empty expected prefix means the message must be empty; otherwise only its start is
    // compared, e.g. "config.ini [数据库服务器] 端口" for the port 70000.
    if (*c.problem)
        EXPECT_TRUE(problem.startsWith(QString::fromUtf8(c.problem))) << problem.toStdString();
    else
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    // The connection string is compared only when settings came back.
    if (s)
        EXPECT_EQ(s->Conninfo(), QString::fromUtf8(c.conninfo) + kTail);
}

// The lambda names each instance after its name field, so gtest reports e.g. "BadPort".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingSettings,
    ::testing::Values(
        SettingsCase{"NoSection", {}, false, "", ""},
        SettingsCase{"Full",
                     {{"主机", "10.0.0.5"}, {"端口", "5433"}, {"数据库", "茶庄"}, {"用户", "kasse"}, {"TLS", "verify-full"}},
                     true,
                     "host='10.0.0.5' port='5433' dbname='茶庄' user='kasse' sslmode='verify-full'",
                     ""},
        SettingsCase{"DatabaseOnly", {{"数据库", "books"}}, true, "dbname='books'", ""},
        // A value cannot add a keyword of its own: quotes and backslashes are escaped.
        SettingsCase{"QuotedValues",
                     {{"数据库", "a' password='x"}, {"用户", "b\\c"}},
                     true,
                     "dbname='a\\' password=\\'x' user='b\\\\c'",
                     ""},
        SettingsCase{"UnknownTls", {{"数据库", "b"}, {"TLS", "always"}}, false, "", "config.ini [数据库服务器] TLS"},
        SettingsCase{"BadPort", {{"数据库", "b"}, {"端口", "70000"}}, false, "", "config.ini [数据库服务器] 端口"},
        SettingsCase{"NoDatabase", {{"主机", "h"}}, false, "", "config.ini [数据库服务器] 缺少"}),
    [](const auto &info) { return std::string(info.param.name); });
