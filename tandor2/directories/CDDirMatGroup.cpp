/*
 * Two directory edit forms, for material groups and for material packs, that keep a selection as
 * packed text in the cOtherInfo field of their record. In both, DoDataExchange runs the load,
 * which unpacks the text and shows the choices, and the save, which gathers the choices and packs
 * them again. The group form ticks material types in a grid with one row per groupable type; the
 * pack form picks materials in a selection list that works on m_entries. When the text being
 * loaded cannot be read, the form reports it and turns read-only.
 */
#include "tandor2/directories/CDDirMatGroup.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Pack.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/lists/CxInplacedCheck.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/ListViewStyles.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/database/RegisterSQLUtils.h"
#include "tandor2/directories/DirDialogStyles.h"

using namespace dirdialog;

IMPLEMENT_DYNCREATE(CDDirMatGroup, CDDirForm)
IMPLEMENT_DYNCREATE(CDDirMatPack, CDDirForm)

namespace {

// Falls back to the untranslated text while there is no application object.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

void AddError(LPCWSTR pszText) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(pszText);
}

// Positions and sizes are in dialog units, and the control ids must match those bound in
// DoDataExchange and anchored in OnFloatingInit.
const DLGITEMTEMPLATE kGroupItems[] = {
    {u"STATIC", u"", IDC_DIR_INFOBAR, kChild, 0, 6, 6, 48, 304},
    {u"STATIC", u"Название материала или услуги:", 6863, kChild, 0, 60, 6, 200, 8},
    {u"EDIT", u"", IDC_DIR_NAME, kEdit, 0, 60, 16, 262, 14},
    {u"STATIC", u"Описание:", 6864, kChild, 0, 60, 34, 200, 8},
    {u"EDIT", u"", IDC_DIR_DESCRIPTION, kEdit, 0, 60, 44, 262, 14},
    {u"STATIC", u"Типы материалов, которые входя в группу:", 6865, kChild, 0, 60, 62, 240, 8},
    {WC_LISTVIEWW, u"", IDC_MATGROUP_GRID, kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0, 60, 72, 262, 200},
    {u"BUTTON", u"OK", IDOK, kDefButton, 0, 218, 278, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kButton, 0, 272, 278, 50, 14},
};
const DLGTEMPLATE kGroupTemplate = FormTemplate(kGroupItems, std::size(kGroupItems), 330, 298);
// Objects at namespace scope are initialised in the order they are defined, so the template has to
// stay above the registration that uses it.
const platform::DialogRegistration s_group(u"tandor2", platform::ResourceModuleKind::Program,
                                           IDD_DIR_MATGROUP, kGroupTemplate);

// The selection lists take their template's full height of 230, its ten buttons beside them.
const DLGITEMTEMPLATE kPackItems[] = {
    {u"STATIC", u"", IDC_DIR_INFOBAR, kChild, 0, 6, 6, 48, 304},
    {u"STATIC", u"Название пакета материалов или услуг", 6866, kChild, 0, 60, 6, 240, 8},
    {u"EDIT", u"", IDC_DIR_NAME, kEdit, 0, 60, 16, 322, 14},
    {u"STATIC", u"Описание:", 6867, kChild, 0, 60, 34, 200, 8},
    {u"EDIT", u"", IDC_DIR_DESCRIPTION, kEdit, 0, 60, 44, 322, 14},
    {u"STATIC", u"Выберите материалы, которые будут загружаться в этот пакет:", 5416, kChild, 0, 60, 62, 300,
     8},
    {u"STATIC", u"", IDC_MATPACK_LIST, kChild, 0, 60, 72, 322, 230},
    {u"STATIC", u"", IDC_DIR_SEPARATOR, kSeparator, 0, 60, 308, 322, 2},
    {u"BUTTON", u"OK", IDOK, kDefButton, 0, 278, 314, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kButton, 0, 332, 314, 50, 14},
};
const DLGTEMPLATE kPackTemplate = FormTemplate(kPackItems, std::size(kPackItems), 390, 334);
const platform::DialogRegistration s_pack(u"tandor2", platform::ResourceModuleKind::Program, IDD_DIR_MATPACK,
                                          kPackTemplate);

// The key of a type inside the packed variables, zero-padded to nine characters: 65537 becomes
// "000065537". Reading and writing share it, so a change of format would leave stored groups
// unrecognised.
CString CodeName(LONG nCode) {
    CString name;
    name.Format(u"%09d", static_cast<int>(nCode));
    return name;
}

constexpr LPCWSTR kUnreadable = u"Содержимое записи не удалось прочитать: форма открыта только для чтения";

} // namespace

// Collects the type codes a group may contain. The ascending sort matters: the grid has no code
// column, so the position in this list is what ties a row to its type.
std::vector<LONG> GroupableMaterialTypes() {
    std::vector<LONG> codes;
    xMaterialType& types = *g_pMaterialType;
    for (POSITION pos = types.InitScan(); types.ScanNext(pos);) {
        const LONG nCode = types.Current(pos)->ID;
        const ULONG group = static_cast<ULONG>(nCode) & 0x0FFF0000u;
        // Skips codes whose low 16 bits are zero and two whole ranges. The mask drops the top four
        // bits and the low word: 0x70003 gives 0x70000 and is left out, 0x50000 is left out for
        // its zero low word, 0x50002 stays.
        if ((nCode & 0xFFFF) == 0 || group == 0x70000 || group == 0x40000)
            continue;
        codes.push_back(nCode);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Returns false only for text that does not unpack to a CStringVars; codes is then empty. Empty
// text counts as a valid group with nothing chosen.
bool ReadMaterialGroup(const CString& text, std::vector<LONG>& codes) {
    codes.clear();
    if (text.IsEmpty())
        return true;
    std::unique_ptr<CObject> pObject(Unpack(text.GetString(), RUNTIME_CLASS(CStringVars)));
    // The cast gives null both for a failed unpack and for an object of another class, so one test
    // covers the two. The unique_ptr frees the object on every path.
    auto* pVars = dynamic_cast<CStringVars*>(pObject.get());
    if (pVars == nullptr)
        return false;
    // Asks for each groupable type by name instead of walking the stored names. A stored code that
    // is no longer groupable is therefore ignored, and it disappears from the record at the next
    // save.
    for (LONG nCode : GroupableMaterialTypes())
        if (pVars->GetVar(CodeName(nCode).GetString(), LONG(0)) != 0)
            codes.push_back(nCode);
    return true;
}

// Only chosen codes are written; a missing name reads back as 0, that is, not chosen.
CString WriteMaterialGroup(const std::vector<LONG>& codes) {
    CStringVars vars;
    for (LONG nCode : codes)
        vars.SetVar(CodeName(nCode).GetString(), u"1");
    return Pack(&vars);
}

// ---- material groups

CDDirMatGroup::CDDirMatGroup() : CDDirForm(IDD_DIR_MATGROUP, u"MaterialGroup") {}

void CDDirMatGroup::DoDataExchange(CDataExchange* pDX) {
    CxSQLEditForm::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    BindMember(dx, m_grid, IDC_MATGROUP_GRID);
    DXText(dx, IDC_DIR_NAME, u"cString", 0, true);
    DXText(dx, IDC_DIR_DESCRIPTION, u"cDescription", 0, true);
    DXDirType(dx, 10);
    // Load and save both build this list and match grid row i to types[i], so the two must see the
    // same types in the same order.
    const std::vector<LONG> types = GroupableMaterialTypes();
    if (dx.IsLoad()) {
        DDX(pDX, IDC_MATGROUP_GRID, m_grid);
        // The columns belong to the grid, not to the record, so they are declared once even if the
        // data is loaded again.
        if (!m_bDeclared) {
            m_bDeclared = true;
            m_grid.Begin();
            m_grid.RegisterColumn(Tr(u"Тип материала или услуги", u"CDDirMatGroup::DoDataExchange"), 300);
            m_grid.RegisterColumn(Tr(u"Выбрать", u"CDDirMatGroup::DoDataExchange"), 150);
            m_grid.GetColumnDef(0)->SetReadOnly(1);
            m_grid.GetColumnDef(1)->SetRuntimeClass(RUNTIME_CLASS(CxInplacedCheck))->SetRemoveInactive(0);
            m_grid.End();
        }
        std::vector<LONG> chosen;
        if (!ReadMaterialGroup(dx.SFieldValue(u"cOtherInfo"), chosen)) {
            AddError(Tr(kUnreadable, u"CDDirMatGroup::DoDataExchange"));
            // With chosen left empty, every row would show as unticked; read-only keeps that from
            // being taken for the stored choice and saved over it.
            SetReadOnly(TRUE);
        }
        for (size_t i = 0; i < types.size(); ++i) {
            const int nRow = static_cast<int>(i);
            m_grid.LoadCell(nRow, 0, g_pMaterialType->Lookup(types[i])->Name.GetString(), nullptr);
            const bool bChosen = std::find(chosen.begin(), chosen.end(), types[i]) != chosen.end();
            m_grid.LoadCell(nRow, 1, bChosen ? u"1" : u"0", nullptr);
        }
    } else {
        std::vector<LONG> chosen;
        for (size_t i = 0; i < types.size(); ++i) {
            CxString value;
            m_grid.SaveCell(static_cast<int>(i), 1, value, nullptr);
            // The cell holds text, "1" or "0" as loaded. An empty or non-numeric cell converts to
            // 0 and counts as not chosen.
            if (wcstol(CString(value).GetString(), nullptr, 10) != 0)
                chosen.push_back(types[i]);
        }
        dx.SetField(u"cOtherInfo", WriteMaterialGroup(chosen).GetString());
    }
    ShowInfo(u"Группы материалов\nРедактирование справочника групп материалов",
             u"CDDirMatGroup::DoDataExchange", 7019);
}

// The grid is tied to all four edges and so takes up the extra space when the form is resized,
// while the info bar only grows in height.
void CDDirMatGroup::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterAnchors({{IDC_DIR_INFOBAR, kFloatTop | kFloatBottom | kFloatLeft},
                         {IDC_MATGROUP_GRID, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight}});
    CxSQLEditForm::OnFloatingInit(nFlag);
}

// ---- material packs

CDDirMatPack::CDDirMatPack() : CDDirForm(IDD_DIR_MATPACK, u"MaterialPack") {}

CDDirMatPack::~CDDirMatPack() = default;

// A load goes from the stored text to m_pack, then to the ids, then to m_entries, which the list
// control edits. A save runs back from m_entries to m_pack to text, so m_entries must stay alive
// and unchanged in between except through the list.
void CDDirMatPack::DoDataExchange(CDataExchange* pDX) {
    CxSQLEditForm::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    if (dx.IsLoad()) {
        m_pack.RemoveAll();
        const CString stored = dx.SFieldValue(u"cOtherInfo");
        // Only a change shows the stored contents; a copy or a view starts empty.
        if (GetDXStoredMode() == eaChangeRecord && !stored.IsEmpty() && !m_pack.Unpack(stored)) {
            AddError(Tr(kUnreadable, u"CDDirMatPack::DoDataExchange"));
            SetReadOnly(TRUE);
        }
        // The ids of the pack tell GetMaterialSelList which materials are already selected; for a
        // new record the array is empty.
        CxArray<int> ids;
        for (INT_PTR i = 0; i < m_pack.GetSize(); ++i)
            ids.Add(m_pack[i]);
        m_entries.RemoveAll();
        if (!GetMaterialSelList(m_entries, ids)) {
            AddError(Tr(u"Не удалось прочитать справочник материалов", u"CDDirMatPack::DoDataExchange"));
            SetReadOnly(TRUE);
        }
    }
    // The list takes its placeholder before the bindings by id give it an object of their own.
    m_list.DX(pDX, IDC_MATPACK_LIST, &m_entries);
    // Unlike a group, a pack must have a name.
    DXText(dx, IDC_DIR_NAME, u"cString", dxRequired, true);
    DXText(dx, IDC_DIR_DESCRIPTION, u"cDescription", 0, true);
    DXDirType(dx, 11);
    ShowInfo(u"Пакеты материалов и услуг\nРедактирование справочника пакетов материалов и услуг",
             u"CDDirMatPack::DoDataExchange", 7019);
    // Comes after the list's exchange above, so that the entries are read once the control has had
    // its turn.
    if (dx.IsSave()) {
        m_pack.RemoveAll();
        // Ids are stored in list order, without the separator entry, which is no material. Chosen
        // 5, separator, unchosen 8, chosen 9 gives a pack of 5 and 9.
        for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
            if (m_entries[i]->m_bChosen && m_entries[i]->m_nID != kSelOrderSeparatorID)
                m_pack.Add(static_cast<int>(m_entries[i]->m_nID));
        CString text;
        if (!m_pack.Pack(text))
            dx.Fail();
        dx.SetField(u"cOtherInfo", text.GetString());
    }
}

void CDDirMatPack::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterAnchors({{IDC_DIR_DESCRIPTION, kFloatTop | kFloatLeft | kFloatRight},
                         {IDC_MATPACK_LIST, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight},
                         {IDC_DIR_SEPARATOR, kFloatBottom | kFloatLeft | kFloatRight}});
    CxSQLEditForm::OnFloatingInit(nFlag);
}
