/*
 * Defines the main window with its menu, keys, prompts, bars and title. The resource tables are
 * registered during static initialisation; OnCreate later builds the tool bar and status bar,
 * restores their layout and turns on the MDI tabs. Commands run through OnCmdMsg, which maps the
 * menu's Excel export to the tool bar's id, so one handler serves both. SetWarning builds on
 * m_sBaseTitle, which OnCreate sets, so the window has to be created first.
 */
#include "tandor2/app/MainFrame.h"

#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/config/xmlTagCfg.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/res/Accelerators.h"

#include <initializer_list>
#include <iterator>

namespace {

using platform::ResourceModuleKind;

// The main menu. The directories and reports pop-ups hold place holders that the reports' menu
// extension replaces; until then their items stay greyed as no one handles them.
const MENUTABLEITEM kMainMenu[] = {
    {MF_POPUP, 0, u"Файл"},
    {MF_STRING, 6710, u"Главное окно"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"Экспорт"},
    {MF_END, 6713, u"Экспорт данных в формате CSV"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 6692, u"Передать в MS Excel"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 57606, u"Настройки печати"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 57602, u"Закрыть окно\tCtrl-F4"},
    {MF_END, 57665, u"Выход из программы\tAlt-F4"},
    {MF_POPUP, 0, u"Вид"},
    {MF_STRING, 59392, u"Панель инструментов"},
    {MF_END, 59393, u"Строка состояния"},
    {MF_POPUP, 0, u"Справочники"},
    {MF_END, 6722, u"<DIR>"},
    {MF_POPUP, 0, u"Журналы"},
    {MF_STRING, 5180, u"Карточки клиентов"},
    {MF_STRING, 5179, u"Ежедневные учетные формы"},
    {MF_END, 6693, u"Проведенные тренинги"},
    {MF_POPUP, 0, u"Отчеты"},
    {MF_END, 6712, u"<<REPORT_ITEMS>>"},
    {MF_POPUP, 0, u"Услуги~Меню"},
    {MF_POPUP, 0, u"Обмен данными"},
    {MF_STRING, 5191, u"Передача данных\tCtrl-E"},
    {MF_STRING, 5192, u"Прием данных"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, 5202, u"Сравнение данных загрузок"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 5177, u"Создать резервную копию"},
    {MF_POPUP, 0, u"Обслуживание базы данных"},
    {MF_STRING, 5193, u"Восстановление из резевной копии"},
    {MF_STRING, 5194, u"Оптимизация базы данных"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 6741, u"Объединение организаций"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 5198, u"Тестирование базы данных"},
    {MF_END, 6817, u"Задать/изменить пароль доступа к базе данных"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, u"Ведомости"},
    {MF_STRING, 5195, u"Сформировать трафарет для MS Excel"},
    {MF_END, 5196, u"Загрузить ведомости\tCtrl-L"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 5172, u"Параметры программы"},
    {MF_STRING, 5175, u"Установка конфигурации"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, 5197, u"Закрытие периода"},
    {MF_POPUP, 0, u"Окно"},
    {MF_STRING, 57650, u"Каскадом"},
    {MF_STRING, 57652, u"Разместить вертикально"},
    {MF_STRING, 57651, u"Разместить горизонтально"},
    {MF_END, 57649, u"Разместить значки"},
    {MF_POPUP | MF_END, 0, u"Помощь"},
    {MF_END, 57664, u"О программе"},
};

// Win32 virtual-key codes of Backspace, F6 and F10.
constexpr WORD kVkBack = 0x08, kVkF6 = 0x75, kVkF10 = 0x79;
// With FVIRTKEY a letter must be written as a capital, since the virtual-key code of a letter is
// its capital's character code: 's' is 0x73, which is F4. The shortcuts in the menu texts are
// display only; Ctrl-E and Ctrl-L work because of the entries here.
const ACCEL kKeys[] = {
    {FVIRTKEY, kVkF10, 7771},          {FVIRTKEY | FCONTROL, 'S', 5177},  {FVIRTKEY | FALT, kVkBack, 57643},
    {FVIRTKEY | FCONTROL, 'E', 5191},  {FVIRTKEY | FCONTROL, 'P', 57607}, {FVIRTKEY, kVkF6, 57680},
    {FVIRTKEY | FSHIFT, kVkF6, 57681}, {FVIRTKEY | FCONTROL, 'L', 5196},
};

// The title and the status-bar prompts of the commands.
const StringResource kStrings[] = {
    {128, u"Tandor2"},
    {5093, u"Справочники программы"},
    {5172, u"Настройки программы"},
    {5175, u"Загрузка конфигурации"},
    {5179, u"Список обменов и консультаций"},
    {5180, u"Клиенты проекта"},
    {5191, u"Экспорт данных для передачи в вышестоящую организацию"},
    {5192, u"Импорт данных"},
    {5194, u"Начать оптимизацию базы данных"},
    {5196, u"Загрузка отчетов из MS Excel"},
    {5197, u"Ввод кода закрытия периода"},
    {5198, u"Тестрование целостности базы данных"},
    {5606, u"Панель поиска"},
    {5632, u"Изменить запись"},
    {6648, u"Отчет по проведенным тренингам"},
    {6691, u"Формировать отчеты"},
    {6693, u"Список проведенных тренингов"},
    {6709, u"Распределение визитов по уязвимым группам"},
    {6711, u"Список организаций, содержащихся в базе"},
    {6713, u"Экспорт данных для программ аналитики"},
    {6785, u"Выдача материалов и оказание услуг"},
    {6786, u"Переадресация"},
    {6837, u"Новые клиенты за период"},
    {6838, u"Постоянные клиенты"},
    {6902, u"Охват клиентов за период"},
    {6938, u"Формировать отчет"},
    {6966, u"По направлениям"},
    {6969, u"На АРТ"},
    {6979, u"Конструктор отчетов"},
    {7215, u"Информация о нашей организации и всех подотчетных"},
    {7218, u"Настройка списка полей, собираемой об организации"},
    {7219, u"Конфигуратор"},
    {7221, u"Загрузить файл обмена из Tandor-1\nЧитайте документацию"},
    {7222, u"Сводный отчет за период"},
    {7223, u"Отчет о визите клиента"},
    {7235, u"Учет без кода"},
    {7237, u"Постоянные клиенты"},
    {7240, u"Оказанные за период"},
    {7316, u"Закрыть период"},
};

// Menu and keys share one id because MFC's LoadFrame takes a single resource id for both. The
// strings need none, as each row carries its own.
platform::MenuRegistration s_menu(u"tandor2", ResourceModuleKind::Program, CMainFrame::kResourceID,
                                  kMainMenu);
platform::AcceleratorRegistration s_keys(u"tandor2", ResourceModuleKind::Program, CMainFrame::kResourceID,
                                         kKeys);
platform::StringTableRegistration s_strings(u"tandor2", ResourceModuleKind::Program, kStrings);

// In MFC an indicator of 0 is a separator; as the first pane it takes the command prompts.
const UINT kIndicators[] = {0, 59137, 59138, 59139};

// The tool bar's groups: a caption row opens a group, its buttons follow. A negative image is the
// library's variable icon of that number.
struct ToolButton {
    UINT nCommand;
    const char16_t* pszCaption;
    int nImage;
    DWORD dwStyle;
};
struct ToolGroup {
    const char16_t* pszCaption;
    DWORD dwStyle;
    // The list does not own its buttons. That is fine here because the table has static storage,
    // and so have the arrays behind its lists.
    std::initializer_list<ToolButton> buttons;
};
// For the groups of directories, journals and reports; the editing and service groups use 0.
constexpr DWORD kGroupSparse = tbgHideDisabled | tbgSkipDisabled;
const ToolGroup kToolGroups[] = {
    {u"Редактирование",
     0,
     {{5616, u"Новая запись", 5535, 1},
      {5615, u"Изменить", 5534, 7},
      {5617, u"Удалить", 5533, 7},
      {5592, u"Создать папку", -6136, 6},
      {5595, u"Группировка", -6138, 6},
      {5597, u"Переместить", -6140, 6}}},
    {u"Справочники", kGroupSparse, {{5093, u"Справочники", 5543, 7}}},
    {u"Журналы",
     kGroupSparse,
     {{5180, u"Клиенты проекта", 5218, 1},
      {5179, u"Ежедневные формы", 5220, 7},
      {6693, u"Тренинги", 7026, 7}}},
    {u"Отчеты",
     kGroupSparse,
     {{57607, u"Печать", 5537, 7}, {5620, u"Передать в Excel", 6167, 7}, {57609, u"Просмотр", 5538, 7}}},
    {u"Сервис~Панель инструментов",
     0,
     {{5177, u"Резервная копия", 6527, 1}, {5172, u"Настройки", 5532, 7}, {57664, u"Информация", 5536, 7}}},
};

// The menu's export of the active list or report and the tool bar's.
constexpr UINT kMenuExportToExcel = 6692, kToolExportToExcel = 5620;

constexpr DWORD kToolBarStyle = 0x50002812; // visible child, top, bottom border, tips, fixed size
// One key for all the captions of the tool bar; the text passed with it tells them apart.
constexpr LPCWSTR kTranslateKey = u"CMainFrame::OnCreate";

} // namespace

// Both handlers treat any id other than kToolBarID as the status bar. The range must therefore
// span just these two ids: one lying between them would switch the status bar.
BEGIN_MESSAGE_MAP(CMainFrame, CxMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND_RANGE(CMainFrame::kToolBarID, CMainFrame::kStatusBarID, &CMainFrame::OnBarCheck)
ON_UPDATE_COMMAND_UI_RANGE(CMainFrame::kToolBarID, CMainFrame::kStatusBarID, &CMainFrame::OnUpdateBarCheck)
END_MESSAGE_MAP()

CString CMainFrame::TitleFor(const CString& name, const CString& user) {
    CString title;
    // Name "Main" and user "anna" give "Tandor2 (Main/anna)"; without a connection the result is
    // "Tandor2 (/)".
    title.Format(u"Tandor2 (%s/%s)", name.GetString(), user.GetString());
    return title;
}

UINT CMainFrame::ToolBarCommandOf(UINT nMenuID) {
    // 6692 becomes 5620; any other id comes back unchanged.
    return nMenuID == kMenuExportToExcel ? kToolExportToExcel : nMenuID;
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The update code is mapped along with the command, so that the menu item is enabled by the
    // same handler that runs it. The CCmdUI in pExtra keeps the menu's own id, so the menu item is
    // still the one that changes. Other notification codes keep their id.
    if (nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI)
        nID = ToolBarCommandOf(nID);
    return CxMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Starts from the base title each time, so a new warning replaces the last one and an empty text
// brings back the plain title. The frame title update then adds the active document again.
void CMainFrame::SetWarning(const CString& text) {
    SetTitle(text.IsEmpty() ? m_sBaseTitle : m_sBaseTitle + u" - " + text);
    OnUpdateFrameTitle(TRUE);
}

// Returning -1 makes the creation of the window fail. The order counts: docking is enabled before
// a bar is docked, the tool bar is created before its groups are added, and both bars exist before
// the saved layout is restored.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CxMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    // Sets up the frame's dock bars, which DockControlBar needs further down.
    if (!CExtControlBar::FrameEnableDocking(this, CBRS_ALIGN_ANY))
        return -1;
    if (!m_wndToolBar.Create(this, kToolBarID, kToolBarStyle))
        return -1;
    CString name, user;
    // No connection or no configuration is not an error: name and user stay empty and the window
    // is created all the same.
    if (CxSQL* pSQL = g_pBaseSQLConnection; pSQL != nullptr) {
        if (xmlTagRootCfg* pConfig = pSQL->GetConnectConfig()) {
            name = pConfig->SFieldValue(u"Name", u"");
            user = pConfig->SFieldValue(u"User", u"");
        }
    }
    // The framework builds the window text from this title and the active document's.
    m_sBaseTitle = TitleFor(name, user);
    SetTitle(m_sBaseTitle);
    // SetTitle only keeps the text for later title updates; this call shows it at once.
    SetWindowText(m_sBaseTitle);
    // Filled before docking, so the bar already has its contents when it is given its place.
    BuildToolBarGroups();
    m_wndToolBar.EnableDocking(CBRS_ALIGN_TOP);
    DockControlBar(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
    if (!m_wndStatusBar.Create(this, 0x50008200, kStatusBarID) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;
    // The layout is computed after the restore, so that it takes the restored bars into account.
    RestoreSizingBars();
    RecalcLayout();
    EnableDocking(CBRS_ALIGN_ANY);
    EnableMDITabs();
    return 0;
}

// Creates a group per table entry and hands it to the tool bar once its items are in. The objects
// come from new, and this method neither keeps nor deletes them after passing them on. The tool
// bar window must have been created before.
void CMainFrame::BuildToolBarGroups() {
    auto translate = [](const char16_t* text) -> CString {
        return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(text, kTranslateKey, TRUE))
                                     : CString(text);
    };
    for (const ToolGroup& group : kToolGroups) {
        auto* pGroup = new CxToolBarGroup(translate(group.pszCaption));
        pGroup->SetStyle(group.dwStyle);
        for (const ToolButton& button : group.buttons) {
            // For a negative image this value is a wrapped number and is replaced just below:
            // -6136 becomes GetVarIcon(6136), or 0 without an application. A positive one such as
            // 5535 is used as it is.
            UINT nImage = static_cast<UINT>(button.nImage);
            if (button.nImage < 0)
                nImage =
                    g_pThisAPP != nullptr ? g_pThisAPP->GetVarIcon(static_cast<UINT>(-button.nImage)) : 0;
            pGroup->AddItem(
                new CxToolBarItem(button.nCommand, translate(button.pszCaption), nImage, 0, button.dwStyle));
        }
        m_wndToolBar.AddToolGroup(pGroup);
    }
}

// Reads the current state from the window's WS_VISIBLE style and keeps no flag of its own, so the
// menu tick, which reads the same style, cannot differ from it.
void CMainFrame::OnBarCheck(UINT nID) {
    CWnd* pBar = nID == kToolBarID ? static_cast<CWnd*>(&m_wndToolBar) : static_cast<CWnd*>(&m_wndStatusBar);
    // A bar that has not been created yet can be neither shown nor hidden.
    if (pBar->GetSafeHwnd() == nullptr)
        return;
    pBar->ShowWindow((pBar->GetStyle() & WS_VISIBLE) != 0 ? SW_HIDE : SW_SHOW);
    // Gives the space of a hidden bar to the client area, or takes it back for a shown one.
    RecalcLayout();
}

// Greys the menu item while its bar has no window and ticks it while the bar is visible.
void CMainFrame::OnUpdateBarCheck(CCmdUI* pCmdUI) {
    CWnd* pBar =
        pCmdUI->m_nID == kToolBarID ? static_cast<CWnd*>(&m_wndToolBar) : static_cast<CWnd*>(&m_wndStatusBar);
    pCmdUI->Enable(pBar->GetSafeHwnd() != nullptr);
    // The handle is tested first, since GetStyle needs an existing window. The ?: applies to the
    // whole && chain, so the tick is 1 only when both conditions hold.
    pCmdUI->SetCheck(pBar->GetSafeHwnd() != nullptr && (pBar->GetStyle() & WS_VISIBLE) != 0 ? 1 : 0);
}
