/*
 * Runs the registered database checks one after another inside a wizard, and separately sends
 * OPTIMIZE TABLE for each table of the database. CSQLTestDB::Process collects the check objects,
 * sorts them by order key, hands each one the wizard and the connection through Init, and turns
 * the outcome into one closing message. Objects find each other by numeric id through
 * GetvBaseClass, which returns an untyped pointer, so the type behind an id must match the cast at
 * the asking side. A check stops the run by returning 0, while a table that cannot be optimised is
 * only reported and the loop goes on.
 */
#include "dbcore/sqlaccess/CvDBTest.h"

#include <algorithm>
#include <vector>

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"

namespace {

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

// Returns a string of its own, unlike Tr, so that the caller can replace placeholders in it.
CString TrEx(LPCWSTR pszText, LPCWSTR pszKey) {
    if (g_pThisAPP == nullptr)
        return CString(pszText);
    return CString(g_pThisAPP->TranslateStringEx(pszText, pszKey));
}

constexpr LPCWSTR kTestKey = u"CSQLTestDB::Process";

} // namespace

// ---- CvDBTest

void* CvDBTest::GetvBaseClass(UINT nID) {
    if (nID == vidDBTest)
        return this;
    // The cast has to happen before the pointer becomes void*: CvArrayExt is a second base class
    // with its own address inside the object, and the sort in CSQLTestDB::Process casts the result
    // straight back to CvArrayExt.
    if (nID == vidDBTestOrder)
        return static_cast<CvArrayExt*>(this);
    return CvBaseClass::GetvBaseClass(nID);
}

CxResult CvDBTest::Query(LPCTSTR pszSQL) {
    if (CxSQL* pSQL = CurrentSQL())
        return pSQL->Query(pszSQL);
    // Without a connection the caller gets a result marked as failed, so it can treat this like a
    // statement that went wrong.
    CxResult failed;
    failed.SetError();
    return failed;
}

CWizardDlg* CvDBTest::GetWizard() const {
    return static_cast<CWizardDlg*>(::GetvBaseClass(m_pOwner, vidWizardDlg));
}

// ---- CvDBTest_Container

CvDBTest_Container::CvDBTest_Container() {
    CvSR_Registrator::RegisterObject(this, vsrgDatabaseChecks);
}

CvDBTest_Container::CvDBTest_Container(const CvDBTest_Container& src) : CvSR_ObjectContainer(src) {
    // A copied factory is a separate object and registers itself under its own address.
    CvSR_Registrator::RegisterObject(this, vsrgDatabaseChecks);
}

void* CvDBTest_Container::GetvBaseClass(UINT nID) {
    if (nID == vidSRObjectContainerCheck)
        return this;
    return CvSR_ObjectContainer::GetvBaseClass(nID);
}

// ---- CSQLTestDB

CSQLTestDB::CSQLTestDB()
    : CSimpleWizardDialog(
          Tr(u"Тестирование базы даных", u"CSQLTestDB::CSQLTestDB"),
          Tr(u"Тестирование", u"CSQLTestDB::CSQLTestDB"),
          Tr(u"<h1>Тестирование базы данных</h1>\nТестирование базы данных на целостность.\n<font "
             u"color=red>Рекомендуется! Сделать резервную копию перед тестированием базы данных!</font>",
             u"CSQLTestDB::CSQLTestDB")) {}

void* CSQLTestDB::GetvBaseClass(UINT nID) {
    if (nID == vidSQLTestDB)
        return this;
    if (void* p = CWizardDlg::GetvBaseClass(nID))
        return p;
    // Asked only after the wizard's own ids. Outside a run m_pLog is null, and so is the answer.
    if (nID == vidLog)
        return m_pLog;
    return nullptr;
}

int CSQLTestDB::Process(CWizardDlg* pWizard, int nMode) {
    if (pWizard == nullptr)
        return 0;
    int nResult = 1;
    {
        // The check objects come from this container, so the pointers in tests are used only
        // within this block.
        CvSR_ObjectContainerGarbage scope(vsrgDatabaseChecks);
        std::vector<CvDBTest*> tests;
        CvArray<CvBaseClass*>& objects = scope;
        for (INT_PTR i = 0; i < objects.GetSize(); ++i) {
            // An object of the group that does not answer to vidDBTest is passed over.
            if (auto* pTest = static_cast<CvDBTest*>(::GetvBaseClass(objects[i], vidDBTest)))
                tests.push_back(pTest);
        }
        // The stable sort leaves checks with equal keys in the order in which the container lists
        // them.
        std::stable_sort(tests.begin(), tests.end(), [](CvDBTest* a, CvDBTest* b) {
            auto* ka = static_cast<CvArrayExt*>(a->GetvBaseClass(vidDBTestOrder));
            auto* kb = static_cast<CvArrayExt*>(b->GetvBaseClass(vidDBTestOrder));
            return ka->GetOrderKey() < kb->GetOrderKey();
        });
        // Going through CvProgress settles which CvBaseClass part of the wizard the checks receive
        // as their owner.
        CvBaseClass* pProgress = static_cast<CvProgress*>(pWizard);
        for (CvDBTest* pTest : tests) {
            // Cancelling is noticed only between checks, and it counts as a failed run: the
            // closing message is then the warning.
            if (pWizard->IsCancelled() != 0) {
                nResult = 0;
                break;
            }
            pTest->Init(pProgress, CurrentSQL());
            switch (nMode) {
            case dbtMode0:
                nResult = pTest->TestMode0();
                break;
            case dbtMode1:
                nResult = pTest->TestMode1();
                break;
            case dbtFull:
                nResult = pTest->FullTest();
                break;
            default:
                break;
            }
            // The first failed check ends the run; those with higher keys are not started.
            if (nResult == 0)
                break;
        }
    }
    if (nResult != 0)
        pWizard->AddInfoMessage(Tr(u"Тестирование успешно завершено", kTestKey), 1);
    else
        pWizard->AddWarning(Tr(u"Тестирование завершилось с ошибками", kTestKey), 0);
    return nResult;
}

int CSQLTestDB::Process() {
    CvLog log(Tr(u"Тестирование базы данных", kTestKey), nullptr);
    // Lets the checks reach the log through GetvBaseClass while the run lasts. The log is a local
    // object, so the pointer has to be reset before this method returns.
    m_pLog = &log;
    const int nResult = Process(this, dbtFull);
    m_pLog = nullptr;
    return nResult;
}

// ---- CSQLOptimizeDB

CSQLOptimizeDB::CSQLOptimizeDB()
    : CSimpleWizardDialog(
          Tr(u"Оптимизация базы данных", u"CSQLOptimizeDB::CSQLOptimizeDB"),
          Tr(u"Оптимизация", u"CSQLOptimizeDB::CSQLOptimizeDB"),
          Tr(u"<h1>Оптимизация и дефрагментация</h1>\n\nДанные внутри базы данных фрагментируются и, если "
             u"скорость "
             u"работы программы падает, Вы можете выполнить оптимизацию базы данных. При этом будут "
             u"перестроены все "
             u"индексы и выполнена дефрагментация данные во всех таблицах.\n\nОптимизация базы данных может "
             u"занять "
             u"<b>длительное время</b>, в зависимости от размера базы данных.\n\n<font color=red>Важно! Не "
             u"прерывайте процесс оптимизации!</font>",
             u"CSQLOptimizeDB::CSQLOptimizeDB")) {}

// A valid result is not yet a success, because the server reports a table it could not optimise as
// ordinary rows. The rows are read to the end and the first failure's text is kept: an "error" row
// with "Table is corrupt" followed by a "status" row with "Operation failed" gives true and "Table
// is corrupt".
bool CSQLOptimizeDB::OptimizeFailed(CxResult& result, CString* pText) {
    if (!result.isValid())
        return true;
    bool bFailed = false;
    while (result.FetchRow(-1)) {
        const CString sType = result.SFieldValue(u"Msg_type");
        const CString sText = result.SFieldValue(u"Msg_text");
        if (sType.CompareNoCase(u"error") == 0 || sText.CompareNoCase(u"Operation failed") == 0) {
            if (pText != nullptr && !bFailed)
                *pText = sText;
            bFailed = true;
        }
    }
    return bFailed;
}

int CSQLOptimizeDB::Process() {
    AddInfoMessage(Tr(u"Анализ базы данных", u"msgDataAnaliz"), 1);
    CStringArray tables;
    if (CxSQL* pSQL = CurrentSQL())
        pSQL->GetTables(tables);
    // The table count is the progress total; the loop makes one step for each table.
    SetInfo(Tr(u"Обработка", u"msgProcessing"), static_cast<long>(tables.GetSize()));
    bool bAllDone = true;
    for (INT_PTR i = 0; i < tables.GetSize(); ++i) {
        if (IsCancelled() != 0) {
            bAllDone = false;
            break;
        }
        CString sLine = TrEx(u"Оптимизация таблицы {table}...", u"msgOptimize");
        sLine.Replace(u"{table}", tables[i]);
        AddInfoMessage(sLine, 1);
        Step(nullptr, 1);
        CxResult result = CurrentSQL() != nullptr
                              ? CurrentSQL()->Query(u"OPTIMIZE TABLE " + QuoteSQLName(tables[i]))
                              : CxResult();
        CString sReason;
        // The connection is tested first, since result is only a default object without one.
        // sReason is filled from a failure row alone; an invalid result leaves it empty.
        if (CurrentSQL() == nullptr || OptimizeFailed(result, &sReason)) {
            CString sWarning = TrEx(u"Таблица {table} не оптимизирована: {reason}", u"msgOptimizeFailed");
            sWarning.Replace(u"{table}", tables[i]);
            // The reason goes in last, so a "{table}" inside the server's text is not replaced.
            sWarning.Replace(u"{reason}", sReason);
            AddWarning(sWarning, 0);
            bAllDone = false;
        }
    }
    // Both a cancelled run and a single failed table end here, without the closing "done" message.
    if (!bAllDone)
        return 0;
    AddInfoMessage(Tr(u"Готово", u"msgDone"), 1);
    return 1;
}

int TestDB() {
    CSQLTestDB dlg;
    dlg.DoModal();
    // The window may outlive DoModal; it is destroyed here while dlg still exists.
    if (dlg.m_hWnd != nullptr && ::IsWindow(dlg.m_hWnd))
        dlg.DestroyWindow();
    return 1;
}

int OptimizeDB() {
    CSQLOptimizeDB dlg;
    dlg.DoModal();
    if (dlg.m_hWnd != nullptr && ::IsWindow(dlg.m_hWnd))
        dlg.DestroyWindow();
    return 1;
}
