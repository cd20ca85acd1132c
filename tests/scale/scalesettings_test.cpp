/*
 * Checks ReadScaleSettings and WriteScaleSettings against an IniFile in a temporary directory.
 * Absent keys give no port and the serial defaults. Written settings come back equal under the 电子秤
 * section's own keys. Each value that cannot be used falls back to its default.
 */
#include "datalayer/inifile.h"
#include "scale/scalesettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a new directory, so the file starts without any scale keys.
class ScaleConfig : public ::testing::Test {
protected:
    QTemporaryDir dir;
    IniFile ini{dir.filePath("config.ini")};
};

TEST_F(ScaleConfig, AbsentMeansNoScaleAndTheDefaults)
{
    const ScaleSettings s = ReadScaleSettings(ini);
    EXPECT_TRUE(s.port.isEmpty());
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.parity, "无");
    EXPECT_EQ(s.stopBits, 1);
    EXPECT_EQ(s.protocol, ScaleProtocol::Continuous);
}

TEST_F(ScaleConfig, WrittenUnderItsOwnKeysAndReadBack)
{
    ScaleSettings s;
    s.port = "/dev/ttyUSB0";
    s.baudRate = 4800;
    s.dataBits = 7;
    s.parity = "偶";
    s.stopBits = 2;
    s.protocol = ScaleProtocol::Indicator;
    ASSERT_TRUE(WriteScaleSettings(ini, s));
    EXPECT_EQ(ReadScaleSettings(ini), s);
    EXPECT_EQ(ini.ReadString("电子秤", "端口"), "/dev/ttyUSB0");
    EXPECT_EQ(ini.ReadString("电子秤", "波特率"), "4800");
    EXPECT_EQ(ini.ReadString("电子秤", "数据位"), "7");
    EXPECT_EQ(ini.ReadString("电子秤", "校验"), "偶");
    EXPECT_EQ(ini.ReadString("电子秤", "停止位"), "2");
    EXPECT_EQ(ini.ReadString("电子秤", "协议"), "称重仪表");
}

TEST_F(ScaleConfig, ValuesItCannotUseGiveTheDefaults)
{
    // Even a numeric baud rate such as 12345 counts as unusable.
    for (const auto &[key, value] : std::vector<std::pair<QString, QString>>{
             {"波特率", "fast"}, {"波特率", "12345"}, {"数据位", "9"}, {"校验", "双"}, {"停止位", "3"}, {"协议", "别的"}})
        ASSERT_TRUE(ini.WriteString("电子秤", key, value));
    // Surrounding spaces are trimmed from the port, which is kept.
    ASSERT_TRUE(ini.WriteString("电子秤", "端口", " /dev/ttyS0 "));
    ScaleSettings expected;
    expected.port = "/dev/ttyS0";
    EXPECT_EQ(ReadScaleSettings(ini), expected);
}

} // namespace
