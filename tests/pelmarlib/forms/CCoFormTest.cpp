// The apply protocol: the co-forms of a subtree in apply position and walk order, the undo of those
// already asked when one refuses, the second step and the cancel question.

#include "pelmarlib/forms/CCoForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pelmarlib/forms/CCoWndEx.h"

namespace {

// A co-form in a co-window tree (no window) that logs each step.
class CLogForm : public CCoWndEx {
public:
    CLogForm(std::vector<std::string>& log, std::string sName, int position = 0)
        : name(std::move(sName)), m_log(log), m_position(position) {}
    std::string name;
    int refuseApply = 0;
    int refusePreCommit = 0;
    int refuseCancel = 0;

    int OnGetApplyPosition() override { return m_position; }
    int CanCancel() override {
        m_log.push_back(name + " can cancel");
        return refuseCancel ? 0 : CCoWndEx::CanCancel();
    }

protected:
    int OnApply() override {
        m_log.push_back(name + " apply");
        return refuseApply ? 0 : 1;
    }
    int OnPreCommit() override {
        m_log.push_back(name + " pre-commit");
        return refusePreCommit ? 0 : 1;
    }
    void OnApplyCancel() override { m_log.push_back(name + " undo"); }

private:
    std::vector<std::string>& m_log;
    int m_position;
};

// A plain control: a co-window without a co-form part.
class CPlainCoWnd : public CCoWnd {};

// Children are walked by address; the names follow that order.
template <class T> void SortByAddress(std::vector<T*>& items) {
    std::sort(items.begin(), items.end(), [](T* a, T* b) {
        return reinterpret_cast<uintptr_t>(static_cast<CCoWnd*>(a)) <
               reinterpret_cast<uintptr_t>(static_cast<CCoWnd*>(b));
    });
}

class CoFormTest : public ::testing::Test {
protected:
    std::vector<std::string> log;
};

TEST_F(CoFormTest, AViewRunsBeforeItsPagesAndPagesInChildrenOrder) {
    CLogForm dialog(log, "dialog");
    CLogForm view(log, "view", -100);
    CLogForm a(log, "a");
    CLogForm b(log, "b");
    view.SetCoParent(&dialog);
    std::vector<CLogForm*> pages{&a, &b};
    for (CLogForm* p : pages)
        p->SetCoParent(&view);
    SortByAddress(pages);
    CLogForm deep(log, "deep");
    deep.SetCoParent(pages[0]);

    EXPECT_EQ(dialog.Apply(), 1);
    const std::string first = pages[0] == &a ? "a" : "b";
    const std::string second = pages[0] == &a ? "b" : "a";
    // The dialog first among position 0, then depth first: the first page, its page, the second.
    EXPECT_EQ(log, (std::vector<std::string>{"view apply", "dialog apply", first + " apply", "deep apply",
                                             second + " apply"}));
}

// A form (-100) with two children of position 0, named after their place in the walk.
class CoFormThreeTest : public CoFormTest {
protected:
    void SetUp() override {
        c1.SetCoParent(&form);
        c2.SetCoParent(&form);
        std::vector<CLogForm*> kids{&c1, &c2};
        SortByAddress(kids);
        kids[0]->name = "1";
        kids[1]->name = "2";
        walk = {&form, kids[0], kids[1]};
    }
    CLogForm form{log, "0", -100};
    CLogForm c1{log, "?"};
    CLogForm c2{log, "?"};
    std::vector<CLogForm*> walk;
};

TEST_F(CoFormThreeTest, ARefusalUndoesThoseAskedUpToTheRefusingOne) {
    struct Case {
        int refusing; // place in the walk
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, {"0 apply", "1 apply", "0 undo", "1 undo"}},
        {0, {"0 apply", "0 undo"}},
        {2, {"0 apply", "1 apply", "2 apply", "0 undo", "1 undo", "2 undo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusing);
        log.clear();
        for (CLogForm* f : walk)
            f->refuseApply = 0;
        walk[c.refusing]->refuseApply = 1;
        EXPECT_EQ(form.Apply(), 0);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(CoFormThreeTest, PreCommitWalksTheSameWayAndUndoesTheSameWay) {
    walk[1]->refusePreCommit = 1;
    EXPECT_EQ(form.PreCommit(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"0 pre-commit", "1 pre-commit", "0 undo", "1 undo"}));
    log.clear();
    walk[1]->refusePreCommit = 0;
    EXPECT_EQ(form.PreCommit(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"0 pre-commit", "1 pre-commit", "2 pre-commit"}));
}

TEST_F(CoFormThreeTest, CancelIsAskedOfTheOthersUntilOneKeepsTheFormOpen) {
    EXPECT_EQ(form.CanCancel(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"0 can cancel", "1 can cancel", "2 can cancel"}));
    log.clear();
    walk[1]->refuseCancel = 1;
    EXPECT_EQ(form.CanCancel(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"0 can cancel", "1 can cancel"}));
    EXPECT_EQ(form.Cancel(), 1);
}

TEST_F(CoFormTest, ACoFormUnderAPlainControlIsLeftOut) {
    CLogForm form(log, "form");
    CPlainCoWnd control;
    CLogForm inner(log, "inner");
    control.SetCoParent(&form);
    inner.SetCoParent(&control);
    EXPECT_EQ(form.Apply(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"form apply"});
    // Alone, a form's Apply is its own OnApply and nobody is asked to cancel.
    log.clear();
    EXPECT_EQ(inner.CanCancel(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"inner can cancel"});
}

TEST_F(CoFormTest, TheExtendedCoWindowAnswersItsParts) {
    CLogForm form(log, "form");
    CCoWnd* co = &form;
    CCoForm* coForm = &form;
    EXPECT_EQ(co->GetBaseClass(idCoWndEx), static_cast<CCoWndEx*>(&form));
    EXPECT_EQ(co->GetBaseClass(idCoWnd), co);
    EXPECT_EQ(co->GetBaseClass(idCoForm), coForm);
    EXPECT_EQ(coForm->GetBaseClass(idBaseClass), static_cast<CBaseClass*>(&form));
    EXPECT_EQ(co->GetBaseClass(19999), nullptr);
    EXPECT_EQ(co->IsCoWndStyle(kCoWndStyleTips), 1);
    EXPECT_EQ(co->IsCoWndStyle(2), 0);
    CPlainCoWnd plain;
    EXPECT_EQ(plain.IsCoWndStyle(kCoWndStyleTips), 0);
}

} // namespace
