#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
    const Run run = Install(
        [this](CDbinstallDlg& dlg) {
            const std::u16string port(m_port.begin(), m_port.end());
            dlg.SetDlgItemText(IDC_PORT, CString(port.c_str()));
        },
        [this](CDbinstallDlg& dlg) { dlg.m_strServerTool = Win(m_native + "/dbserver"); });
    ASSERT_EQ(run.boxes, std::vector<std::u16string>{u"Done"})
        << dbinstalltest::ReadNative(server + "/setup.log");
    EXPECT_EQ(ModeOf(data), 0700);

    // The root account is the user's through the socket, without a password.
    const std::string client = "mariadb --no-defaults --socket=" + Quote(server + "/mysqld.sock") +
                               " --user=root --batch --skip-column-names -e ";
    EXPECT_EQ(Shell(client + "'SELECT 1' >/dev/null"), 0);
    EXPECT_EQ(Shell(client +
                    "\"SELECT 1 FROM mysql.global_priv WHERE User='root' AND Priv LIKE '%unix_socket%'\" | "
                    "grep -qx 1"),
              0);
    EXPECT_EQ(Shell(Tool() + " status " + Quote(m_cnf)), 0);

    EXPECT_EQ(Shell(Tool() + " stop " + Quote(m_cnf)), 0);
    EXPECT_NE(Shell(Tool() + " status " + Quote(m_cnf)), 0);
    EXPECT_FALSE(std::filesystem::exists(server + "/mysqld.pid"));
}

} // namespace
