// The folder-name dialog over a folder table: an empty name keeps it open and writes nothing, a name
// is stored through the record once the owner had its word.

#include "dbcore/sqlforms/CxEditFolder.h"

#include <cstdlib>
#include <filesystem>

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::kModalDialog;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// The window that opens the dialog; it marks the row a folder before it is stored.
class Owner : public CWnd, public CxEditFolderOwner {
public:
    // Called before the row is written, so the value set here goes into the same insert: the
    // stored row has bFolder 1 although the column's default is 0.
    void OnPreCreateFolder(CDXX* pDXX) override {
        ++told;
        pDXX->GetDXRecord()->SetFieldValue(u"bFolder", u"1");
    }
    int told = 0;
};

class EditFolderTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        items->RegisterField(1, u"ROWID", u"Код", ftROWID);
        name = items->RegisterField(2, u"cName", u"Название", ftString | ftSelect);
        items->RegisterField(3, u"nParent", u"Родитель", ftGroup);
        Run(u"CREATE TABLE folders (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(40), "
            u"bFolder INT DEFAULT 0, nParent INT)");
        const LPCWSTR cls = PelmarRegisterWndClass(u"EditFolderTestOwner", 0, nullptr, nullptr);
        ASSERT_TRUE(
            owner.CreateEx(0, cls, u"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    }
    void TearDown() override {
        owner.DestroyWindow();
        SQLFixture::TearDown();
    }
    // Types each name in turn and presses OK; records whether the dialog stayed open after each.
    std::vector<bool> Edit(CDXRecordSQL& record, EditActions action, std::vector<CString> names,
                           const char* picture = nullptr) {
        // Gets one entry for each name typed and ends at the first false, since a closed dialog
        // takes no more names.
        std::vector<bool> open;
        // Released, the dialog deletes itself.
        auto* dlg = new CxEditFolder(&owner);
        dlg->SetNameField(name);
        dlg->SetDXRecord(&record, action, nullptr, TRUE);
        // The script has to be set before DoDXForm, which does not return until the dialog is
        // closed. It may capture locals by reference because it runs within that call.
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            // The picture is taken before any name is typed, so it shows the dialog as it opens;
            // pending paints are run first.
            if (picture != nullptr) {
                platform::test::RunUntilIdle();
                const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
                const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
                std::filesystem::create_directories(out);
                ExpectDrawnWindowSound(ctx.hwnd);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(ctx.hwnd, (out / picture).string().c_str()));
            }
            // If each name is refused, or there are none, the loop falls through to Cancel, so the
            // modal loop ends in every case.
            for (const CString& n : names) {
                ::SetDlgItemText(ctx.hwnd, IDC_EDITFOLDER_NAME, n.GetString());
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                open.push_back(dlg->ContinueModal() != FALSE);
                if (!open.back())
                    return 0;
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
        dlg->DoDXForm();
        // The dialog is gone after this call, so dlg must not be used below it; open is a local
        // and stays valid.
        dlg->ReleaseDXForm();
        return open;
    }

    SchemaFixture schema;
    TestTable* items = schema.Table(u"folders", u"Папки");
    CxField* name = nullptr;
    Owner owner;
};

TEST_F(EditFolderTest, AnEmptyNameIsRefusedAndANameIsStoredAsAFolder) {
    CDXRecordSQL record(&SQL(), items);
    record.CheckInit();
    // The index -1 stands for a record that has no row yet, and the apply inserts one.
    record.SetDXIndex(-1);
    record.SetFolderData(7, 0, nullptr, items->FindField(u"nParent"));
    const std::vector<bool> open = Edit(record, eaAddRecord, {u"", u"  ", u"Архив"}, "EditFolder.png");
    // The empty name and the one of two blanks both leave the dialog open; the third closes it.
    // The single row then reads "Архив|1|7": the typed name, the folder mark set by the owner and
    // the parent 7 given to SetFolderData.
    EXPECT_EQ(open, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(owner.told, 1); // a refused name never reaches the owner
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM folders"), "1");
    EXPECT_EQ(Value(u"SELECT CONCAT(cName,'|',bFolder,'|',nParent) FROM folders"), "Архив|1|7");
    EXPECT_EQ(Errors(), "");
}

TEST_F(EditFolderTest, ChangeRenamesTheRowAndCancelWritesNothing) {
    Run(u"INSERT INTO folders (ROWID, cName, bFolder, nParent) VALUES (3, 'Старое', 1, 2)");
    {
        // Each record lives in a block of its own, so the cancelled edit below starts with nothing
        // left over from the rename.
        CDXRecordSQL record(&SQL(), items);
        record.CheckInit();
        record.SetDXIndex(3);
        record.SetFieldValue(u"cName", u"Старое");
        Edit(record, eaChangeRecord, {u"Новое"});
    }
    // The parent is still 2: renaming a folder does not move it.
    EXPECT_EQ(Value(u"SELECT CONCAT(cName,'|',nParent) FROM folders WHERE ROWID=3"), "Новое|2");
    {
        CDXRecordSQL record(&SQL(), items);
        record.CheckInit();
        record.SetDXIndex(3);
        // With no names the script goes straight to Cancel, and the name stored by the first block
        // must remain.
        Edit(record, eaChangeRecord, {});
    }
    EXPECT_EQ(Value(u"SELECT cName FROM folders WHERE ROWID=3"), "Новое");
}

} // namespace
