/*
 * Takes documents through their life in the MDI fixture: updating views, asking before a modified
 * document closes, saving and reopening. Closing is done by sending WM_CLOSE to the frames, so the
 * questions come from the framework's own path, and the answers of message boxes and file pickers
 * are queued beforehand as modal scripts. The count of living documents then tells whether a close
 * went through or was refused.
 */
#include "platform/afx/CDocument.h"

#include <filesystem>

#include "platform/base/fs/FileApi.h"
#include "platform/win/dialogs/FileDialogs.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/DocViewFixture.h"
#include "tests/support/TempFolder.h"

using namespace docviewtest;

namespace {

class CDocumentTest : public DocViewTest {
protected:
    struct Box {
        UINT flags = 0;
        bool yesNoCancel = false; // a shown box with exactly these buttons
    };
    // Queues the answer to a coming message box, so it must be called before the action that opens
    // the box. When the box runs, its text goes into prompts and its flags and buttons into boxes,
    // at the same index, and button becomes the result. The script holds this, so it must be used
    // up before the test ends.
    void Answer(int button) {
        platform::test::ScriptModal(
            platform::test::kModalMessageBox, [this, button](platform::test::ModalContext& c) {
                prompts.push_back(CString(c.text));
                Box box{c.flags, false};
                // Looks at the box's real child windows: Yes, No and Cancel must exist and OK must
                // not. A null window handle gives false, as no box was shown.
                box.yesNoCancel = c.hwnd != nullptr && ::GetDlgItem(c.hwnd, IDYES) != nullptr &&
                                  ::GetDlgItem(c.hwnd, IDNO) != nullptr &&
                                  ::GetDlgItem(c.hwnd, IDCANCEL) != nullptr &&
                                  ::GetDlgItem(c.hwnd, IDOK) == nullptr;
                boxes.push_back(box);
                return static_cast<INT_PTR>(button);
            });
    }
    std::vector<CString> prompts;
    std::vector<Box> boxes;
};

TEST_F(CDocumentTest, UpdateAllViewsSkipsTheSender) {
    CTextDoc* doc = NewDoc();
    main->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    CTextView* a = ViewOf(doc, 0);
    CTextView* b = ViewOf(doc, 1);
    ASSERT_NE(b, nullptr);
    // Hints received while the views were being set up would spoil the exact comparisons below.
    a->hints.clear();
    b->hints.clear();
    // The sender is skipped, so only b gets the 7; a null sender skips nobody, so both get the 8.
    doc->UpdateAllViews(a, 7);
    EXPECT_TRUE(a->hints.empty());
    EXPECT_EQ(b->hints, std::vector<LPARAM>{7});
    doc->UpdateAllViews(nullptr, 8);
    EXPECT_EQ(a->hints, std::vector<LPARAM>{8});
    EXPECT_EQ(b->hints, (std::vector<LPARAM>{7, 8}));
}

TEST_F(CDocumentTest, ClosingAModifiedDocumentAsksFirst) {
    CTextDoc* doc = NewDoc();
    doc->SetModifiedFlag();
    // Cancel keeps everything.
    Answer(IDCANCEL);
    // Sent and not posted, so the question has been asked and answered by the time this returns.
    FrameOf(doc)->SendMessage(WM_CLOSE);
    ASSERT_EQ(DocumentsAlive(), 1);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].Find(u"Doc1"), -1);
    // The question is a message box the user sees.
    EXPECT_TRUE(boxes[0].yesNoCancel);
    EXPECT_EQ(boxes[0].flags, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    // Yes without a file name asks for one; cancelled there, the document stays.
    Answer(IDYES);
    // A Yes whose save is then abandoned must count as a refusal to close, or the changes would be
    // lost.
    platform::test::ScriptModal(platform::test::kModalFilePicker,
                                [](platform::test::ModalContext&) -> INT_PTR { return IDCANCEL; });
    FrameOf(doc)->SendMessage(WM_CLOSE);
    EXPECT_EQ(DocumentsAlive(), 1);
    // No discards the changes.
    Answer(IDNO);
    FrameOf(doc)->SendMessage(WM_CLOSE);
    EXPECT_EQ(DocumentsAlive(), 0);
    // Nothing left over means that all three boxes and the picker really appeared.
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(CDocumentTest, UnmodifiedOrStillShownElsewhereClosesWithoutAsking) {
    CTextDoc* doc = NewDoc();
    doc->SetModifiedFlag();
    main->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    // This test queues no answers, so a question asked here would find no script.
    FrameOf(doc, 1)->SendMessage(WM_CLOSE); // the other frame still shows it
    EXPECT_EQ(DocumentsAlive(), 1);
    // The frame closed next is the document's last one, where a set flag would bring up the
    // question.
    doc->SetModifiedFlag(FALSE);
    FrameOf(doc)->SendMessage(WM_CLOSE);
    EXPECT_EQ(DocumentsAlive(), 0);
}

TEST_F(CDocumentTest, ClosingTheMainFrameAsksForEveryModifiedDocument) {
    CTextDoc* a = NewDoc();
    // Left unmodified, so only a asks: one question for each of the two close attempts gives the 2
    // checked at the end.
    NewDoc();
    a->SetModifiedFlag();
    Answer(IDCANCEL);
    main->SendMessage(WM_CLOSE);
    EXPECT_TRUE(::IsWindow(main->m_hWnd));
    EXPECT_EQ(DocumentsAlive(), 2);
    // Kept aside because main cannot be read once the close has destroyed the frame.
    HWND hMain = main->m_hWnd;
    Answer(IDNO);
    main->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(hMain));
    EXPECT_EQ(DocumentsAlive(), 0);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_TRUE(platform::test::QuitPending());
    EXPECT_EQ(prompts.size(), 2u);
    // The frame is gone with its window, so the fixture must not use its pointer again, TearDown
    // included.
    main = nullptr;
}

TEST_F(CDocumentTest, SavesOnYesAndReadsBack) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    const std::filesystem::path dir = folder.Native();
    const std::filesystem::path file = dir / "saved.txd";
    const CString path = folder.Path(u"saved.txd");
    CTextDoc* doc = NewDoc();
    doc->text = u"written";
    // With a path set, the Yes below can save without opening a picker; the title follows the
    // path's file name.
    doc->SetPathName(path);
    EXPECT_EQ(doc->GetTitle(), CString(u"saved.txd"));
    doc->SetModifiedFlag();
    Answer(IDYES);
    FrameOf(doc)->SendMessage(WM_CLOSE);
    EXPECT_EQ(DocumentsAlive(), 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(dir / "saved.txd.tmp"));
    // Opening the file reads it; opening it again finds the open document.
    auto* again = static_cast<CTextDoc*>(app->OpenDocumentFile(path));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text, CString(u"written"));
    EXPECT_FALSE(again->IsModified());
    EXPECT_EQ(app->OpenDocumentFile(path), again);
    EXPECT_EQ(DocumentsAlive(), 1);
    // A file that does not read leaves nothing behind.
    EXPECT_EQ(app->OpenDocumentFile(path + u".missing"), nullptr);
    EXPECT_EQ(DocumentsAlive(), 1);
    // Living documents and listed ones are counted separately; both staying at 1 shows that the
    // failed open neither leaked a document nor left one in a list.
    EXPECT_EQ(app->GetOpenDocumentCount(), 1);
}

TEST_F(CDocumentTest, SavingWithoutAFileAsksForItsName) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    CTextDoc* doc = NewDoc();
    doc->text = u"new";
    ASSERT_TRUE(doc->GetPathName().IsEmpty());
    const CString title = doc->GetTitle();
    // The title must have no extension of its own, since the name proposed below is expected to be
    // the title plus ".txd".
    ASSERT_EQ(title.Find(u'.'), -1);
    const CString chosen = folder.Path(u"named.txd");
    platform::PickerRequest asked;
    int pickers = 0;
    // Queues one picker run: an empty list stands for Cancel, otherwise the names are the user's
    // choice. names is captured by copy because the script runs after this call has returned;
    // asked and pickers belong to the test body and outlive it.
    auto answer = [&](std::vector<std::u16string> names) {
        platform::test::ScriptModal(platform::test::kModalFilePicker,
                                    [&asked, &pickers, names](platform::test::ModalContext& c) -> INT_PTR {
                                        ++pickers;
                                        auto* r = static_cast<platform::PickerRequest*>(c.details);
                                        asked = *r;
                                        r->chosen = names;
                                        return names.empty() ? IDCANCEL : IDOK;
                                    });
    };
    // Cancelled: nothing is written and the document keeps no name.
    answer({});
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_EQ(pickers, 1);
    EXPECT_TRUE(doc->GetPathName().IsEmpty());

    answer({std::u16string(chosen.GetString())});
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(pickers, 2);
    EXPECT_EQ(asked.kind, platform::PickerRequest::Kind::Save);
    // The title with the template's extension is proposed.
    EXPECT_EQ(asked.fileName, std::u16string((title + u".txd").GetString()));
    EXPECT_TRUE(std::filesystem::exists(folder.Native("named.txd")));
    // The chosen path is now the document's own, which lets the last save go straight to the file.
    EXPECT_EQ(doc->GetPathName(), chosen);
    // With a file the next save asks nothing.
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(pickers, 2);
}

} // namespace
