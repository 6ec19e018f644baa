#pragma once
// A page of option groups: one static object per page, a tab of the settings dialog. The start-up
// pass enters the page among the option pages (srgOptionPages, walked in registration order) and
// creates its groups; the exit pass (PreDestroy) deletes them.

#include "pelmarlib/config/COptionsGroup.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CvMessageQuery.h"

#include <functional>
#include <vector>

class COptionsPage : public CSelfRegisterObject, public CvMessageQueryProcessor {
    DECLARE_DYNAMIC(COptionsPage)
public:
    COptionsPage();
    ~COptionsPage() override;

    // Deletes the groups and clears the global pointers they were reached through, so a reader
    // after the exit pass finds no group instead of a deleted one.
    void PreDestroy() override;
    virtual CString GetTitle() { return m_sTitle; }

    void SetData(LPCTSTR pszName, LPCTSTR pszTitle);
    LPCTSTR GetName() const { return m_sName; }
    int GetGroupsCount() const { return static_cast<int>(m_groups.GetSize()); }
    // Null outside 0..GetGroupsCount()-1.
    COptionsGroup* GetGroup(int nIndex) const;

protected:
    // Steps of Init(1): enters the page among the option pages and on the bus (once, however often
    // the start-up pass runs); TRUE when the groups are still to be created.
    BOOL BeginStartUp();
    // Creates a group of the page, appends it and keeps it in its global pointer.
    template <class G> void AddGroup(G*& rGlobal) {
        G* pGroup = new G(this);
        m_groups.Add(pGroup);
        rGlobal = pGroup;
        m_resets.push_back([&rGlobal] { rGlobal = nullptr; });
    }
    // The last step: the page's own processor gets mqConfigLoaded with no sender.
    void EndStartUp() { vProcessMessage(mqConfigLoaded, nullptr); }
    // The body of a derived vProcessMessage.
    RESULT DescribePage(UINT nMessage, LPCTSTR pszName, LPCTSTR pszTitle, LPCTSTR pszKey);

private:
    CxObjArray<COptionsGroup*> m_groups; // owned
    std::vector<std::function<void()>> m_resets;
    CString m_sName;  // never translated
    CString m_sTitle; // translated
};
