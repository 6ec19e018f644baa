#include "tandor2/database/RegisterEnums.h"

#include "pelmarlib/app/PelmarApp.h"

namespace {

// Before the application object exists (and in tests without one) the Russian text stands.
LPCTSTR TranslateTitle(LPCTSTR pszTitle) {
    if (g_pThisAPP == nullptr)
        return pszTitle;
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
#undef TANDOR_ENUM_ADD_ROW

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
