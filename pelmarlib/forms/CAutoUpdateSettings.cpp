/*
 * Shows the registered modules in a resizable dialog whose template is registered here in code.
 * OnFloatingInit says how the controls follow a resize, and DoDataExchange fills the list from
 * s_pGlobalRegisterObject on each load. Nothing is read back on saving, so OK and Cancel leave the
 * registered data alike.
 */
#include "pelmarlib/forms/CAutoUpdateSettings.h"

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/dialog/Dialog.h"

#include <iterator>

// Creation through the run-time class needs the constructor without arguments, which is why the
// template id is fixed there.
IMPLEMENT_DYNCREATE(CAutoUpdateSettings, CxDialog)

namespace {

const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Загруженные модули:", static_cast<WORD>(-1), WS_VISIBLE, 0, 7, 7, 200, 8},
    {u"STATIC", u"", CAutoUpdateSettings::kModulesID, WS_VISIBLE | WS_BORDER, 0, 7, 18, 286, 150},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 189, 175, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 243, 175, 50, 14},
};
const DLGTEMPLATE kTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFONT,
                            0,
                            0,
                            0,
                            300,
                            196,
                            u"Модули программы",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            std::size(kItems)};
const platform::DialogRegistration s_template(u"pelmarlib", platform::ResourceModuleKind::Library,
                                              CAutoUpdateSettings::kTemplateID, kTemplate);

} // namespace

CAutoUpdateSettings::CAutoUpdateSettings() : CxDialog(kTemplateID, nullptr) {}

// Only the pass with nFlag 0 adds this dialog's own controls; every pass goes on to the base
// class.
void CAutoUpdateSettings::OnFloatingInit(UINT nFlag) {
    // The list comes before the standard entries; the buttons under it keep to the bottom right, so
    // the list has room to grow.
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(kModulesID, 0xF));
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, kFloatBottom | kFloatRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, kFloatBottom | kFloatRight));
    }
    CxDialog::OnFloatingInit(nFlag);
}

void CAutoUpdateSettings::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, kModulesID, m_modules);
    // Saving stops here, as does a load without a registry, which leaves the list as it was.
    if (pDX->m_bSaveAndValidate || s_pGlobalRegisterObject == nullptr)
        return;
    // Loaded again, the list is filled again rather than doubled.
    m_modules.DeleteAllItems();
    POSITION pos = nullptr;
    while (CGlobalRegisterObject::ELSTR* p = s_pGlobalRegisterObject->GetNext(pos, srgAboutModules)) {
        // Narrower than the About box, which takes any CAboutSelfReg: other objects in the group
        // get no row.
        if (auto* pModule = dynamic_cast<CModulesInfo*>(p->m_pObject)) {
            const int n = m_modules.AddItem(pModule->GetAboutString(), 2, 0);
            // A negative index means that no row was added, so there is none to attach data to.
            if (n >= 0)
                m_modules.SetItemData(n, 0);
        }
    }
}
