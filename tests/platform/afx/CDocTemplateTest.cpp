/*
 * Checks a document template over the fixture's one type, ".txd": the fields of its document
 * string, the clean-up after a refused new document, the order of its open documents, and File
 * Open from the picker to the loaded text. Closing a document's last frame ends the document, so
 * the fixture's count of living documents and the template's own list show what is left after each
 * step.
 */
#include "platform/afx/CDocTemplate.h"

#include "platform/win/dialogs/FileDialogs.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/DocViewFixture.h"
#include "tests/support/TempFolder.h"

#include <string>
#include <utility>
#include <vector>

using namespace docviewtest;

// Turns down each new document from OnNewDocument, when the document object already exists, so the
// template has to undo what it has built so far.
class CRefusingDoc : public CTextDoc {
    DECLARE_DYNCREATE(CRefusingDoc)
public:
    BOOL OnNewDocument() override { return FALSE; }
};
IMPLEMENT_DYNCREATE(CRefusingDoc, CTextDoc)

namespace {

class CDocTemplateTest : public DocViewTest {};

TEST_F(CDocTemplateTest, DocumentStringFields) {
    struct Case {
        CDocTemplate::DocStringIndex index;
        BOOL ok;
        const char16_t* want;
    };
    const Case cases[] = {
        {CDocTemplate::windowTitle, TRUE, u""},    {CDocTemplate::docName, TRUE, u"Doc"},
        {CDocTemplate::fileNewName, TRUE, u"Doc"}, {CDocTemplate::filterExt, TRUE, u".txd"},
        {CDocTemplate::regFileTypeId, TRUE, u""},  {CDocTemplate::regFileTypeName, FALSE, u""},
    };
    for (const Case& c : cases) {
        // Starts with text to show that the call always overwrites it. TRUE with an empty result
        // is a field that is present but blank, as for windowTitle; FALSE is a field the string
        // does not have, as for regFileTypeName, and that must clear the old text too.
        CString s = u"stale";
        EXPECT_EQ(tmpl->GetDocString(s, c.index), c.ok) << c.index;
        EXPECT_EQ(s, CString(c.want)) << c.index;
    }
}

TEST_F(CDocTemplateTest, RefusedNewDocumentLeavesNoWindowOrDocument) {
    auto* refusing = new CMultiDocTemplate(kDocRes, RUNTIME_CLASS(CRefusingDoc), RUNTIME_CLASS(CTextChild),
                                           RUNTIME_CLASS(CTextView));
    // Ownership passes to the application, as usual in MFC, so the test does not delete the
    // template.
    app->AddDocTemplate(refusing);
    EXPECT_EQ(refusing->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(DocumentsAlive(), 0);
    // No child under the MDI client means that the frame window is gone along with the document.
    EXPECT_EQ(::GetWindow(main->m_hWndMDIClient, GW_CHILD), nullptr);
    EXPECT_EQ(refusing->GetFirstDocPosition(), nullptr);
}

TEST_F(CDocTemplateTest, TemplateKeepsItsOpenDocumentsInOrder) {
    CTextDoc* a = NewDoc();
    CTextDoc* b = NewDoc();
    POSITION pos = tmpl->GetFirstDocPosition();
    // GetNextDoc returns the document at pos and moves pos on, to null after the last one, so
    // these three checks prove that the list is exactly a, then b.
    EXPECT_EQ(tmpl->GetNextDoc(pos), a);
    EXPECT_EQ(tmpl->GetNextDoc(pos), b);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(a->GetDocTemplate(), tmpl);
    FrameOf(a)->SendMessage(WM_CLOSE);
    pos = tmpl->GetFirstDocPosition();
    EXPECT_EQ(tmpl->GetNextDoc(pos), b);
    EXPECT_EQ(pos, nullptr);
}

TEST_F(CDocTemplateTest, FileOpenOffersTheTypesFiltersAndOpensTheChosenFile) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    const CString path = folder.Path(u"kept.txd");
    CTextDoc* written = NewDoc();
    written->text = u"written";
    ASSERT_TRUE(written->OnSaveDocument(path));
    FrameOf(written)->SendMessage(WM_CLOSE);
    ASSERT_EQ(DocumentsAlive(), 0);

    // Cancel goes first, while nothing is open: the count must stay at 0, and the chosen file then
    // raises it to 1.
    const struct {
        bool choose;
        int documents;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choose);
        platform::PickerRequest asked;
        platform::test::ScriptModal(platform::test::kModalFilePicker,
                                    [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                        auto* request = static_cast<platform::PickerRequest*>(ctx.details);
                                        // Copied because the checks run after OnFileOpen has
                                        // returned, when the request may be gone. The copy is made
                                        // before chosen is filled in, so it shows the request as
                                        // it was asked.
                                        asked = *request;
                                        if (!c.choose)
                                            return IDCANCEL;
                                        request->chosen = {std::u16string(path.GetString())};
                                        return IDOK;
                                    });
        app->OnFileOpen();
        EXPECT_EQ(asked.kind, platform::PickerRequest::Kind::Open);
        EXPECT_NE(asked.flags & OFN_FILEMUSTEXIST, 0u);
        const std::vector<std::pair<std::u16string, std::u16string>> filters = {{u"*.txd", u"*.txd"},
                                                                                {u"*.*", u"*.*"}};
        EXPECT_EQ(asked.filters, filters);
        EXPECT_EQ(DocumentsAlive(), c.documents);
    }
    // Only the second row opened a document and it is still open, so the first in the list is the
    // one read from disk.
    POSITION pos = tmpl->GetFirstDocPosition();
    ASSERT_NE(pos, nullptr);
    auto* opened = static_cast<CTextDoc*>(tmpl->GetNextDoc(pos));
    EXPECT_EQ(opened->text, CString(u"written"));
    EXPECT_EQ(opened->GetPathName(), path);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

} // namespace
