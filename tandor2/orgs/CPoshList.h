#pragma once
// The service-point choice of the reports: the check-box tree of service points grouped in one of
// six ways (or the plain list of organisations), the last choice kept by the application
// ("CSelectedPOSH"), and the choice of one report run as a temporary table of the chosen ids.

#include "dbcore/sqlaccess/CxSQLTempTable.h"
#include "pelmarlib/app/CxNotifyProcessor.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxStringString.h"
#include "pelmarlib/lists/CxTreeCtrl.h"
#include "platform/afx/collections/CStringArray.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CxResult;

// The commands of menu 6884 "Группировка ПОУ"; the profile value "Settings"/"PoshMode" holds one.
enum : UINT {
    ID_POSH_ORG = 6888,
    ID_POSH_TOWN_ORG = 6889,
    ID_POSH_ORG_TOWN = 6890,
    ID_POSH_TYPE_ORG = 6891,
    ID_POSH_TYPE_TOWN_ORG = 6893,
    ID_POSH_TYPE_ORG_TOWN = 6894,
};

// The tree follows the register: when the change watch says that the points, the organisations or
// the towns changed (an import gives a sender's rows new keys), it is built again and keeps what the
// user ticked by what it stands for, not by the row's key here; a ticked point or organisation that
// is gone is kept as a lost choice until the window's next build says it, and is ticked again should
// it come back before then (an organisation removed and its package merged again).
class CPoshList : public CxTreeCtrl, public CxNotifyProcessor {
    DECLARE_DYNAMIC(CPoshList)
public:
    // The state of one build: the levels of the grouping, the towns, and the items made so far.
    class BUILDDATA {
    public:
        struct LEVEL {
            int nIdColumn;
            int nTextColumn;
        };
        // Loads the towns.
        explicit BUILDDATA(CPoshList* pTree);

        // The group item of a row's path (the level ids, outermost first), made when new.
        HTREEITEM GetPathItem(const std::vector<LONG>& path, CxResult& row);
        // The item of the town under the group item; its ancestor regions are made once above it.
        HTREEITEM GetTownTree(LONG nTown, HTREEITEM hParent);

        std::vector<LEVEL> m_levels;
        int m_nTownColumn = -1;
        std::unordered_map<LONG, LONG> m_townParents;
        std::unordered_map<LONG, CString> m_townNames;

    private:
        struct PathHash {
            size_t operator()(const std::vector<LONG>& path) const;
        };
        HTREEITEM TownItem(LONG nTown, HTREEITEM hParent, int nDepth);

        std::unordered_map<std::vector<LONG>, HTREEITEM, PathHash> m_paths;
        std::map<std::pair<HTREEITEM, LONG>, HTREEITEM> m_towns;
        CPoshList* m_pTree;
    };

    CPoshList() = default;
    ~CPoshList() override;

    // Takes effect at the next build.
    void SetOrgLevel(int bOrgLevel) { m_bOrgLevel = bOrgLevel; }
    int GetOrgLevel() const { return m_bOrgLevel; }

    // Fills the tree in the grouping of the profile (or with the organisations), keeping the ticks.
    void BuildTree();
    // Ticks (1) or clears (0) the items of one type of service point, every item for -1.
    void CheckByType(int bCheck, int nType);
    // The ticked points (organisations in organisation mode) into the map, or into CSelectedPOSH.
    void SaveSelection(CxMap<LONG, CString>* pMap = nullptr);

    void PreSubclassWindow() override;
    void OnForNotify(LPCTSTR pszFirst, LPCTSTR pszSecond) override;
    void OnReloadData() override;

    const BUILDDATA* GetBuildData() const { return m_pBuildData.get(); }
    // The ticked points (organisations) that the last builds no longer found, as "code: name".
    const CStringArray& GetLostChoices() const { return m_lost; }
    // Says the lost choices to the user once, before a build leaves them out.
    void TellLostChoices();

protected:
    // The items that stand for a choice: the leaves (points, or organisations in organisation mode).
    bool IsChoiceItem(HTREEITEM hItem);

private:
    std::unique_ptr<BUILDDATA> m_pBuildData;
    int m_bOrgLevel = 0;
    // What each choice item stands for: the organisation by its code, and a point by its key in its
    // sender's package (the own organisation's by its key here).
    std::unordered_map<HTREEITEM, CString> m_identities;
    std::unordered_set<HTREEITEM> m_orgItems; // the organisation level's items
    CStringArray m_lost;
    std::vector<CString> m_lostIdentities; // what each lost choice stands for, as m_identities
};

// The application's last choice ("CSelectedPOSH"); null without the program's application.
CxMap<LONG, CString>* GetSelectedPOSH();

// The choice of one report run.
class CPoshFilter : public CxSQLTempTable {
public:
    CPoshFilter();
    ~CPoshFilter();

    // From the tree, or from CSelectedPOSH without one; (re)creates the table "_tmpPP<md5>".
    BOOL CreateTable(CPoshList* pTree = nullptr);
    // The HTML line that describes the choice in a report's header.
    CString GetPoshList();

    int GetOrgLevel() const { return m_bOrgLevel; }
    CxStringString& GetNames() { return m_names; }
    // "1,5,9": the chosen ids in ascending order, the text the table's name is the digest of.
    static CString IdList(CxMap<LONG, CString>& source);

private:
    CxMap<LONG, CString>* Source();

    CxStringString m_names;
    std::unique_ptr<CxMap<LONG, CString>> m_pMap;
    int m_bOrgLevel = 0;
};
