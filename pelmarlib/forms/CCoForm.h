#pragma once
// The apply protocol of a form and the forms nested in it (pages, dialogs placed as controls, form
// views inside forms): Apply gathers every co-form of the form's co-window subtree, orders them by
// the apply position each declares, and asks each to take over its values; when one refuses, those
// already asked (the refusing one too) undo in the same order.

#include <vector>

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxMap.h"

// The id CCoForm answers in GetBaseClass.
constexpr UINT idCoForm = 19152;

class CCoForm : public virtual CBaseClass {
public:
    // The co-forms of one call: by apply position (ascending), each in walk order.
    using CoFormMap = CxMap<int, std::vector<CCoForm*>>;

    CCoForm() = default;
    CCoForm(const CCoForm&) = delete;
    CCoForm& operator=(const CCoForm&) = delete;

    // ---- virtual operations, in slot order

    // OnApply over the collection; 1 when every co-form took its values.
    virtual int Apply();
    // OnPreCommit over the collection, the second step inside a transaction.
    virtual int PreCommit();
    // CanCancel of every other co-form of the collection; 0 as soon as one keeps the form open.
    virtual int CanCancel();
    // Lower positions run first: form views -100, everything else 0.
    virtual int OnGetApplyPosition() { return 0; }

protected:
    // Enters this co-form and, depth first, those of its co-window children.
    virtual void OnRegisterCoForm(CoFormMap& map);
    virtual int OnApply() { return 1; }
    virtual int OnPreCommit() { return 1; }
    // Undoes OnApply or OnPreCommit; also called on the co-form that refused.
    virtual void OnApplyCancel() {}

public:
    // Nothing to undo at this level: always 1.
    int Cancel();

    // idCoForm gives the co-form, idBaseClass its CBaseClass part, anything else null.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

private:
    std::vector<CCoForm*> Collect();
    int RunStep(int (CCoForm::*step)());
};
