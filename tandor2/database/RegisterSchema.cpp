/*
 * Supplies the SQL text that creates a complete register database, the statement that drops one,
 * and an expression for a person's age. The creation script is a constant with a placeholder for
 * the database name; CreationScriptFor fills a copy of it. Since the name becomes part of the SQL
 * text, both statements are built only after IsValidDatabaseName accepts it, and
 * InvalidDatabaseNameMessage words the refusal for the user. Nothing here runs SQL: callers get
 * text and execute it themselves.
 */
#include "tandor2/database/RegisterSchema.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tandor2/database/CxMySQL.h"

namespace {

// Schema version 66 of the register's tables, with the database library's tables it needs from the
// start; the updaters' steps take it from here.
constexpr const char16_t kCreationScript[] =
    uR"SQL(CREATE DATABASE `$$$DATABASENAME$$$` DEFAULT CHARACTER SET ucs2 COLLATE ucs2_unicode_ci;
USE `$$$DATABASENAME$$$`;
CREATE TABLE `accessgroups` (
  `ROWID` int(11) NOT NULL auto_increment,
  `cGroupName` varchar(64) default NULL,
  `bDisabled` tinyint(4) default NULL,
  `nPrimaryGroup` int(11) default NULL,
  PRIMARY KEY (`ROWID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `clientdata` (
  `ROWID` int(11) NOT NULL auto_increment,
  `cClientCode` varchar(64) default NULL,
  `dEnterDate` date default NULL,
  `dUpdateDate` date default NULL,
  `nBirthYear` int(11) default NULL,
  `dStartInPrjDate` date default NULL,
  `nSex` int(11) default NULL,
  `cComment` mediumtext,
  `nClientType` int(11) default NULL,
  `nRegionID` int(11) default '0',
  `bSecondary` tinyint(4) default '0',
  `bFromOther` tinyint(4) default '0',
  `bIsFolder` tinyint(4) default '0',
  `nGroupID` int(11) default '0',
  `dBirthDate` date default NULL,
  `cSurname` varchar(32) default NULL,
  `cName` varchar(32) default NULL,
  `cPatname` varchar(32) default NULL,
  PRIMARY KEY (`ROWID`),
  UNIQUE KEY `cClientCode` (`cClientCode`),
  UNIQUE KEY `clientdatacSurname` (`cSurname`,`cName`,`cPatname`),
  KEY `i1` (`nGroupID`,`bIsFolder`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `couponsdata` (
  `ROWID` int(11) NOT NULL,
  `nClientID` int(11) NOT NULL,
  `nRespondentID` int(11) default NULL,
  `dDate` date default NULL,
  PRIMARY KEY (`ROWID`),
  UNIQUE KEY `nRespondentID` (`nRespondentID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `dailyredirects` (
  `nReportID` int(11) default NULL,
  `nClientID` int(11) default NULL,
  `nItem` int(11) default NULL,
  `nCount` int(11) default NULL,
  `nRegionID` int(11) default '0',
  `NPP` int(11) default '0',
  UNIQUE KEY `nReportID` (`nReportID`,`nClientID`,`nItem`),
  UNIQUE KEY `nClientID` (`nClientID`,`nReportID`,`nItem`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `dailyredirmain` (
  `nReportID` int(11) default NULL,
  `nItem` int(11) default NULL,
  `nCount` int(11) default NULL,
  `nRegionID` int(11) default '0',
  `NPP` int(11) default '0',
  UNIQUE KEY `nReportID` (`nReportID`,`nItem`),
  UNIQUE KEY `nClientID` (`nReportID`,`nItem`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `dailyreport` (
  `ROWID` int(11) NOT NULL auto_increment,
  `dDate` date default '1900-01-01',
  `nWorker1` int(11) default NULL,
  `nWorker2` int(11) default NULL,
  `nWorker3` int(11) default NULL,
  `nWorkPlace` int(11) default NULL,
  `cComment` varchar(50) default NULL,
  `nRegionID` int(11) default '0',
  `nGroupID` int(11) default NULL,
  `bIsFolder` tinyint(4) default NULL,
  PRIMARY KEY (`ROWID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `dailyvisits` (
  `nReportID` int(11) default NULL,
  `nClientID` int(11) default NULL,
  `nItem` int(11) default NULL,
  `nCount` int(11) default NULL,
  `nRegionID` int(11) default '0',
  `NPP` int(11) default '0',
  UNIQUE KEY `nReportID` (`nReportID`,`nClientID`,`nItem`),
  UNIQUE KEY `nClientID` (`nClientID`,`nReportID`,`nItem`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `dbsettings` (
  `cVariable` varchar(64) default NULL,
  `cValue` mediumtext,
  UNIQUE KEY `cVariable` (`cVariable`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `dir` (
  `ROWID` int(11) NOT NULL auto_increment,
  `nGroupID` int(11) default NULL,
  `bIsFolder` tinyint(4) default '0',
  `cString` varchar(40) default NULL,
  `cDescription` mediumtext,
  `bVisible` char(1) default '1',
  `cOtherInfo` mediumtext,
  `nMinValue` int(11) default NULL,
  `nMaxValue` int(11) default NULL,
  `nDefValue` int(11) default NULL,
  `nDirType` int(11) default NULL,
  `nType` int(11) default NULL,
  `nRegionID` int(11) default '0',
  `nCircul` int(11) default NULL,
  `nProdType` int(11) default NULL,
  `nUseType` int(11) default NULL,
  `bDeleted` tinyint(4) default '0',
  `nPubType` int(11) default '0',
  `nSource` int(11) default '0',
  `nAuditory` int(11) default '0',
  `nOrder` int(11) default '0',
  PRIMARY KEY (`ROWID`),
  UNIQUE KEY `nDirTypeString` (`nDirType`,`cString`),
  KEY `nGroupID` (`nGroupID`,`bIsFolder`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `drugusedata` (
  `ROWID` int(11) NOT NULL auto_increment,
  `dUpdateDate` date default NULL,
  `nBasicDrug` int(11) default NULL,
  `nMainRoute` int(11) default NULL,
  `nSecondaryDrug` int(11) default NULL,
  `nUseFrequency` int(11) default NULL,
  `nParticipation` int(11) default NULL,
  `nDrugStartDate` int(11) default NULL,
  `nRegionID` int(11) default '0',
  PRIMARY KEY (`ROWID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `healthstatus` (
  `ROWID` int(11) NOT NULL auto_increment,
  `nClientID` int(11) default NULL,
  `nDisease` int(11) default NULL,
  `nStatus` int(11) default NULL,
  `nTreatmentStartDate` int(11) default '0',
  `nRegionID` int(11) default '0',
  `dUpdateDate` date default NULL,
  PRIMARY KEY (`ROWID`),
  UNIQUE KEY `nClientID` (`nClientID`,`nDisease`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `orginfo` (
  `ROWID` int(11) NOT NULL default '0',
  `cParameter` text,
  `cValue` text,
  `nRegionID` int(11) default '0',
  `nUpdateID` int(11) default '-1',
  UNIQUE KEY `ROWID` (`ROWID`,`nRegionID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `payinfo` (
  `nCouponID` int(11) NOT NULL,
  `fPaySum` decimal(30,2) default NULL,
  `dPayDate` date default NULL,
  PRIMARY KEY (`nCouponID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `payment` (
  `ROWID` int(11) NOT NULL auto_increment,
  `nClientID` int(11) default NULL,
  `dDate` date default NULL,
  `fSum` decimal(30,2) default NULL,
  `cComment` varchar(255) default NULL,
  PRIMARY KEY (`ROWID`),
  KEY `nClientID` (`nClientID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `pdifirstcalldata` (
  `ROWID` int(11) NOT NULL auto_increment,
  `nFirstCouponNumber` int(11) default NULL,
  `nLastDayOfDrugInjection` int(11) default NULL,
  `dUpdateDate` date default NULL,
  `nClientFlags` int(11) default NULL,
  `dVisitDate` date default NULL,
  `bBySoc` tinyint(4) default '0',
  PRIMARY KEY (`ROWID`),
  UNIQUE KEY `nFirstCouponNumber_i` (`nFirstCouponNumber`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `pdiinterview` (
  `ROWID` int(11) NOT NULL,
  `fSum` decimal(30,2) default NULL,
  `fSumSelf` decimal(30,2) default NULL,
  `dDate` date default NULL,
  PRIMARY KEY (`ROWID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `profiles` (
  `cUser` char(32) default NULL,
  `cPath` varchar(255) default NULL,
  `cValue` mediumtext,
  UNIQUE KEY `cUser` (`cUser`,`cPath`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `qtest` (
  `nCouponID` int(11) NOT NULL,
  `nQuestionID` int(11) NOT NULL,
  `bValid` tinyint(4) default NULL,
  `fSum` decimal(30,2) default NULL,
  `dDate` date default NULL,
  `fSumSelf` decimal(30,2) default NULL,
  UNIQUE KEY `nCouponID` (`nCouponID`,`nQuestionID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `questions` (
  `nQuestionID` int(11) NOT NULL,
  `cQuestion` varchar(255) default NULL,
  `fSum` decimal(30,2) default NULL,
  `fSumSelf` decimal(30,2) default NULL,
  PRIMARY KEY (`nQuestionID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `riskbehavior` (
  `ROWID` int(11) NOT NULL default '0',
  `nUseDirtySyr` tinyint(4) default NULL,
  `nDesinfectionWay` tinyint(4) default NULL,
  `nGivingUsed` tinyint(4) default NULL,
  `nLastInjectWith` tinyint(4) default NULL,
  `nUsingCondom` tinyint(4) default NULL,
  `nLastSexualPart` tinyint(4) default NULL,
  `dUpdateDate` date default NULL,
  `nRegionID` int(11) default '0',
  UNIQUE KEY `i2` (`ROWID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `socialstatus` (
  `ROWID` int(11) NOT NULL auto_increment,
  `nEploymentStatus` int(11) default NULL,
  `cOtherEployment` varchar(30) default NULL,
  `nPlaceOfLiving` int(11) default NULL,
  `nEducationLevel` int(11) default NULL,
  `nLegalProblem` int(11) default NULL,
  `nChildCount` int(11) default NULL,
  `dUpdateDate` date default NULL,
  `bRegPolice` char(1) default NULL,
  `bNarcoDisp` char(1) default NULL,
  `nRegionID` int(11) default '0',
  PRIMARY KEY (`ROWID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
CREATE TABLE `traininglist` (
  `ROWID` int(11) NOT NULL auto_increment,
  `nTopicID` int(11) default NULL,
  `nNumberOfClients` int(11) default NULL,
  `nTimeInHours` int(11) default NULL,
  `dDate` date default NULL,
  `cTrainers` mediumtext,
  `cComment` mediumtext,
  `nForType` int(11) default NULL,
  `cName` varchar(50) default NULL,
  `nRegionID` int(11) default '0',
  `nGroupID` int(11) default '0',
  `bIsFolder` tinyint(4) default '0',
  `nFCompany` int(11) default NULL,
  `cFCompanyName` varchar(255) default NULL,
  PRIMARY KEY (`ROWID`),
  KEY `nTopicID` (`nTopicID`)
) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci;
LOCK TABLES `dbsettings` WRITE;
INSERT INTO `dbsettings` VALUES ('DatabaseVersion','66'),('DatabaseVersion.dbcore','4');
UNLOCK TABLES)SQL";

// Without the application object the source text itself is the result, so messages can be built
// before the application starts.
LPCWSTR Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

} // namespace

// Returns the template with the placeholder still in it; CreationScriptFor gives the text that can
// be run. The pointer refers to constant data, stays valid for the whole run and must not be
// freed. The script's version rows are inserted last, after the tables, and the number 66 there
// has to agree with the table definitions above it: whoever changes a table in the script has to
// consider that number and the updaters' steps too.
LPCTSTR RegisterCreationScript() {
    return kCreationScript;
}

// Accepts 1 to 64 characters out of Latin letters, digits, underscore and dollar sign; 64 is also
// MySQL's limit for a database name. A name of digits alone, such as 2024, passes, but MySQL takes
// it only in quotes, so a statement built from an accepted name still has to quote it.
bool IsValidDatabaseName(const CString& name) {
    const int n = name.GetLength();
    // Refuses the empty name as well as one of 65 characters. The length counts 16-bit units,
    // which equals the number of characters for any name that passes the loop below.
    if (n < 1 || n > 64)
        return false;
    for (int i = 0; i < n; ++i) {
        const TCHAR ch = name[i];
        // Explicit ranges, so the outcome does not depend on the locale, and Cyrillic letters are
        // refused even where they look like Latin ones. In "tandor-66" the loop stops at index 6,
        // the hyphen; "tandor_66" passes. Quotes, backquotes, spaces, dots and semicolons fall
        // outside the ranges too, and CreationScriptFor relies on that when it puts the name
        // between backquotes.
        const bool ok = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') ||
                        (ch >= u'0' && ch <= u'9') || ch == u'_' || ch == u'$';
        if (!ok)
            return false;
    }
    return true;
}

CString InvalidDatabaseNameMessage(const CString& name) {
    // The name goes in after the translation, so that one message key serves for every name. A
    // translated text has to keep the {name} marker unchanged, or the user will not see which name
    // was refused.
    CString text = Translate(u"Недопустимое имя базы данных \"{name}\": допускаются латинские буквы, "
                             u"цифры, \"_\" и \"$\", не более 64 символов",
                             u"msgInvalidDatabaseName");
    // This name has just failed the check and may hold any character; one like a<b would otherwise
    // be read as markup.
    text.Replace(u"{name}", SafeHTML(name, SAFEHTML_KEEPSPACE)); // the collected messages are HTML
    return text;
}

// Gives the script for one database, or false and an empty text for a name that is not accepted.
// The script creates the database without IF NOT EXISTS, so running it against a name already in
// use fails at its first statement and leaves the existing tables alone.
bool CreationScriptFor(const CString& name, CString& script) {
    // Emptied before the check, so a caller that ignores the result does not run a script left
    // from an earlier call. For the same reason name and script must be different objects:
    // otherwise the name would be gone before it is checked.
    script.Empty();
    if (!IsValidDatabaseName(name))
        return false;
    // Works on a copy, and the template stays ready for the next name. The replacement has to
    // reach both places of the marker, CREATE DATABASE and USE: the table statements name no
    // database and go wherever USE points.
    script = kCreationScript;
    // The placeholder stands between backquotes, and a checked name holds none.
    script.Replace(kDatabaseNamePlaceholder, name);
    return true;
}

// Returns the empty text for a name that is not accepted, so the caller has to test for that
// before executing. There is no IF EXISTS, which means that dropping a database that does not
// exist is an error on the server and not a silent success.
CString DropDatabaseStatement(const CString& name) {
    if (!IsValidDatabaseName(name))
        return CString();
    return CString(u"DROP DATABASE ") + QuoteSQLName(name);
}

// Builds an SQL expression for the age in full years on the given date. Both arguments are pasted
// as SQL, so they have to be column names, expressions or quoted literals, and values typed by a
// user must be escaped beforehand. They must yield dates without a time, because the last five
// characters are taken as month and day. When either one is NULL the result is NULL.
CString AgeSQL(const CString& birthDate, const CString& date) {
    // Subtracts the years, then takes one more off when the birthday is still ahead: the
    // comparison counts as 1 or 0 in MySQL. Born 1990-06-15, on 2024-06-14: 34 - ('06-14' <
    // '06-15') = 33; a day later 34 - 0 = 34. Someone born on 02-29 turns a year older on 03-01 in
    // a common year. The whole has no outer parentheses, so a caller that subtracts or multiplies
    // it must add them: 100 - 34 - 1 gives 65, not 67.
    return u"(YEAR(" + date + u")-YEAR(" + birthDate + u")) - (RIGHT(" + date + u",5)<RIGHT(" + birthDate +
           u",5))";
}
