/*
 * Lets the user pick materials and put them in order in a modal dialog, and returns the picked ids
 * through an array the caller owns. Run builds the dialog around that array, and DoDataExchange
 * carries the ids in both directions. On load they become the m_items list that the order control
 * edits, and on save the chosen items of that list are written back. Run returns 1 only when the
 * dialog closes with IDOK.
 */
#include "tandor2/statements/CASelMat.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tandor2/database/RegisterSQLUtils.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"", 5117, kChild, 0, 0, 0, 60, 272},
    {u"STATIC", u"Материалы и услуги:", 0xFFFF, kChild, 0, 66, 6, 200, 8},
    // As high as the pick-and-order list's own template: its column of buttons needs that height.
    {u"STATIC", u"", IDC_SELMAT_LIST, kChild, 0, 66, 16, 330, 230},
    {u"STATIC", u"", IDC_SELMAT_LINE, kChild | SS_ETCHEDHORZ, 0, 66, 250, 330, 1},
    {u"BUTTON", u"Выбрать", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 290, 254, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 346, 254, 50, 14},
};
const DLGTEMPLATE kTemplate{.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                     WS_THICKFRAME,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 402,
                            .cy = 274,
                            .caption = u"Выбор материалов отчета",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_SELECT_MATERIALS, kTemplate);

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

} // namespace

CASelMat::CASelMat(CWnd* pParent, CxArray<int>* pMaterials)
    : CxDialogControl(IDD_SELECT_MATERIALS, pParent), m_pMaterials(pMaterials) {
    SetStateVariableName(u"MatSelectDialog");
}

CASelMat::~CASelMat() = default;

int CASelMat::Run(CWnd* pParent, CxArray<int>& materials) {
    CASelMat dialog(pParent, &materials);
    return dialog.DoModal() == IDOK ? 1 : 0;
}

// The anchors are registered only when the flag is 0 and before the base call, so the base already
// finds them when it handles the same flag.
void CASelMat::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, kFloatBottom | kFloatRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, kFloatBottom | kFloatRight));
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_SELMAT_LIST, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_SELMAT_LINE, kFloatBottom | kFloatLeft | kFloatRight));
    }
    CxDialogControl::OnFloatingInit(nFlag);
}

// On load m_items has to be filled before m_list is bound to it. On save the same binding call
// comes first, and only then is m_items read back in its list order. A null array loads as an
// empty choice and saves nothing.
void CASelMat::DoDataExchange(CDataExchange* pDX) {
    CxDialogControl::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        CxArray<int> chosen;
        if (m_pMaterials != nullptr)
            chosen = *m_pMaterials;
        GetMaterialSelList(m_items, chosen);
    }
    m_list.DX(pDX, IDC_SELMAT_LIST, &m_items);
    if (!pDX->m_bSaveAndValidate) {
        SetInfobarString(Tr(u"Выбор материалов\nВыберите материалы которые были розданы на ПОУ",
                            u"CASelMat::DoDataExchange"));
        return;
    }
    if (m_pMaterials == nullptr)
        return;
    // The array is emptied first, so the new choice replaces the old one instead of being added to
    // it. With item 7 chosen, then the separator, then item 3 chosen and item 5 not chosen, the
    // caller gets 7, 3.
    m_pMaterials->RemoveAll();
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        if (m_items[i]->m_bChosen && m_items[i]->m_nID != kSelOrderSeparatorID)
            m_pMaterials->Add(static_cast<int>(m_items[i]->m_nID));
}
