#pragma once
// A form view editing a configuration kept as a bag of named texts: the bag in a grid, its author and
// comment in two edits, and on apply the whole bag saved into the program's "DATA" folder with the
// author and the comment as the file's header. The derived form supplies the bag, the file name and
// whether saving is allowed.

#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/forms/CxFormView.h"
#include "pelmarlib/lists/CGridCtrl.h"
#include "platform/base/string/CString.h"

enum : UINT {
    IDD_CFG_EDIT = 5569,
    IDC_CFG_EDIT_GRID = 5004,
    IDC_CFG_EDIT_AUTHOR_LABEL = 5408,
    IDC_CFG_EDIT_AUTHOR = 5483,
    IDC_CFG_EDIT_COMMENT_LABEL = 5409,
    IDC_CFG_EDIT_COMMENT = 5114,
};

class CCfgEditBase : public CxFormView {
    DECLARE_DYNAMIC(CCfgEditBase)
public:
    // ---- virtual operations the editor adds, in slot order

    // The bag being edited; it is saved as an object.
    virtual CStringVars* GetCfgVars() = 0;
    // After the author and the comment were shown.
    virtual void OnCfgLoaded() = 0;
    // Right after OnCfgLoaded.
    virtual void OnCfgShown() = 0;
    virtual bool IsCfgSaveAllowed() = 0;
    // Relative to the program's "DATA" folder; a name that leaves the folder is refused.
    virtual CString GetCfgFileName() = 0;

    // The co-forms apply, then the bag is saved; false when saving is not allowed or fails.
    int Apply() override;
    void OnFloatingInit(UINT nFlag) override;
    void DoDataExchange(CDataExchange* pDX) override;

    CGridCtrl& GetGrid() { return m_grid; }
    // The full path the bag is saved to, folder macros not yet expanded; empty for a name that
    // would leave the "DATA" folder.
    CString GetCfgFilePath();

protected:
    CCfgEditBase();
    int IsUseOkToSelect() override { return 0; }

    CGridCtrl m_grid;
};
