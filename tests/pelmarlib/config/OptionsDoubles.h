/*
 * The page's first Init pass hands g_pTestGroup to AddGroup between BeginStartUp and EndStartUp,
 * and tests reach the group through that pointer. Texts are supplied in the vProcessMessage
 * handlers, so a message can renew them.
 */
#pragma once
// A page "Pg" and a group holding one option of each type, for the option framework's tests.

#include "pelmarlib/config/COptionsGroup.h"
#include "pelmarlib/config/COptionsPage.h"

namespace optiontest {

class CTestGroup : public COptionsGroup {
public:
    // Called in this body because the option members exist by now and virtual calls reach this
    // class; in the base constructor neither would hold.
    CTestGroup(COptionsPage* pPage, LPCTSTR pszName = u"Grp") : COptionsGroup(pPage, pszName) { Declare(); }
    RESULT vProcessMessage(UINT nMessage, CvBaseClass* pSender) override {
        // Lets a test see how often messages arrive.
        ++m_nCalls;
        return DescribeOptions(nMessage, pSender, u"CTestGroup::vProcessMessage",
                               {{&Flag, u"Flag", u"Флаг", u""},
                                {&Count, u"Count", u"Число", u"Сколько"},
                                {&Text, u"Text", u"Текст", u""}});
    }
    CString GetTitle() override { return TranslateOptionText(u"Группа", u"CTestGroup::GetTitle"); }

    CBoolOption Flag{1};
    CIntOption Count{100};
    CStringOption Text{u"нет"};
    int m_nCalls = 0;
};

inline CTestGroup* g_pTestGroup = nullptr;

class CTestPage : public COptionsPage {
public:
    void Init(int bFirstPass) override {
        if (!bFirstPass)
            return;
        if (BeginStartUp())
            AddGroup(g_pTestGroup);
        // Runs even when BeginStartUp answers false.
        EndStartUp();
    }
    RESULT vProcessMessage(UINT nMessage, CvBaseClass*) override {
        return DescribePage(nMessage, u"Pg", u"Страница", u"CTestPage::vProcessMessage");
    }
};

} // namespace optiontest
