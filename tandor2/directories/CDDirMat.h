#pragma once
// The materials and services directory form: the columns every material has and, below them, one
// kind page at a time (syringes, needles, condoms, medicaments, information materials, services,
// consultations, other materials, collected materials). A save clears the columns of every kind and
// writes those of the page shown; the columns no kind writes keep their stored values.

#include <memory>
#include <vector>

#include "pelmarlib/forms/CxEditDialog.h"
#include "tandor2/directories/CDDirForms.h"

constexpr UINT IDD_DIR_MATERIAL = 6680;
constexpr UINT IDC_DIRMAT_DONOR = 6626;
constexpr UINT IDC_DIRMAT_PAGEAREA = 5166;

// The kind buttons.
constexpr UINT IDC_KIND_SYRINGES = 6681, IDC_KIND_NEEDLES = 6682, IDC_KIND_CONDOMS = 6690,
               IDC_KIND_MEDICAMENTS = 6623, IDC_KIND_BOOKLETS = 6683, IDC_KIND_SERVICES = 6684,
               IDC_KIND_CONSULTATIONS = 6685, IDC_KIND_OTHER = 6620, IDC_KIND_BACK = 6686;

// Every material type code the form can store: the type choices of the pages, then the fixed codes of
// information materials, services and consultations.
std::vector<LONG> MaterialEditorTypes();

// The kind button of a stored material type; 0 for a type of no kind.
UINT MaterialKindButton(LONG nType);

class CDDirMat;

// A kind page: it binds its controls to the form's record while it is the page shown.
class CDDirMatBase : public CxEditDialog {
    DECLARE_DYNAMIC(CDDirMatBase)
public:
    static constexpr UINT classID = 19139;

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    void SetOwnerForm(CDDirMat* pForm) { m_pForm = pForm; }

protected:
    explicit CDDirMatBase(UINT nIDTemplate);
    void DoDataExchange(CDataExchange* pDX) override;
    virtual void DoDataExchangeDX(CDXX& dx) = 0;

    CDDirMat* m_pForm = nullptr;
};

// A page that stores one type code of its kind from a row of radio buttons.
class CDDirMatRadioPage : public CDDirMatBase {
    DECLARE_DYNAMIC(CDDirMatRadioPage)
public:
    struct Choice {
        UINT nID;
        LPCWSTR pszCaption;
        LONG nType;
    };

protected:
    CDDirMatRadioPage(UINT nIDTemplate, const Choice* pChoices, size_t nCount)
        : CDDirMatBase(nIDTemplate), m_pChoices(pChoices), m_nCount(nCount) {}
    void DoDataExchangeDX(CDXX& dx) override;

    const Choice* m_pChoices;
    size_t m_nCount;
};

#define TANDOR_DIRMAT_RADIO_PAGE(N)                                                                          \
    class N : public CDDirMatRadioPage {                                                                     \
        DECLARE_DYNCREATE(N)                                                                                 \
    public:                                                                                                  \
        N();                                                                                                 \
    };
TANDOR_DIRMAT_RADIO_PAGE(CDDirMatSyr)
TANDOR_DIRMAT_RADIO_PAGE(CDDirMatNeedle)
TANDOR_DIRMAT_RADIO_PAGE(CDDirMatPrez)
TANDOR_DIRMAT_RADIO_PAGE(CDDirMatMed)
TANDOR_DIRMAT_RADIO_PAGE(CDDirMatOther)
TANDOR_DIRMAT_RADIO_PAGE(CDDirMatBack)
#undef TANDOR_DIRMAT_RADIO_PAGE

class CDDirMatBook : public CDDirMatBase {
    DECLARE_DYNCREATE(CDDirMatBook)
public:
    CDDirMatBook();

protected:
    void DoDataExchangeDX(CDXX& dx) override;
};

class CDDirMatServ : public CDDirMatBase {
    DECLARE_DYNCREATE(CDDirMatServ)
public:
    CDDirMatServ();

protected:
    void DoDataExchangeDX(CDXX& dx) override;
    void OnFloatingInit(UINT nFlag) override;

    CxComboList m_service;
};

class CDDirMatConsult : public CDDirMatBase {
    DECLARE_DYNCREATE(CDDirMatConsult)
public:
    CDDirMatConsult();
    // The boxes follow the chosen category's attributes.
    void UpdateBoxes();

protected:
    void DoDataExchangeDX(CDXX& dx) override;
    void OnCategoryChanged() { UpdateBoxes(); }

    CxComboList m_category;

    DECLARE_MESSAGE_MAP()
};

class CDDirMat : public CDDirForm {
    DECLARE_DYNCREATE(CDDirMat)
public:
    CDDirMat();
    ~CDDirMat() override;

    CDDirMatBase* GetShownPage() const { return m_pShown; }
    // The page of the first checked kind button is shown (none when none is checked).
    void SwitchPage();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnFloatingInit(UINT nFlag) override;
    void OnKindClicked() { SwitchPage(); }
    void OnSize(UINT nType, int cx, int cy);
    // The page shown takes the page area's rectangle.
    void PlacePage();
    CDDirMatBase* PageOf(UINT nButton);

    CxSqlComboList m_donor;
    std::unique_ptr<CDDirMatBase> m_pages[9];
    CDDirMatBase* m_pShown = nullptr;

    DECLARE_MESSAGE_MAP()
};
