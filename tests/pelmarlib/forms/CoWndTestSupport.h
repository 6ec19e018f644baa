#pragma once
// Windows with co-windows for tests: a plain window carrying a CCoWnd that records what the protocol
// asks of it, and a form carrying a CCoWndEx. The application object must exist before either is
// constructed (InitCoWnd registers the pair with it).

#include <functional>
#include <set>
#include <vector>

#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/forms/CxDialog.h"
#include "platform/afx/CDialog.h"

namespace cowndtest {

// A window with a co-window; the commands in `handles` are processed by the co-window itself.
class CCoTestWnd : public CWnd, public CCoWnd {
public:
    explicit CCoTestWnd(DWORD dwFlags = kCoWndEditControl | kCoWndControl) { InitCoWnd(this, dwFlags); }

    std::set<UINT> handles;
    std::set<UINT> checked;
    std::vector<UINT> processed;
    std::vector<CCoWnd*> activatedWith;
    std::vector<std::pair<int, int>> modifies;
    int titleUpdates = 0;
    int touchedBy = 0;

    CCoWnd* CanProcessCommand(UINT nID) override {
        return handles.count(nID) != 0 ? this : CCoWnd::CanProcessCommand(nID);
    }
    void ProcessCommand(UINT nID) override { processed.push_back(nID); }
    DWORD GetCoCommandState(UINT nID) override { return checked.count(nID) != 0 ? 2 : 0; }
    void CoActivateWindow(CCoWnd* pChild) override {
        activatedWith.push_back(pChild);
        CCoWnd::CoActivateWindow(pChild);
    }
    void OnModify(int bModified, int bChanged) override { modifies.emplace_back(bModified, bChanged); }
    void UpdateWindowTitle() override { ++titleUpdates; }
    void OnUpdateControlsUI() override { ++touchedBy; }
};

// A form: a window with the extended co-window (tips and the apply protocol).
class CCoTestForm : public CWnd, public CCoWndEx {
public:
    explicit CCoTestForm(DWORD dwFlags = kCoWndDialog) { InitCoWnd(this, dwFlags); }
    std::function<void(CDataExchange*)> exchange;
    std::vector<CCoWnd*> activatedWith;
    void DoDataExchange(CDataExchange* pDX) override {
        if (exchange)
            exchange(pDX);
    }
    void CoActivateWindow(CCoWnd* pChild) override {
        activatedWith.push_back(pChild);
        CCoWndEx::CoActivateWindow(pChild);
    }
};

// A library dialog whose co-window runs modally and processes the commands in `handles`.
class CCoTestDialog : public CxDialog {
public:
    CCoTestDialog() : CxDialog(0u) {}
    std::set<UINT> handles;
    std::set<UINT> checked;
    int IsModal() override { return 1; }
    CCoWnd* CanProcessCommand(UINT nID) override {
        return handles.count(nID) != 0 ? this : CxDialog::CanProcessCommand(nID);
    }
    DWORD GetCoCommandState(UINT nID) override { return checked.count(nID) != 0 ? 2 : 0; }
};

} // namespace cowndtest
