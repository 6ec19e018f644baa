#pragma once
// Descriptors of securable objects and their named rights, declared for the deliverables that
// secure their objects; they carry no behaviour of their own.

#include "pelmarlib/core/CBaseClass.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <vector>

enum : UINT { idCxSecurityObjectBase = 19200 };

class CxSecurityObjectBase : public virtual CBaseClass {
public:
    CxSecurityObjectBase() = default;
    CxSecurityObjectBase(const CxSecurityObjectBase& other) : CBaseClass(other) {}
    ~CxSecurityObjectBase() override = default;

    // idCxSecurityObjectBase gives the object, idBaseClass its CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    // The name the object is secured under.
    virtual CString GetSecurityName() = 0;
};

class CxAccessRight {
public:
    explicit CxAccessRight(LPCTSTR pszName) : m_sName(pszName) {}
    LPCTSTR GetName() const { return m_sName; }

private:
    CString m_sName;
};

class CxAccessObject {
public:
    CxAccessObject(LPCTSTR pszName, LPCTSTR pszText) : m_sName(pszName), m_sText(pszText) {}
    CxAccessObject(const CxAccessObject&) = default;
    CxAccessObject& operator=(const CxAccessObject&) = default;
    virtual ~CxAccessObject() = default;

    // The rights up to a null pointer; the caller keeps them alive.
    void AddRight(CxAccessRight* pRight, ...);
    const std::vector<CxAccessRight*>& GetRights() const { return m_rights; }
    LPCTSTR GetName() const { return m_sName; }
    LPCTSTR GetText() const { return m_sText; }

private:
    CString m_sName;
    CString m_sText;
    std::vector<CxAccessRight*> m_rights;
};
