#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbinstall/ServerSetup.h"
#include "tests/dbinstall/DbinstallTestSupport.h"

namespace {

using dbinstalltest::DbinstallTest;
using dbinstalltest::ModeOf;

// A command's exit code (the paths are the test's own temporary ones, quoted).
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// The real set-up: Install with the shipped template and server tool, as a background process.
class DbinstallServerTest : public DbinstallTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/sbin/mariadbd") ||
            !std::filesystem::exists("/usr/bin/mariadb-install-db")) {
            GTEST_SKIP() << "no MariaDB server on this machine";
        }
        DbinstallTest::SetUp();
        std::filesystem::copy_file(dbinstalltest::Shipped("dbserver"), m_native + "/dbserver");
        ::setenv("DBSERVER_MODE", "process", 1);
        // A port of its own, away from the usual one and from other test runs.
        m_port = std::to_string(20000 + ::getpid() % 20000);
    }
    void TearDown() override {
        if (!m_cnf.empty()) {
            Shell(Tool() + " stop " + Quote(m_cnf) + " >/dev/null 2>&1");
        }
        ::unsetenv("DBSERVER_MODE");
        DbinstallTest::TearDown();
    }
    std::string Tool() const { return Quote(m_native + "/dbserver"); }

    std::string m_port;
    std::string m_cnf;
};

TEST_F(DbinstallServerTest, InstallStartsAServerThatAnswersAndStopsAgain) {
    const std::string server = Home() + "/.local/state/MySQL5/" + m_port;
    const std::string data = Home() + "/.local/share/DataBase/" + m_port;
    m_cnf = server + "/my.cnf";
    const auto prepare = [this](CDbinstallDlg& dlg) {
        const std::u16string port(m_port.begin(), m_port.end());
        dlg.SetDlgItemText(IDC_PORT, CString(port.c_str()));
    };
    const auto tool = [this](CDbinstallDlg& dlg) { dlg.m_strServerTool = Win(m_native + "/dbserver"); };
    const Run run = Install(prepare, tool);
    ASSERT_EQ(run.boxes, std::vector<std::u16string>{u"Done"})
        << dbinstalltest::ReadNative(server + "/setup.log");
    EXPECT_EQ(ModeOf(data), 0700);

    // The administrator account is the user's, of the same name, through the socket without a password.
    const std::string user = ::getpwuid(::geteuid())->pw_name;
    const std::string client = "mariadb --no-defaults --socket=" + Quote(server + "/mysqld.sock") +
                               " --user=" + Quote(user) + " --batch --skip-column-names -e ";
    EXPECT_EQ(Shell(client + "'SELECT 1' >/dev/null"), 0);
    EXPECT_EQ(Shell(client + "\"SELECT 1 FROM mysql.global_priv WHERE User='" + user +
                    "' AND Priv LIKE '%unix_socket%'\" | "
                    "grep -qx 1"),
              0);
    EXPECT_EQ(Shell(Tool() + " status " + Quote(m_cnf)), 0);
    // The template's MyISAM settings for the reports' cache tables are the server's own.
    EXPECT_EQ(
        Shell(client + "'SELECT @@key_cache_segments,@@myisam_use_mmap' | tr '\\t' ' ' | grep -qx '16 1'"),
        0);

    // Installing again sets the same server up anew and keeps its databases.
    ASSERT_EQ(Shell(client + "'CREATE DATABASE keepme'"), 0);
    const Run again = Install(prepare, tool);
    ASSERT_EQ(again.boxes, std::vector<std::u16string>{u"Done"})
        << dbinstalltest::ReadNative(server + "/setup.log");
    EXPECT_EQ(Shell(client + "'SHOW DATABASES' | grep -qx keepme"), 0);

    EXPECT_EQ(Shell(Tool() + " stop " + Quote(m_cnf)), 0);
    EXPECT_NE(Shell(Tool() + " status " + Quote(m_cnf)), 0);
    EXPECT_FALSE(std::filesystem::exists(server + "/mysqld.pid"));
}

} // namespace

namespace {

// Other tools fill the template through "dbserver fill": the same bytes as the dialog writes.
TEST_F(DbinstallTest, ServerToolFillsTheTemplateAsTheDialogDoes) {
    const std::string tool = Quote(dbinstalltest::Shipped("dbserver"));
    const std::string tpl = Quote(dbinstalltest::Shipped("my.tpl"));
    const dbinstall::InstallPaths paths =
        dbinstall::MakeInstallPaths(Win(m_native + "/s & $x"), Win(m_native + "/d\\1"), u"3390");
    const std::string expected = dbinstall::FillTemplate(
        dbinstalltest::ReadNative(dbinstalltest::Shipped("my.tpl")), "64", paths, u"3390");
    const std::string args = " 64 " + Quote(dbinstall::NativePath(paths.dataPath)) + " " +
                             Quote(dbinstall::NativePath(paths.serverPath)) + " 3390";
    ASSERT_EQ(Shell(tool + " fill " + tpl + " " + Quote(m_native + "/a.cnf") + args), 0);
    EXPECT_EQ(Read("a.cnf"), expected);
    EXPECT_EQ(ModeOf(m_native + "/a.cnf"), 0600);
    // A server for one user only: no port opened.
    ASSERT_EQ(Shell(tool + " fill " + tpl + " " + Quote(m_native + "/b.cnf") + args + " --socket-only"), 0);
    EXPECT_EQ(Read("b.cnf"), expected + "skip-networking\n");
    EXPECT_NE(Shell(tool + " fill " + Quote(m_native + "/none.tpl") + " " + Quote(m_native + "/c.cnf") +
                    args + " 2>/dev/null"),
              0);
}

} // namespace

namespace {

// systemd reads % and $ in a unit as its own; a folder may hold both, and spaces.
TEST_F(DbinstallTest, ServerToolQuotesTheOptionFileInItsUnit) {
    const std::string tool = Quote(dbinstalltest::Shipped("dbserver"));
    const std::string folder = std::filesystem::canonical(m_native).string() + "/a b%c$d";
    const std::string cnf = folder + "/my.cnf";
    ASSERT_EQ(Shell(tool + " fill " + Quote(dbinstalltest::Shipped("my.tpl")) + " " + Quote(cnf) + " 16 " +
                    Quote(folder + "/data") + " " + Quote(folder) + " 3391"),
              0);
    ASSERT_EQ(Shell(tool + " unit " + Quote(cnf) + " >" + Quote(m_native + "/unit")), 0);
    std::string escaped;
    for (char c : cnf) {
        escaped += c == '%' ? std::string("%%") : c == '$' ? std::string("$$") : std::string(1, c);
    }
    const std::string unit = Read("unit");
    EXPECT_NE(unit.find("mariadbd \"--defaults-file=" + escaped + "\""), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nWantedBy=default.target\n"), std::string::npos) << unit;
}

} // namespace
