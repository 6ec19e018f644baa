/*
 * Checks a typed closing code against the database's own statement checksums and stores the
 * working period that the code carries. While the user types, the period read from the code is
 * only previewed. On saving, DoDataExchange brings the checksums up to date, builds the code it
 * expects for the same first day and compares the two. Only a match reaches StoreWorkPeriod, after
 * which the stored period is read back and reported.
 */
#include "tandor2/orgs/CClosePeriodDialog.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/StatementChecksum.h"
#include "tandor2/orgs/WorkPeriod.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// The periods are shown, not entered: the focus starts in the code.
constexpr DWORD kShownStyle = kChild | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY;

const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC",
     u"Рабочий период задает диапазон дат, в пределах которых могут быть отредактированы документы.\n\n"
     u"Если Вы восстанавливаете состояние базы данных из резервной копии до закрытия периода, Вам необходимо "
     u"повторно выполнить операцию закрытия периода.",
     0xFFFF, kChild, 0, 7, 7, 236, 50},
    {u"STATIC", u"Текущий рабочий период: ", 0xFFFF, kChild, 0, 7, 62, 236, 8},
    {u"EDIT", u"", IDC_CLOSEPERIOD_CURRENT, kShownStyle, 0, 7, 72, 236, 12},
    {u"STATIC", u"Код закрытия периода:", 0xFFFF, kChild, 0, 7, 90, 236, 8},
    {u"EDIT", u"", IDC_CLOSEPERIOD_CODE, kEditStyle, 0, 7, 100, 236, 12},
    {u"STATIC", u"Новый рабочий период:", 0xFFFF, kChild, 0, 7, 118, 236, 8},
    {u"EDIT", u"", IDC_CLOSEPERIOD_NEW, kShownStyle, 0, 7, 128, 236, 12},
    {u"BUTTON", u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 139, 150, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 193, 150, 50, 14},
};
const DLGTEMPLATE kTemplate{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                            0,
                            0,
                            0,
                            250,
                            171,
                            u"Подтверждение закрытия периода",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            sizeof(kItems) / sizeof(kItems[0])};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_CLOSEPERIODDIALOG, kTemplate);

constexpr LPCTSTR kSaveKey = u"CClosePeriodDialog::DoDataExchange";

} // namespace

IMPLEMENT_DYNAMIC(CClosePeriodDialog, CxDialog)

BEGIN_MESSAGE_MAP(CClosePeriodDialog, CxDialog)
ON_EN_CHANGE(IDC_CLOSEPERIOD_CODE, &CClosePeriodDialog::OnEnChangeCloseCode)
END_MESSAGE_MAP()

CClosePeriodDialog::CClosePeriodDialog(CWnd* pParent) : CxDialog(IDD_CLOSEPERIODDIALOG, pParent) {}

// The end is asked for only with a valid day, so a code that is still incomplete gives the "not
// set" text instead of half a range. The key serves that text alone.
CString CClosePeriodDialog::PeriodText(const CxOleDateTime& firstDay, LPCTSTR pszKey) {
    if (firstDay.GetStatus() != COleDateTime::valid)
        return SQLTranslate(u"Рабочий период не задан", pszKey);
    return firstDay.Str() + u" - " + GetWorkPeriodEnd(firstDay).Str();
}

// A preview only: it reads the day out of the typed text and compares no checksum, so a period
// shown here is not yet an accepted one. DoDataExchange also calls it on loading, to fill the
// field before the first keystroke.
void CClosePeriodDialog::OnEnChangeCloseCode() {
    CString code;
    GetDlgItemText(IDC_CLOSEPERIOD_CODE, code);
    SetDlgItemText(IDC_CLOSEPERIOD_NEW,
                   PeriodText(GetWorkPeriodStart(code), u"CClosePeriodDialog::OnEnChangeCloseCode"));
}

void CClosePeriodDialog::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        DisableModify();
        // Without an argument GetWorkPeriodStart gives the period now in force; with a code it
        // gives the day that the code carries.
        SetDlgItemText(IDC_CLOSEPERIOD_CURRENT, PeriodText(GetWorkPeriodStart(), kSaveKey));
        OnEnChangeCloseCode();
        return;
    }

    CString typed;
    GetDlgItemText(IDC_CLOSEPERIOD_CODE, typed);
    CWnd* pCode = GetDlgItem(IDC_CLOSEPERIOD_CODE);

    // The code must fold the checksums as they are now: missing ones are computed and read in one
    // transaction, so a statement saved meanwhile cannot slip between the two.
    CxSQL* pSQL = CurrentSQL();
    // The steps below count on DXFail leaving the method: from here on pSQL is used as non-null
    // and the transaction as open.
    if (pSQL == nullptr || !pSQL->StartTransaction())
        DXFail(pDX, pCode, SQLTranslate(u"Нет подключения к базе данных", kSaveKey));
    const bool bSums = BuildCRC(nullptr, FALSE) != 0;
    const CxOleDateTime day = GetWorkPeriodStart(typed);
    // A code without a day of its own cannot match any checksum.
    const bool bDay = day.GetStatus() == COleDateTime::valid;
    CString expected;
    // The expected code is built for the day taken from the typed one, so both cover the same
    // statements. It stays empty when the checksums failed or there is no day, and the next test
    // tells these two cases apart.
    if (bSums && bDay)
        expected = BuildCloseCode(-1, day);
    // An empty expected code is a calculation error only if there was a day to build it for. With
    // no day the transaction is still committed, keeping the checksums just computed, and the code
    // is refused further down. Commit comes last in the condition, so it is tried only when all
    // before it went well.
    if (!bSums || (bDay && expected.IsEmpty()) || !pSQL->Commit()) {
        // The error text is taken before Rollback, which could replace it with its own result.
        const CString error = pSQL->GetSqlErrorString();
        pSQL->Rollback();
        DXFail(pDX, pCode, SQLTranslate(u"Ошибка расчета контрольных сумм ведомостей: ", kSaveKey) + error);
    }
    const CString digits = DigitsOnly(expected);
    // Both sides go through DigitsOnly, so separators typed differently do not matter. The bDay
    // test is needed as well: with an empty entry both sides would be empty and would compare
    // equal.
    if (!bDay || digits != DigitsOnly(typed))
        DXFail(pDX, pCode, SQLTranslate(u"Код не прошел проверку контрольной суммы", kSaveKey));

    // The day is read again from the digits alone, because these and not the typed text are what
    // gets stored.
    if (GetWorkPeriodStart(digits).GetStatus() != COleDateTime::valid)
        DXFail(pDX, pCode, SQLTranslate(u"Ошибка расчета даты", kSaveKey));
    if (!StoreWorkPeriod(digits))
        DXFail(pDX, pCode, SQLTranslate(u"Не удалось сохранить рабочий период", kSaveKey));

    // Read back from the store, not taken from the local day, so the message names the period that
    // is now in force.
    const CxOleDateTime first = GetWorkPeriodStart();
    CString text = SQLTranslate(u"Период успешно закрыт\nНовый рабочий период с {newstart} по {newend}",
                                u"msgCloseSuccess");
    text.Replace(u"{newstart}", first.Str());
    text.Replace(u"{newend}", GetWorkPeriodEnd(first).Str());
    Message(text);
}
