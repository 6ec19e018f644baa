#include "pelmarlib/config/XmlErrors.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"

namespace xml_errors {

CString ErrorTitle(LONG nCode) {
    struct Title {
        LONG code;
        const char16_t* text;
    };
    static const Title kTitles[] = {
        {18898, u"Ошибка"},
        {18900, u"Ошибка XML"},
        {18901, u"XML: Атрибут Name не может быть пустым"},
        {18902, u"XML: Вызов функции открытия тега несуществующему объекту"},
        {18903, u"XML: Данные не обработаны"},
        {18904, u"XML: Атрибуты не загружены"},
        {18905, u"XML: Обязательный атрибут пропущен"},
        {18906, u"XML: Теги не закрыты"},
        {18907, u"XML: Ожидается открывающая скобка"},
        {18908, u"XML: Неожиданый конец данных"},
        {18909, u"XML: Неожаданый закрывающий тег"},
        {18910, u"XML: Неожиданый сивол"},
        {18911, u"XML: Имя атрибута содержит ошибку"},
        {18912, u"XML: Тег не поддерживается"},
        {18913, u"XML: Тег вернул ошибку"},
        {18914, u"CFG: Версия конфигурации не подходит"},
        {18915, u"CFG: Файл конфигурации не найден"},
        {18916, u"CFG: Файл конфигурации от другого приложения"},
    };
    for (const Title& t : kTitles) {
        if (t.code == nCode)
            return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(t.text)) : CString(t.text);
    }
    return CString();
}

} // namespace xml_errors

void CXmlErrorList::AddErrorInfo(LONG nCode, LPCTSTR pszInfo) {
    auto* pEntry = new ERRDATA;
    pEntry->nCode = nCode;
    pEntry->sInfo = pszInfo != nullptr ? pszInfo : u"";
    m_entries.Add(pEntry);
}

CString CXmlErrorList::GetErrorString(BOOL bClear) {
    CAccStringT acc;
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        const ERRDATA* pEntry = m_entries.GetAt(i);
        CString line;
        line.Format(u"(%d) %s", pEntry->nCode, xml_errors::ErrorTitle(pEntry->nCode).GetString());
        acc.AppendField(line, u"\n");
        if (!pEntry->sInfo.IsEmpty())
            acc.AppendField(pEntry->sInfo, u"\n");
    }
    if (bClear)
        m_entries.RemoveAll();
    return CString(acc.GetString(), acc.GetLength());
}

void CXmlErrorList::Report() {
    const CString text = GetErrorString(TRUE);
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(text);
}
