/*
 * Runs apply, pre-commit and cancel checks over a form and its nested forms. Each call collects
 * the forms anew through the co-window tree, so forms added or removed between two steps are taken
 * into account.
 */
#include "pelmarlib/forms/CCoForm.h"

#include "pelmarlib/forms/CCoWnd.h"

void CCoForm::OnRegisterCoForm(CoFormMap& map) {
    map.AddElement(OnGetApplyPosition())->value.push_back(this);
    // GetBaseClass returns void*, so the cast must name exactly the type belonging to the id.
    auto* co = static_cast<CCoWnd*>(GetBaseClass(idCoWnd, nullptr));
    if (co == nullptr)
        return;
    CCoWnd::ChildMap& children = co->GetCoChildren();
    for (POSITION pos = nullptr; children.ScanNext(pos);) {
        CCoWnd* child = children.Current(pos)->key;
        // A child without a co-form part is left out with its whole subtree.
        if (auto* form = static_cast<CCoForm*>(child->GetBaseClass(idCoForm, nullptr)))
            form->OnRegisterCoForm(map);
    }
}

std::vector<CCoForm*> CCoForm::Collect() {
    CoFormMap map;
    OnRegisterCoForm(map);
    std::vector<CCoForm*> order;
    for (POSITION pos = nullptr; map.ScanNext(pos);) {
        const std::vector<CCoForm*>& forms = map.Current(pos)->value;
        order.insert(order.end(), forms.begin(), forms.end());
    }
    return order;
}

int CCoForm::RunStep(int (CCoForm::*step)()) {
    const std::vector<CCoForm*> order = Collect();
    for (size_t i = 0; i < order.size(); ++i) {
        // With the order A, B, C and B refusing, A and B get OnApplyCancel and C is never asked.
        if ((order[i]->*step)() == 0) {
            for (size_t j = 0; j <= i; ++j)
                order[j]->OnApplyCancel();
            return 0;
        }
    }
    return 1;
}

int CCoForm::Apply() {
    return RunStep(&CCoForm::OnApply);
}

int CCoForm::PreCommit() {
    return RunStep(&CCoForm::OnPreCommit);
}

int CCoForm::CanCancel() {
    for (CCoForm* form : Collect()) {
        // Leaving out this form keeps the call from recursing into itself; nested forms check
        // their own subtrees in turn.
        if (form != this && form->CanCancel() == 0)
            return 0;
    }
    return 1;
}

int CCoForm::Cancel() {
    return 1;
}

void* CCoForm::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idCoForm)
        return static_cast<CCoForm*>(this);
    return CBaseClass::GetBaseClass(nID, pszName);
}
