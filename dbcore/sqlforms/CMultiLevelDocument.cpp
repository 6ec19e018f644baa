/*
 * Lets a nested window reach a mix-in on an enclosing level. A search climbs from the object's own
 * co-window through its co-parents and asks each level's GetBaseClass, which the mix-ins here
 * answer for their own ids.
 */
#include "dbcore/sqlforms/CMultiLevelDocument.h"

#include "pelmarlib/forms/CCoWnd.h"

CMultiLevelDocumentBase* CMultiLevelDocumentBase::MultiLevelDocument_Find(UINT nClassID) {
    auto* pCoWnd = static_cast<CCoWnd*>(GetBaseClass(idCoWnd));
    for (CCoWnd* pLevel = pCoWnd; pLevel != nullptr; pLevel = pLevel->GetCoParent()) {
        // The id asked for only picks the level; the result is that level's
        // CMultiLevelDocumentBase part, fetched under classID.
        if (pLevel->GetBaseClass(nClassID) != nullptr)
            return static_cast<CMultiLevelDocumentBase*>(pLevel->GetBaseClass(classID));
    }
    return nullptr;
}

void* CMultiLevelDocumentBase::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return static_cast<CMultiLevelDocumentBase*>(this);
    return CBaseClass::GetBaseClass(nID, pszName);
}

void* CMultiLevelDocumentEditExt::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return static_cast<CMultiLevelDocumentEditExt*>(this);
    return CBaseClass::GetBaseClass(nID, pszName);
}
