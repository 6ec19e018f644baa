/*
 * Opens the error console through the application's query mechanism and checks the window that
 * results. The static objects must be initialised first, because that is what registers the
 * document template the query needs. The test then follows the template, the active child frame
 * and its view down to the native edit control, types into it, and repeats the query to see that
 * no second document appears.
 */
#include "pelmarlib/core/ErrorConsole.h"

#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "platform/win/test/TestDriver.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"

namespace appwin {
namespace {

using ErrorConsoleTest = PelmarAppWindowTest;

TEST_F(ErrorConsoleTest, TheQueryOpensAnEmptyEditableTextWindow) {
    // The start-up pass, then the document types' pass when the main window is made.
    m_app->InitStaticObjects(srgAll);
    m_app->InitStaticObjects(srgDocTypes);
    CxMultiDocTemplate* pTemplate = m_app->FindTemplate(RUNTIME_CLASS(CErrorConsole));
    ASSERT_NE(pTemplate, nullptr);
    EXPECT_EQ(pTemplate->GetDocumentClass(), RUNTIME_CLASS(CErrorConsoleDoc));
    EXPECT_EQ(pTemplate->m_pFrameClass, RUNTIME_CLASS(CMDIChildWnd));
    EXPECT_EQ(pTemplate->GetResourceID(), 5523u); // no icon configured for the variable id

    EXPECT_EQ(m_app->AddAppQuery(u"opendoc:CErrorConsole"), 1);
    EXPECT_FALSE(m_app->HasErrors());
    CMDIChildWnd* pFrame = m_main->MDIGetActive();
    ASSERT_NE(pFrame, nullptr);
    // The cast gives null if the active view is of another class, so the next line also checks
    // what kind of view was opened.
    auto* pView = dynamic_cast<CErrorConsole*>(pFrame->GetActiveView());
    ASSERT_NE(pView, nullptr);
    EXPECT_TRUE(pView->IsWindowVisible());
    TCHAR className[32] = {};
    ::GetClassName(pView->m_hWnd, className, 32);
    EXPECT_EQ(CString(className).CompareNoCase(u"EDIT"), 0);
    const DWORD style = static_cast<DWORD>(::GetWindowLong(pView->m_hWnd, GWL_STYLE));
    EXPECT_NE(style & ES_MULTILINE, 0u);
    EXPECT_EQ(style & ES_READONLY, 0u);
    CString text;
    pView->GetWindowText(text);
    EXPECT_EQ(text, u"");

    // Typed keys go to the window with the focus, so the focus is set first. The text is read only
    // after the message queue has been worked off.
    pView->SetFocus();
    platform::test::TypeText(u"line");
    platform::test::RunUntilIdle();
    pView->GetWindowText(text);
    EXPECT_EQ(text, u"line");

    // Asked again, the open console is reused.
    EXPECT_EQ(m_app->AddAppQuery(u"opendoc:CErrorConsole"), 1);
    int documents = 0;
    // GetNextDoc moves pos on and leaves it null after the last document. A count of 1 shows that
    // the second query created nothing new.
    for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr; pTemplate->GetNextDoc(pos))
        ++documents;
    EXPECT_EQ(documents, 1);
}

} // namespace
} // namespace appwin
