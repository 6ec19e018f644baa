// The About box's release notes: one item per release with its lines escaped, the notes tab only
// when the program registers notes (the first registration read), opened first only on the first
// showing after a version change, and the version recorded as seen with or without notes.

#include "pelmarlib/forms/CAppAboutDlg.h"

#include "pelmarlib/app/CWhatsNew.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/html/CHTMLListCtrl.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ControlLayout.h"

#include <string>
#include <vector>

namespace {

// Answers string 3 with a version the test can change between two showings, as an update of the
// program would, and string 4 with a fixed title; the other indexes go to the base class.
class VersionApp : public CPelmarApp {
public:
    CString sVersion = u"2.1.0";
    CString GetAppString(UINT nIndex) override {
        return nIndex == 3 ? sVersion : nIndex == 4 ? CString(u"Пелмар") : CPelmarApp::GetAppString(nIndex);
    }
};

// Two releases with three lines between them. The first heading comes from the test, so that two
// registrations can be told apart by what the box shows.
class Notes : public CWhatsNew {
public:
    explicit Notes(LPCWSTR pszFirstHeading) : m_sFirst(pszFirstHeading) {}

protected:
    void FillWhatsNew() override {
        DATA* pNew = AddRecord(m_sFirst);
        pNew->lines.Add(u"+Отчёт по консультациям <новый>");
        pNew->lines.Add(u"*Поиск клиента по коду & имени");
        AddRecord(u"Версия 2.0")->lines.Add(u"+Карточки клиентов");
    }

private:
    CString m_sFirst;
};

// What the box showed while it was open.
struct Shown {
    std::vector<CString> tabs;
    int nCurrent = -1;
    // Stays -1 when there is no second tab or it holds no HTML list, which keeps that case apart
    // from a list with 0 items.
    int nNoteItems = -1;
    CString sFirstNote;
};

class AboutNotesTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(profile.Make());
        // Redirected before a profile value is read or written, so the tests start from an empty
        // store and leave the user's own settings alone.
        platform::UseProfileStoreFolder(profile.Native());
        app.SetRegistryKey(u"Pelmar");
        ASSERT_TRUE(owner.CreateEx(0, kClass, u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   CRect(0, 0, 800, 640), nullptr, 0));
        app.m_pMainWnd = &owner;
    }
    void TearDown() override {
        // Cleared first, so that the application never points to a destroyed main window.
        app.m_pMainWnd = nullptr;
        owner.DestroyWindow();
        platform::ResetProfileStore();
        // A script left over from a failed test would otherwise answer a dialog of the next one.
        platform::test::ClearModalScripts();
        AfxTest::TearDown();
    }
    // Shows the box and closes it; a picture of it when named.
    Shown ShowBox(const char* pszPicture = nullptr) {
        CAppAboutDlg box(u"2.1.0 Release", u"Пелмар", u"Учёт услуг", u"", 0);
        Shown shown;
        // The script is only queued here and runs inside DoModal, while the box and its controls
        // exist; so everything the tests compare is copied into shown there. Capturing locals by
        // reference works because DoModal returns before this method does. The IDOK sent at the
        // end closes the box, without which DoModal would not return.
        platform::test::ScriptModal(
            platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
                CxTab& tab = box.GetTabCtrl();
                for (int i = 0; i < tab.GetItemCount(); ++i)
                    shown.tabs.emplace_back(tab.GetItemText(i));
                shown.nCurrent = tab.GetCurSel();
                // Tab 0 is the information page; the notes, if there are any, are tab 1.
                if (tab.GetItemCount() > 1)
                    if (auto* pList = dynamic_cast<CHTMLListCtrl*>(tab.GetTab(1))) {
                        shown.nNoteItems = pList->GetItemCount();
                        shown.sFirstNote = pList->GetItemText(0);
                    }
                if (pszPicture != nullptr) {
                    // Pending paint messages are handled first, so that the picture shows a
                    // finished window.
                    platform::test::RunUntilIdle();
                    ExpectDrawnWindowSound(ctx.hwnd);
                    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                        ctx.hwnd, (statictest::PictureFolder() / pszPicture).string().c_str()));
                }
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                return 0;
            });
        box.DoModal();
        return shown;
    }
    CString SeenVersion() { return app.GetProfileString(u"State", u"LastAPPVersion", u""); }

    testsupport::TempFolder profile;
    VersionApp app;
    CWnd owner;
};

// The first character of a line goes to the narrow column and the rest to the wide one, each
// escaped by itself: "&двойной" gives "&amp;" and "двойной". An empty line keeps its row, with
// "&nbsp;" in both cells.
TEST(AboutNotesItem, TheHeadingAndEveryLineAreEscapedAndTheMarkStandsInItsOwnColumn) {
    CStringArray lines;
    lines.Add(u"+Отчёт <b>новый</b>");
    lines.Add(u"&двойной");
    lines.Add(u"");
    EXPECT_EQ(
        CAppAboutDlg::WhatsNewItem(u"Версия 2 & <3>", lines),
        CString(u"<b>Версия 2 &amp; &lt;3&gt;</b>\n<table>"
                u"<tr><td width=10 align=right>+</td><td  width=300>Отчёт &lt;b&gt;новый&lt;/b&gt;</td></tr>"
                u"<tr><td width=10 align=right>&amp;</td><td  width=300>двойной</td></tr>"
                u"<tr><td width=10 align=right>&nbsp;</td><td  width=300>&nbsp;</td></tr>"
                u"</table>"));
    // A release without lines still gets its heading and an empty table.
    EXPECT_EQ(CAppAboutDlg::WhatsNewItem(u"Версия 1", CStringArray()),
              CString(u"<b>Версия 1</b>\n<table></table>"));
}

TEST_F(AboutNotesTest, WithoutNotesOnlyTheInformationTabAndTheVersionIsRecorded) {
    const Shown shown = ShowBox();
    // An assertion that stops the test, because the next line indexes the vector.
    ASSERT_EQ(shown.tabs.size(), 1u);
    EXPECT_EQ(shown.tabs[0], CString(u"Информация"));
    EXPECT_EQ(SeenVersion(), CString(u"2.1.0"));
}

TEST_F(AboutNotesTest, TheNotesTabOpensFirstOnlyOnTheFirstShowingOfANewVersion) {
    Notes notes(u"Версия 2.1");
    Notes later(u"Версия 9.9");
    // The order of the Init calls decides which notes are shown: these come first, so the heading
    // 9.9 must not appear.
    notes.Init(TRUE);
    later.Init(TRUE); // a second registration is not read
    // Differs from the running 2.1.0, so the next showing counts as the first after a change.
    app.WriteProfileString(u"State", u"LastAPPVersion", u"2.0.4");

    const Shown first = ShowBox("CAppAboutDlgWhatsNew.png");
    ASSERT_EQ(first.tabs.size(), 2u);
    EXPECT_EQ(first.tabs[1], CString(u"История изменений"));
    EXPECT_EQ(first.nCurrent, 1);
    // One item per release: the three lines of the two releases add no items of their own.
    EXPECT_EQ(first.nNoteItems, 2);
    EXPECT_EQ(first.sFirstNote.Find(u"<b>Версия 2.1</b>"), 0) << first.sFirstNote.ToUtf8();
    EXPECT_EQ(SeenVersion(), CString(u"2.1.0"));

    // The first showing stored 2.1.0, which now equals the running version: the notes tab is still
    // there, but the information tab is the open one.
    const Shown second = ShowBox();
    ASSERT_EQ(second.tabs.size(), 2u);
    EXPECT_EQ(second.nCurrent, 0);

    // The versions are compared exactly: another spelling is another version.
    app.sVersion = u"2.1.0-RC";
    EXPECT_EQ(ShowBox().nCurrent, 1);
}

} // namespace
