#include "tandor2/database/RegisterEnums.h"

#include "pelmarlib/app/PelmarApp.h"

namespace {

// Before the application object exists (and in tests without one) the Russian text stands.
CString TranslateTitle(LPCTSTR pszTitle) {
    if (g_pThisAPP == nullptr) {
        // A text with a dictionary context shows the part before the tilde, as the dictionary would.
        const CString text(pszTitle);
        const int tilde = text.Find(u'~');
        return tilde >= 0 ? text.Left(tilde) : text;
    }
    const CString key = GenerateMessageKey(pszTitle);
    return g_pThisAPP->TranslateString(pszTitle, key, TRUE);
}

} // namespace

#define TANDOR_ENUM_ADD_ROW(id, name, title) AddElement(static_cast<LONG>(id), name, TranslateTitle(title));

#define TANDOR_DEFINE_REGISTER_ENUM(N, mode, rows)                                                           \
    CxObjAutoAlloc<x##N> g_p##N;                                                                             \
    void x##N::OnCreateInit() {                                                                              \
        rows(TANDOR_ENUM_ADD_ROW)                                                                            \
    }

TANDOR_REGISTER_ENUMS(TANDOR_DEFINE_REGISTER_ENUM)

#undef TANDOR_DEFINE_REGISTER_ENUM

CxObjAutoAlloc<xMaterialType> g_pMaterialType;

void xMaterialType::OnCreateInit() {
#define TANDOR_MATERIAL_ROW(id, name, title, group)                                                          \
    AddElement(static_cast<LONG>(id), name, TranslateTitle(title))->Group = static_cast<LONG>(group);
    TANDOR_ENUM_MATERIALTYPE(TANDOR_MATERIAL_ROW)
#undef TANDOR_MATERIAL_ROW
    // Reports filter on the mask's value; the note warns whoever edits the list.
    if (sMaterialType* mask = Lookup(mtGroupMask))
        mask->note = TranslateTitle(u"Маску не менять! Она привязана к отчетам");
}

CxObjAutoAlloc<xMaterialType> g_pMaterialGroup;

void RetitleMaterialGroups() {
    xMaterialType* types = g_pMaterialType.Get();
    xMaterialType* groups = g_pMaterialGroup.Get();
    for (POSITION pos = types->InitScan(); types->ScanNext(pos);) {
        const sMaterialType* item = types->Current(pos);
        const sMaterialType* group = types->Lookup(item->Group);
        sMaterialType* target = groups->Lookup(item->ID);
        // The mask's value is 0, which names no group item: it keeps its own title.
        if (group == nullptr || target == nullptr || item->ID == mtGroupMask)
            continue;
        // Copies first: the item is rewritten in place.
        const CString name = target->Name, desc = target->Desc, note = target->note;
        groups
            ->AddElement(target->ID, name, group->Title, desc, target->Group, static_cast<int>(target->Order))
            ->note = note;
    }
}

CxObjAutoAlloc<xYearEnterMode> g_pYearEnterMode;

void xYearEnterMode::OnCreateInit() {
#define TANDOR_YEARMODE_ROW(id, name, title, button)                                                         \
    AddElement(id, name, TranslateTitle(title), TranslateTitle(button));
    TANDOR_ENUM_YEARENTERMODE(TANDOR_YEARMODE_ROW)
#undef TANDOR_YEARMODE_ROW
}

CxObjAutoAlloc<xOrgInfoFields> g_pOrgInfoFields;

void xOrgInfoFields::OnCreateInit() {
    TANDOR_ENUM_ORGINFOFIELDS(TANDOR_ENUM_ADD_ROW)
    if (sOrgInfoFields* id = Lookup(1)) {
        const CString yes = g_pThisAPP != nullptr
                                ? CString(g_pThisAPP->TranslateString(u"Yes", u"msgGen_yes_1303016265", TRUE))
                                : CString(u"Yes");
        id->note = yes;
    }
}
