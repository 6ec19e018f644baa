/*
 * Moves option values between callers and the application profile without keeping a copy. SetData
 * ties an option to its group and name, GetPath builds the section from that group, and the Get
 * and Set methods pass through HasPlace before they touch the profile.
 */
#include "pelmarlib/config/COption.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/COptionsGroup.h"
#include "pelmarlib/config/COptionsPage.h"

CString COption::GetPath() const {
    CString sPath;
    if (m_pGroup != nullptr) {
        COptionsPage* pPage = m_pGroup->GetPage();
        // A group without a page still gets a section, with the page part empty: a group named
        // "View" gives "\View".
        sPath.Format(u"%s\\%s", pPage != nullptr ? pPage->GetName() : u"", m_pGroup->GetName());
    }
    return sPath;
}

void COption::SetData(COptionsGroup* pGroup, LPCTSTR pszName, LPCTSTR pszTitle, LPCTSTR pszComment) {
    m_pGroup = pGroup;
    m_sName = pszName ? pszName : u"";
    m_sTitle = pszTitle ? pszTitle : u"";
    m_sComment = pszComment ? pszComment : u"";
}

bool COption::HasPlace() const {
    return g_pThisAPP != nullptr && m_pGroup != nullptr && !m_sName.IsEmpty();
}

int CNumberOption::Get() const {
    if (!HasPlace())
        return m_nDefault;
    return static_cast<int>(g_pThisAPP->GetProfileInt(GetPath(), m_sName, m_nDefault));
}

int CNumberOption::Set(int nValue) {
    if (HasPlace())
        g_pThisAPP->WriteProfileInt(GetPath(), m_sName, nValue);
    return nValue;
}

CString CStringOption::Get() const {
    if (!HasPlace())
        return m_sDefault;
    return g_pThisAPP->GetProfileString(GetPath(), m_sName, m_sDefault);
}

// Hands back the caller's own pointer, so null returns null although the profile receives an empty
// string.
LPCTSTR CStringOption::Set(LPCTSTR pszValue) {
    if (HasPlace())
        g_pThisAPP->WriteProfileString(GetPath(), m_sName, pszValue ? pszValue : u"");
    return pszValue;
}

CString TranslateOptionText(LPCTSTR pszText, LPCTSTR pszKey) {
    if (pszText == nullptr)
        pszText = u"";
    if (g_pThisAPP == nullptr)
        return CString(pszText);
    return CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE));
}
