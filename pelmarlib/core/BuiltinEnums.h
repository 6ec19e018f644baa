/*
 * Turns lists of rows into types, constants and global tables by macro expansion.
 * PELMAR_BUILTIN_ENUMS hands each table's name, prefix, mode and row list to a macro of four
 * parameters, and each row list hands its rows to a row macro. Here that yields the enum, the row
 * struct, the table class and an extern holder; BuiltinEnums.cpp expands the same master list
 * again to define the holders and the OnCreateInit bodies that add the rows. The row lists and the
 * master list therefore stay defined after this header. The colour functions use the byte order of
 * the Colors ids.
 */
#pragma once
// The library's fifteen built-in tables. Each row below is written once; from it come the named
// constants (prefix + name), the table filled on first use (id, name, translated title) and the
// title's message key, so the three cannot drift apart. Colour ids are COLORREF 0x00BBGGRR values.
// Titles keep their historical spellings: the Russian text is the dictionary key and ids are stored.

#include "pelmarlib/core/CEnum2.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// Each list takes the row macro X and the table's prefix P: X(P, name, id, title).

#define PELMAR_ENUM_ERRORS(X, P)                                                                                                                   \
    X(P, _ERROR, 18898, u"Ошибка")                                                                                                                 \
    X(P, _ERR_REQUIRED_FIELD, 18899,                                                                                                               \
      u"Обязательное поле <b>'{field}'</b> не заполнено или содержит ошибочное значение.\n" \
      u"Проверьте его значение и попробуйте сохранить данные еще раз.")                                                                            \
    X(P, _ERR_XML, 18900, u"Ошибка XML")                                                                                                           \
    X(P, _ERR_XML_NAME_EMPTY, 18901, u"XML: Атрибут Name не может быть пустым")                                                                    \
    X(P, _ERR_XML_PURE_OPEN_TAG, 18902, u"XML: Вызов функции открытия тега несуществующему объекту")                                               \
    X(P, _ERR_XML_DATA_NOT_PROCESSED, 18903, u"XML: Данные не обработаны")                                                                         \
    X(P, _ERR_XML_ATTR_NOT_PROCESSED, 18904, u"XML: Атрибуты не загружены")                                                                        \
    X(P, _ERR_XML_REQUIRED_ATTR_MISSED, 18905, u"XML: Обязательный атрибут пропущен")                                                              \
    X(P, _ERR_XML_UNCLOSED_TAGS, 18906, u"XML: Теги не закрыты")                                                                                   \
    X(P, _ERR_XML_WAITING_OPEN_BRACE, 18907, u"XML: Ожидается открывающая скобка")                                                                 \
    X(P, _ERR_XML_UNEXPECTED_END_OF_DATA, 18908, u"XML: Неожиданый конец данных")                                                                  \
    X(P, _ERR_XML_UNEXPECTED_CLOSE_TAG, 18909, u"XML: Неожаданый закрывающий тег")                                                                 \
    X(P, _ERR_XML_INVALID_ATTRIBUTE, 18911, u"XML: Имя атрибута содержит ошибку")                                                                  \
    X(P, _ERR_XML_UNEXPECTED_SYMBOL, 18910, u"XML: Неожиданый сивол")                                                                              \
    X(P, _ERR_XML_UNSUPPORTED_TAG, 18912, u"XML: Тег не поддерживается")                                                                           \
    X(P, _ERR_XML_TAG_RETURN_ERROR, 18913, u"XML: Тег вернул ошибку")                                                                              \
    X(P, _ERR_CFG_INVALID_VERSION, 18914, u"CFG: Версия конфигурации не подходит")                                                                 \
    X(P, _ERR_CFG_FILE_NOT_FOUND, 18915, u"CFG: Файл конфигурации не найден")                                                                      \
    X(P, _ERR_CFG_INVALID_APP, 18916, u"CFG: Файл конфигурации от другого приложения")                                                             \
    X(P, _ERR_CFG_INVALID_CFG, 19288, u"CFG: Другая ошибка файла конфигурации")                                                                    \
    X(P, _ERR_REPWIZ, 18917, u"REPWIZ: Ошибка в отчете")

// These ids are plain numbers in spite of the list's name, and the table is built with emNumber.
// They cannot be joined with | and taken apart again: xtfReport is 18712 and xtfReportDefault is
// 18713, so the two together are again 18713. A set of them has to be held as separate values. The
// ids are neither consecutive nor in ascending order, so the id of a new row must be checked
// against the whole list. The name column is both the end of the constant and the text given to
// AddElement, so renaming Requered changes xtfRequered and the table's element name together.
#define PELMAR_ENUM_DATABASEFLAGS(X, P)                                                                      \
    X(P, Report, 18712, u"Доступно для отчетов")                                                             \
    X(P, ReportDefault, 18713, u"По умолчанию для новых отчетов")                                            \
    X(P, Exportable, 18744, u"Экспортируется")                                                               \
    X(P, FolderName, 19114, u"Имя папки")                                                                    \
    X(P, ExportAsConfig, 18797, u"Входит в конфигурацию")                                                    \
    X(P, Requered, 18860, u"Поле должно быть заполнено")                                                     \
    X(P, NotImportRowID, 19046, u"Поле ROWID не должно пересчитывать при импорте")                           \
    X(P, ExtValue, 20169, u"Дополнительное значение")                                                        \
    X(P, NullField, 20757, u"При сохранении 0 заменяется на NULL")

// Here too the ids are numbers to compare with ==, not bits. efName is 18777 (0x4959) and efDesc
// is 18778 (0x495A); joined with | they make 0x495B, which is 18779, the id of efConfigExport. The
// title column decides the message key: GenerateMessageKey lower-cases and transliterates the
// first ten characters, so the third title gives "ekportirov", followed by the number made from
// the CRC of the full title. Editing a title after its tenth character leaves the readable part of
// the key alone but still feeds the CRC, so the dictionary entry has to be changed along with it.
#define PELMAR_ENUM_ENUM2FLAGS(X, P)                                                                         \
    X(P, Name, 18777, u"Название")                                                                           \
    X(P, Desc, 18778, u"Описание")                                                                           \
    X(P, ConfigExport, 18779, u"Экпортировать конфигурации")

// The ids are the menu commands ID_INSERT, ID_CHANGE, ID_REMOVE, ID_VIEW, ID_SELECT, ID_REPLACE and
// ID_COPY.
#define PELMAR_ENUM_EDITACTIONS(X, P)                                                                        \
    X(P, AddRecord, 5616, u"Добавить запись")                                                                \
    X(P, ChangeRecord, 5615, u"Изменить запись")                                                             \
    X(P, RemoveRecord, 5617, u"Удалить запись")                                                              \
    X(P, ViewRecord, 5618, u"Просмотреть запись")                                                            \
    X(P, SelectRecord, 5619, u"Выбрать запись")                                                              \
    X(P, ReplaceRecord, 5566, u"Заменить запись")                                                            \
    X(P, NoAction, 0, u"Нет действия")                                                                       \
    X(P, CopyRecord, 5970, u"Копировать запись")

// The ids have red in the low byte, the reverse of the HTML order. Aquamarine is 0x00D4FF7F: red
// 7F, green FF, blue D4, so HTMLColor returns "7fffd4", and ColorFromHTML turns "#7fffd4" back
// into the same id. When copying a value from an HTML colour table, swap the first and last pair.
// Black is 0, so zero is a real colour and cannot stand for a missing one; the top byte is zero in
// every row, which keeps 0xFFFFFFFF free for that purpose. The table has no prefix, so the
// constants are bare global names such as Red, Tan and Snow.
#define PELMAR_ENUM_COLORS(X, P)                                                                             \
    X(P, Aquamarine, 0x00D4FF7F, u"Aquamarine")                                                              \
    X(P, Green, 0x00008000, u"Green")                                                                        \
    X(P, Brown, 0x002A2AA5, u"Brown")                                                                        \
    X(P, Cyan, 0x00FFFF00, u"Cyan")                                                                          \
    X(P, DarkGoldenrod, 0x000B86B8, u"DarkGoldenrod")                                                        \
    X(P, DarkBlue, 0x008B0000, u"DarkBlue")                                                                  \
    X(P, AliceBlue, 0x00FFF8F0, u"AliceBlue")                                                                \
    X(P, AntiqueWhite, 0x00D7EBFA, u"AntiqueWhite")                                                          \
    X(P, Azure, 0x00FFFFF0, u"Azure")                                                                        \
    X(P, Beige, 0x00DCF5F5, u"Beige")                                                                        \
    X(P, Bisque, 0x00C4E4FF, u"Bisque")                                                                      \
    X(P, Black, 0x00000000, u"Black")                                                                        \
    X(P, BlanchedAlmond, 0x00CDEBFF, u"BlanchedAlmond")                                                      \
    X(P, Blue, 0x00FF0000, u"Blue")                                                                          \
    X(P, BlueViolet, 0x00E22B8A, u"BlueViolet")                                                              \
    X(P, BurlyWood, 0x0087B8DE, u"BurlyWood")                                                                \
    X(P, CadetBlue, 0x00A09E5F, u"CadetBlue")                                                                \
    X(P, Chartreuse, 0x0000FF7F, u"Chartreuse")                                                              \
    X(P, Chocolate, 0x001E69D2, u"Chocolate")                                                                \
    X(P, Coral, 0x00507FFF, u"Coral")                                                                        \
    X(P, CornflowerBlue, 0x00ED9564, u"CornflowerBlue")                                                      \
    X(P, Cornsilk, 0x00DCF8FF, u"Cornsilk")                                                                  \
    X(P, Crimson, 0x003C14DC, u"Crimson")                                                                    \
    X(P, DarkCyan, 0x008B8B00, u"DarkCyan")                                                                  \
    X(P, DarkGray, 0x00A9A9A9, u"DarkGray")                                                                  \
    X(P, DarkGreen, 0x00006400, u"DarkGreen")                                                                \
    X(P, DarkKhaki, 0x006BB7BD, u"DarkKhaki")                                                                \
    X(P, DarkMagenta, 0x008B008B, u"DarkMagenta")                                                            \
    X(P, DarkOliveGreen, 0x002F6B55, u"DarkOliveGreen")                                                      \
    X(P, DarkOrange, 0x00008CFF, u"DarkOrange")                                                              \
    X(P, DarkOrchid, 0x00CC3299, u"DarkOrchid")                                                              \
    X(P, DarkRed, 0x0000008B, u"DarkRed")                                                                    \
    X(P, DarkSalmon, 0x007A96E9, u"DarkSalmon")                                                              \
    X(P, DarkSeaGreen, 0x008BBC8F, u"DarkSeaGreen")                                                          \
    X(P, DarkSlateBlue, 0x008B3D48, u"DarkSlateBlue")                                                        \
    X(P, DarkSlateGray, 0x004F4F2F, u"DarkSlateGray")                                                        \
    X(P, DarkTurquoise, 0x00D1CE00, u"DarkTurquoise")                                                        \
    X(P, DarkViolet, 0x00D30094, u"DarkViolet")                                                              \
    X(P, DeepPink, 0x009314FF, u"DeepPink")                                                                  \
    X(P, DeepSkyBlue, 0x00FFBF00, u"DeepSkyBlue")                                                            \
    X(P, DimGray, 0x00696969, u"DimGray")                                                                    \
    X(P, DodgerBlue, 0x00FF901E, u"DodgerBlue")                                                              \
    X(P, Firebrick, 0x002222B2, u"Firebrick")                                                                \
    X(P, FloralWhite, 0x00F0FAFF, u"FloralWhite")                                                            \
    X(P, ForestGreen, 0x00228B22, u"ForestGreen")                                                            \
    X(P, Gainsboro, 0x00DCDCDC, u"Gainsboro")                                                                \
    X(P, GhostWhite, 0x00FFF8F8, u"GhostWhite")                                                              \
    X(P, Gold, 0x0000D7FF, u"Gold")                                                                          \
    X(P, Goldenrod, 0x0020A5DA, u"Goldenrod")                                                                \
    X(P, Gray, 0x00808080, u"Gray")                                                                          \
    X(P, GreenYellow, 0x002FFFAD, u"GreenYellow")                                                            \
    X(P, Honeydew, 0x00F0FFF0, u"Honeydew")                                                                  \
    X(P, HotPink, 0x00B469FF, u"HotPink")                                                                    \
    X(P, IndianRed, 0x005C5CCD, u"IndianRed")                                                                \
    X(P, Indigo, 0x0082004B, u"Indigo")                                                                      \
    X(P, Ivory, 0x00F0FFFF, u"Ivory")                                                                        \
    X(P, Khaki, 0x008CE6F0, u"Khaki")                                                                        \
    X(P, Lavender, 0x00FAE6E6, u"Lavender")                                                                  \
    X(P, LavenderBlush, 0x00F5F0FF, u"LavenderBlush")                                                        \
    X(P, LawnGreen, 0x0000FC7C, u"LawnGreen")                                                                \
    X(P, LemonChiffon, 0x00CDFAFF, u"LemonChiffon")                                                          \
    X(P, LightBlue, 0x00E6D8AD, u"LightBlue")                                                                \
    X(P, LightCoral, 0x008080F0, u"LightCoral")                                                              \
    X(P, LightCyan, 0x00FFFFE0, u"LightCyan")                                                                \
    X(P, LightGoldenrodYellow, 0x00D2FAFA, u"LightGoldenrodYellow")                                          \
    X(P, LightGray, 0x00D3D3D3, u"LightGray")                                                                \
    X(P, LightGreen, 0x0090EE90, u"LightGreen")                                                              \
    X(P, LightPink, 0x00C1B6FF, u"LightPink")                                                                \
    X(P, LightSalmon, 0x007AA0FF, u"LightSalmon")                                                            \
    X(P, LightSeaGreen, 0x00AAB220, u"LightSeaGreen")                                                        \
    X(P, LightSkyBlue, 0x00FACE87, u"LightSkyBlue")                                                          \
    X(P, LightSlateGray, 0x00998877, u"LightSlateGray")                                                      \
    X(P, LightSteelBlue, 0x00DEC4B0, u"LightSteelBlue")                                                      \
    X(P, LightYellow, 0x00E0FFFF, u"LightYellow")                                                            \
    X(P, Lime, 0x0000FF00, u"Lime")                                                                          \
    X(P, LimeGreen, 0x0032CD32, u"LimeGreen")                                                                \
    X(P, Linen, 0x00E6F0FA, u"Linen")                                                                        \
    X(P, Magenta, 0x00FF00FF, u"Magenta")                                                                    \
    X(P, Maroon, 0x00000080, u"Maroon")                                                                      \
    X(P, MediumAquamarine, 0x00AACD66, u"MediumAquamarine")                                                  \
    X(P, MediumBlue, 0x00CD0000, u"MediumBlue")                                                              \
    X(P, MediumOrchid, 0x00D355BA, u"MediumOrchid")                                                          \
    X(P, MediumPurple, 0x00DB7093, u"MediumPurple")                                                          \
    X(P, MediumSeaGreen, 0x0071B33C, u"MediumSeaGreen")                                                      \
    X(P, MediumSlateBlue, 0x00EE687B, u"MediumSlateBlue")                                                    \
    X(P, MediumSpringGreen, 0x009AFA00, u"MediumSpringGreen")                                                \
    X(P, MediumTurquoise, 0x00CCD148, u"MediumTurquoise")                                                    \
    X(P, MediumVioletRed, 0x008515C7, u"MediumVioletRed")                                                    \
    X(P, MidnightBlue, 0x00701919, u"MidnightBlue")                                                          \
    X(P, MintCream, 0x00FAFFF5, u"MintCream")                                                                \
    X(P, MistyRose, 0x00E1E4FF, u"MistyRose")                                                                \
    X(P, Moccasin, 0x00B5E4FF, u"Moccasin")                                                                  \
    X(P, NavajoWhite, 0x00ADDEFF, u"NavajoWhite")                                                            \
    X(P, Navy, 0x00800000, u"Navy")                                                                          \
    X(P, OldLace, 0x00E6F5FD, u"OldLace")                                                                    \
    X(P, Olive, 0x00008080, u"Olive")                                                                        \
    X(P, OliveDrab, 0x00238E6B, u"OliveDrab")                                                                \
    X(P, Orange, 0x0000A5FF, u"Orange")                                                                      \
    X(P, OrangeRed, 0x000045FF, u"OrangeRed")                                                                \
    X(P, Orchid, 0x00D670DA, u"Orchid")                                                                      \
    X(P, PaleGoldenrod, 0x00AAE8EE, u"PaleGoldenrod")                                                        \
    X(P, PaleGreen, 0x0098FB98, u"PaleGreen")                                                                \
    X(P, PaleTurquoise, 0x00EEEEAF, u"PaleTurquoise")                                                        \
    X(P, PaleVioletRed, 0x009370DB, u"PaleVioletRed")                                                        \
    X(P, PapayaWhip, 0x00D5EFFF, u"PapayaWhip")                                                              \
    X(P, PeachPuff, 0x00B9DAFF, u"PeachPuff")                                                                \
    X(P, Peru, 0x003F85CD, u"Peru")                                                                          \
    X(P, Pink, 0x00CBC0FF, u"Pink")                                                                          \
    X(P, Plum, 0x00DDA0DD, u"Plum")                                                                          \
    X(P, PowderBlue, 0x00E6E0B0, u"PowderBlue")                                                              \
    X(P, Purple, 0x00800080, u"Purple")                                                                      \
    X(P, Red, 0x000000FF, u"Red")                                                                            \
    X(P, RosyBrown, 0x008F8FBC, u"RosyBrown")                                                                \
    X(P, RoyalBlue, 0x00E16941, u"RoyalBlue")                                                                \
    X(P, SaddleBrown, 0x0013458B, u"SaddleBrown")                                                            \
    X(P, Salmon, 0x007280FA, u"Salmon")                                                                      \
    X(P, SandyBrown, 0x0060A4F4, u"SandyBrown")                                                              \
    X(P, SeaGreen, 0x00578B2E, u"SeaGreen")                                                                  \
    X(P, SeaShell, 0x00EEF5FF, u"SeaShell")                                                                  \
    X(P, Sienna, 0x002D52A0, u"Sienna")                                                                      \
    X(P, Silver, 0x00C0C0C0, u"Silver")                                                                      \
    X(P, SkyBlue, 0x00EBCE87, u"SkyBlue")                                                                    \
    X(P, SlateBlue, 0x00CD5A6A, u"SlateBlue")                                                                \
    X(P, SlateGray, 0x00908070, u"SlateGray")                                                                \
    X(P, Snow, 0x00FAFAFF, u"Snow")                                                                          \
    X(P, SpringGreen, 0x007FFF00, u"SpringGreen")                                                            \
    X(P, SteelBlue, 0x00B48246, u"SteelBlue")                                                                \
    X(P, Tan, 0x008CB4D2, u"Tan")                                                                            \
    X(P, Teal, 0x00808000, u"Teal")                                                                          \
    X(P, Thistle, 0x00D8BFD8, u"Thistle")                                                                    \
    X(P, Tomato, 0x004763FF, u"Tomato")                                                                      \
    X(P, Turquoise, 0x00D0E040, u"Turquoise")                                                                \
    X(P, Violet, 0x00EE82EE, u"Violet")                                                                      \
    X(P, Wheat, 0x00B3DEF5, u"Wheat")                                                                        \
    X(P, White, 0x00FFFFFF, u"White")                                                                        \
    X(P, WhiteSmoke, 0x00F5F5F5, u"WhiteSmoke")                                                              \
    X(P, Yellow, 0x0000FFFF, u"Yellow")                                                                      \
    X(P, YellowGreen, 0x0032CD9A, u"YellowGreen")

// The ids start at 1, so a variable set to zero matches none of the three choices. They exclude
// each other and are compared with ==; that 3 equals 1 | 2 has no meaning here. The titles show
// how a key is cleaned up. The first ten characters of the first title are its first word and the
// space after it; the soft sign and the space both become "_", the two are merged into one, and
// that one is cut from the end, leaving "sohranit". In the third title the same pair lies in the
// middle, so one "_" survives: "zakryt_be".
#define PELMAR_ENUM_CLOSEDOCUMENTACTIONS(X, P)                                                               \
    X(P, SaveDocument, 1, u"Сохранить документ")                                                             \
    X(P, ContinueEdit, 2, u"Продолжить редактирование")                                                      \
    X(P, DiscardChanges, 3, u"Закрыть без сохранения")

// None is 0, so a zero-initialised value already means that there is no control. The numbers are a
// sequence and not the bits of PELMAR_ENUM_COWNDFLAGS, which has rows for similar things: ctButton
// is 1 but cwfButtonControl is 4, while ctEdit and cwfEditControl happen to be both 2. A value of
// one list must therefore be mapped, not cast, to the other. The two lists also share the titles
// for the button and the edit field. A key depends on the text alone, so both tables ask for the
// same translation, and a change of wording in one list separates them.
#define PELMAR_ENUM_CONTROLTYPE(X, P)                                                                        \
    X(P, None, 0, u"Пусто")                                                                                  \
    X(P, Button, 1, u"Кнопка")                                                                               \
    X(P, Edit, 2, u"Поле редактирования")                                                                    \
    X(P, Static, 3, u"Статик")

// The row named NULL works because of how the name is used. The row macros take it just as an
// operand of ## or #, where the preprocessor does not expand it, so the constant becomes vtNULL
// and the element name is the text NULL. A row macro that used the name in another way would get
// the expansion of the NULL macro instead. Undef is 1, so zero is not a row and differs from an
// explicit "undefined". The numbers do not agree with PELMAR_ENUM_FIELDTYPE: vtString is 4, which
// there is ftDouble, and vtDouble is 3, which there is String and Integer joined.
#define PELMAR_ENUM_VALUESTYPE(X, P)                                                                         \
    X(P, Undef, 1, u"Неопределено")                                                                          \
    X(P, Long, 2, u"Длинное целое")                                                                          \
    X(P, Double, 3, u"Число с плавающей запятой")                                                            \
    X(P, String, 4, u"Строка")                                                                               \
    X(P, Bool, 5, u"Логическое")                                                                             \
    X(P, NULL, 6, u"NULL")

// Apart from All, each id is a single bit, although the table is built with emNumber. Control sits
// far above the others at 0x10000000, so it can be added to a kind without touching it: cwfControl
// | cwfEditControl is 0x10000002, and masking with cwfEditControl still gives 2. A new kind needs
// an unused bit, the next one being 0x00000020; a number such as 3 would read as Default and
// EditControl together. All has every bit set, so masking with it changes nothing, and bits added
// later are covered without editing it. As a LONG it is -1, so a test such as value > 0 fails for
// it.
#define PELMAR_ENUM_COWNDFLAGS(X, P)                                                                         \
    X(P, Control, 0x10000000, u"Элементы которые controls")                                                  \
    X(P, Default, 0x00000001, u"Всякое")                                                                     \
    X(P, EditControl, 0x00000002, u"Поле редактирования")                                                    \
    X(P, ButtonControl, 0x00000004, u"Кнопка")                                                               \
    X(P, Dialog, 0x00000008, u"Диалог")                                                                      \
    X(P, View, 0x00000010, u"Вид")                                                                           \
    X(P, All, 0xFFFFFFFF, u"Маска - все")

// The five ids are one sequence over different kinds of object: by their titles, 1 is an image, 2
// and 3 are fonts, 4 and 5 are colours. The number does not carry the kind, so code that takes an
// id must know which kind belongs to it, and a new row has to be handled wherever the kinds are
// told apart. The first title mixes alphabets: its first ten characters end with the "In" of
// InfoBar, and the key part is "fon_dlya_in". It has eleven characters, since one Cyrillic letter
// can become several Latin ones; the limit of ten applies before the transliteration.
#define PELMAR_ENUM_APPSTYLEOBJECTS(X, P)                                                                    \
    X(P, InfobarBackgroundImage, 1, u"Фон для InfoBar в диалогах")                                           \
    X(P, InfobarBigFont, 2, u"Крупный шрифт для InfoBar")                                                    \
    X(P, InfobarSmallFont, 3, u"Мелкий шрифт для InfoBar")                                                   \
    X(P, InfobarBigFontColor, 4, u"Цвет крупного шрифта")                                                    \
    X(P, InfobarSmallFontColor, 5, u"Цвет мелкого шрифта")

// A value has two independent halves: what is drawn in the high 16 bits and its style in the low
// 16 bits. dbDialog | dbsError is 0x00010001; & dbMask gives back 0x00010000, which is dbDialog,
// and & dbsMask gives 1, which is dbsError. The two masks do not overlap and together cover 32
// bits, so a new row must lie wholly inside one half. dbsNormal is 0 and cannot be found with &:
// test (value & dbsMask) == dbsNormal. The leading s belongs to the row name, which is what keeps
// dbMask and dbsMask apart after the prefix is added.
#define PELMAR_ENUM_DRAWBACKGROUND(X, P)                                                                     \
    X(P, Dialog, 0x00010000, u"Фон диалога")                                                                 \
    X(P, Form, 0x00020000, u"Фон формы")                                                                     \
    X(P, Mask, 0xFFFF0000, u"Mask")                                                                          \
    X(P, sNormal, 0x00000000, u"Обычный стиль")                                                              \
    X(P, sError, 0x00000001, u"Форма или диалог содержит ошибку")                                            \
    X(P, sInfo, 0x00000002, u"Только информационная форма или диалог")                                       \
    X(P, sMask, 0x0000FFFF, u"sMask")

// The states are bits that can hold at the same time, and the table is built with emBit. An
// element that is under the pointer and pressed has 1 | 2 = 3, and one that is under the pointer
// but disabled has 1 | 4 = 5. So test a single state with &, because value == msOver is false as
// soon as another bit is set. Nowhere is the absence of all bits: value & msNowhere is 0 for any
// value, so it has to be tested with ==. The next free id is 0x00000008; 3 is not free, as it
// already means Over with Pressed.
#define PELMAR_ENUM_MOSTATUS(X, P)                                                                           \
    X(P, Nowhere, 0x00000000, u"Нигде")                                                                      \
    X(P, Over, 0x00000001, u"На элементе")                                                                   \
    X(P, Pressed, 0x00000002, u"Нажата")                                                                     \
    X(P, Disabled, 0x00000004, u"Недоступна")

// This is a three-way answer and not a bool. NoData is 99, so a plain if (value) accepts it just
// like Yes; code that needs a definite yes must compare with Yes, and code that needs a definite
// no must compare with No. No is 0, so a zero-initialised value reads as a given answer and not as
// missing data, which has to be set explicitly. The prefix is empty, as it is for Errors and
// Colors, so Yes, No and NoData are global names: a row with one of these names in another table
// without a prefix would not compile.
#define PELMAR_ENUM_YESNO(X, P)                                                                              \
    X(P, Yes, 1, u"Да")                                                                                      \
    X(P, No, 0, u"Нет")                                                                                      \
    X(P, NoData, 99, u"Нет данных")

// A value combines an element in the high 16 bits, a modifier in the low byte and an extra
// modifier in the byte between. clrWindow | clrmReadonly | clrmeLight is 0x00030201, and clrMask,
// clrmMask and clrmeMask cut the three parts out again. Elements and modifiers are numbered, not
// bits: clrControlWindow | clrControlText equals clrWindow, and clrmReadonly | clrmGrayed equals
// clrmError. Mask first, then compare with ==. NoFocus, Light and Dark are separate bits and can
// be joined. The rows are not in id order; the highest element is 0x00100000. Info, Changed and
// Error share the key part "cvet_znachk" and differ by CRC.
#define PELMAR_ENUM_APPCOLORS(X, P)                                                                          \
    X(P, Mask, 0xFFFF0000, u"Маска цвета")                                                                   \
    X(P, ControlWindow, 0x00010000, u"Цвет поля элемента")                                                   \
    X(P, ControlText, 0x00020000, u"Цвет текста элемента")                                                   \
    X(P, Window, 0x00030000, u"Цвет окна View")                                                              \
    X(P, Dialog, 0x00040000, u"Цвет фона в диалоге")                                                         \
    X(P, Button, 0x000C0000, u"Button")                                                                      \
    X(P, Header, 0x000D0000, u"Header")                                                                      \
    X(P, CursorWindow, 0x00050000, u"Цвет курсора")                                                          \
    X(P, CursorText, 0x00060000, u"Цвет курсора")                                                            \
    X(P, CursorFrame, 0x00070000, u"Цвет рамки курсора")                                                     \
    X(P, Info, 0x00080000, u"Цвет значка, указывающего на наличие подсказки к элементу")                     \
    X(P, Changed, 0x00090000, u"Цвет значка, указывающего на то, что элемент содержит измененные данные")    \
    X(P, Error, 0x000A0000, u"Цвет значка, указывающего на то, что элемент содержит ошибочные данные")       \
    X(P, Frame, 0x000B0000, u"Цвет рамки")                                                                   \
    X(P, MenuBG, 0x000E0000, u"Цвет меню фона")                                                              \
    X(P, MenuText, 0x000F0000, u"Цвет меню текст")                                                           \
    X(P, WindowText, 0x00100000, u"Цвет текста")                                                             \
    X(P, mMask, 0x000000FF, u"Маска модификатора")                                                           \
    X(P, mReadonly, 0x00000001, u"Только для чтения")                                                        \
    X(P, mGrayed, 0x00000002, u"Недоступный")                                                                \
    X(P, mError, 0x00000003, u"С ошибкой")                                                                   \
    X(P, mRequired, 0x00000004, u"Обязательный для заполнения")                                              \
    X(P, meMask, 0x0000FF00, u"Маска дополнительного модификатора")                                          \
    X(P, meNoFocus, 0x00000100, u"Без фокуса")                                                               \
    X(P, meLight, 0x00000200, u"Осветленный")                                                                \
    X(P, meDark, 0x00000400, u"Затемненный")                                                                 \
    X(P, meStart, 0x00000000, u"meStart")                                                                    \
    X(P, meEnd, 0x00008000, u"meEnd")

// A base type in the low 16 bits, role bits above (several roles include their base type's bit).
#define PELMAR_ENUM_FIELDTYPE(X, P)                                                                          \
    X(P, String, 0x0001, u"String")                                                                          \
    X(P, Integer, 0x0002, u"Integer")                                                                        \
    X(P, Double, 0x0004, u"Double")                                                                          \
    X(P, Date, 0x0008, u"Date")                                                                              \
    X(P, DateTime, 0x0010, u"DateTime")                                                                      \
    X(P, BaseMask, 0xFFFF, u"BaseMask")                                                                      \
    X(P, ROWID, 0x00010002, u"ROWID")                                                                        \
    X(P, Select, 0x00020000, u"Select")                                                                      \
    X(P, Folder, 0x00040002, u"Folder")                                                                      \
    X(P, Group, 0x00080002, u"Group")                                                                        \
    X(P, DirType, 0x00100002, u"DirType")                                                                    \
    X(P, Enum, 0x00200000, u"Enum")                                                                          \
    X(P, Dir, 0x00400000, u"Dir")                                                                            \
    X(P, FlatCode, 0x00800001, u"FlatCode")                                                                  \
    X(P, UpdateID, 0x01000000, u"UpdateID")                                                                  \
    X(P, DirID, 0x02000002, u"DirID")                                                                        \
    X(P, EnumID, 0x04000002, u"EnumID")                                                                      \
    X(P, FlatKey, 0x08800001, u"FlatKey")                                                                    \
    X(P, Hidden, 0x10000002, u"Hidden")                                                                      \
    X(P, LinkToParent, 0x20000002, u"LinkToParent")                                                          \
    X(P, IgnoreLink, 0x40000000, u"IgnoreLink")                                                              \
    X(P, NoDebugCheck, 0x80000000, u"NoDebugCheck")

// The tables in the order they are defined: T(N, prefix, mode, rows).
#define PELMAR_BUILTIN_ENUMS(T)                                                                              \
    T(Errors, , emNumber, PELMAR_ENUM_ERRORS)                                                                \
    T(DatabaseFlags, xtf, emNumber, PELMAR_ENUM_DATABASEFLAGS)                                               \
    T(Enum2Flags, ef, emNumber, PELMAR_ENUM_ENUM2FLAGS)                                                      \
    T(EditActions, ea, emNumber, PELMAR_ENUM_EDITACTIONS)                                                    \
    T(Colors, , emNumber, PELMAR_ENUM_COLORS)                                                                \
    T(CloseDocumentActions, cda, emNumber, PELMAR_ENUM_CLOSEDOCUMENTACTIONS)                                 \
    T(ControlType, ct, emNumber, PELMAR_ENUM_CONTROLTYPE)                                                    \
    T(ValuesType, vt, emNumber, PELMAR_ENUM_VALUESTYPE)                                                      \
    T(CoWndFlags, cwf, emNumber, PELMAR_ENUM_COWNDFLAGS)                                                     \
    T(AppStyleObjects, aso, emNumber, PELMAR_ENUM_APPSTYLEOBJECTS)                                           \
    T(DrawBackground, db, emBit, PELMAR_ENUM_DRAWBACKGROUND)                                                 \
    T(MOSTATUS, ms, emBit, PELMAR_ENUM_MOSTATUS)                                                             \
    T(YesNo, , emNumber, PELMAR_ENUM_YESNO)                                                                  \
    T(AppColors, clr, emNumber, PELMAR_ENUM_APPCOLORS)                                                       \
    T(FieldType, ft, emBit, PELMAR_ENUM_FIELDTYPE)

// Makes one enumerator from a row and ignores the title. Pasting with ## joins prefix and name, as
// in ft and Date to ftDate; with an empty prefix the name is left as it is. The cast is needed
// because the enum's underlying type is LONG: ids such as 0xFFFF0000 or 0x80000000 are unsigned
// literals that do not fit, and without the cast the compiler rejects them as narrowing. The bits
// stay the same but the value turns negative, so clrMask is -65536; masking works as before, while
// ordering comparisons and right shifts see the sign. The comma after the last enumerator is
// allowed.
#define PELMAR_ENUM_CONSTANT(P, name, id, title) P##name = static_cast<LONG>(id),

// Generates the declarations of one table. For YesNo they are the enum YesNo, the row type sYesNo,
// the class xYesNo and the holder g_pYesNo. The row struct adds nothing to sEnum2 but is a
// separate type, so each table derives from its own instance of CEnum2Tpl. The constructor passes
// the mode, which is emBit or emNumber, to the base. OnCreateInit is just declared, and the holder
// is extern: both get their definitions where BuiltinEnums.cpp expands the same master list, so
// table name and row list cannot differ between the two. P is used for the constants alone and
// does not reach the class names.
#define PELMAR_DECLARE_BUILTIN_ENUM(N, P, mode, rows)                                                        \
    enum N : LONG { rows(PELMAR_ENUM_CONSTANT, P) };                                                         \
    struct s##N : public sEnum2 {};                                                                          \
    class x##N : public CEnum2Tpl<s##N> {                                                                    \
    public:                                                                                                  \
        x##N() : CEnum2Tpl<s##N>(mode) {}                                                                    \
        ~x##N() override = default;                                                                          \
        void OnCreateInit();                                                                                 \
    };                                                                                                       \
    extern CxObjAutoAlloc<x##N> g_p##N;

// Declares the fifteen tables in one expansion. The enums are unscoped, so every constant lands in
// the global scope, and this line is where a clash shows up as a compile error. The prefixes
// prevent that for repeated row names: Dialog exists as cwfDialog, dbDialog and clrDialog. To add
// a table, write its row list and one more T line in PELMAR_BUILTIN_ENUMS; BuiltinEnums.cpp picks
// it up without a change. The position of the T line also sets the order in which the global
// holders are defined there. Including this header creates no table, since the holders are extern
// here.
PELMAR_BUILTIN_ENUMS(PELMAR_DECLARE_BUILTIN_ENUM)

#undef PELMAR_DECLARE_BUILTIN_ENUM

// "msgGen_" + the transliterated first ten characters + "_" + the CRC-32 of the text in
// Windows-1251, as a signed 32-bit number without its sign.
CString GenerateMessageKey(LPCTSTR pszText);

// "rrggbb" of a COLORREF.
CString HTMLColor(DWORD colour);
// "#rrggbb", "transparent" or a colour name of xColors (any case); 0xFFFFFFFF for no colour.
DWORD ColorFromHTML(LPCTSTR pszText);
