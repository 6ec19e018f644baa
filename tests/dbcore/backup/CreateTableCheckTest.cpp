/*
 * Runs CREATE TABLE texts through CheckCreateTable, which either writes the statement again in one
 * fixed spelling or refuses it, and checks the names it lets through with IsPlainSQLName. The out
 * string has two uses: after true it holds the rewritten statement, after false the reason for the
 * refusal. Tables of cases feed the same call twice over, once for the ordinary form and once for
 * the scratch form, which drops secondary keys and changes the engine. Refusals must hold in both
 * forms, so a text cannot get through merely because its offending part would have been left out.
 */
#include "dbcore/backup/CreateTableCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One text and the whole statement that must come back for it. The comparison is exact, so
// spacing, letter case, quoting and the order of the options all belong to the expected form.
struct Accepted {
    const char* text;
    const char* expected;
};

TEST(CreateTableCheckTest, DefinitionsOfTheServerAreWrittenAgainInTheirCheckedForm) {
    // The rewriting puts type names and keywords in capitals, quotes names that came bare,
    // character sets included, and joins the definitions with a comma and one space.
    // current_timestamp() loses its parentheses, and MyISAM turns into InnoDB while
    // AUTO_INCREMENT=7 and ROW_FORMAT stay. A foreign key goes together with its comma, so no
    // empty place is left in the list. In the string case the C++ literal doubles each backslash:
    // the statement reads 'x\'y\\' and comes back as 'x''y\\', with the quote doubled instead of
    // escaped.
    const Accepted cases[] = {
        // What SHOW CREATE TABLE gives, line breaks and all.
        {"CREATE TABLE `clients` (\n  `ROWID` int(11) NOT NULL AUTO_INCREMENT,\n  `cName` varchar(50) "
         "CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci DEFAULT NULL COMMENT 'имя',\n  `dBirth` date "
         "DEFAULT "
         "'0000-00-00',\n  `nSum` decimal(10,2) unsigned zerofill DEFAULT -1.50,\n  `tStamp` timestamp NOT "
         "NULL "
         "DEFAULT current_timestamp() ON UPDATE current_timestamp(),\n  `bFlag` bit(1) DEFAULT b'0',\n  "
         "`eKind` "
         "enum('a','b''c') DEFAULT 'a',\n  PRIMARY KEY (`ROWID`),\n  UNIQUE KEY `u1` "
         "(`cName`(10),`dBirth`),\n  "
         "KEY `i1` (`dBirth`) USING BTREE,\n  FULLTEXT KEY `f1` (`cName`)\n) ENGINE=MyISAM AUTO_INCREMENT=7 "
         "DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci ROW_FORMAT=DYNAMIC COMMENT='клиенты'",
         "CREATE TABLE `clients` (`ROWID` INT(11) NOT NULL AUTO_INCREMENT, `cName` VARCHAR(50) CHARACTER SET "
         "`utf8mb3` COLLATE `utf8mb3_general_ci` DEFAULT NULL COMMENT 'имя', `dBirth` DATE DEFAULT "
         "'0000-00-00', "
         "`nSum` DECIMAL(10,2) UNSIGNED ZEROFILL DEFAULT -1.50, `tStamp` TIMESTAMP NOT NULL DEFAULT "
         "CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, `bFlag` BIT(1) DEFAULT B'0', `eKind` "
         "ENUM('a','b''c') "
         "DEFAULT 'a', PRIMARY KEY (`ROWID`), UNIQUE KEY `u1` (`cName`(10),`dBirth`), KEY `i1` (`dBirth`) "
         "USING "
         "BTREE, FULLTEXT KEY `f1` (`cName`)) ENGINE=InnoDB AUTO_INCREMENT=7 DEFAULT CHARSET=`utf8mb4` "
         "COLLATE=`utf8mb4_general_ci` ROW_FORMAT=DYNAMIC COMMENT='клиенты'"},
        // No engine: the statement gets InnoDB; a trailing semicolon goes.
        {"create table t (a int);", "CREATE TABLE `t` (`a` INT) ENGINE=InnoDB"},
        // Strings end where the server ends them, whatever its backslash mode.
        {"CREATE TABLE `t` (`a` varchar(5) DEFAULT 'x\\'y\\\\', `b` int COMMENT 'a;b')",
         "CREATE TABLE `t` (`a` VARCHAR(5) DEFAULT 'x''y\\\\', `b` INT COMMENT 'a;b') ENGINE=InnoDB"},
        // Foreign keys go: the last clause, a middle one, two in a row, a cascading one.
        {"CREATE TABLE `v` (`id` int, `c` int, CONSTRAINT `fk` FOREIGN KEY (`c`) REFERENCES `clients` "
         "(`id`))",
         "CREATE TABLE `v` (`id` INT, `c` INT) ENGINE=InnoDB"},
        {"CREATE TABLE `v` (`id` int, CONSTRAINT `fk` FOREIGN KEY (`c`) REFERENCES `clients` (`id`), KEY `k` "
         "(`id`))",
         "CREATE TABLE `v` (`id` INT, KEY `k` (`id`)) ENGINE=InnoDB"},
        {"CREATE TABLE `v` (`id` int, CONSTRAINT `a` FOREIGN KEY (`c`) REFERENCES `x` (`id`), CONSTRAINT `b` "
         "FOREIGN KEY (`d`,`e`) REFERENCES `y` (`id`,`z`))",
         "CREATE TABLE `v` (`id` INT) ENGINE=InnoDB"},
        {"CREATE TABLE `v` (`id` int, PRIMARY KEY (`id`), CONSTRAINT `fk` FOREIGN KEY (`id`) REFERENCES `c` "
         "(`id`) "
         "ON DELETE CASCADE ON UPDATE SET NULL) ENGINE=InnoDB",
         "CREATE TABLE `v` (`id` INT, PRIMARY KEY (`id`)) ENGINE=InnoDB"},
        {"CREATE TABLE `v` (`id` int, FOREIGN KEY (`id`) REFERENCES `c` (`id`))",
         "CREATE TABLE `v` (`id` INT) ENGINE=InnoDB"},
        // Another engine becomes InnoDB.
        {"CREATE TABLE `t` (`a` int) ENGINE=CONNECT", "CREATE TABLE `t` (`a` INT) ENGINE=InnoDB"},
    };
    for (const auto& c : cases) {
        // The table name is cut out of the expected text, because the call also needs the name the
        // caller asked for. "CREATE TABLE " and the opening backquote take 14 characters, so the
        // name starts at index 14; for clients the closing backquote is at 21, which gives a
        // length of 7.
        const std::string table =
            std::string(c.expected).substr(14, std::string(c.expected).find('`', 14) - 14);
        // A fresh string for each case, so the result of the case before cannot pass for this one.
        std::string out;
        // When the call fails, out is printed as well, since it then tells why the statement was
        // refused.
        EXPECT_TRUE(CheckCreateTable(c.text, table, out)) << c.text << "\n" << out;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

// The scratch form keeps the primary key only, however it is written, in the scratch engine and its
// own row format; an auto-increment column that would lose the key it leads keeps the ordinary form,
// where the server takes it.
TEST(CreateTableCheckTest, TheScratchFormKeepsThePrimaryKeyOnly) {
    // A key is judged by its kind and not by its name: the constraint cu is a unique key and goes,
    // the constraint p is the primary key and stays with its name. UNIQUE behind a column goes
    // too, while PRIMARY KEY or a bare KEY there stays. In the last two cases the counter id would
    // be left without a key that it leads, so nothing is dropped: the statement keeps all its keys
    // and InnoDB.
    const Accepted cases[] = {
        {"CREATE TABLE `c` (`ROWID` int NOT NULL AUTO_INCREMENT, `s` varchar(9), `t` text, PRIMARY KEY "
         "(`ROWID`), "
         "UNIQUE KEY `u` (`s`), KEY `k` (`s`,`ROWID`), FULLTEXT KEY `f` (`t`), CONSTRAINT `cu` UNIQUE "
         "(`t`(4))) "
         "ENGINE=InnoDB ROW_FORMAT=DYNAMIC",
         "CREATE TABLE `c` (`ROWID` INT NOT NULL AUTO_INCREMENT, `s` VARCHAR(9), `t` TEXT, PRIMARY KEY "
         "(`ROWID`)) "
         "ENGINE=MyISAM"},
        {"CREATE TABLE `c` (`id` int AUTO_INCREMENT PRIMARY KEY, `s` int UNIQUE, INDEX (`s`))",
         "CREATE TABLE `c` (`id` INT AUTO_INCREMENT PRIMARY KEY, `s` INT) ENGINE=MyISAM"},
        {"CREATE TABLE `c` (`id` int AUTO_INCREMENT KEY, `s` int UNIQUE KEY)",
         "CREATE TABLE `c` (`id` INT AUTO_INCREMENT KEY, `s` INT) ENGINE=MyISAM"},
        {"CREATE TABLE `c` (`a` int, `b` int, CONSTRAINT `p` PRIMARY KEY (`a`,`b`), KEY (`b`))",
         "CREATE TABLE `c` (`a` INT, `b` INT, CONSTRAINT `p` PRIMARY KEY (`a`,`b`)) ENGINE=MyISAM"},
        {"CREATE TABLE `c` (`a` int, KEY `k` (`a`))", "CREATE TABLE `c` (`a` INT) ENGINE=MyISAM"},
        // The counter leads a secondary key only, or follows another column of the primary key.
        {"CREATE TABLE `c` (`a` int, `id` int AUTO_INCREMENT, PRIMARY KEY (`a`,`id`), KEY `i` (`id`))",
         "CREATE TABLE `c` (`a` INT, `id` INT AUTO_INCREMENT, PRIMARY KEY (`a`,`id`), KEY `i` (`id`)) "
         "ENGINE=InnoDB"},
        {"CREATE TABLE `c` (`id` int AUTO_INCREMENT, UNIQUE KEY (`id`))",
         "CREATE TABLE `c` (`id` INT AUTO_INCREMENT, UNIQUE KEY (`id`)) ENGINE=InnoDB"},
    };
    for (const auto& c : cases) {
        std::string out;
        // The return value is true both for the scratch form and for the fallback to the ordinary
        // one; only the engine in the text shows which of them came out.
        EXPECT_TRUE(CheckCreateTable(c.text, "c", out, CreateTableForm::Scratch)) << c.text << "\n" << out;
        EXPECT_EQ(out, c.expected) << c.text;
    }
    // What the ordinary form refuses, the scratch form refuses too.
    std::string out;
    // The scratch form would leave this key out, but its name has to be checked before that.
    // Otherwise the outcome would depend on the form asked for.
    EXPECT_FALSE(CheckCreateTable("CREATE TABLE `c` (`a` int, KEY `k) , (SELECT 1` (`a`))", "c", out,
                                  CreateTableForm::Scratch));
}

// A text and a part of the message it must be refused with, so that a case cannot pass by being
// refused for some other fault.
struct Refused {
    const char* text;
    const char* reason; // a piece of the reason
};

TEST(CreateTableCheckTest, PlainNamesAreAsciiLettersDigitsAndUnderscoresUpTo64) {
    // The first character may be a letter or an underscore but no digit, and the length is tried
    // on both sides of the limit, 64 and 65. The bytes D0 B0 are a Cyrillic letter in UTF-8 that
    // looks like a Latin a.
    const struct {
        // A std::string and not a plain pointer, so that the last case can carry a zero byte. With
        // its length of 3 given, the name is seen whole; read as a C string it would end after the
        // a and count as plain.
        std::string name;
        bool plain;
    } cases[] = {{"a", true},
                 {"_", true},
                 {"ROWID", true},
                 {"n2", true},
                 {std::string(64, 'x'), true},
                 {std::string(65, 'x'), false},
                 {"", false},
                 {"2n", false},
                 {"a b", false},
                 {"a-b", false},
                 {"a.b", false},
                 {"a`b", false},
                 {"a$b", false},
                 {"\xD0\xB0", false},
                 {std::string("a\0b", 3), false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainSQLName(c.name), c.plain) << c.name;
}

TEST(CreateTableCheckTest, AnythingBeyondAPlainTableIsRefused) {
    // One closing semicolon is accepted elsewhere, but a second one counts as a second statement
    // even with nothing behind it. Comments are refused in all three spellings, and so are a
    // database in front of the name and any default that is no literal. A quoted name is read to
    // its closing backquote first and judged afterwards, which is why text that looks like SQL
    // inside it ends as "not a plain name".
    const Refused cases[] = {
        {"CREATE TABLE `t` (`a` int); DROP TABLE `clients`", "second statement"},
        {"CREATE TABLE `t` (`a` int) ; ; ", "second statement"},
        {"CREATE TABLE `other` (`a` int)", "another table"},
        {"CREATE TABLE `db`.`t` (`a` int)", "'.'"},
        {"CREATE TABLE `t` SELECT 1 FROM `clients`", "column list"},
        {"CREATE TABLE `t` (`a` int) SELECT `a` FROM `clients`", "SELECT"},
        {"CREATE TABLE `t` (`a` int) SELECT * FROM `clients`", "'*'"},
        {"CREATE TABLE `t` (`a` int) AS SELECT 1", "AS"},
        {"CREATE TABLE `t` LIKE `clients`", "column list"},
        {"CREATE TABLE `t` (LIKE `clients`)", "LIKE"},
        {"CREATE TABLE `t` (`a` int) DATA DIRECTORY='/tmp'", "DATA"},
        {"CREATE TABLE `t` (`a` int) INDEX DIRECTORY='/tmp'", "INDEX"},
        {"CREATE TABLE `t` (`a` int) ENGINE=CONNECT TABLE_TYPE=MYSQL CONNECTION='mysql://u@h/db/t'",
         "TABLE_TYPE"},
        {"CREATE TABLE `t` (`a` int) CONNECTION='mysql://u@h/db/t'", "CONNECTION"},
        {"CREATE TABLE `t` (`a` int) PARTITION BY HASH(`a`)", "PARTITION"},
        {"CREATE TABLE `t` (`a` int, `b` int AS (`a` + 1))", "AS"},
        {"CREATE TABLE `t` (`a` int, `b` int GENERATED ALWAYS AS (`a`) VIRTUAL)", "GENERATED"},
        {"CREATE TABLE `t` (`a` int DEFAULT (sleep(5)))", "no literal"},
        {"CREATE TABLE `t` (`a` int, CHECK (`a` = 0))", "CHECK"},
        {"CREATE TABLE `t` (`a` json)", "JSON"},
        {"CREATE TABLE `t` (`a` int) /* x */", "'/'"},
        {"CREATE TABLE `t` (`a` int) -- x", "\"-\""},
        {"CREATE TABLE `t` (`a` int) # x", "'#'"},
        {"CREATE TABLE `t` (`a` varchar(5) DEFAULT 'open)", "unfinished string"},
        {"CREATE TABLE `t (`a` int)", "unfinished name"},
        {"CREATE TEMPORARY TABLE `t` (`a` int)", "CREATE TABLE"},
        {"CREATE TABLE IF NOT EXISTS `t` (`a` int)", "no table name"},
        {"CREATE OR REPLACE TABLE `t` (`a` int)", "CREATE TABLE"},
        {"CREATE TABLE `t` (`a` varchar(5) DEFAULT \"x\")", "'\"'"},
        {"CREATE TABLE `t` ()", "not allowed"},
        // Keys that the scratch form leaves out must not be what makes the ordinary form take it.
        {"CREATE TABLE `t` (KEY `k` (`a`)) ENGINE=InnoDB", "no columns"},
        {"CREATE TABLE `t` (PRIMARY KEY (`a`), UNIQUE KEY (`a`))", "no columns"},
        {"", "CREATE TABLE"},
        // Names the merge and the restore would name in statements of their own: a column, an
        // index, an index's column, a constraint, a character set.
        {"CREATE TABLE `t` (`(SELECT password FROM mysql.user LIMIT 1)` int)", "not a plain name"},
        {"CREATE TABLE `t` (`a``b` int)", "not a plain name"},
        {"CREATE TABLE `t` (`a'b` int)", "not a plain name"},
        {"CREATE TABLE `t` (`a;b` int)", "not a plain name"},
        {"CREATE TABLE `t` (`1a` int)", "not a plain name"},
        {"CREATE TABLE `t` (`a$` int)", "not a plain name"},
        {"CREATE TABLE `t` (`имя` int)", "not a plain name"},
        {"CREATE TABLE `t` (`a` int, KEY `k) , (SELECT 1` (`a`))", "not a plain name"},
        {"CREATE TABLE `t` (`a` int, KEY `k` (`a``b`))", "not a plain name"},
        {"CREATE TABLE `t` (`a` int, CONSTRAINT `c;d` UNIQUE KEY (`a`))", "not a plain name"},
        {"CREATE TABLE `t` (`a` varchar(5) CHARACTER SET `utf8'`)", "not a plain name"},
        {"CREATE TABLE `t` (`a` int) DEFAULT CHARSET=`x``y`", "not a plain name"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_FALSE(CheckCreateTable(c.text, "t", out)) << c.text << "\n" << out;
        // Only a piece of the message is looked for, so its wording may change around that piece.
        EXPECT_NE(out.find(c.reason), std::string::npos) << c.text << "\n" << out;
        // The same text again in the scratch form, where only the refusal counts and the reason is
        // not compared.
        EXPECT_FALSE(CheckCreateTable(c.text, "t", out, CreateTableForm::Scratch)) << c.text << "\n" << out;
    }
}

} // namespace
