/*
 * Finds registered edit forms by name, by editor class or by table, and opens them for links and
 * application queries. Forms join the srgSQLEditForms group at start-up, and both Find overloads
 * scan that group afresh on each call, so a form cannot be found before it has joined. Links and
 * queries reach CSelfRegSQLEditURL, whose parsing ends in a Find by name followed by Create.
 * Create checks access first and then opens the form through a temporary list. Between calls the
 * parser itself keeps only the token of its query verb.
 */
#include "dbcore/sqlforms/CDXFormSelfReg.h"

#include "dbcore/sqlforms/CDXListSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/Yell.h"
#include "platform/base/crt/WideNumber.h"

IMPLEMENT_DYNAMIC(CDXFormSelfReg, CSelfRegisterObject)
IMPLEMENT_DYNAMIC(CSelfRegSQLEditURL, CURLParserSelfRegister)

namespace {

constexpr LPCWSTR kLinkPrefix = u"sqledit:";
// Must equal the length of kLinkPrefix, 8 characters with the colon, because ParseURL cuts the
// link by this count.
constexpr int kLinkPrefixLength = 8;

} // namespace

void CDXFormSelfReg::Init(int bFirstPass) {
    if (bFirstPass)
        JoinGroup(srgSQLEditForms);
}

CDXForm* CDXFormSelfReg::Create(EditActions action, LONG nRowID, CStringArrayX* pArgs) {
    // Checked before the list exists, so a refusal creates neither a form nor a record.
    if (!CheckEditAccess(GetAccessObject(), action))
        return nullptr;
    CDXListSQLSimple list;
    list.SetDXEditorClass(GetEditorClass());
    return list.OpenDXEditForm(action, GetFormTable(), nRowID, pArgs);
}

CDXFormSelfReg* CDXFormSelfReg::Find(LPCWSTR pszFormName) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr || pszFormName == nullptr)
        return nullptr;
    POSITION pos = pApp->StaticObjects_InitScan();
    while (pApp->StaticObjects_ScanNext(pos, srgSQLEditForms)) {
        auto* pForm = dynamic_cast<CDXFormSelfReg*>(pApp->StaticObjects_GetObject(pos));
        if (pForm != nullptr && pForm->GetFormName() == pszFormName)
            return pForm;
    }
    return nullptr;
}

CDXFormSelfReg* CDXFormSelfReg::Find(DXEditorFactory editor, LPCWSTR pszTable) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return nullptr;
    // A table match is only remembered while the scan goes on, because a later editor match must
    // win. With A (editor E1) and B (editor E2) both on table T, Find(E2, T) gives B, while
    // Find(nullptr, T) gives A, the first to match.
    CDXFormSelfReg* pForTable = nullptr;
    POSITION pos = pApp->StaticObjects_InitScan();
    while (pApp->StaticObjects_ScanNext(pos, srgSQLEditForms)) {
        auto* pForm = dynamic_cast<CDXFormSelfReg*>(pApp->StaticObjects_GetObject(pos));
        if (pForm == nullptr)
            continue;
        if (editor != nullptr && pForm->GetEditorClass() == editor)
            return pForm;
        if (pForTable == nullptr && pszTable != nullptr && pForm->GetFormTable().CompareNoCase(pszTable) == 0)
            pForTable = pForm;
    }
    return pForTable;
}

int CDXFormSelfReg::AccessObjectFor(DXEditorFactory editor, LPCWSTR pszTable) {
    CDXFormSelfReg* pForm = Find(editor, pszTable);
    // 0 stands both for no form and for an unguarded one; CheckEditAccess treats the two alike and
    // allows them only while the access manager allows everything.
    return pForm != nullptr ? pForm->GetAccessObject() : 0;
}

void CSelfRegSQLEditURL::Init(int bFirstPass) {
    CPelmarApp* pApp = g_pThisAPP;
    if (!bFirstPass || pApp == nullptr)
        return;
    JoinGroup(srgURLParsers);
    m_nToken = pApp->RegisterToken(u"sqledit");
    // A registration with an earlier application is gone with it.
    UnregisterAppQueryProcessor();
    // Registered for any event, so ProcessAppQuery must itself compare the token with m_nToken.
    RegisterAppQueryProcessor(tokenAnyEvent, 10);
}

void CSelfRegSQLEditURL::PreDestroy() {
    UnregisterAppQueryProcessor();
}

BOOL CSelfRegSQLEditURL::ParseURL(CString& sLink) {
    if (sLink.GetLength() < kLinkPrefixLength || sLink.Left(kLinkPrefixLength) != kLinkPrefix)
        return FALSE;
    CStringArrayX parts;
    parts.Explode(u":", sLink.Mid(kLinkPrefixLength).GetString());
    if (parts.GetSize() < 2)
        return FALSE;
    CDXFormSelfReg* pForm = CDXFormSelfReg::Find(parts[0].GetString());
    if (pForm == nullptr)
        return FALSE;
    // These defaults serve a two-part link. "sqledit:Orders:x" adds a record with row -1, whatever
    // the second part says; a third part makes both numbers count, and text that is no number
    // reads as 0.
    EditActions action = eaAddRecord;
    LONG nRowID = -1;
    if (parts.GetSize() >= 3) {
        action = static_cast<EditActions>(_wtol(parts[1].GetString()));
        nRowID = _wtol(parts[2].GetString());
    }
    pForm->Create(action, nRowID, nullptr);
    if (parts.GetSize() >= 4 && parts[3] == u"wait")
        Yell();
    return TRUE;
}

BOOL CSelfRegSQLEditURL::ParseURLEx(CStringArrayX& parts) {
    if (parts.GetSize() < 2)
        return FALSE;
    CStringArrayX entry;
    entry.Explode(u"=", parts[0].GetString());
    if (entry.GetSize() < 2 || entry[0] != u"SQLEdit")
        return FALSE;
    CStringArrayX values;
    values.Explode(u",", entry[1].GetString());
    if (values.GetSize() != 3)
        return FALSE;
    CDXFormSelfReg* pForm = CDXFormSelfReg::Find(values[0].GetString());
    if (pForm == nullptr)
        return FALSE;
    // Removed only after every check has passed, so a FALSE return leaves the caller's array
    // unchanged. At least one entry remains for the form, since fewer than two were turned away
    // above.
    parts.RemoveAt(0);
    pForm->Create(static_cast<EditActions>(_wtol(values[1].GetString())), _wtol(values[2].GetString()),
                  &parts);
    return TRUE;
}

CxAppQuery::AQR CSelfRegSQLEditURL::ProcessAppQuery(UINT nToken, LPCWSTR, LPCWSTR& pszArguments, AQED*) {
    if (nToken != m_nToken || m_nToken == 0)
        return aqrNotHandled;
    // The prefix is put back so that ParseURL serves queries too: the arguments "Orders:2:15"
    // become "sqledit:Orders:2:15".
    CString sLink(kLinkPrefix);
    sLink += pszArguments != nullptr ? pszArguments : u"";
    return ParseURL(sLink) ? aqrStop : aqrNotHandled;
}

namespace {
// The database library's one parser.
CSelfRegSQLEditURL s_sqlEditURL;
} // namespace
