#pragma once
// The report data's world on the test server: the register's tables with the columns the report
// cache tables read, two regions with a town each, four service points (two per organisation),
// two workers, the directory's materials, consultations and services, and a configuration whose
// lists (MATGROUPS, SERVICES, REFERRALTYPES, RISKGROUP, AGEGROUP, PRJLIST) the builders and fields
// read. Seed() adds clients with dated rows and statements on both sides of the end of 2010.
// Report tests extend it with rows of their own.

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxMap.h"
#include "tests/support/mysql/TestConnection.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The application of a report test: a configuration parsed from a text and the chosen service
// points ("CSelectedPOSH").
class ReportTestApp : public CPelmarApp {
public:
    xCfgBase2* OnCreateConfigObject() override;
    void* GetAppPointer(LPCWSTR pszName) override;
    // The program's name and configuration version, which a configuration is checked against.
    CString GetAppString(UINT nIndex) override;
    // Makes the text the configuration; false (with the parser's errors) when it does not parse.
    bool UseConfiguration(const CString& xml);

    CxMap<LONG, CString> m_points;

private:
    CString m_xml;
};

// The connection with every statement it sends written down.
class RecordingMySQL : public CxMySQL {
public:
    CxResult Query(LPCTSTR pszSQL, LONGLONG* pInsertID = nullptr) override;
    // How many statements sent hold the text.
    int Count(LPCTSTR pszText) const;
    std::vector<CString> statements;
    // Called before each statement is sent.
    std::function<void(const CString&)> before;
};

class DictionarySchema;

class ReportDataFixture : public TestConnection {
public:
    ReportDataFixture();
    ~ReportDataFixture() override;

    // Directory ids.
    enum : int {
        kPoint1 = 101,
        kPoint2 = 102,
        kPoint3 = 103,
        kPoint4 = 104, // 1, 2 of the own organisation
        kWorker1 = 201,
        kWorker2 = 202,
        kSyringe = 10,       // 0x10001, configured group 1
        kNeedle = 11,        // 0x20001, configured group 1
        kChlorhexidine = 12, // 0x30003, a medicament (0x90000)
        kCotton = 13,        // 0x30005, a medicament
        kCondom = 14,        // 0x80001
        kConsultHIV = 20,    // consultation of referral type 1
        kConsultLawyer = 21, // consultation of referral type 9
        kServiceExam = 30,   // service 2 (under 1)
        kServiceLegal = 31,  // service 4
        kFolder = 99,
    };
    // The configured group of syringes and needles in MATGROUPS.
    static constexpr int kSyringeGroup = 1;

    // The fixture's configuration document; tests may put lists of their own in its language.
    static CString ConfigurationXML(const CString& lists = CString());
    static CString DefaultLists();

    // A card: its ROWID.
    int Client(const CString& code, int sex, int birthYear, int org = 0);
    // A dated row of clientdatachanges (client type and risk group 2); its ROWID.
    int Dated(int client, const char* date, int type, int type2 = 0);
    // A statement of the point and worker; its ROWID.
    int Statement(const char* date, int point = kPoint1, int worker = kWorker1, int project = 1, int org = 0);
    void Line(int report, int client, int item, int count);
    // A statement with one line.
    int Visit(int client, const char* date, int item = kSyringe, int count = 1, int point = kPoint1,
              int worker = kWorker1);
    // Clients and statements on both sides of the end of 2010.
    void Seed();

    // A further workstation's connection that writes down what it sends.
    std::unique_ptr<RecordingMySQL> ConnectRecording();

    int LastID();
    static CString Num(long long n) { return CString::FromUtf8(std::to_string(n)); }
    std::vector<Row> Tables(const char16_t* like = u"\\_cache\\_%");
    bool HasTable(const CString& name);

protected:
    void SetUp() override;
    void TearDown() override;

    ReportTestApp app;
    std::unique_ptr<DictionarySchema> schema;
};
