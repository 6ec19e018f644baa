/*
 * Builds a small register database and the application around it, so report code can run against
 * known rows. SetUp connects through the base fixture, makes that connection the application's,
 * loads the configuration, then creates and fills the tables. The row helpers insert through the
 * same connection and return the new ROWID, which the next helper takes as its client or report.
 * Ids in the configuration lists, the directory rows and the header's constants refer to each
 * other, so a change to one has to be carried to the others. TearDown detaches the application
 * before the base closes the connection.
 */
#include "tests/support/mysql/ReportDataFixture.h"

#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

// With no text set yet, the object is returned unparsed. A text that does not parse fails the
// test, but the object is still returned, so the caller gets a configuration either way.
xCfgBase2* ReportTestApp::OnCreateConfigObject() {
    auto* pConfig = new xTNConfiguration;
    if (!m_xml.IsEmpty() && !pConfig->ParseConfig(m_xml, u""))
        ADD_FAILURE() << "the configuration does not parse: " << pConfig->GetErrorString().ToUtf8();
    return pConfig;
}

// Hands out the address of the member itself, so points a test puts into m_points are seen by code
// that asks for them later.
void* ReportTestApp::GetAppPointer(LPCWSTR pszName) {
    if (pszName != nullptr && CString(pszName) == u"CSelectedPOSH")
        return &m_points;
    return CPelmarApp::GetAppPointer(pszName);
}

// Indexes 2 and 6 repeat the AppName and Version that ConfigurationXML writes; change them
// together, or the configuration no longer matches the program.
CString ReportTestApp::GetAppString(UINT nIndex) {
    if (nIndex == 2)
        return u"tn2zembra";
    if (nIndex == 6)
        return u"19298";
    return CPelmarApp::GetAppString(nIndex);
}

// The text is stored before the old configuration is emptied, because OnCreateConfigObject reads
// m_xml when the new object is built. A configuration without a current language counts as a
// failure too.
bool ReportTestApp::UseConfiguration(const CString& xml) {
    m_xml = xml;
    EmptyConfig();
    auto* pConfig = dynamic_cast<xConfiguration*>(GetConfig());
    return pConfig != nullptr && pConfig->GetCurrentConfigLanguage() != nullptr;
}

// The statement is written down before it is sent, so one that fails is in the list as well. The
// hook runs between the two and already sees it counted; a hook that queries this same connection
// would enter here again.
CxResult RecordingMySQL::Query(LPCTSTR pszSQL, LONGLONG* pInsertID) {
    statements.emplace_back(pszSQL);
    if (before)
        before(statements.back());
    return CxMySQL::Query(pszSQL, pInsertID);
}

// Counts statements, not occurrences: a statement that holds the text twice adds one.
int RecordingMySQL::Count(LPCTSTR pszText) const {
    int n = 0;
    for (const CString& statement : statements)
        if (statement.Find(pszText) >= 0)
            ++n;
    return n;
}

// The connection is separate from the fixture's own, so its list holds nothing that Run sends
// through SQL(). After a failed connect the test is marked failed and the caller gets nullptr.
std::unique_ptr<RecordingMySQL> ReportDataFixture::ConnectRecording() {
    auto sql = std::make_unique<RecordingMySQL>();
    if (!sql->Connect(Settings().get())) {
        ADD_FAILURE() << "cannot connect: " << sql->GetSqlErrorString();
        return nullptr;
    }
    return sql;
}

// Group names the ID of a heading in the same list: 65537 and 131073 stand under 1, which is
// kSyringeGroup. The material IDs return as nType in the dir rows of SetUp, the service and
// referral IDs as nConfigGroup, and the town IDs as ROWIDs in towns.
CString ReportDataFixture::DefaultLists() {
    return u"<MatGroups><Item ID='1' Title='Шприцы и иглы'/><Item ID='5' Title='Консультации'/>"
           u"<Item ID='65537' Title='Шприц 1мл' Group='1'/><Item ID='131073' Title='Игла' Group='1'/>"
           u"<Item ID='462847' Title='Консультация' Group='5'/></MatGroups>"
           u"<Services><Item ID='1' Title='Медицинские'/><Item ID='2' Title='Осмотр' Group='1'/>"
           u"<Item ID='3' Title='Перевязка' Group='1'/><Item ID='4' Title='Юридические'/></Services>"
           u"<ReferralTypes><Item ID='1' Title='Тест на ВИЧ' Testing='1'/><Item ID='2' Title='Нарколог'/>"
           u"<Item ID='9' Title='Юрист'/></ReferralTypes>"
           u"<RiskGroup><Item ID='1' Title='ПИН' ReportName='pin'/><Item ID='2' Title='СР' ReportName='csw'/>"
           u"</RiskGroup>"
           u"<AgeGroup><Item ID='1' Title='до 18' StartAge='0'/><Item ID='2' Title='18 и старше' "
           u"StartAge='18'/>"
           u"</AgeGroup>"
           u"<PrjList><Item ID='1' Title='Профилактика'/><Item ID='2' Title='Лечение'/></PrjList>"
           u"<Towns><Item ID='1' Title='Северная область'/><Item ID='11' Title='Северск' Group='1'/>"
           u"<Item ID='2' Title='Южная область'/><Item ID='21' Title='Южанск' Group='2'/></Towns>";
}

// Lists passed in replace the defaults as a whole, so a test that changes one list has to supply
// the others it needs. An empty string selects the defaults.
CString ReportDataFixture::ConfigurationXML(const CString& lists) {
    return u"<Configuration AppName='tn2zembra' Version='19298' SCOwner='Служба'>"
           u"<Periods ProjectStartDate='2009-01-01'/><Language Name='ru' Codepage='1049'>" +
           (lists.IsEmpty() ? DefaultLists() : lists) + u"</Language></Configuration>";
}

// Constructor and destructor are defined here because the header only forward-declares
// DictionarySchema, and the unique_ptr to it needs the complete type to delete it.
ReportDataFixture::ReportDataFixture() = default;
ReportDataFixture::~ReportDataFixture() = default;

void ReportDataFixture::SetUp() {
    TestConnection::SetUp();
    // A skipped test has no open database and a failed base set-up has no usable connection;
    // either way the tables are not created.
    if (!IsOpen() || HasFatalFailure())
        return;
    CxSQL::SetAppConnection(&SQL());
    schema = std::make_unique<DictionarySchema>();
    ASSERT_TRUE(app.UseConfiguration(ConfigurationXML()));
    // The common start of the dated tables. It ends in a comma, so each table below has to append
    // at least one column and the closing bracket.
    const char16_t* dated =
        u"ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nClientID INT NOT NULL, dDate DATE "
        u"NOT NULL, nRegionDataID INT NOT NULL DEFAULT 0, ";
    // Each entry is a table name with its column list, and the loop puts CREATE TABLE in front.
    // There are no foreign keys, so the order is free and rows may name ids that do not exist.
    for (
        const CString& table : {
            CString(u"watchdog (cTable varchar(64) DEFAULT NULL, nChangeID int(11) DEFAULT '0', UNIQUE KEY "
                    u"cTable (cTable))"),
            CString(
                u"profiles (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cKey VARCHAR(64), cValue TEXT)"),
            CString(u"orginf (ROWID INT NOT NULL PRIMARY KEY, cOrgID VARCHAR(64), cOrgName VARCHAR(254))"),
            CString(u"towns (ROWID INT NOT NULL PRIMARY KEY, nGroupID INT NOT NULL DEFAULT 0, cShortName "
                    u"VARCHAR(64), cFullName VARCHAR(254))"),
            CString(
                u"dir (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nDirType INT, bIsFolder INT DEFAULT 0, "
                u"nGroupID INT DEFAULT 0, cString VARCHAR(254), nType INT DEFAULT 0, nConfigGroup INT NOT "
                u"NULL "
                u"DEFAULT 0, nRegionDataID INT DEFAULT 0, nTown INT DEFAULT 0, bHidden TINYINT NOT NULL "
                u"DEFAULT 0, nSpecFlags INT DEFAULT 0)"),
            CString(u"dailyreport (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dDate DATE, nCrc INT "
                    u"DEFAULT 0, "
                    u"nProject INT DEFAULT 0, nWorker1 INT DEFAULT 0, nWorker2 INT DEFAULT 0, nWorker3 INT "
                    u"DEFAULT "
                    u"0, nWorkPlace INT DEFAULT 0, bIsFolder TINYINT DEFAULT 0, nRegionDataID INT DEFAULT 0, "
                    u"nGroupID INT DEFAULT 0)"),
            CString(
                u"dailyvisits (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nReportID INT, nClientID INT, "
                u"nItem INT, nCount INT)"),
            CString(u"clientdata (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cClientCode VARCHAR(64), "
                    u"cOClientCode VARCHAR(64), nBirthYear INT, nSex INT, bSecondary TINYINT DEFAULT 0, bPDI "
                    u"TINYINT NOT NULL DEFAULT 0, bIsFolder TINYINT DEFAULT 0, nGroupID INT DEFAULT 0, "
                    u"nRegionDataID INT DEFAULT 0, dBirthDate DATE) DEFAULT CHARSET=ucs2 "
                    u"COLLATE=ucs2_unicode_ci"),
            u"clientdatachanges (" + CString(dated) +
                u"nClientType INT DEFAULT 0, nClientType2 INT DEFAULT 0, nChildCount INT DEFAULT 0, nMarital "
                u"INT DEFAULT 0, nRelC_Male INT DEFAULT 0, nRelC_Female INT DEFAULT 0, nRelC_Trans INT "
                u"DEFAULT "
                u"0, bOnART INT DEFAULT 0)",
            u"riskbehavior (" + CString(dated) +
                u"nUseDirtySyr INT DEFAULT 0, nDesinfectionWay INT DEFAULT 0, nGivingUsed INT DEFAULT 0, "
                u"nLastInjectWith INT DEFAULT 0, nUsingCondom INT DEFAULT 0, nLastSexualPart INT DEFAULT 0)",
            u"drugusedata (" + CString(dated) +
                u"nBasicDrug INT DEFAULT 0, nMainRoute INT DEFAULT 0, nSecondaryDrug INT DEFAULT 0, "
                u"nUseFrequency INT DEFAULT 0, nParticipation INT DEFAULT 0, nDrugStartDate INT DEFAULT 0)",
            u"socialstatus (" + CString(dated) +
                u"nEploymentStatus INT DEFAULT 0, nPlaceOfLiving INT DEFAULT 0, nEducationLevel INT DEFAULT "
                u"0, "
                u"nLegalProblem INT DEFAULT 0, bRegPolice INT DEFAULT 0, bNarcoDisp INT DEFAULT 0)",
        })
        Run(u"CREATE TABLE " + table);
    // Organisation 0 is the own one and the default of the row helpers; 1 is the neighbour.
    Run(u"INSERT INTO orginf VALUES (0,'ORG0','Своя организация'),(1,'ORG1','Соседи')");
    Run(u"INSERT INTO towns VALUES (1,0,'Сев','Северная область'),(11,1,'Свк','Северск'),(2,0,'Юж','Южная "
        u"область'),(21,2,'Южк','Южанск')");
    // The ROWIDs are given explicitly to match the header's constants. For consultations and
    // services nConfigGroup picks the configured entry: row 21 has 9, the referral type, and row
    // 30 has 2, the service. Row 99 is a folder with the same nType as row 10, so only bIsFolder
    // tells them apart.
    Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nConfigGroup,nRegionDataID,nTown) VALUES "
        u"(101,1,0,'ПОУ 1',1,0,0,11),(102,1,0,'ПОУ 2',2,0,0,11),(103,1,0,'ПОУ 3',1,0,1,21),(104,1,0,'ПОУ "
        u"4',3,0,1,21),(201,2,0,'Иванова',0,0,0,0),(202,2,0,'Петров',0,0,0,0),"
        u"(10,3,0,'Шприц 1мл',65537,0,0,0),(11,3,0,'Игла',131073,0,0,0),(12,3,0,'Хлоргексидин',196611,0,0,0),"
        u"(13,3,0,'Вата',196613,0,0,0),(14,3,0,'Презерватив',524289,0,0,0),"
        u"(20,3,0,'Консультация: тест',462847,1,0,0),(21,3,0,'Консультация: юрист',462847,9,0,0),"
        u"(30,3,0,'Осмотр',266239,2,0,0),(31,3,0,'Юридическая помощь',266239,4,0,0),"
        u"(99,3,1,'Папка',65537,0,0,0)");
}

// The application holds a plain pointer to the fixture's connection, so it is cleared before the
// base destroys that connection.
void ReportDataFixture::TearDown() {
    CxSQL::SetAppConnection(nullptr);
    schema.reset();
    TestConnection::TearDown();
}

// The server keeps this value per connection, so inserts of other workstations do not disturb it.
// Call it right after the insert; at() throws if the query gave no row.
int ReportDataFixture::LastID() {
    return std::stoi(*Run(u"SELECT LAST_INSERT_ID()").at(0).at(0));
}

// The code goes into both code columns, with quotes doubled for the SQL literal: AB'1 is sent as
// AB''1.
int ReportDataFixture::Client(const CString& code, int sex, int birthYear, int org) {
    CString quoted = code;
    quoted.Replace(u"'", u"''");
    Run(u"INSERT INTO clientdata (cClientCode,cOClientCode,nSex,nBirthYear,nRegionDataID) VALUES ('" +
        quoted + u"','" + quoted + u"'," + Num(sex) + u"," + Num(birthYear) + u"," + Num(org) + u")");
    return LastID();
}

// Only the two types are set; the other columns keep their defaults, so nRegionDataID is 0 even
// for a client of another organisation.
int ReportDataFixture::Dated(int client, const char* date, int type, int type2) {
    Run(u"INSERT INTO clientdatachanges (nClientID,dDate,nClientType,nClientType2) VALUES (" + Num(client) +
        u",'" + CString::FromUtf8(date) + u"'," + Num(type) + u"," + Num(type2) + u")");
    return LastID();
}

// The organisation is not derived from the point: a statement at kPoint3 or kPoint4 needs org 1
// passed as well, as Seed does.
int ReportDataFixture::Statement(const char* date, int point, int worker, int project, int org) {
    Run(u"INSERT INTO dailyreport (dDate,nWorkPlace,nWorker1,nProject,nRegionDataID) VALUES ('" +
        CString::FromUtf8(date) + u"'," + Num(point) + u"," + Num(worker) + u"," + Num(project) + u"," +
        Num(org) + u")");
    return LastID();
}

void ReportDataFixture::Line(int report, int client, int item, int count) {
    Run(u"INSERT INTO dailyvisits (nReportID,nClientID,nItem,nCount) VALUES (" + Num(report) + u"," +
        Num(client) + u"," + Num(item) + u"," + Num(count) + u")");
}

// Makes a new statement on each call, with project 1 and organisation 0 whatever the point is. The
// id returned is the statement's, not the line's.
int ReportDataFixture::Visit(int client, const char* date, int item, int count, int point, int worker) {
    const int report = Statement(date, point, worker);
    Line(report, client, item, count);
    return report;
}

// Client a is on both statements. Its type changes from 1 to 2 only on 2011-05-01, so on
// 2010-12-31 and on 2011-01-03 the latest dated row still gives 1. The second statement belongs to
// organisation 1 but serves clients of both. A second call would add everything again.
void ReportDataFixture::Seed() {
    const int a = Client(u"AB12", 1, 1980);
    const int b = Client(u"CD34", 2, 1990);
    const int c = Client(u"EF56`1", 1, 1975, 1);
    Dated(a, "2010-03-01", 1);
    Dated(a, "2011-05-01", 2);
    Dated(b, "2009-01-01", 2);
    Dated(c, "2010-06-01", 1);
    const int r1 = Statement("2010-12-31", kPoint1, kWorker1);
    Line(r1, a, kSyringe, 10);
    // The count of this consultation is a combination of bits, 2 | 32 = 34, not a quantity.
    Line(r1, a, kConsultHIV, 2 | 32);
    Line(r1, b, kCondom, 5);
    const int r2 = Statement("2011-01-03", kPoint3, kWorker2, 1, 1);
    Line(r2, c, kChlorhexidine, 2);
    Line(r2, a, kServiceExam, 1);
}

// The pattern follows LIKE, where an underscore matches any one character unless escaped, as in
// the default.
std::vector<TestDatabase::Row> ReportDataFixture::Tables(const char16_t* like) {
    return Run(CString(u"SHOW TABLES LIKE '") + like + u"'");
}

bool ReportDataFixture::HasTable(const CString& name) {
    return !Run(u"SHOW TABLES LIKE '" + name + u"'").empty();
}
