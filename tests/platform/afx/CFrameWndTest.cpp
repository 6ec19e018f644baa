/*
 * Checks what a main frame does around its documents: composing the caption, passing on idle
 * updates, laying out bars and choosing the text of the message line. The fixture supplies the
 * frame, the application and the documents. A small bar that answers WM_SIZEPARENT takes part in
 * the layout, and what it leaves of the client area goes to the MDI client window. Settings that
 * outlast a single check, such as the message language, are put back by the test that changes
 * them.
 */
#include "platform/afx/CFrameWnd.h"

#include "platform/base/sys/LastError.h"
#include "tests/platform/afx/DocViewFixture.h"

using namespace docviewtest;

namespace {

// A bar that takes the top 20 pixels of what the frame has left.
class CTopBar : public CWnd {
public:
    LRESULT OnSizeParent(WPARAM, LPARAM lParam) {
        // The rectangle is both input and output. If it runs from 0 to 200, the bar is placed at 0
        // to 20 and 20 to 200 is left for whoever comes next.
        auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
        MoveWindow(layout->rect.left, layout->rect.top, layout->rect.right - layout->rect.left, 20);
        layout->rect.top += 20;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTopBar, CWnd)
ON_MESSAGE(WM_SIZEPARENT, &CTopBar::OnSizeParent)
END_MESSAGE_MAP()

class CFrameWndTest : public DocViewTest {};

TEST_F(CFrameWndTest, TitleFollowsTheDocumentAndTheFrameStyle) {
    struct Case {
        DWORD prefix;
        int window;
        const char16_t* doc;
        const char16_t* want;
    };
    const Case cases[] = {
        {0, 0, u"Report", u"Main - Report"},
        {FWS_PREFIXTITLE, 0, u"Report", u"Report - Main"},
        {0, 2, u"Report", u"Main - Report:2"},
        {0, 0, nullptr, u"Main"},
    };
    for (const Case& c : cases) {
        // The first argument clears the bit and the second sets it again where wanted, so a case
        // does not depend on the one before.
        main->ModifyStyle(FWS_PREFIXTITLE, c.prefix);
        // Number 0 adds nothing to the caption, while 2 adds ":2".
        main->m_nWindow = c.window;
        main->UpdateFrameTitleForDocument(c.doc);
        EXPECT_EQ(Text(main), CString(c.want));
    }
    main->ModifyStyle(FWS_PREFIXTITLE, 0);
    main->m_nWindow = 0;
    CTextDoc* doc = NewDoc();
    doc->SetTitle(u"Renamed"); // every frame of the document follows
    EXPECT_EQ(Text(FrameOf(doc)), CString(u"Renamed"));
    EXPECT_EQ(Text(main), CString(u"Main - Renamed"));
}

// One idle pass brings each bar's commands up to date once, in the main frame and in a document's
// frame alike: a frame does not pass the update on to its descendants again.
TEST_F(CFrameWndTest, AnIdlePassUpdatesEveryBarOnce) {
    CTextDoc* doc = NewDoc();
    CTopBar mainBar, childBar;
    mainBar.Create(kClass, u"bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), main, 0xE810);
    childBar.Create(kClass, u"bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), FrameOf(doc), 0xE811);
    main->ShowWindow(SW_SHOW);
    app->m_pMainWnd = main;
    // Creating and showing the windows is logged too; from here on the log holds what the idle
    // pass sends.
    log.clear();
    // The qualified name calls the base version directly, past any override in the application
    // class.
    app->CWinThread::OnIdle(0);
    EXPECT_EQ(Find(WM_IDLEUPDATECMDUI, mainBar.m_hWnd).size(), 1u);
    EXPECT_EQ(Find(WM_IDLEUPDATECMDUI, childBar.m_hWnd).size(), 1u);
}

TEST_F(CFrameWndTest, LayoutGivesBarsTheirPlaceAndThePaneTheRest) {
    CTopBar bar;
    bar.Create(kClass, u"bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), main, 0xE810);
    main->RecalcLayout();
    CRect client;
    main->GetClientRect(&client);
    CRect mdi;
    ::GetWindowRect(main->m_hWndMDIClient, &mdi);
    // GetWindowRect answers in screen coordinates; the comparison with the bar's height needs them
    // relative to the frame's client area.
    main->ScreenToClient(&mdi);
    EXPECT_EQ(mdi.top, 20);
    EXPECT_EQ(mdi.bottom, client.bottom);
    EXPECT_EQ(mdi.Width(), client.Width());
    bar.DestroyWindow();
}

TEST_F(CFrameWndTest, MessageStringsComeFromTheCommandsStrings) {
    // Without an idle string of the program's own, the framework's speaks the message language.
    const struct {
        LANGID language;
        const char16_t* idle;
    } cases[] = {{MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), u"Готово"},
                 {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), u"Ready"}};
    // The default language is shared beyond this frame, so it is kept here and put back after the
    // loop.
    const LANGID saved = platform::GetDefaultMessageLanguage();
    for (const auto& c : cases) {
        // Both passes run the same checks, so a failure needs the language to show which pass it
        // came from.
        SCOPED_TRACE(c.language);
        platform::SetDefaultMessageLanguage(c.language);
        main->SetMessageText(kCmdAll);
        EXPECT_EQ(main->GetLastMessageText(), CString(u"Does everything"));
        main->SetMessageText(AFX_IDS_IDLEMESSAGE);
        EXPECT_EQ(main->GetLastMessageText(), CString(c.idle));
        // Selecting a menu item shows the same string as asking for its command directly.
        main->SendMessage(WM_MENUSELECT, MAKEWPARAM(kCmdAll, 0), 0);
        EXPECT_EQ(main->GetLastMessageText(), CString(u"Does everything"));
        // Flags of 0xFFFF with a null menu are how Windows reports a closed menu, and the text
        // falls back to the idle string.
        main->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0); // the menu closed
        EXPECT_EQ(main->GetLastMessageText(), CString(c.idle));
    }
    platform::SetDefaultMessageLanguage(saved);
}

} // namespace
