#pragma once
// The modal choice of the materials and services handed out on a visits page, in the order wanted.

#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/forms/CxDialogControl.h"
#include "pelmarlib/lists/CxListSelOrder.h"

constexpr UINT IDD_SELECT_MATERIALS = 6995;
constexpr UINT IDC_SELMAT_LIST = 5166;
constexpr UINT IDC_SELMAT_LINE = 7110;

class CASelMat : public CxDialogControl {
public:
    // materials: on entry the chosen ones in order; on "Выбрать" the choice. Not owned.
    CASelMat(CWnd* pParent, CxArray<int>* pMaterials);
    ~CASelMat() override;

    void OnFloatingInit(UINT nFlag) override;
    CxListSelOrderArray& GetItems() { return m_items; }

    // Runs the dialog over the parent; 1 when the list was chosen.
    static int Run(CWnd* pParent, CxArray<int>& materials);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CxArray<int>* m_pMaterials;
    CxListSelOrderArray m_items;
    CxListSelOrder m_list;
};
