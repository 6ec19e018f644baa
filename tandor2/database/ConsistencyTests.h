#pragma once
// The register's consistency tests, run by the database-test wizard (menu command 5198) after the
// library's own checks. Each finds the rows that break one rule of the register and repairs them,
// writing what it changes into the run's log. Every statement is checked: a failure is logged with
// the server's error, ends the test's progress with it and fails the run. A test's repairs run in
// one transaction, committed only when all succeeded; the client tests repair statement by
// statement.

#include "dbcore/sqlaccess/CvDBTest.h"

class CTNDBTest_DailyReport : public CvDBTest {
public:
    int TestMode0() override { return 1; }
    int TestMode1() override { return 1; }
    int GetOrderKey() override { return 1; }
};

class CTNDBTest_Worker : public CTNDBTest_DailyReport {
public:
    CString GetTestName() override;
    int FullTest() override;
};

class CTNDBTest_WorkPlace : public CTNDBTest_DailyReport {
public:
    CString GetTestName() override;
    int FullTest() override;
};

class CTNDBTest_Folders : public CTNDBTest_DailyReport {
public:
    CString GetTestName() override;
    int FullTest() override;
};

class TNDBTest_Clients : public CvDBTest {
public:
    int TestMode0() override { return 1; }
    int TestMode1() override { return 1; }
    int GetOrderKey() override { return 2; }
};

class CTNDBTest_ClientsFolders : public TNDBTest_Clients {
public:
    CString GetTestName() override;
    int FullTest() override;
};

// The dated client tables: rows whose client is gone.
class CTNDBTest_ClientsSubData : public TNDBTest_Clients {
public:
    int FullTest() override;
    virtual CString GetCheckTableName() = 0;
};

class CTNDBTest_ClientDataChanges : public CTNDBTest_ClientsSubData {
public:
    CString GetTestName() override;
    CString GetCheckTableName() override;
};

class CTNDBTest_DrugUseData : public CTNDBTest_ClientsSubData {
public:
    CString GetTestName() override;
    CString GetCheckTableName() override;
};

class CTNDBTest_SocialStatus : public CTNDBTest_ClientsSubData {
public:
    CString GetTestName() override;
    CString GetCheckTableName() override;
};

class CTNDBTest_RiskBehavior : public CTNDBTest_ClientsSubData {
public:
    CString GetTestName() override;
    CString GetCheckTableName() override;
};

class CTNDBTest_ClientsHealth : public TNDBTest_Clients {
public:
    CString GetTestName() override;
    int FullTest() override;
};

// Client rows of trainings that are gone.
class CTNDBTest_Trainings : public CvDBTest {
public:
    CString GetTestName() override;
    int TestMode0() override { return 1; }
    int TestMode1() override { return 1; }
    int FullTest() override;
    int GetOrderKey() override { return 100; }
};

// Sort positions that several clients share on one sheet of a statement.
class CTNDBTest_VisitsNPP : public CvDBTest {
public:
    CString GetTestName() override;
    int TestMode0() override { return 1; }
    int TestMode1() override { return 1; }
    int FullTest() override;
    int GetOrderKey() override { return 100; }
};

// Visit rows whose statement, client or material is gone.
class CTNDBTest_ReportCliTest : public CvDBTest {
public:
    CString GetTestName() override;
    int TestMode0() override { return 1; }
    int TestMode1() override { return 1; }
    int FullTest() override;
    int GetOrderKey() override { return 100; }
};

// Statements without a checksum; last, so it sees the statements as the other tests left them.
class CTNDBTest_CalcCRC : public CvDBTest {
public:
    CString GetTestName() override;
    int TestMode0() override;
    int TestMode1() override { return TestMode0(); }
    int FullTest() override { return TestMode0(); }
    int GetOrderKey() override { return 10000; }
};

// The tests in the order their factories register in group 20121 at static construction (the
// wizard runs tests of one sort order in this order).
#define TANDOR_DBTESTS(X)                                                                                    \
    X(CTNDBTest_ClientsFolders)                                                                              \
    X(CTNDBTest_ClientDataChanges)                                                                           \
    X(CTNDBTest_DrugUseData)                                                                                 \
    X(CTNDBTest_SocialStatus)                                                                                \
    X(CTNDBTest_RiskBehavior)                                                                                \
    X(CTNDBTest_ClientsHealth)                                                                               \
    X(CTNDBTest_CalcCRC)                                                                                     \
    X(CTNDBTest_Trainings)                                                                                   \
    X(CTNDBTest_VisitsNPP)                                                                                   \
    X(CTNDBTest_ReportCliTest)                                                                               \
    X(CTNDBTest_Worker)                                                                                      \
    X(CTNDBTest_WorkPlace)                                                                                   \
    X(CTNDBTest_Folders)

#define TANDOR_DECLARE_DBTEST_FACTORY(T)                                                                     \
    class CCTR_##T##_CvDBTest_Container : public CvDBTestFactory<T> {};                                      \
    extern CCTR_##T##_CvDBTest_Container g_CCTR_##T##_CvDBTest_Container;
TANDOR_DBTESTS(TANDOR_DECLARE_DBTEST_FACTORY)
#undef TANDOR_DECLARE_DBTEST_FACTORY
