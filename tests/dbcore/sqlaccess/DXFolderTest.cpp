/*
 * Drives DX_Folder through a live dialog over a three-row table and checks both directions of the
 * exchange. Save loads a row into a record, binds it to a new dialog and creates the window, which
 * runs DoDataExchange for loading; it then sets the box and calls UpdateData(TRUE) for saving.
 * What DX_Folder answers in each pass travels back through the dialog's result field. The record
 * outlives the call, so a test can read the folder flag afterwards.
 */
#include "dbcore/sqlaccess/SQLHelpers.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/DXForm.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/test/ModalScript.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"

#include <functional>
#include <iterator>
#include <memory>

namespace {

constexpr UINT kFolderDlg = 9481;
constexpr int kFolder = 101;

const DLGITEMTEMPLATE kItems[] = {
    {u"BUTTON", u"Папка", kFolder, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 10, 60, 10},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 30, 50, 14},
};
const DLGTEMPLATE kTemplate{.style = WS_POPUP | WS_CAPTION | WS_VISIBLE,
                            .exStyle = 0,
                            .x = 10,
                            .y = 10,
                            .cx = 120,
                            .cy = 60,
                            .caption = u"Папка",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_folder(u"dbcore_tests", platform::ResourceModuleKind::Program,
                                            kFolderDlg, kTemplate);

class CFolderDialog : public CxDialog, public CDXForm {
public:
    CFolderDialog() : CxDialog(kFolderDlg) {}
    CCoWndEx* GetDXCoWndEx() override { return this; }
    // Both bases can hold the requested part. The dialog is asked first, and the form only when
    // the dialog answers null.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (void* pPart = CxDialog::GetBaseClass(nID, pszName))
            return pPart;
        return CDXForm::GetBaseClass(nID, pszName);
    }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}
    void DoDataExchange(CDataExchange* pDX) override {
        CDXX dx(pDX, this);
        result = DX_Folder(&dx, kFolder, pField);
    }
    CxField* pField = nullptr;
    // Neither TRUE nor FALSE: if DX_Folder leaves by an exception, the assignment never happens
    // and -1 remains.
    BOOL result = -1;
};

class DXFolderTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        dir->RegisterField(1, u"ROWID", u"Code", ftROWID);
        folder = dir->RegisterField(2, u"bFolder", u"Folder", ftInteger);
        // The table joins itself: nGroupID holds the ROWID of the parent, so row 2 with nGroupID 1
        // lies inside row 1, and 0 means no parent.
        dir->RegisterField(3, u"{P}.ROWID", u"Parent", ftInteger)
            ->LeftJoin(dir, u"{P}", u"{P}.ROWID={TABLE}.nGroupID");
        Run(u"CREATE TABLE dir (ROWID INT PRIMARY KEY, nGroupID INT, bFolder INT)");
        Run(u"INSERT INTO dir VALUES (1,0,1),(2,1,0),(3,0,1)"); // 1 holds 2; 3 is empty
    }
    void TearDown() override {
        // A test may end before Save made a dialog or its window, hence both checks. The window
        // goes first, while the object that handles its messages still exists.
        if (dlg && dlg->m_hWnd != nullptr)
            dlg->DestroyWindow();
        dlg.reset();
        afx_detail::ResetHandleMaps();
        SQLFixture::TearDown();
    }
    // The row in the dialog, loaded; the box as the user leaves it, then saved.
    BOOL Save(LONG nRowID, int nCheck) {
        record.reset(AllocateSQLDXRecord(u"dir", static_cast<ULONG>(nRowID)));
        dlg = std::make_unique<CFolderDialog>();
        dlg->pField = folder;
        // Record and field must be set before Create, because creating the window already runs the
        // loading pass that uses them.
        dlg->SetDXRecord(record.get(), eaChangeRecord, nullptr, TRUE);
        EXPECT_TRUE(dlg->Create(kFolderDlg, nullptr));
        EXPECT_EQ(dlg->result, TRUE); // the loading direction
        EXPECT_TRUE(dlg->GetDlgItem(kFolder)->IsWindowEnabled());
        // BST_UNCHECKED and BST_CHECKED are 0 and 1, so the state compares directly with the
        // bFolder column.
        EXPECT_EQ(dlg->GetDlgItem(kFolder)->SendMessage(BM_GETCHECK), record->LFieldValue(u"bFolder"));
        dlg->GetDlgItem(kFolder)->SendMessage(BM_SETCHECK, nCheck);
        // Clears the TRUE left by loading, so that the check below sees only what the saving pass
        // did.
        dlg->result = -1;
        const BOOL bSaved = dlg->UpdateData(TRUE);
        // Saving answers FALSE; a refused one fails the exchange and answers nothing.
        EXPECT_EQ(dlg->result, bSaved ? FALSE : -1);
        return bSaved;
    }

    SchemaFixture schema;
    TestTable* dir = schema.Table(u"dir", u"Directory");
    CxField* folder = nullptr;
    std::unique_ptr<CDXRecordSQL> record;
    std::unique_ptr<CFolderDialog> dlg;
};

TEST_F(DXFolderTest, AFolderWithRowsStaysAFolder) {
    // The rows inside it are shown in the cannot-delete dialog.
    int shown = 0;
    // Registered before Save, since the modal dialog opens inside UpdateData and would otherwise
    // wait for a user.
    platform::test::ScriptModal(platform::test::kModalDialog,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    ++shown;
                                    ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                                    return 0;
                                });
    EXPECT_FALSE(Save(1, BST_UNCHECKED)); // row 2 is inside it
    EXPECT_EQ(shown, 1);
}

TEST_F(DXFolderTest, TheCheckStateBecomesTheFolderFlag) {
    // Row 3 is marked as a folder, but no row has nGroupID 3.
    EXPECT_TRUE(Save(3, BST_UNCHECKED)); // empty: may stop being a folder
    EXPECT_EQ(record->GetFolderFlag(), 0);
    EXPECT_TRUE(Save(2, BST_CHECKED));
    EXPECT_EQ(record->GetFolderFlag(), 1);
    EXPECT_EQ(Errors(), "");
}

} // namespace
