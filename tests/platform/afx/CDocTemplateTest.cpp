#include "platform/afx/CDocTemplate.h"

#include "tests/platform/afx/DocViewFixture.h"

using namespace docviewtest;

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
        CString s = u"stale";
        EXPECT_EQ(tmpl->GetDocString(s, c.index), c.ok) << c.index;
        EXPECT_EQ(s, CString(c.want)) << c.index;
    }
}

TEST_F(CDocTemplateTest, RefusedNewDocumentLeavesNoWindowOrDocument) {
    auto* refusing = new CMultiDocTemplate(kDocRes, RUNTIME_CLASS(CRefusingDoc), RUNTIME_CLASS(CTextChild),
                                           RUNTIME_CLASS(CTextView));
    app->AddDocTemplate(refusing);
    EXPECT_EQ(refusing->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(DocumentsAlive(), 0);
    EXPECT_EQ(::GetWindow(main->m_hWndMDIClient, GW_CHILD), nullptr);
    EXPECT_EQ(refusing->GetFirstDocPosition(), nullptr);
}

TEST_F(CDocTemplateTest, TemplateKeepsItsOpenDocumentsInOrder) {
    CTextDoc* a = NewDoc();
    CTextDoc* b = NewDoc();
    POSITION pos = tmpl->GetFirstDocPosition();
    EXPECT_EQ(tmpl->GetNextDoc(pos), a);
    EXPECT_EQ(tmpl->GetNextDoc(pos), b);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(a->GetDocTemplate(), tmpl);
    FrameOf(a)->SendMessage(WM_CLOSE);
    pos = tmpl->GetFirstDocPosition();
    EXPECT_EQ(tmpl->GetNextDoc(pos), b);
    EXPECT_EQ(pos, nullptr);
}

} // namespace
