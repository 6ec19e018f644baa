/*
 * Keeps a group's list of options and gives them their names and translated texts. Declare calls
 * the derived vProcessMessage, which passes its table to DescribeOptions.
 */
#include "pelmarlib/config/COptionsGroup.h"

COptionsGroup::COptionsGroup(COptionsPage* pPage, LPCTSTR pszName)
    : m_pPage(pPage), m_sName(pszName ? pszName : u"") {}

COptionsGroup::~COptionsGroup() = default;

COption* COptionsGroup::GetOption(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetOptionsCount())
        return nullptr;
    return m_options[nIndex];
}

void COptionsGroup::Declare() {
    g_MQ.RegisterQueryProcessor(this, mqConfigLoaded, 100);
    // This virtual call reaches the derived override because Declare runs in the derived
    // constructor's body; from the base constructor the override would not be in place yet.
    vProcessMessage(mqConfigLoaded, this);
}

CvMessageQueryProcessor::RESULT COptionsGroup::DescribeOptions(UINT nMessage, CvBaseClass* pSender,
                                                               LPCTSTR pszKey,
                                                               std::initializer_list<OptionText> options) {
    if (nMessage != mqConfigLoaded)
        return rStop;
    for (const OptionText& o : options) {
        if (pSender == this)
            m_options.Add(o.pOption);
        o.pOption->SetData(this, o.pszName, TranslateOptionText(o.pszTitle, pszKey),
                           TranslateOptionText(o.pszComment, pszKey));
    }
    return rProcessed;
}
