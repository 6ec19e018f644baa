#include "pelmarlib/dbmodel/CxSQL.h"

#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/string/CodePage.h"

IMPLEMENT_DYNAMIC(CxSQL, CObject)

namespace {}

void* CxSQL::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idCxSQL)
        return this;
    return CBaseClass::GetBaseClass(nID, pszName);
}

void CxSQL::DisableUpdates() {
    ++m_nUpdateDisabled;
}

int CxSQL::EnableUpdates() {
    if (m_nUpdateDisabled == 0)
        return 1;
    return --m_nUpdateDisabled == 0 ? 1 : 0;
}

int CxSQL::IsUpdateEnabled() {
    return m_nUpdateDisabled == 0 ? 1 : 0;
}

CString CxSQL::AnsiFormat(LPCSTR pszFormat) {
    const std::u16string wide = DecodeCodePage(CP_ACP, pszFormat ? pszFormat : "");
    return CString(wide.c_str());
}

void SplitSQLScript(LPCTSTR pszScript, CStringArray& statements) {
    statements.RemoveAll();
    const CString script(pszScript ? pszScript : u"");
    const int n = script.GetLength();
    int i = 0;
    while (i < n) {
        CString statement;
        TCHAR quote = 0;
        for (; i < n; ++i) {
            const TCHAR c = script[i];
            if (quote == 0 && c == u';') {
                ++i;
                break;
            }
            statement += c;
            if (c == u'\\' && i + 1 < n) {
                statement += script[++i];
                continue;
            }
            if (quote == 0 && (c == u'\'' || c == u'"'))
                quote = c;
            else if (c == quote)
                quote = 0;
        }
        statement.Trim();
        if (statement.IsEmpty() || statement.Left(2) == u"--" || statement.Left(3) == u"/*!")
            continue;
        statements.Add(statement);
    }
}

int CxSQL::MultiQuery(LPCTSTR pszScript) {
    CLockSQL lock(this);
    CStringArray statements;
    SplitSQLScript(pszScript, statements);
    for (int i = 0; i < statements.GetSize(); ++i) {
        if (!Query(statements[i]).isValid())
            return 0;
    }
    return 1;
}

void CxSQL::SetAppConnection(CxSQL* pSQL) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return;
    if (pSQL == nullptr)
        pApp->UnregisterAppPointer(u"CxSQL");
    else
        pApp->RegisterAppPointer(u"CxSQL", static_cast<CBaseClass*>(pSQL), FALSE);
}

CxSQL* CxSQL::GetAppConnection() {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return nullptr;
    // The registry holds the connection's CBaseClass part; the connection is reached by its class id.
    auto* pBase = static_cast<CBaseClass*>(pApp->GetAppPointer(u"CxSQL"));
    return pBase != nullptr ? static_cast<CxSQL*>(pBase->GetBaseClass(idCxSQL)) : nullptr;
}

CLocalSQL::CLocalSQL() {
    if (CxSQL* app = CxSQL::GetAppConnection())
        m_pSQL = app->CloneConnection(nullptr);
}

CLocalSQL::~CLocalSQL() {
    delete m_pSQL;
}

int isTableExists(CxSQL* pSQL, LPCTSTR pszTable) {
    CxResult result = pSQL->Query(CString(u"SHOW TABLES LIKE ") + SafeSQL(pszTable));
    return result.isValid() && result.FetchRow(-1) ? 1 : 0;
}
