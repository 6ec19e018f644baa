#pragma once
// The two directories whose contents live in cOtherInfo: material groups (the material type codes
// ticked in a grid, kept as a packed variable bag) and material packs (an ordered list of materials,
// kept as a CDDirMatPackArray). Contents that cannot be read are reported and the form opens
// read-only, so no save stores the part that was read.

#include <vector>

#include "pelmarlib/lists/CGridCtrl.h"
#include "pelmarlib/lists/CxListSelOrder.h"
#include "tandor2/directories/CDDirForms.h"
#include "tandor2/directories/CDDirMatPackArray.h"

constexpr UINT IDD_DIR_MATGROUP = 7047;
constexpr UINT IDD_DIR_MATPACK = 7050;
constexpr UINT IDC_MATGROUP_GRID = 5004;
constexpr UINT IDC_MATPACK_LIST = 5166;

// The material type codes a group may hold, in ascending order: no group or mask items, no
// services and no consultations.
std::vector<LONG> GroupableMaterialTypes();
// The codes of a group's stored contents; false for a text that is not empty and cannot be read.
bool ReadMaterialGroup(const CString& text, std::vector<LONG>& codes);
// The stored contents of a group holding the codes.
CString WriteMaterialGroup(const std::vector<LONG>& codes);

class CDDirMatGroup : public CDDirForm {
    DECLARE_DYNCREATE(CDDirMatGroup)
public:
    CDDirMatGroup();
    CGridCtrl& GetGrid() { return m_grid; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

    CGridCtrl m_grid;
    bool m_bDeclared = false;
};

class CDDirMatPack : public CDDirForm {
    DECLARE_DYNCREATE(CDDirMatPack)
public:
    CDDirMatPack();
    ~CDDirMatPack() override;
    CxListSelOrder& GetList() { return m_list; }
    const CDDirMatPackArray& GetPack() const { return m_pack; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

    CxListSelOrder m_list;
    CxListSelOrderArray m_entries;
    CDDirMatPackArray m_pack;
};
