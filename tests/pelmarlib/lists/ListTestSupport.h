/*
 * Drives a real list window inside a host and keeps a log on each side of the boundary, so a test
 * can compare what the list did with what its parent heard. A test built on ListFixture calls
 * Declare to register the columns, then Fill to add rows, acts through Key and Click, and reads
 * the logs in the host and the list. The host is created before the list, which is its child
 * window, and they are destroyed in the opposite order. The logs are not cleared by the helpers,
 * so notes left by the setup stay until the test clears them.
 */
#pragma once
// A list on a pop-up host for the list tests: the host records the list's notifications and the
// commands it gets; the list records its reloads and sort changes. Settle() lets the deferred reload
// run.

#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/lists/CxListCtrl.h"
#include "platform/base/except/Exception.h"
#include "platform/win/test/TestDriver.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace listtest {

// Whether the call raised the invalid-argument exception (deleted here).
template <class F> bool RaisesInvalidArg(F f) {
    try {
        f();
    } catch (CException* e) {
        // The kind is read before Delete, because the object is gone afterwards. IsKindOf also
        // accepts derived classes; another CException is deleted too and gives false.
        const bool bKind = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
        return bKind;
    }
    return false;
}

// Used both to create the list and to pick out its notifications in ListHost, so the two must
// agree.
constexpr UINT kListID = 100;
constexpr DWORD kListStyle = 0x50310000;

struct Note {
    UINT code;
    int item;
};

class ListHost : public CWnd {
public:
    std::vector<Note> notes;
    std::vector<UINT> commands;
    // The answer to a recorded command; a test sets 0 to act as a parent that did not handle it.
    LRESULT handleCommands = 1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
            if (nm->idFrom == kListID) {
                // The cast relies on notifications with this id starting with a LISTNMHDR.
                notes.push_back({nm->code, reinterpret_cast<const LISTNMHDR*>(lParam)->nItem});
                return 0;
            }
        }
        // A zero lParam marks a menu or accelerator command; notifications from controls carry a
        // window handle and go on to CWnd.
        if (message == WM_COMMAND && lParam == 0) {
            commands.push_back(LOWORD(wParam));
            return handleCommands;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class RecordingList : public CxListCtrl {
public:
    std::vector<DWORD> reloads;
    int sortChanges = 0;
    void OnReloadData() override {
        // The flags are copied before the base call runs. Calls made under a lock, or with nothing
        // pending, are left out of the log.
        if (m_nReloadLock == 0 && GetPendingReloadFlags() != 0)
            reloads.push_back(GetPendingReloadFlags());
        CxListCtrl::OnReloadData();
    }
    int OnSortChanged() override {
        // Only counts: the base handler is not called.
        ++sortChanges;
        return 0;
    }
    using CxListCtrlBase::GetMouseOver;
    // Tests start the ids anywhere in their range.
    using CxListCtrl::m_nLastID;
};

class ListFixture : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            host.CreateEx(0, kClass, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 460, 320), nullptr, 0));
        ASSERT_TRUE(list.Create(&host, CRect(10, 10, 450, 310), kListID, kListStyle));
    }
    void TearDown() override {
        // A test may already have destroyed the list itself.
        if (list.GetSafeHwnd() != nullptr)
            list.DestroyWindow();
        host.DestroyWindow();
        AfxTest::TearDown();
    }
    // Columns "Код" 60, "Клиент" 140, "Визиты" 80 (right-aligned).
    void Declare() {
        list.Begin();
        list.RegisterColumn(u"Код", 60, DT_LEFT, 1, 1);
        list.RegisterColumn(u"Клиент", 140, DT_LEFT, 1, 2);
        list.RegisterColumn(u"Визиты", 80, DT_RIGHT, 1, 3);
        list.End();
        Settle();
    }
    void Fill(int nRows) {
        for (int i = 0; i < nRows; ++i) {
            CString code;
            code.Format(u"%d", i + 1);
            const int pos = list.InsertItem(list.GetItemCount(), code);
            CString name;
            name.Format(u"Клиент %d", i + 1);
            // The other cells go to the position InsertItem returned, not to i.
            list.SetItemText(pos, 1, name);
            CString visits;
            // Gives unsorted numbers: 0, 7, 1, 8, 2 for the first five rows. They are distinct for
            // 13 rows, then repeat.
            visits.Format(u"%d", (i * 7) % 13);
            list.SetItemText(pos, 2, visits);
        }
        Settle();
    }
    static void Settle() {
        // Several rounds, so work that one round schedules can run in a later one; the clock moves
        // 180 in all.
        for (int i = 0; i < 3; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    }
    // Sent straight to the window procedure, so the message loop and its pre-translation are
    // bypassed.
    void Key(int vk) { list.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(vk), 0); }
    CPoint RowPoint(int item, int column = 0) {
        const CRect rc = list.GetItemRect(item, column, gorItem);
        return rc.CenterPoint();
    }
    void Click(CPoint pt) {
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }

    // Declared first, so the application object is built before the windows and outlives them.
    CPelmarApp app;
    ListHost host;
    RecordingList list;
};

} // namespace listtest
