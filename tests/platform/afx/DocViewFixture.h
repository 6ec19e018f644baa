#pragma once
// A small application for document, view and frame tests: an MDI main frame (resource 9100) and one
// multiple-document template (9101, "Doc") of a text document shown in a painting view. Every handler
// the tests route commands to records its name in the fixture's trail.

#include <string>
#include <vector>

#include "platform/afx/CDocTemplate.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/afx/CWinApp.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace docviewtest {

constexpr UINT kMainRes = 9100;
constexpr UINT kDocRes = 9101;
// Commands: each is handled by the classes named after it, so the first in the routing wins.
constexpr UINT kCmdAll = 9201;       // view, document, child frame, main frame, application
constexpr UINT kCmdDocFrames = 9202; // document, child frame, main frame, application
constexpr UINT kCmdFrames = 9203;    // child frame, main frame, application
constexpr UINT kCmdMainApp = 9204;   // main frame, application
constexpr UINT kCmdApp = 9205;       // application
constexpr UINT kCmdNobody = 9206;

std::vector<std::string>& Trail();
int& DocumentsAlive();

class CTextDoc : public CDocument {
    DECLARE_DYNCREATE(CTextDoc)
public:
    CTextDoc();
    ~CTextDoc() override;
    CString text;
    void Serialize(CArchive& ar) override;

protected:
    void OnAll() { Trail().push_back("doc"); }
    void OnDocFrames() { Trail().push_back("doc"); }
    DECLARE_MESSAGE_MAP()
};

class CTextView : public CView {
    DECLARE_DYNCREATE(CTextView)
public:
    void OnDraw(CDC* pDC) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    std::vector<LPARAM> hints;
    int initialUpdates = 0;
    int activations = 0;
    CTextDoc* Doc() const { return static_cast<CTextDoc*>(GetDocument()); }

protected:
    void OnAll() { Trail().push_back("view"); }
    DECLARE_MESSAGE_MAP()
};

class CTextChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CTextChild)
protected:
    void OnCmd() { Trail().push_back("child"); }
    DECLARE_MESSAGE_MAP()
};

class CTestMain : public CMDIFrameWnd {
public:
    void OnCmd() { Trail().push_back("main"); }
    DECLARE_MESSAGE_MAP()
};

class CTestApp : public CWinApp {
public:
    void OnCmd() { Trail().push_back("app"); }
    int ExitInstance() override {
        ++exitInstances;
        return CWinApp::ExitInstance();
    }
    int exitInstances = 0;
    DECLARE_MESSAGE_MAP()
};

class DocViewTest : public afxtest::AfxTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new document in its own child frame.
    CTextDoc* NewDoc();
    CTextChild* FrameOf(CDocument* doc, int viewIndex = 0);
    CTextView* ViewOf(CDocument* doc, int viewIndex = 0);
    CString Text(CWnd* w) {
        CString s;
        w->GetWindowText(s);
        return s;
    }

    CTestApp* app = nullptr;
    CTestMain* main = nullptr;
    CMultiDocTemplate* tmpl = nullptr;
};

} // namespace docviewtest
