/*
 * Checks the steps of the set-up that turn entered values into text: the memory figure, the
 * folders for a port, the filled option file, the refusal messages and the shell script. The tests
 * pass in fixed strings and compare the results with literals, so no dialog or server takes part.
 * MakeInstallPaths joins the same three values that CheckInstallValues judges, and its result is
 * what FillTemplate writes into the template.
 */
#include "dbinstall/ServerSetup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dbinstall::CheckInstallValues;
using dbinstall::FillTemplate;
using dbinstall::MakeInstallPaths;

TEST(ServerSetupTest, MemorySizeFollowsTheRadioButtons) {
    EXPECT_EQ(std::string(dbinstall::MemorySize(true, false).GetString()), "16");
    EXPECT_EQ(std::string(dbinstall::MemorySize(false, true).GetString()), "64");
    // "Very big database", or no button checked at all.
    EXPECT_EQ(std::string(dbinstall::MemorySize(false, false).GetString()), "128");
}

TEST(ServerSetupTest, EachPortGetsItsOwnFoldersWithBackslashes) {
    struct Case {
        const char16_t* server;
        const char16_t* data;
        const char16_t* port;
        const char16_t* serverPath;
        const char16_t* dataPath;
    };
    // Only the server folder gets the MySQL5 level. A trailing slash is kept and a separator still
    // added, so "/data/x/" with port 3307 ends in a doubled backslash before 3307.
    const Case cases[] = {
        {u"Z:\\home\\u\\.local\\state", u"Z:\\home\\u\\DataBase", u"3306",
         u"Z:\\home\\u\\.local\\state\\MySQL5\\3306", u"Z:\\home\\u\\DataBase\\3306"},
        {u"/srv/db", u"/data/x/", u"3307", u"\\srv\\db\\MySQL5\\3307", u"\\data\\x\\\\3307"},
    };
    for (const Case& c : cases) {
        const dbinstall::InstallPaths paths = MakeInstallPaths(c.server, c.data, c.port);
        EXPECT_EQ(paths.serverPath, CString(c.serverPath));
        EXPECT_EQ(paths.dataPath, CString(c.dataPath));
        EXPECT_EQ(paths.optionFile, CString(c.serverPath) + u"\\my.cnf");
    }
}

TEST(ServerSetupTest, TemplateIsFilledEverywhereWithNativePaths) {
    const dbinstall::InstallPaths paths = MakeInstallPaths(u"Z:\\srv", u"Z:\\data", u"3310");
    // A placeholder twice, one missing (%MEMSIZE%), a backslash of the template's own.
    const std::string filled =
        FillTemplate("a=%DATADIR%\nb=%BASEDIR%/s\nc=%PORT%,%PORT%\nd=x\\y\n", "64", paths, u"3310");
    // The drive goes and the slashes turn: Z:\data becomes \data\3310 in the paths and /data/3310
    // here. The template's own x\y turns too, so the conversion is not limited to the inserted
    // values.
    EXPECT_EQ(filled, "a=/data/3310\nb=/srv/MySQL5/3310/s\nc=3310,3310\nd=x/y\n");
    EXPECT_EQ(FillTemplate("m=%MEMSIZE%M %MEMSIZE%", "16", paths, u"1"), "m=16M 16");
}

TEST(ServerSetupTest, ValuesThatCannotMakeAServerAreRefused) {
    struct Case {
        const char16_t* server;
        const char16_t* data;
        const char16_t* port;
        const char16_t* message; // empty: accepted
    };
    // The port is tried on both sides of each limit: 1 and 65535 pass, 0 and 65536 do not. 0003306
    // is refused although its value is in range. A line break in a value would begin a new line in
    // the option file, and so a further option.
    const Case cases[] = {
        {u"Z:\\s", u"Z:\\d", u"3306", u""},
        {u"Z:\\s", u"Z:\\d", u"1", u""},
        {u"Z:\\s", u"Z:\\d", u"65535", u""},
        {u"Z:\\s", u"", u"3306", u"Enter the path to the database."},
        {u"Z:\\s", u"  ", u"3306", u"Enter the path to the database."},
        {u"", u"Z:\\d", u"3306", u"Enter the path to the server files."},
        {u"Z:\\s", u"Z:\\d\nplugin-load=x", u"3306",
         u"A path may not contain line breaks or other control characters."},
        {u"Z:\\s\t", u"Z:\\d", u"3306", u"A path may not contain line breaks or other control characters."},
        {u"Z:\\s", u"Z:\\d", u"", u"The TCP/IP-port must be a number from 1 to 65535."},
        {u"Z:\\s", u"Z:\\d", u"0", u"The TCP/IP-port must be a number from 1 to 65535."},
        {u"Z:\\s", u"Z:\\d", u"65536", u"The TCP/IP-port must be a number from 1 to 65535."},
        {u"Z:\\s", u"Z:\\d", u"33 06", u"The TCP/IP-port must be a number from 1 to 65535."},
        {u"Z:\\s", u"Z:\\d", u"3306\nskip-grant-tables",
         u"The TCP/IP-port must be a number from 1 to 65535."},
        {u"Z:\\s", u"Z:\\d", u"0003306", u"The TCP/IP-port must be a number from 1 to 65535."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckInstallValues(c.server, c.data, c.port), CString(c.message)) << CString(c.port);
    }
}

TEST(ServerSetupTest, ScriptTakesTheValuesAsArgumentsOnly) {
    const std::string script = dbinstall::MakeSetupScript();
    EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u);
    // Stop, set up, start, in that order, each on the tool and the option file given as arguments.
    const size_t stop = script.find("\"$1\" stop \"$2\"\n");
    const size_t init = script.find("\"$1\" init \"$2\"\n");
    const size_t start = script.find("\"$1\" start \"$2\"\n");
    // These must be assertions: npos is the largest size_t, so a missing start line would still
    // pass the order check below.
    ASSERT_NE(stop, std::string::npos);
    ASSERT_NE(init, std::string::npos);
    ASSERT_NE(start, std::string::npos);
    EXPECT_LT(stop, init);
    EXPECT_LT(init, start);
    // Under set -e a failing init ends the script before start is reached.
    EXPECT_NE(script.find("set -e\n"), std::string::npos);
}

} // namespace
