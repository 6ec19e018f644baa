// The module list dialog: made by its run-time class, one list row per module registered for the About
// box in registration order (not doubled by a second load), and the list stretched with the dialog.

#include "pelmarlib/forms/CAutoUpdateSettings.h"

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"

#include <memory>
#include <vector>

namespace {

using AutoUpdateSettingsTest = formtest::FormDialogTest;

// Registers itself on construction. Init is called in the constructor's body, after m_text is set,
// so the virtual GetAboutString can already answer with the right text.
class CTestModule : public CModulesInfo {
public:
    explicit CTestModule(LPCWSTR pszText) : m_text(pszText) { Init(1); }
    CString GetAboutString() override { return m_text; }
    CString GetModuleName() override { return m_text; }

private:
    CString m_text;
};

// Walks the register independently of the dialog to get the rows it should show. A null position
// starts the walk, GetNext moves it on, and a null entry ends it; objects of another type are
// skipped.
std::vector<CString> RegisteredModules() {
    std::vector<CString> out;
    POSITION pos = nullptr;
    while (CGlobalRegisterObject::ELSTR* p = s_pGlobalRegisterObject->GetNext(pos, srgAboutModules))
        if (auto* pModule = dynamic_cast<CModulesInfo*>(p->m_pObject))
            out.push_back(pModule->GetAboutString());
    return out;
}

TEST_F(AutoUpdateSettingsTest, ListsTheRegisteredModulesAndStretchesTheList) {
    CTestModule first(u"Модуль <b>А</b> 1.0");
    CTestModule second(u"Модуль Б 2.1");
    ASSERT_NE(s_pGlobalRegisterObject, nullptr);
    const std::vector<CString> modules = RegisteredModules();
    // At least two and not exactly two, since other modules of the program may be registered
    // already. The two of this test came last and are therefore looked up from the end.
    ASSERT_GE(modules.size(), 2u);
    EXPECT_EQ(modules[modules.size() - 2], CString(u"Модуль <b>А</b> 1.0"));
    EXPECT_EQ(modules.back(), CString(u"Модуль Б 2.1"));
    // The smart pointer owns the dialog; dlg is the same object seen as its real class.
    std::unique_ptr<CObject> object(RUNTIME_CLASS(CAutoUpdateSettings)->CreateObject());
    auto* dlg = dynamic_cast<CAutoUpdateSettings*>(object.get());
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->Create(CAutoUpdateSettings::kTemplateID, nullptr));
    dlg->UpdateData(FALSE);
    CHTMLListCtrl& list = dlg->GetModulesList();
    ASSERT_NE(list.m_hWnd, nullptr);
    std::vector<CString> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.push_back(list.GetItemText(i));
    EXPECT_EQ(rows, modules);
    // A second load must rebuild the list and not append to it, so the count stays that of the
    // register.
    dlg->UpdateData(FALSE);
    EXPECT_EQ(list.GetItemCount(), static_cast<int>(modules.size()));

    CRect before, okBefore;
    list.GetWindowRect(&before);
    dlg->GetDlgItem(IDOK)->GetWindowRect(&okBefore);
    CRect rc;
    dlg->GetWindowRect(&rc);
    // The top left corner stays where it is, so the screen rectangles before and after can be
    // compared directly: what follows the right or bottom edge shifts by exactly 100 or 40.
    dlg->MoveWindow(rc.left, rc.top, rc.Width() + 100, rc.Height() + 40);
    CRect after, okAfter;
    list.GetWindowRect(&after);
    dlg->GetDlgItem(IDOK)->GetWindowRect(&okAfter);
    EXPECT_EQ(after.Width(), before.Width() + 100);
    EXPECT_EQ(after.Height(), before.Height() + 40);
    // The buttons go with the corner instead of lying under the list.
    EXPECT_EQ(okAfter.left, okBefore.left + 100);
    EXPECT_EQ(okAfter.top, okBefore.top + 40);
    dlg->DestroyWindow();
}

} // namespace
