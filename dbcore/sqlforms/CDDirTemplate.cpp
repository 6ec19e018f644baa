/*
 * Keeps HTML templates in a table: hands out the text of a group's template, loads a template from
 * a file and deletes one. The dialog's file button and remove command end in LoadTemplateFile and
 * RemoveTemplate, which both ask the templates' right before touching the table. GetTemplate reads
 * the group's rows and opens CTPLSelectDialog only when it finds more than one. The loader also
 * depends on the enumeration given to SetDirTemplateEnum: until that is set, no file gets into the
 * table.
 */
#include "dbcore/sqlforms/CDDirTemplate.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "dbcore/sqlforms/TemplateCfg.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/CEnum.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/html/CHTMLCtrl.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "platform/afx/CFileDialog.h"
#include "platform/base/file/CFile.h"
#include "platform/base/string/CodePage.h"
#include "platform/kits/xfolderdialog/CXFolderDialog.h"

#include <vector>

IMPLEMENT_DYNCREATE(CDDirTemplate, CxDialog)

CAccessClassSelfRegister_aoTemplates g_aoTemplates;

namespace {

constexpr LPCWSTR kLoadKey = u"CDDirTemplate::OnBnClickedLoad2";

// Borrowed from the host and not deleted here, so it must stay alive as long as files may be
// loaded. While it is null, the group check in LoadTemplateFile fails for any group.
CEnum* s_pTemplateGroups = nullptr;

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

// Returns a string of its own, so callers can fill placeholders such as {id} without touching the
// translator's text.
CString TrEx(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateStringEx(pszText, pszKey)) : CString(pszText);
}

void AddError(const CString& text) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(text);
}

CString Decimal(long n) {
    return LongToString(static_cast<LONG>(n));
}

// Prefers the declared table object and otherwise looks the table up by name. It may still be
// null, so callers check before use.
CxTable* Table() {
    if (g__pDirTemplatesTable.m_pObj != nullptr)
        return g__pDirTemplatesTable.m_pObj;
    return g_pDatabase != nullptr ? g_pDatabase->FindTable(kDirTemplatesTable) : nullptr;
}

BOOL TemplatesAllowed() {
    return g_aoTemplates.IsAllowed(kTemplatesAccessRight);
}

// The file as text of the thread's code page; FALSE when it cannot be opened.
BOOL ReadAnsiFile(LPCTSTR pszPath, CString& text, ULONGLONG& nLength) {
    CFile file;
    if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    nLength = file.GetLength();
    // An empty file counts as read, with length 0 and the text untouched; LoadTemplateFile relies
    // on this to tell an empty file from one that cannot be opened.
    if (nLength == 0)
        return TRUE;
    std::vector<char> bytes(static_cast<size_t>(nLength) + 1, 0);
    const UINT nRead = file.Read(bytes.data(), static_cast<UINT>(nLength));
    file.Close();
    // The first call only measures, the second converts. The byte count is passed explicitly, so
    // no terminator is counted: in a single-byte code page 300 bytes give nWide 300 and a buffer
    // of 301.
    const int nWide =
        MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(nRead), nullptr, 0);
    std::vector<char16_t> wide(static_cast<size_t>(nWide) + 1, 0);
    MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(nRead), wide.data(), nWide);
    text = CString(wide.data(), nWide);
    return TRUE;
}

} // namespace

// ---- the host's functions

void SetDirTemplateEnum(CEnum* pGroups) {
    s_pTemplateGroups = pGroups;
}

void CAccessClassSelfRegister_aoTemplates::OnRegisterObjectRights() {
    GetAccessManager()->RegisterObject(kTemplatesAccessObject, Tr(u"Трафареты", u"msgTemplates"));
    GetAccessManager()->RegisterRight(kTemplatesAccessObject, kTemplatesAccessRight);
}

// On an empty result sDescription is left as the caller passed it, so test the returned text, not
// the description.
CString GetTemplate(long nGroup, CEnum* pGroups, CString& sDescription) {
    CxTable* pTable = Table();
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pTable == nullptr || pSQL == nullptr)
        return CString();
    const CString t = pTable->GetTableName();
    // The group goes in as a decimal number and needs no quoting. Each column carries the table's
    // name.
    CxResult rows =
        pSQL->Query(u"SELECT " + t + u".cTemplate," + t + u".cTitle," + t + u".cDescription," + t +
                    u".cXML FROM " + t + u" WHERE " + t + u".nTemplateGroup=" + Decimal(nGroup));
    CTPLSelectDialog::Templates templates;
    for (LONG r = 0; rows.FetchRow(r); ++r) {
        CString key;
        // Titles and comments are data: HTML-escaped before they go into the picker's items.
        key.Format(u"<b>%s</b><br><i>%s</i>", SafeHTML(rows.SFieldValue(u"cTitle")).GetString(),
                   SafeHTML(rows.SFieldValue(u"cDescription")).GetString());
        if (auto* p = templates.AddElement(key)) {
            p->value.sTemplate = rows.SFieldValue(u"cTemplate");
            // What the caller gets as the description is the cXML column; cDescription appears
            // only in the picker's label.
            p->value.sDescription = rows.SFieldValue(u"cXML");
        }
    }
    if (templates.GetCount() == 0) {
        // For group 7 the message ends in the group's name and " (7)"; without an enumeration only
        // the number is left to identify it.
        CString name =
            pGroups != nullptr ? CString(pGroups->IDToString(static_cast<int>(nGroup), u"")) : CString();
        CString number;
        number.Format(u" (%d)", static_cast<int>(nGroup));
        AddError(CString(Tr(u"Не найден трафарет: ", u"GetTemplate")) + name + number);
        return CString();
    }
    // A single template is returned without asking the user.
    if (templates.GetCount() == 1) {
        sDescription = templates.GetFirst()->value.sDescription;
        return templates.GetFirst()->value.sTemplate;
    }
    // The dialog borrows the map, which lives on this stack frame until the modal loop is over.
    CTPLSelectDialog dialog(&templates, nullptr);
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetSelected(sDescription);
}

int PublicateTemplates() {
    if (!TemplatesAllowed())
        return 0;
    CXFolderDialog dialog(nullptr, 0, nullptr);
    return dialog.DoModal() == IDOK ? 1 : 0;
}

// ---- the picker

CTPLSelectDialog::CTPLSelectDialog(Templates* pTemplates, CWnd* pParent)
    : CxDialog(IDD_TPLSELECT, pParent), m_pTemplates(pTemplates) {}

void CTPLSelectDialog::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, IDC_TPLSELECT_LIST, m_List);
    if (!pDX->m_bSaveAndValidate) {
        m_List.DeleteAllItems();
        // Items are added in the map's own order, and on OK the row number is used as the position
        // for GetAt. Sorting or filtering the list would therefore return the wrong template.
        if (m_pTemplates != nullptr)
            for (auto* p = m_pTemplates->GetFirst(); p != nullptr; p = p->pNext)
                m_List.AddItem(p->key, static_cast<UINT>(-1), HTML_TEXT, 0);
        return;
    }
    const int nSelected = m_List.GetSelectedItem();
    // OK without a selection fails the exchange, so the picker is not accepted with nothing
    // chosen.
    if (nSelected == -1)
        pDX->Fail();
    auto* p = m_pTemplates != nullptr ? m_pTemplates->GetAt(nSelected) : nullptr;
    if (p == nullptr) {
        const LPCWSTR key = u"CTPLSelectDialog::DoDataExchange";
        CString text = TrEx(u"Внутренняя ошибка выполнения программы {errorid}", key);
        text.Replace(u"{errorid}", u"18611");
        SafeMessageBox(text, TrEx(u"Ошибка выполнения", key), 16);
        return;
    }
    // Copies are taken here because GetSelected is called after the dialog has closed.
    m_sTemplate = p->value.sTemplate;
    m_sDescription = p->value.sDescription;
}

// ---- the directory dialog

CDDirTemplate::CDDirTemplate() : CxDialog(IDD_DIRTEMPLATE, nullptr) {
    SetStateVariableName(u"Templates");
}

CDXForm* CDDirTemplate::CreateDXForm_CDDirTemplate(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass*) {
    return CxSQLEditForm::CreateDXForm_CxSQLEditForm(pCoWnd, pszKey, RUNTIME_CLASS(CDDirTemplate));
}

// Qualifies the title column with the table's name, using the constant when no table object can be
// found.
CString CDDirTemplate::OnGetTitleField() {
    CxTable* pTable = Table();
    return (pTable != nullptr ? pTable->GetTableName() : CString(kDirTemplatesTable)) + u".cTitle";
}

UINT CDDirTemplate::GetResourceID() {
    return IDD_DIRTEMPLATE;
}

void CDDirTemplate::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        // The numbers are the same anchoring sums the access-group form names: 10 is bottom and
        // right, 15 all four sides.
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_DIRTEMPLATE_LIST, 15));
    }
    CxDialog::OnFloatingInit(nFlag);
}

void CDDirTemplate::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, IDC_DIRTEMPLATE_LIST, m_List);
    CxTable* pTable = Table();
    // There is nothing to collect on save, and without a table the list gets no columns.
    if (pDX->m_bSaveAndValidate || pTable == nullptr)
        return;
    m_List.Begin(pTable, u"CDDirTemplate");
    // Columns the table does not declare are left out.
    for (LPCWSTR column : {u"ROWID", u"cTitle", u"nTemplateGroup"})
        if (CxField* pField = pTable->FindField(column))
            m_List.RegisterField(pField);
    m_List.End(nullptr, 0);
}

BOOL CDDirTemplate::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_DIRTEMPLATE_LOADFOLDER) {
            OnBnClickedLoad();
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_DIRTEMPLATE_LOADFILE) {
            OnBnClickedLoad2();
            return TRUE;
        }
    }
    return CxDialog::OnCommand(wParam, lParam);
}

CCoWnd* CDDirTemplate::CanProcessCommand(UINT nID) {
    // Returning this claims the command, which needs a live list and a selected id above 0; null
    // means that nobody handles it now.
    if (nID == eaRemoveRecord)
        return m_List.GetSafeHwnd() != nullptr && m_List.GetSelectedID() > 0 ? this : nullptr;
    return CxDialog::CanProcessCommand(nID);
}

void CDDirTemplate::ProcessCommand(UINT nID) {
    // The selection is read again here and may have changed since CanProcessCommand;
    // RemoveTemplate turns down ids of 0 or less itself.
    if (nID == eaRemoveRecord && m_List.GetSafeHwnd() != nullptr)
        RemoveTemplate(m_List.GetSelectedID());
}

int CDDirTemplate::RemoveTemplate(long nID) {
    CxTable* pTable = Table();
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pTable == nullptr || pSQL == nullptr || nID <= 0)
        return 0;
    if (!TemplatesAllowed())
        return 0;
    // The row is fetched only to see that it still exists, so the user is not asked about a
    // template already gone.
    CxResult row = GetRecord(pTable, static_cast<LONG>(nID), u"*");
    if (!row.isFetched())
        return 0;
    // The question comes before the lock, so the database is not held while the user makes up his
    // mind.
    if (YesNo(Tr(u"Удалит трафарет?", u"CDDirTemplate::ProcessCommand")) != IDYES)
        return 0;
    if (!pSQL->LockDatabase(999999)) {
        AddError(Tr(u"База данных занята другим пользователем. Трафарет не удален",
                    u"CDDirTemplate::ProcessCommand.Lock"));
        return 0;
    }
    // A refusal shows the referring rows and has already let the lock go.
    if (!IsSafeToDelete(pTable, static_cast<LONG>(nID), TRUE))
        return 0;
    const CString t = pTable->GetTableName();
    // The outcome is stored first, so that the one unlock below serves both success and failure
    // and no error path leaves the database locked.
    const BOOL bDeleted =
        pSQL->Query(u"DELETE FROM " + t + u" WHERE " + t + u".ROWID=" + Decimal(nID)).isValid();
    pSQL->UnlockDatabase();
    if (!bDeleted) {
        AddError(Tr(u"Ошибка удаления трафарета", u"CDDirTemplate::ProcessCommand.Delete"));
        return 0;
    }
    return 1;
}

void CDDirTemplate::OnBnClickedLoad2() {
    CFileDialog dialog(
        TRUE, nullptr, m_sLastFile, 0x81000,
        Tr(u"Трафареты (*.html;*.htm)|*.html; *.htm|Все файлы (*.*)|*.*||", u"msgTemplatesOpenDialog"),
        nullptr, 0, TRUE);
    // The dialog structure keeps only a pointer to this text, so the string must live until
    // DoModal returns.
    const CString folder = CxPath(m_sLastFile).GetPath();
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder.GetString();
    if (dialog.DoModal() != IDOK)
        return;
    LoadTemplateFile(dialog.GetPathName());
    // The list is reloaded whatever LoadTemplateFile returned, also after a refusal.
    if (m_List.GetSafeHwnd() != nullptr)
        m_List.PostReloadData(0, 50);
}

// Takes the file apart, checks its description, asks before replacing anything and only then
// writes. The database is not changed before the record action near the end.
int CDDirTemplate::LoadTemplateFile(LPCTSTR pszPath) {
    // A loaded file becomes HTML that later pages show: it needs the templates' right.
    if (!TemplatesAllowed())
        return 0;
    CString text;
    ULONGLONG nLength = 0;
    if (!ReadAnsiFile(pszPath, text, nLength)) {
        AddError(Tr(u"Ошибка открытия файла трафарета", u"msgTemplateFileOpenError"));
        return 0;
    }
    CString reason;
    int nResult = 0;
    // The loop runs once. A break leads to the common message below with its reason filled in,
    // whereas a return leaves quietly: after a write that succeeded or after the user said no.
    do {
        if (nLength == 0) {
            reason = Tr(u"Файл пустой", kLoadKey);
            break;
        }
        // Remembered before the content is checked, so the next file dialog starts at this file
        // even if it is rejected; an empty or unreadable file leaves the old path in place.
        m_sLastFile = pszPath;
        CHTMLTemplate tpl;
        tpl.LoadFromString(text, 0, 0);
        CString xml = tpl.GetTemplate(u"XML", u"");
        xml.Trim();
        // Tested after trimming, so a section of mere blanks counts as missing.
        if (xml.IsEmpty()) {
            reason = Tr(u"Файл не содержи служебного раздела XML", u"msgFileDonContaineXMLData");
            break;
        }
        // The service section is taken out before BuildTemplate runs below; otherwise it would be
        // stored as part of the template text too.
        tpl.RemoveElement(u"XML");
        TemplateCfg cfg;
        if (!cfg.ParseXML(xml, nullptr, 1)) {
            reason = Tr(u"Ошибка анализа служебного раздела XML", kLoadKey);
            break;
        }
        // The id from the file becomes the ROWID of the record, so 0 cannot name a row.
        if (cfg.get_ID() == 0) {
            reason = Tr(u"Код записи = 0", kLoadKey);
            break;
        }
        CxTable* pTable = Table();
        CxSQL* pSQL = CxSQL::GetAppConnection();
        if (pTable == nullptr || pSQL == nullptr) {
            reason = Tr(u"Ошибка обновления трафарета", kLoadKey);
            break;
        }
        CxResult existing = GetRecord(pTable, cfg.get_ID(), u"*");
        // Only an id already in the table needs consent; a new one goes on without a question.
        if (existing.isFetched()) {
            CString question =
                TrEx(u"Трафарет с кодом `{id}` и именем `{name}` есть в базе, заменить его на `{newname}`",
                     kLoadKey);
            question.Replace(u"{id}", Decimal(cfg.get_ID()));
            question.Replace(u"{name}", SafeHTML(existing.SFieldValue(u"cTitle")));
            question.Replace(u"{newname}", SafeHTML(cfg.get_Name()));
            if (YesNo(question) != IDYES)
                return 0;
        }
        CString groupName;
        // The enumeration decides which groups exist: if a file names group 7 and the host's list
        // has no 7, the load stops here and the message shows that number.
        if (s_pTemplateGroups == nullptr ||
            !s_pTemplateGroups->IDToString(static_cast<DWORD>(cfg.get_GroupID()), groupName)) {
            reason = TrEx(u"Группа трафаретов {id} не найдена в списке возможных групп", kLoadKey);
            reason.Replace(u"{id}", Decimal(cfg.get_GroupID()));
            break;
        }
        // REPLACE INTO would also remove another template of the same title.
        const CString t = pTable->GetTableName();
        // The row with the file's own id is left out, since replacing it was settled above. With a
        // file of id 5 and a row 9 of the same title, the question names 9; a match on row 5
        // itself raises none.
        CxResult clash = pSQL->Query(u"SELECT ROWID, cTitle FROM " + t + u" WHERE cTitle=" +
                                     SafeSQL(cfg.get_Name()) + u" AND ROWID<>" + Decimal(cfg.get_ID()));
        if (clash.FetchRow(0)) {
            CString question =
                TrEx(u"Трафарет с именем `{name}` и кодом `{id}` есть в базе, он будет удален. "
                     u"Продолжить?",
                     u"CDDirTemplate::OnBnClickedLoad2.Title");
            question.Replace(u"{id}", clash.SFieldValue(u"ROWID"));
            question.Replace(u"{name}", SafeHTML(clash.SFieldValue(u"cTitle")));
            if (YesNo(question) != IDYES)
                return 0;
        }
        CAccStringT description;
        // The cXML column gets the description rebuilt from the parsed settings, not the section
        // as it stood in the file.
        cfg.BuildXML(description, u"");
        CDXRecordSQL record(pSQL, pTable);
        // The id is set explicitly, so the replace action meets the existing row of that id
        // instead of adding a second one.
        record.SetFieldValue(u"ROWID", static_cast<LONG>(cfg.get_ID()));
        record.SetFieldValue(u"cTitle", cfg.get_Name().GetString());
        record.SetFieldValue(u"cDescription", cfg.get_Description().GetString());
        record.SetFieldValue(u"nTemplateGroup", static_cast<LONG>(cfg.get_GroupID()));
        record.SetFieldValue(u"cTemplate", tpl.BuildTemplate().GetString());
        record.SetFieldValue(u"cXML", description.GetString());
        if (record.ApplyDXRecordAction(eaReplaceRecord, nullptr))
            return 1;
        reason = Tr(u"Ошибка обновления трафарета", kLoadKey);
    } while (false);
    CString message = TrEx(u"Трафарет испорчен\n{errinfo}", kLoadKey);
    message.Replace(u"{errinfo}", reason);
    AddError(message);
    // Reached only after a break or a failed write, so the result is still 0.
    return nResult;
}
