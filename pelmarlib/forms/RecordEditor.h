#pragma once
// What the record editors over a dialog share (the dialog editor and the child-control editor):
// making one of a class, its title and OK button by the edit action, the locked controls of viewing
// and removing, and the close after the record was stored.

#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/DXForm.h"
#include "platform/base/object/CObject.h"

namespace record_editor {

// An object of the class as T; null (and nothing kept) when it is none.
template <class T> T* MakeEditor(CRuntimeClass* pClass) {
    if (pClass == nullptr) {
        return nullptr;
    }
    CObject* pObject = pClass->CreateObject();
    auto* pEditor = pObject != nullptr ? dynamic_cast<T*>(pObject) : nullptr;
    if (pEditor == nullptr) {
        delete pObject;
    }
    return pEditor;
}

// The title, ": ", the action's title and "*" while modified.
void UpdateTitle(CxDialog* pDialog, EditActions action);
// The OK button is named by the action's key.
void NameOKButton(CxDialog* pDialog, EditActions action);
// Viewing and removing: the edit controls are disabled, OK stays only for removing, Cancel always.
void LockForViewOrRemove(CxDialog* pDialog, EditActions action);
// After the store: a stored record ends the run with IDOK (a run over an owner also destroys the
// dialog); a refused one shows the collected errors at OK.
void CloseAfterStore(CxDialog* pDialog, int bStored);

} // namespace record_editor
