/*
 * Answers class-id queries for securable objects and gathers an access object's rights from a
 * null-terminated argument list.
 */
#include "pelmarlib/dbmodel/CxAccessRight.h"

#include <cstdarg>

void* CxSecurityObjectBase::GetBaseClass(UINT nID, LPCWSTR) {
    if (nID == idCxSecurityObjectBase)
        return this;
    // CBaseClass is a virtual base at its own address, so the cast must come before the conversion
    // to void*.
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    return nullptr;
}

void CxAccessObject::AddRight(CxAccessRight* pRight, ...) {
    va_list args;
    va_start(args, pRight);
    // The terminator must be a null of pointer type, because va_arg reads a whole pointer.
    for (CxAccessRight* right = pRight; right != nullptr; right = va_arg(args, CxAccessRight*))
        m_rights.push_back(right);
    va_end(args);
}
