#include "tandor2/app/MainFrame.h"

#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/config/xmlTagCfg.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/res/Accelerators.h"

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

constexpr WORD kVkBack = 0x08, kVkF6 = 0x75, kVkF10 = 0x79;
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

platform::MenuRegistration s_menu(u"tandor2", ResourceModuleKind::Program, CMainFrame::kResourceID,
                                  kMainMenu);
platform::AcceleratorRegistration s_keys(u"tandor2", ResourceModuleKind::Program, CMainFrame::kResourceID,
                                         kKeys);
platform::StringTableRegistration s_strings(u"tandor2", ResourceModuleKind::Program, kStrings);

const UINT kIndicators[] = {0, 59137, 59138, 59139};

} // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CxMDIFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CString CMainFrame::TitleFor(const CString& name, const CString& user) {
    CString title;
    title.Format(u"Tandor2 (%s/%s)", name.GetString(), user.GetString());
    return title;
}

void CMainFrame::SetWarning(const CString& text) {
    SetTitle(text.IsEmpty() ? m_sBaseTitle : m_sBaseTitle + u" - " + text);
    OnUpdateFrameTitle(TRUE);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CxMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    CString name, user;
    if (CxSQL* pSQL = g_pBaseSQLConnection; pSQL != nullptr) {
        if (xmlTagRootCfg* pConfig = pSQL->GetConnectConfig()) {
            name = pConfig->SFieldValue(u"Name", u"");
            user = pConfig->SFieldValue(u"User", u"");
        }
    }
    // The framework builds the window text from this title and the active document's.
    m_sBaseTitle = TitleFor(name, user);
    SetTitle(m_sBaseTitle);
    SetWindowText(m_sBaseTitle);
    if (!m_wndStatusBar.Create(this, 0x50008200, 59393) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;
    RestoreSizingBars();
    RecalcLayout();
    EnableMDITabs();
    return 0;
}
