/*
 * Opens a form view through a document template and checks its style, data, size and keyboard
 * focus. The dialog template and the strings are registered statically, while SetUp registers the
 * control classes, which must exist before a form is created because the dialog's items name them.
 * OpenForm then goes from template to document to the document's first view, and Key hands that
 * view keystrokes without a message loop.
 */
#include "platform/afx/CView.h"

#include "platform/afx/CDialog.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tests/platform/afx/DocViewFixture.h"

using namespace docviewtest;

namespace {

// Stand-ins for the controls: what the dialog manager asks of them.
constexpr const char16_t* kTestEdit = u"FormTestEdit";
constexpr const char16_t* kTestLabel = u"FormTestLabel";
constexpr const char16_t* kTestButton = u"FormTestButton";
// The dialog code is a template argument, so each window class gets its own procedure and no
// window has to store its code.
template <UINT Code> LRESULT CALLBACK ControlProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return m == WM_GETDLGCODE ? Code : ::DefWindowProc(h, m, w, l);
}

constexpr UINT kFormRes = 9103;
constexpr UINT kFormDlg = 9104;
constexpr int kName = 301;
constexpr int kCode = 302;
constexpr int kOk = 303;

// Tab follows this order through the items with WS_TABSTOP: kName, kCode, kOk. The label has no
// such style and is passed over.
const DLGITEMTEMPLATE kItems[] = {
    {kTestEdit, u"", kName, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 5, 80, 12},
    {kTestLabel, u"label", 310, WS_CHILD | WS_VISIBLE, 0, 5, 20, 80, 10},
    {kTestEdit, u"", kCode, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 32, 80, 12},
    {kTestButton, u"OK", kOk, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 5, 50, 40, 14},
};
// Describes a captioned popup; the view has to turn it into a plain child, which the first test
// checks.
const DLGTEMPLATE kForm{.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                        .exStyle = 0,
                        .x = 0,
                        .y = 0,
                        .cx = 150,
                        .cy = 80,
                        .caption = u"Form",
                        .items = kItems,
                        .itemCount = std::size(kItems)};
platform::DialogRegistration s_form(u"afxformview", platform::ResourceModuleKind::Library, kFormDlg, kForm);
// The fields are separated by newlines and found by position, so the empty ones must stay.
const StringResource kStrings[] = {{kFormRes, u"\nForm\nForm\n\n\n"}};
platform::StringTableRegistration s_strings(u"afxformview", platform::ResourceModuleKind::Library, kStrings);

} // namespace

// The document template creates the view from its runtime class, which needs the dynamic creation
// macros and a constructor without arguments.
class CTestFormView : public CFormView {
    DECLARE_DYNCREATE(CTestFormView)
public:
    CTestFormView() : CFormView(kFormDlg) {}
    CString name = u"Ivan";
    // One call serves both directions: it fills the control from name or reads name back,
    // depending on pDX.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kName, name); }
};
IMPLEMENT_DYNCREATE(CTestFormView, CFormView)

namespace {

class CViewTest : public DocViewTest {
protected:
    void SetUp() override {
        DocViewTest::SetUp();
        Register(kTestEdit, &ControlProc<DLGC_WANTCHARS | DLGC_HASSETSEL>);
        Register(kTestLabel, &ControlProc<DLGC_STATIC>);
        Register(kTestButton, &ControlProc<DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON>);
    }
    static void Register(const char16_t* name, WNDPROC proc) {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        ::RegisterClassEx(&wc);
    }
    // Adding the template hands it to the application, so the fixture keeps only a pointer.
    // Returns null when no document could be made, which callers must check.
    CTestFormView* OpenForm() {
        formTmpl = new CMultiDocTemplate(kFormRes, RUNTIME_CLASS(CTextDoc), RUNTIME_CLASS(CTextChild),
                                         RUNTIME_CLASS(CTestFormView));
        app->AddDocTemplate(formTmpl);
        CDocument* doc = formTmpl->OpenDocumentFile(nullptr);
        if (doc == nullptr) {
            return nullptr;
        }
        POSITION pos = doc->GetFirstViewPosition();
        return static_cast<CTestFormView*>(doc->GetNextView(pos));
    }
    static BOOL Key(CWnd* view, UINT vk, bool shift = false) {
        BYTE keys[256]{};
        ::GetKeyboardState(keys);
        // The high bit means the key is down. Shift is passed through the keyboard state because
        // the message itself does not carry it, and it is cleared afterwards so that it does not
        // affect later keys.
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        MSG m{::GetFocus(), WM_KEYDOWN, vk, 0, 0, {}, 0};
        const BOOL r = view->PreTranslateMessage(&m);
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
        return r;
    }
    CMultiDocTemplate* formTmpl = nullptr;
};

TEST_F(CViewTest, FormViewIsTheTemplateAsAChildWithItsData) {
    CTestFormView* view = OpenForm();
    ASSERT_NE(view, nullptr);
    // WS_DLGFRAME is part of WS_CAPTION, so its absence shows that the caption went along with the
    // popup style.
    EXPECT_EQ(view->GetStyle() & (WS_CHILD | WS_DLGFRAME | WS_POPUP), WS_CHILD); // no caption
    EXPECT_EQ(view->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
    EXPECT_EQ(view->GetParent(), view->GetParentFrame());
    CString text;
    view->GetDlgItemText(kName, text);
    EXPECT_EQ(text, CString(u"Ivan")); // the initial update moved the data in
    // The template's size is the scrolled area; the view fills the frame.
    EXPECT_GT(view->GetTotalSize().cx, 0);
    CRect frameClient;
    view->GetParentFrame()->GetClientRect(&frameClient);
    CRect viewRect;
    view->GetWindowRect(&viewRect);
    EXPECT_EQ(viewRect.Width(), frameClient.Width());
}

TEST_F(CViewTest, FormViewTabsThroughItsControls) {
    CTestFormView* view = OpenForm();
    ASSERT_NE(view, nullptr);
    // Focus given to the form itself moves on to a control.
    view->SetFocus();
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(view->m_hWnd, kName)); // the first tab stop
    EXPECT_TRUE(Key(view, VK_TAB));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(view->m_hWnd, kCode)); // the label is skipped
    EXPECT_TRUE(Key(view, VK_TAB));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(view->m_hWnd, kOk));
    // With Shift the step goes backwards, from kOk to kCode.
    EXPECT_TRUE(Key(view, VK_TAB, true));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(view->m_hWnd, kCode));
    // Switching documents and back returns to the control that had the focus.
    CTextDoc* other = NewDoc();
    EXPECT_EQ(::GetFocus(), ViewOf(other)->m_hWnd);
    // Focus was on kCode when the other document took over. Getting it back, and not the first tab
    // stop kName, shows that the form remembered it.
    main->MDIActivate(view->GetParentFrame());
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(view->m_hWnd, kCode));
}

} // namespace
