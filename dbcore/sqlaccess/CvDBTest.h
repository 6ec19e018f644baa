#pragma once
// Database maintenance: consistency checks contributed by modules through self-registering
// factories (group 20121), run in order of their keys inside a wizard that reports each step in its
// log, and the optimisation of every table. Both wizards say what happened: a failed check or a table
// the server could not optimise ends the run as a failure.

#include "pelmarlib/core/CvBaseClass.h"
#include "pelmarlib/core/CvLog.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/forms/CWizardDlg.h"

class CxSQL;

enum : UINT {
    vidSRObjectContainerCheck = 20119, // a check's factory
    vidDBTest = 20122,
    vidDBTestOrder = 20124,
    vidSQLTestDB = 20129,
};

// The modes a run asks of every check.
enum : int { dbtMode0 = 0, dbtMode1 = 1, dbtFull = 2 };

// One check. 0 from a mode means the check failed; a check with nothing to do in a mode returns 1.
class CvDBTest : public CvBaseClass, public CvArrayExt {
public:
    CvDBTest() = default;
    CvDBTest(const CvDBTest&) = default;
    CvDBTest& operator=(const CvDBTest&) = default;
    ~CvDBTest() override = default;

    // 20122 the check, 20124 its order key part, anything else as a service object.
    void* GetvBaseClass(UINT nID) override;
    virtual CString GetTestName() = 0;
    virtual int TestMode0() = 0;
    virtual int TestMode1() = 0;
    virtual int FullTest() = 0;

    void Init(CvBaseClass* pOwner, CxSQL* pSQL) {
        m_pOwner = pOwner;
        m_pSQL = pSQL;
    }
    CxSQL* GetSQL() const { return m_pSQL; }
    // The running wizard's progress part; it answers the run's log (20127) and the wizard (20128).
    CvBaseClass* GetOwner() const { return m_pOwner; }

protected:
    // On the library's current connection, whatever connection was stored.
    CxResult Query(LPCTSTR pszSQL);
    // The wizard running the check, or null.
    CWizardDlg* GetWizard() const;

private:
    CxSQL* m_pSQL = nullptr;         // not owned
    CvBaseClass* m_pOwner = nullptr; // not owned
};

// The factory of one check; constructing it registers it in group 20121.
class CvDBTest_Container : public CvSR_ObjectContainer {
public:
    CvDBTest_Container();
    CvDBTest_Container(const CvDBTest_Container& src);
    CvDBTest_Container& operator=(const CvDBTest_Container&) = delete;

    void* GetvBaseClass(UINT nID) override;
};

// The factory of a check class with a default constructor.
template <class Test> class CvDBTestFactory : public CvDBTest_Container {
public:
    CvBaseClass* OnCreateContainer() override { return new Test; }
};

class CSQLTestDB : public CSimpleWizardDialog {
public:
    CSQLTestDB();

    // Runs every registered check in the mode and reports in the wizard's log; 1 when all passed
    // (and with no check at all). Also used by the package wizards.
    static int Process(CWizardDlg* pWizard, int nMode);
    int Process() override;

    // 20129 the wizard; the wizard's ids; 20127 the run's log.
    void* GetvBaseClass(UINT nID) override;

private:
    CvLog* m_pLog = nullptr; // only while a run lasts
};

class CSQLOptimizeDB : public CSimpleWizardDialog {
public:
    CSQLOptimizeDB();
    int Process() override;

    // Whether the rows OPTIMIZE TABLE answered tell of a failure; the server's text goes to *pText.
    static bool OptimizeFailed(CxResult& result, CString* pText);
};

// Show the wizards modally; 1 whatever the outcome.
int TestDB();
int OptimizeDB();
