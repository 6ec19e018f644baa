/*
 * Fills an enumeration with the kinds of access right and keeps its titles in the current
 * language. A start-up pass other than 0 fills it once directly, then registers it for the
 * configuration-loaded message, whose handler empties and refills it. After that pass the global
 * pointer leads to this object.
 */
#include "pelmarlib/config/CAccess_Enum.h"

#include "pelmarlib/config/COption.h"

CEnum* g_pAccess = nullptr;

void CAccess_Enum::Init(int nPass) {
    CEnum::Init(nPass);
    if (nPass == 0)
        return;
    SetMode(emNumber);
    // Called directly, so the items exist at once and need not wait for the first message.
    vProcessMessage(mqConfigLoaded, nullptr);
    // One registration, however often the start-up pass runs.
    g_MQ.UnregisterQueryProcessor(this, mqConfigLoaded);
    g_MQ.RegisterQueryProcessor(this, mqConfigLoaded, 100);
    g_pAccess = this;
}

CvMessageQueryProcessor::RESULT CAccess_Enum::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    (void)pSender;
    if (nMessage != mqConfigLoaded)
        return rStop;
    static constexpr LPCTSTR kKey = u"CAccess_Enum::vProcessMessage";
    static constexpr struct {
        int nID;
        LPCTSTR pszName;
        LPCTSTR pszTitle;
    } kItems[] = {
        {1, u"View", u"Просмотр"},
        {2, u"Print", u"Вывод документа на печать"},
        {3, u"Add", u"Создавать"},
        {4, u"Change", u"Изменять свои и чужие документы"},
        {5, u"Delete", u"Удалять свои и чужие документы"},
        {1000, u"Generate", u"Генерировать"},
        {1001, u"Load", u"Загружать внешние данные"},
        {1002, u"SetPassword", u"Устанавливать пароль"},
    };
    // Emptied first, or each reload would add the same items again.
    RemoveAll();
    SetEnumName(u"Access", TranslateOptionText(u"Права доступа", kKey));
    // The IDs and internal names stay the same in every language; only the title goes through
    // translation.
    for (const auto& item : kItems)
        Add(item.nID, TranslateOptionText(item.pszTitle, kKey), TranslateOptionText(u"", kKey), item.pszName);
    return rProcessed;
}
