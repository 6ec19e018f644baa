/*
 * Shows why a record cannot be deleted and writes the same finding out as an HTML page. The list
 * is filled from the caller's strings, while Export runs the deletion check again for the stored
 * table and row, so the page reflects the database at the time of the click.
 */
#include "dbcore/sqlforms/CCantRemoveDlg.h"

#include <cstdlib>
#include <string_view>

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/html/ReportExport.h"
#include "platform/base/file/CMemFile.h"
#include "platform/win/shell/Shell.h"

// Only the pointers are kept: the strings and the table must outlive the dialog.
CCantRemoveDlg::CCantRemoveDlg(CStringArray* pStrings, CxTable* pTable, LONG nRowID, CWnd* pParent)
    : CxDialog(IDD_CANTREMOVE, pParent), m_pStrings(pStrings), m_pTable(pTable), m_nRowID(nRowID) {}

void CCantRemoveDlg::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, IDC_CANTREMOVE_LIST, m_List);
    if (pDX->m_bSaveAndValidate) {
        return;
    }
    const LPCWSTR info = u"Нельзя удалить запись\nНельзя удалить запись с которой связаны другие записи";
    SetInfobarString(g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(info, u"msgCantDeleteLinkedRecord")
                                           : info);
    // Each load pass fills the list anew; without clearing it the items would double.
    m_List.DeleteAllItems();
    if (m_pStrings != nullptr) {
        m_List.SetRedraw(FALSE);
        for (INT_PTR i = 0; i < m_pStrings->GetSize(); ++i) {
            // The strings are added as HTML, so any markup in them takes effect.
            const int n = m_List.AddItem(m_pStrings->GetAt(i), 0U, HTML_TEXT, 0);
            m_List.SetItemData(n, 1);
        }
        m_List.SetRedraw(TRUE);
    }
}

BOOL CCantRemoveDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_CANTREMOVE_EXPORT && HIWORD(wParam) == BN_CLICKED) {
        const CString path = Export();
        // An empty path covers both a missing database or table and a failed write.
        if (!path.IsEmpty()) {
            ::ShellExecute(::GetFocus(), u"open", path.GetString(), nullptr, nullptr, SW_SHOWMAXIMIZED);
        } else if (g_pThisAPP != nullptr) {
            g_pThisAPP->ShowErrorIfHas(this);
        }
        return TRUE;
    }
    return CxDialog::OnCommand(wParam, lParam);
}

CString CCantRemoveDlg::Export() {
    if (g_pDatabase == nullptr || m_pTable == nullptr) {
        return CString();
    }
    // The report names clients' records: it goes to the user's private export folder, not to %temp%.
    CMemFile file;
    // The check needs an array for its texts, but this one is dropped: the page is what it writes
    // to the memory file.
    CStringArray fresh;
    g_pDatabase->IsSafeToDelete(CurrentSQL(), m_pTable, m_nRowID, fresh, &file);
    // The length has to be read before Detach, which takes the buffer away from the file and
    // passes it to us to free.
    const UINT size = static_cast<UINT>(file.GetLength());
    BYTE* bytes = file.Detach();
    const CString page = CString::FromUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes), bytes != nullptr ? size : 0));
    std::free(bytes);
    return WriteReportExportFile(u"cantremove", u"html", page);
}
