/*
 * Passes a direct query from the form view to the list it shows, and holds the menu class's text
 * access and cleanup. The view keeps no query state: the list's answer is returned unchanged, and
 * without a list that takes queries the result is aqrNotHandled.
 */
#include "pelmarlib/forms/CxFormViewList.h"

#include "pelmarlib/core/CxAppQuery.h"

IMPLEMENT_DYNAMIC(CxFormViewList, CxFormView)

namespace {
constexpr UINT idAppQueryPart = 19155;
}

CxAppQuery::AQR CxFormViewList::ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments,
                                                AQED* pExtra) {
    (void)pszVerb;
    if (nToken != tokenDirect) {
        return aqrNotHandled;
    }
    CBaseClass* pList = GetListSelWindow();
    // The cast from void is right only because the id asks for the CxAppQuery part itself.
    auto* pQuery = pList != nullptr ? static_cast<CxAppQuery*>(pList->GetBaseClass(idAppQueryPart)) : nullptr;
    if (pQuery == nullptr) {
        return aqrNotHandled;
    }
    return pQuery->ProcessAppQuery(tokenDirect, u"direct", pszArguments, pExtra);
}

CxMenu::~CxMenu() {
    // A menu already destroyed, for instance with its window, is left alone.
    if (m_hMenu != nullptr && ::IsMenu(m_hMenu)) {
        DestroyMenu();
    }
}

int CxMenu::SetMenuString(UINT nItem, UINT nFlags, LPCWSTR pszText) {
    const BOOL bByPosition = (nFlags & MF_BYPOSITION) != 0 ? TRUE : FALSE;
    MENUITEMINFO info{};
    info.cbSize = sizeof(info);
    // The type is read first and written back with the text, so its flags, such as a radio mark,
    // survive.
    info.fMask = MIIM_FTYPE;
    if (!::GetMenuItemInfo(m_hMenu, nItem, bByPosition, &info)) {
        return 0;
    }
    CString text(pszText != nullptr ? pszText : u"");
    info.fMask = MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text.GetBuffer();
    info.cch = static_cast<UINT>(text.GetLength());
    const BOOL bResult = ::SetMenuItemInfo(m_hMenu, nItem, bByPosition, &info);
    text.ReleaseBuffer();
    return bResult;
}

CString CxMenu::GetMenuStringW(UINT nItem, UINT nFlags) {
    CString text;
    // Only the position flag is passed on; a failed read and an empty text both give an empty
    // string.
    if (m_hMenu == nullptr || GetMenuString(nItem, text, nFlags & MF_BYPOSITION) <= 0) {
        return CString();
    }
    return text;
}
