#pragma once
// Where clients were served or first came: the service point of each base row, its kind, its town
// and region, the client's organisation, the client's first service point and its kind. The
// fields of the base row's point add a GROUP BY term of their own, so the report's rows split by
// them: their titles carry "*" and the report the note that clients may be counted more than once.

#include "tandor2/reportengine/CRFColumn.h"
#include "tandor2/reportengine/TownRegions.h"

// An id column with a name column beside it; the id groups, the name is the text.
class CRF_NamedColumn : public CRF_Column {
public:
    int Bind(CxResult* pResult) override;

protected:
    CRF_NamedColumn(const CRFInfo& info, LPCTSTR pszNameColumn);
    void OnRow() override;

private:
    LPCTSTR m_pszNameColumn;
    int m_nNameColumn = -1;
};

class CRF_POU : public CRF_NamedColumn {
public:
    CRF_POU();
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;

protected:
    // Service point names are cut like client codes.
    void OnRow() override;

private:
    bool m_bClip;
};

class CRF_POUTYPE : public CRF_Column {
public:
    CRF_POUTYPE();
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;

protected:
    void OnRow() override;
};

// The town of the base row's point when it is a leaf of the towns tree.
class CRF_Town : public CRF_Column {
public:
    CRF_Town();
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    // Adds whatever of its own terms the select lacks.
    void AddToGroupBy(CSimpleSelect& select, CRepBaseData& data) override;
    CString GetDetValue() override;
    int GetGroupID() override;
    // Reads the towns once, while the map is empty.
    virtual void Prepare();

protected:
    CRF_Town(const CRFInfo& info, LPCTSTR pszDetKey, LPCTSTR pszGroupKey);
    void OnRow() override;
    // The group id and text of the row's place from the names.
    void SetPlace(LONG nPlace);

    TownNameMap m_names;
    // The error text's key: of the operation that read the row.
    LPCTSTR m_pszKey;

private:
    LPCTSTR m_pszDetKey;
    LPCTSTR m_pszGroupKey;
};

// The region of that town: its top-level town, reached in at most ten steps up.
class CRF_Obl : public CRF_Town {
public:
    CRF_Obl();
    void Prepare() override;

protected:
    void OnRow() override;

private:
    TownToRegionMap m_regions;
};

class CRF_Org : public CRF_NamedColumn {
public:
    CRF_Org();
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
};

// A first point that is a folder or another directory's row has no name.
class CRF_FirstPOU : public CRF_NamedColumn {
public:
    CRF_FirstPOU();
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
};

class CRF_FirstPOUType : public CRF_Column {
public:
    CRF_FirstPOUType();
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;

protected:
    void OnRow() override;
};
