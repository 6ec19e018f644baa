/*
 * Manages the life of a page and its groups, from registration at start-up to deletion at exit.
 * The destructor calls PreDestroy again, which finds both lists empty if the exit pass has already
 * run.
 */
#include "pelmarlib/config/COptionsPage.h"

IMPLEMENT_DYNAMIC(COptionsPage, CSelfRegisterObject)

COptionsPage::COptionsPage() = default;

COptionsPage::~COptionsPage() {
    PreDestroy();
}

void COptionsPage::PreDestroy() {
    // The global pointers are nulled before the groups are deleted, so none is left pointing at a
    // destroyed group.
    for (const auto& reset : m_resets)
        reset();
    m_resets.clear();
    m_groups.RemoveAll();
}

void COptionsPage::SetData(LPCTSTR pszName, LPCTSTR pszTitle) {
    m_sName = pszName ? pszName : u"";
    m_sTitle = pszTitle ? pszTitle : u"";
}

COptionsGroup* COptionsPage::GetGroup(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetGroupsCount())
        return nullptr;
    return m_groups[nIndex];
}

BOOL COptionsPage::BeginStartUp() {
    JoinGroup(srgOptionPages);
    // Removing the old registration first keeps a repeated start-up pass from registering the page
    // twice.
    g_MQ.UnregisterQueryProcessor(this, mqConfigLoaded);
    g_MQ.RegisterQueryProcessor(this, mqConfigLoaded, 100);
    return GetGroupsCount() == 0;
}

CvMessageQueryProcessor::RESULT COptionsPage::DescribePage(UINT nMessage, LPCTSTR pszName, LPCTSTR pszTitle,
                                                           LPCTSTR pszKey) {
    if (nMessage != mqConfigLoaded)
        return rStop;
    SetData(pszName, TranslateOptionText(pszTitle, pszKey));
    return rProcessed;
}
