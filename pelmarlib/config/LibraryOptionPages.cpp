/*
 * Supplies the texts and the start-up behaviour of the library's option groups and its two pages.
 * Each group answers messages by passing DescribeOptions a table that ties its option members to a
 * name, a caption and an explanation. Each page adds its groups during the first pass of Init and
 * leaves its own name and caption to DescribePage. The groups are reached through the global
 * pointers, while the pages are static objects built at the end.
 */
#include "pelmarlib/config/LibraryOptionPages.h"

#include "pelmarlib/config/CAccess_Enum.h"

// Constant initialisation makes these null before any constructor runs, whatever the order of the
// source files. Code that runs ahead of the start-up pass must therefore not read options through
// them.
COption_AutoCompleteParam* cfgAutoCompleteParam = nullptr;
COption_PopupLists* cfgPopupLists = nullptr;
COption_DocumentsPanel* cfgDocumentsPanel = nullptr;
COption_FontSize* cfgFontSize = nullptr;
COption_Grid* cfgGrid = nullptr;
COption_Lists* cfgLists = nullptr;
COption_Debug* cfgDebug = nullptr;
COption_ExportImport* cfgExportImport = nullptr;

// ---- groups

IMPLEMENT_OPTIONS_GROUP(COption_AutoCompleteParam, u"AutoCompleteParam", u"Параметры автозавершения")

CvMessageQueryProcessor::RESULT COption_AutoCompleteParam::vProcessMessage(UINT nMessage,
                                                                           CvBaseClass* pSender) {
    // Each row holds the member's address, its name, its caption and a longer explanation. A new
    // option needs both the member in the header and a row here. The method name passed as text is
    // not tied to the class, so a renaming has to change it by hand.
    return DescribeOptions(
        nMessage, pSender, u"COption_AutoCompleteParam::vProcessMessage",
        {{&EnablePopupMenu, u"EnablePopupMenu",
          u"Включить всплывающее окно автозавершения для ускорения ввода",
          u"При вводе текстовых полей, включает окошко, в котором можно выбрать варианты «завершения» слова, "
          u"которое Вы начали набирать."},
         {&IgnoreCase, u"IgnoreCase", u"Игнорировать различия заглавные/прописные буквы",
          u"Если эта опция включена, то при вводе данных, система автозавершения будет игнорировать различия "
          u"регистра (большие/маленькие буквы)."}});
}

IMPLEMENT_OPTIONS_GROUP(COption_PopupLists, u"PopupLists", u"Выпадающие списки")

CvMessageQueryProcessor::RESULT COption_PopupLists::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    // The caption's promise is about speed: with the code in front of an element's name, typing
    // the code is enough to pick the element. The option starts switched off.
    return DescribeOptions(
        nMessage, pSender, u"COption_PopupLists::vProcessMessage",
        {{&ShowCode, u"ShowCode", u"Показывать код перед названием",
          u"Для всех списков из конфигурации и для некоторых списков из справочника, будет добавлен код "
          u"элемента в начале названия. Это может ускорить ввод – достаточно набрать код и элемент будет "
          u"выбран автоматически."}});
}

IMPLEMENT_OPTIONS_GROUP(COption_DocumentsPanel, u"DocumentsPanel", u"Параметры панели документов")

CvMessageQueryProcessor::RESULT COption_DocumentsPanel::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    // By its explanation AutoHide hides the panel below two open documents: one document hides it,
    // two show it. MaxWidth is the one number among switches, so the table must accept both option
    // types. An empty last text means that the caption stands alone.
    return DescribeOptions(
        nMessage, pSender, u"COption_DocumentsPanel::vProcessMessage",
        {{&AutoHide, u"AutoHide", u"Автоматически прятать панель документов",
          u"Если количество одновременно открытых документов меньше 2, панель документов будет скрыта"},
         {&CloseTabOnDblClick, u"CloseTabOnDblClick",
          u"Закрывать документ при двойном клике на закладке документа", u""},
         {&MaxWidth, u"MaxWidth", u"Максимальная ширина закладки", u""},
         {&PlaceBottom, u"PlaceBottom", u"Панель документов внизу окна", u""}});
}

IMPLEMENT_OPTIONS_GROUP(COption_FontSize, u"FontSize", u"Размер шрифта")

CvMessageQueryProcessor::RESULT COption_FontSize::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    return DescribeOptions(
        nMessage, pSender, u"COption_FontSize::vProcessMessage",
        {{&BigEditFont, u"BigEditFont", u"Использовать увеличенный шрифт в полях ввода", u""},
         {&BigListFont, u"BigListFont", u"Использовать увеличенный шрифт в списках и таблицах ввода", u""}});
}

IMPLEMENT_OPTIONS_GROUP(COption_Grid, u"Grid", u"Таблицы ввода")

CvMessageQueryProcessor::RESULT COption_Grid::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    // As the captions put it, both switches off, which is how they start, mean that Enter moves
    // right and Tab leaves the table for the form's next field.
    return DescribeOptions(
        nMessage, pSender, u"COption_Grid::vProcessMessage",
        {{&EnterMoveDown, u"EnterMoveDown",
          u"При нажатии клавиши Enter перемещать курсор вниз (иначе вправо)", u""},
         {&HookTab, u"HookTab",
          u"Если выбрано, клавиша Tab будет перемещать курсор внутри таблицы вправо, иначе переход на "
          u"следующее поля ввода формы",
          u""}});
}

IMPLEMENT_OPTIONS_GROUP(COption_Lists, u"Lists", u"Параметры списков")

CvMessageQueryProcessor::RESULT COption_Lists::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    // DisableReverseSort is worded negatively: setting it takes reverse sorting away from large
    // lists.
    return DescribeOptions(nMessage, pSender, u"COption_Lists::vProcessMessage",
                           {{&DrawGrid, u"DrawGrid", u"Рисовать сетку", u""},
                            {&DisableReverseSort, u"DisableReverseSort",
                             u"Отключить обратную сортировку для больших списков", u""}});
}

IMPLEMENT_OPTIONS_GROUP(COption_Debug, u"Debug", u"Отладка (только для разработчиков)")

CvMessageQueryProcessor::RESULT COption_Debug::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    return DescribeOptions(nMessage, pSender, u"COption_Debug::vProcessMessage",
                           {{&Enabled, u"Enabled", u"Разрешить отладку", u""},
                            {&ROWID, u"ROWID", u"Отображать код записи", u""}});
}

IMPLEMENT_OPTIONS_GROUP(COption_ExportImport, u"ExportImport", u"Если не уверены, то лучше не менять!")

CvMessageQueryProcessor::RESULT COption_ExportImport::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    return DescribeOptions(nMessage, pSender, u"COption_ExportImport::vProcessMessage",
                           {{&DebugFull, u"DebugFull", u"Выгрузка всей базы для объединения", u""}});
}

// ---- pages

IMPLEMENT_DYNAMIC(COptionsPage_Interface, COptionsPage)

void COptionsPage_Interface::Init(int bFirstPass) {
    if (!bFirstPass)
        return;
    // Groups are added only when BeginStartUp agrees. EndStartUp stands outside the condition, so
    // every first pass that begins is also ended, even when no group was added.
    if (BeginStartUp()) {
        AddGroup(cfgAutoCompleteParam);
        AddGroup(cfgPopupLists);
        AddGroup(cfgDocumentsPanel);
        AddGroup(cfgFontSize);
        AddGroup(cfgGrid);
        AddGroup(cfgLists);
    }
    EndStartUp();
}

CvMessageQueryProcessor::RESULT COptionsPage_Interface::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    (void)pSender;
    // The sender plays no part in describing a page; the cast above only marks the parameter as
    // unused on purpose.
    return DescribePage(nMessage, u"Interface", u"Общие настройки",
                        u"COptionsPage_Interface::vProcessMessage");
}

// Partner of DECLARE_DYNAMIC in the header: the pair gives the class its own run-time type
// information, with COptionsPage as its base.
IMPLEMENT_DYNAMIC(COptionsPage_Debug, COptionsPage)

void COptionsPage_Debug::Init(int bFirstPass) {
    if (!bFirstPass)
        return;
    // Same protocol as the Interface page: a group added outside this block would bypass the
    // answer of BeginStartUp.
    if (BeginStartUp()) {
        AddGroup(cfgDebug);
        AddGroup(cfgExportImport);
    }
    EndStartUp();
}

CvMessageQueryProcessor::RESULT COptionsPage_Debug::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    (void)pSender;
    return DescribePage(nMessage, u"Debug", u"Отладка", u"COptionsPage_Debug::vProcessMessage");
}

// ---- the library's static objects, in this order: the access rights, then "Interface", then
// "Debug", so the start-up pass enters the pages in that order.

static CAccess_Enum s_accessEnum;
// Within one source file static objects are built in the order written and destroyed in reverse.
// Swapping these lines would therefore swap the pages.
COptionsPage_Interface cfgpelmarlibSettings_Interface;
COptionsPage_Debug cfgpelmarlibSettings_Debug;
