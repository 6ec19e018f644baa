/*
 * Checks how the application object opens documents through registered templates: which template a
 * view or frame class leads to, when an open document is reused, and what remains after a failed
 * open. Returned pointers are compared with outside evidence, such as the trail of document calls,
 * the count of living documents and the main frame's active child. The trail accumulates across
 * calls, so it has to be cleared before a later step is judged by it.
 */
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/app/PelmarApp.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"

namespace appwin {
namespace {

using PelmarAppDocumentsTest = PelmarAppWindowTest;

TEST_F(PelmarAppDocumentsTest, TheSameDocumentStringReusesTheOpenDocument) {
    // Starts as neither TRUE nor FALSE, so the check after the call proves that the flag was
    // written.
    int created = -1;
    CDocument* first = m_app->OpenDocument(u"CNoteView$1", RUNTIME_CLASS(CNoteView), &created);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(created, TRUE);
    EXPECT_EQ(Trail(), (std::vector<std::string>{"new", "initial update"}));
    ASSERT_NE(ViewOf(first), nullptr);
    EXPECT_TRUE(ViewOf(first)->IsWindowVisible());

    // Another document of the same view class gets a document of its own.
    CDocument* other = m_app->OpenDocument(u"CNoteView$2", RUNTIME_CLASS(CNoteView), &created);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(m_main->MDIGetActive(), ViewOf(other)->GetParentFrame());

    // Both opens above left entries; without this the emptiness check below could not speak for
    // the reopening alone.
    Trail().clear();
    EXPECT_EQ(m_app->OpenDocument(u"CNoteView$1", RUNTIME_CLASS(CNoteView), &created), first);
    EXPECT_EQ(created, FALSE);
    EXPECT_TRUE(Trail().empty()); // neither created nor initialised again
    // The second document's frame was active until now, so reuse must also bring the first one's
    // frame forward.
    EXPECT_EQ(m_main->MDIGetActive(), ViewOf(first)->GetParentFrame());
    EXPECT_EQ(NoteDocuments(), 2);
    EXPECT_FALSE(m_app->HasErrors());
}

TEST_F(PelmarAppDocumentsTest, AViewClassWithoutTemplateIsReportedAndCreatesNothing) {
    EXPECT_EQ(m_app->OpenDocument(u"x", RUNTIME_CLASS(CView), nullptr), nullptr);
    EXPECT_EQ(m_app->GetErrorMessage(), u"Трафарет 'CView' документа не найден");
    EXPECT_EQ(CNoteDoc::s_alive, 0);
}

TEST_F(PelmarAppDocumentsTest, ARefusedNewDocumentLeavesNoWindowBehind) {
    CNoteDoc::s_refuseNew = true;
    EXPECT_EQ(m_app->OpenDocument(u"n", RUNTIME_CLASS(CNoteView), nullptr), nullptr);
    EXPECT_EQ(CNoteDoc::s_alive, 0);
    EXPECT_EQ(NoteDocuments(), 0);
    // Counting documents alone would miss a child frame left without one.
    EXPECT_EQ(m_main->MDIGetActive(), nullptr);
}

TEST_F(PelmarAppDocumentsTest, EveryClassNameOfARegistrationFindsTheLaterTemplate) {
    CxMultiDocTemplate* notes = m_app->FindTemplate(RUNTIME_CLASS(CNoteView));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->GetViewClass(), RUNTIME_CLASS(CNoteView));
    EXPECT_EQ(notes->GetDocumentClass(), RUNTIME_CLASS(CNoteDoc));
    EXPECT_EQ(m_app->FindTemplate(RUNTIME_CLASS(CNoteFrame)), notes);
    // The same frame class registered again points to the later template.
    m_app->RegisterDocTemplate(kNoteRes, RUNTIME_CLASS(CView), RUNTIME_CLASS(CDocument),
                               RUNTIME_CLASS(CNoteFrame));
    // The second registration names CNoteFrame but not CNoteView, so only the frame's entry moves
    // to the new template.
    EXPECT_NE(m_app->FindTemplate(RUNTIME_CLASS(CNoteFrame)), notes);
    EXPECT_EQ(m_app->FindTemplate(RUNTIME_CLASS(CNoteView)), notes);
}

TEST_F(PelmarAppDocumentsTest, AFurtherFrameShowsTheSameDocument) {
    CDocument* doc = m_app->OpenDocument(u"n", RUNTIME_CLASS(CNoteView), nullptr);
    ASSERT_NE(doc, nullptr);
    CFrameWnd* second = m_app->CreateNewDocumentFrame(doc, nullptr, RUNTIME_CLASS(CNoteView));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsWindowVisible());
    int views = 0;
    // GetNextView advances pos, so it serves as the loop's step; the expected 2 is one view from
    // OpenDocument plus one from the new frame.
    for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr; doc->GetNextView(pos))
        ++views;
    EXPECT_EQ(views, 2);
    EXPECT_EQ(m_app->CreateNewDocumentFrame(doc, nullptr, RUNTIME_CLASS(CView)), nullptr);
}

} // namespace
} // namespace appwin
