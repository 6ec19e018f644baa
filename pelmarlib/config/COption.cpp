#include "pelmarlib/config/COption.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/COptionsGroup.h"
#include "pelmarlib/config/COptionsPage.h"

CString COption::GetPath() const {
    CString sPath;
    if (m_pGroup != nullptr) {
        COptionsPage* pPage = m_pGroup->GetPage();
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

namespace {

int ReadInt(const COption& option, bool bPlace, int nDefault) {
    if (!bPlace)
        return nDefault;
    return static_cast<int>(g_pThisAPP->GetProfileInt(option.GetPath(), option.GetName(), nDefault));
}

int WriteInt(const COption& option, bool bPlace, int nValue) {
    if (bPlace)
        g_pThisAPP->WriteProfileInt(option.GetPath(), option.GetName(), nValue);
    return nValue;
}

} // namespace

int CBoolOption::Get() const {
    return ReadInt(*this, HasPlace(), m_nDefault);
}

int CBoolOption::Set(int nValue) {
    return WriteInt(*this, HasPlace(), nValue);
}

int CIntOption::Get() const {
    return ReadInt(*this, HasPlace(), m_nDefault);
}

int CIntOption::Set(int nValue) {
    return WriteInt(*this, HasPlace(), nValue);
}

CString CStringOption::Get() const {
    if (!HasPlace())
        return m_sDefault;
    return g_pThisAPP->GetProfileString(GetPath(), m_sName, m_sDefault);
}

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
