// The editing tree that opens a document of its editor class for the row: a new card starts in the
// selected folder, and a second add while the first card is open brings that card forward with the
// message instead of opening another.

#include "dbcore/sqlforms/CxSQLEditTreeCtrl.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "dbcore/sqlforms/CMultiLevelDocument.h"
#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/forms/CxFormView.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "tests/dbcore/sqlforms/SQLTreeFixture.h"

#include <iterator>

namespace {

// Drives the tree through add, add again and change against a live MDI frame, with the menus,
// strings and card dialog registered as in-memory resources. The fixture ties the card view, its
// document and child frame into one template. The test gives the tree the same view class, and
// Cards() uses that class to find the template and collect the open cards. Each card keeps the row
// and action it was opened with, which the test then checks.
constexpr UINT kMainRes = 9590;
constexpr UINT kCardDlg = 9591;
constexpr UINT kCardRes = 9592;

const DLGITEMTEMPLATE kCardItems[] = {
    {u"STATIC", u"Папка", 0, WS_VISIBLE | SS_LEFT, 0, 10, 12, 50, 10},
};
const DLGTEMPLATE kCard{.style = WS_CHILD,
                        .exStyle = 0,
                        .x = 0,
                        .y = 0,
                        .cx = 120,
                        .cy = 40,
                        .caption = u"",
                        .fontName = u"MS Shell Dlg",
                        .pointSize = 8,
                        .items = kCardItems,
                        .itemCount = std::size(kCardItems)};
const platform::DialogRegistration s_card(u"dbcore_tests", platform::ResourceModuleKind::Program, kCardDlg,
                                          kCard);
// MF_END closes the current level: on Close it ends the File popup, on Window it marks the last
// top-level entry, and on Cascade it ends the Window popup.
const MENUTABLEITEM kMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
// The card string holds newline-separated parts in the order of an MFC document template: window
// title, document name, File New name, then the file filter parts.
const StringResource kStrings[] = {{kMainRes, u"Main"}, {kCardRes, u"\nTreeCard\nTreeCard\n\n\n"}};
platform::MenuRegistration s_mainMenu(u"dbcoretreecard", platform::ResourceModuleKind::Library, kMainRes,
                                      kMenu);
platform::MenuRegistration s_cardMenu(u"dbcoretreecard", platform::ResourceModuleKind::Library, kCardRes,
                                      kMenu);
platform::StringTableRegistration s_strings(u"dbcoretreecard", platform::ResourceModuleKind::Library,
                                            kStrings);

} // namespace

namespace sqltreecardtest {

// A card that hands its record to whoever opens it.
class CTreeCard : public CxFormView, public CMultiLevelDocumentEditExt {
    DECLARE_DYNCREATE(CTreeCard)
public:
    CTreeCard() : CxFormView(kCardDlg), record(CxSQL::GetAppConnection(), u"tree") { record.CheckInit(); }
    CDXRecord* MultiLevelDocument_GetRecord(CxResult* pRow, EditActions action) override {
        // A null or unfetched row becomes -1, while a fetched row with ROWID 1 gives 1.
        rowID = pRow != nullptr && pRow->isFetched() ? pRow->RowID() : -1;
        lastAction = action;
        // The caller gets a pointer to a member, so it is valid only while this card lives.
        return &record;
    }
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == CMultiLevelDocumentEditExt::classID)
            return static_cast<CMultiLevelDocumentEditExt*>(this);
        return CxFormView::GetBaseClass(nID, pszName);
    }
    CDXRecordSQL record;
    // Starts at -2 to tell a card never asked for its record from one asked without a row, which
    // has -1.
    long rowID = -2;
    EditActions lastAction = eaNoAction;

protected:
    int IsUseOkToSelect() override { return 0; }
};
IMPLEMENT_DYNCREATE(CTreeCard, CxFormView)

} // namespace sqltreecardtest

namespace {

using sqltreecardtest::CTreeCard;

class EditTree2Test : public SQLTreeFixture {
protected:
    void SetUp() override {
        SQLTreeFixture::SetUp();
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->LoadFrame(kMainRes));
        main->ShowWindow(SW_SHOW);
        app.m_pMainWnd = main;
        app.RegisterDocTemplate(kCardRes, RUNTIME_CLASS(CTreeCard), RUNTIME_CLASS(CxSQLDocument),
                                RUNTIME_CLASS(CxMDIChildWnd));
    }
    void TearDown() override {
        if (main != nullptr && ::IsWindow(main->m_hWnd)) {
            // Documents close while the frame that holds their child windows still exists.
            app.CloseAllDocuments(TRUE);
            // MFC frame windows delete themselves when destroyed, so main is never deleted here
            // and must not be used afterwards.
            main->DestroyWindow();
        }
        app.m_pMainWnd = nullptr;
        platform::test::RunUntilIdle();
        SQLTreeFixture::TearDown();
    }
    // Looks only at the first view of each document and gives an empty list when no template is
    // found. The pointers go stale once a card closes.
    std::vector<CTreeCard*> Cards() {
        std::vector<CTreeCard*> cards;
        if (CxMultiDocTemplate* pTemplate = app.FindTemplate(RUNTIME_CLASS(CTreeCard))) {
            for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;) {
                CDocument* doc = pTemplate->GetNextDoc(pos);
                POSITION view = doc->GetFirstViewPosition();
                if (auto* card = view != nullptr ? dynamic_cast<CTreeCard*>(doc->GetNextView(view)) : nullptr)
                    cards.push_back(card);
            }
        }
        return cards;
    }
    CMDIFrameWnd* main = nullptr;
};

TEST_F(EditTree2Test, ANewCardStartsInTheFolderAndASecondAddBringsItForward) {
    CxSQLEditTreeCtrl2& tree = MakeTree<CxSQLEditTreeCtrl2>();
    tree.SetEditor(RUNTIME_CLASS(CTreeCard));
    Quiet(tree);
    tree.SelectItem(tree.FindByROWID(2));
    ASSERT_NE(tree.CanProcessCommand(eaAddRecord), nullptr);
    tree.ProcessCommand(eaAddRecord);
    std::vector<CTreeCard*> cards = Cards();
    ASSERT_EQ(cards.size(), 1U);
    EXPECT_EQ(cards[0]->lastAction, eaAddRecord);
    EXPECT_EQ(cards[0]->rowID, -1); // an add gets no row
    EXPECT_EQ(cards[0]->record.SFieldValue(u"nParent"), u"2");
    EXPECT_EQ(Errors(), "");

    tree.ProcessCommand(eaAddRecord);
    EXPECT_EQ(Cards().size(), 1U);
    EXPECT_NE(Errors().find("Вы уже добавляете запись в эту таблицу"), std::string::npos);

    // Change of another row opens its own card with the row.
    tree.SelectItem(tree.FindByROWID(1));
    tree.ProcessCommand(eaChangeRecord);
    cards = Cards();
    ASSERT_EQ(cards.size(), 2U);
    // The add card is still open, so there are two. The changed one is picked by its action, which
    // avoids relying on document order.
    const CTreeCard* changed = cards[0]->lastAction == eaChangeRecord ? cards[0] : cards[1];
    EXPECT_EQ(changed->rowID, 1);
    // This holds only if Errors() leaves out the message already read after the second add.
    EXPECT_EQ(Errors(), "");
}

} // namespace
