/*
 * Keeps a last error code for each thread, turns errno values into Win32 codes and serves system
 * message texts from one built-in table in two languages. A native failure passes through
 * ErrorFromErrno into the thread's code, which a caller can read back and hand to FormatMessage or
 * FormatSystemMessage. Both get their text from FindSystemMessage, which looks up the code and
 * picks the language; FormatMessage then adds the line break and the Win32 buffer rules. The error
 * code needs no lock because it is thread-local, while the default language is shared by the whole
 * process and is therefore atomic.
 */
#include "platform/base/sys/LastError.h"

#include "platform/base/string/CString.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A new thread starts at ERROR_SUCCESS. FormatMessage leaves the old value in place when it
// succeeds, so look at the code only after a call that has reported failure.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// Holds a full language id, sub-language included: MAKELANGID(0x19, 1) is 0x400 | 0x19 = 0x419,
// and masking that with 0x3ff gives LANG_RUSSIAN back.
std::atomic<LANGID> g_defaultLanguage{MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA)};

// One table row. Both texts are string literals that live as long as the program, so the pointers
// handed out from here need no freeing and stay valid after the lookup.
struct SystemMessage {
    DWORD code;
    const char16_t* english;
    const char16_t* russian;
};

// Texts as the system words them, without the line break FormatMessage appends.
const SystemMessage kMessages[] = {
    {ERROR_SUCCESS, u"The operation completed successfully.", u"Операция успешно завершена."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function.", u"Неверная функция."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.",
     u"Не удается найти указанный файл."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.",
     u"Системе не удается найти указанный путь."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file.", u"Системе не удается открыть файл."},
    {ERROR_ACCESS_DENIED, u"Access is denied.", u"Отказано в доступе."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid.", u"Неверный дескриптор."},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command.",
     u"Недостаточно памяти для обработки команды."},
    {ERROR_INVALID_ACCESS, u"The access code is invalid.", u"Неверный код доступа."},
    {ERROR_INVALID_DATA, u"The data is invalid.", u"Недопустимые данные."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation.",
     u"Недостаточно памяти для завершения операции."},
    {ERROR_INVALID_DRIVE, u"The system cannot find the drive specified.",
     u"Системе не удается найти указанный диск."},
    {ERROR_CURRENT_DIRECTORY, u"The directory cannot be removed.", u"Невозможно удалить папку."},
    {ERROR_NOT_SAME_DEVICE, u"The system cannot move the file to a different disk drive.",
     u"Системе не удается переместить файл на другой диск."},
    {ERROR_NO_MORE_FILES, u"There are no more files.", u"Больше файлов нет."},
    {ERROR_WRITE_PROTECT, u"The media is write protected.", u"Носитель защищен от записи."},
    {ERROR_NOT_READY, u"The device is not ready.", u"Устройство не готово."},
    {ERROR_CRC, u"Data error (cyclic redundancy check).", u"Ошибка в данных (CRC)."},
    {ERROR_SEEK, u"The drive cannot locate a specific area or track on the disk.",
     u"Дисковод не может найти нужную область или дорожку на диске."},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device.",
     u"Системе не удается произвести запись на указанное устройство."},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device.",
     u"Системе не удается произвести чтение с указанного устройства."},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning.",
     u"Присоединенное к системе устройство не работает."},
    {ERROR_SHARING_VIOLATION,
     u"The process cannot access the file because it is being used by another process.",
     u"Процесс не может получить доступ к файлу, так как этот файл занят другим процессом."},
    {ERROR_LOCK_VIOLATION,
     u"The process cannot access the file because another process has locked a portion of the file.",
     u"Процесс не может получить доступ к файлу, так как часть этого файла заблокирована другим процессом."},
    {ERROR_HANDLE_EOF, u"Reached the end of the file.", u"Достигнут конец файла."},
    {ERROR_HANDLE_DISK_FULL, u"The disk is full.", u"Диск заполнен."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported.", u"Такой запрос не поддерживается."},
    {ERROR_BAD_NETPATH, u"The network path was not found.", u"Не найден сетевой путь."},
    {ERROR_FILE_EXISTS, u"The file exists.", u"Файл существует."},
    {ERROR_CANNOT_MAKE, u"The directory or file cannot be created.", u"Не удается создать файл или папку."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.", u"Параметр задан неверно."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended.", u"Канал был закрыт."},
    {ERROR_BUFFER_OVERFLOW, u"The file name is too long.", u"Слишком длинное имя файла."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk.", u"Недостаточно места на диске."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system.",
     u"Эта функция не поддерживается в этой системе."},
    {ERROR_SEM_TIMEOUT, u"The semaphore timeout period has expired.", u"Превышен таймаут семафора."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.",
     u"Область данных, переданная системному вызову, слишком мала."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect.",
     u"Синтаксическая ошибка в имени файла, имени папки или метке тома."},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found.", u"Не найден указанный модуль."},
    {ERROR_NEGATIVE_SEEK, u"An attempt was made to move the file pointer before the beginning of the file.",
     u"Попытка переместить указатель на позицию перед началом файла."},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty.", u"Папка не пуста."},
    {ERROR_NOT_LOCKED, u"The segment is already unlocked.", u"Сегмент уже разблокирован."},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid.", u"Указан недопустимый путь."},
    {ERROR_LOCK_FAILED, u"Unable to lock a region of a file.", u"Не удается заблокировать область файла."},
    {ERROR_BUSY, u"The requested resource is in use.", u"Требуемый ресурс занят."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.",
     u"Невозможно создать файл, так как он уже существует."},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long.",
     u"Имя файла или его расширение имеет недопустимую длину."},
    {ERROR_FILE_TOO_LARGE, u"The file size exceeds the limit allowed and cannot be saved.",
     u"Размер файла превышает допустимое значение, и он не может быть сохранен."},
    {ERROR_MORE_DATA, u"More data is available.", u"Имеются дополнительные данные."},
    {WAIT_TIMEOUT, u"The wait operation timed out.", u"Время ожидания операции истекло."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available.", u"Дополнительные данные отсутствуют."},
    {ERROR_DIRECTORY, u"The directory name is invalid.", u"Неверно задано имя папки."},
    {ERROR_OPERATION_ABORTED,
     u"The I/O operation has been aborted because of either a thread exit or an application request.",
     u"Операция ввода/вывода была прервана из-за завершения потока команд или по запросу приложения."},
    {ERROR_NOACCESS, u"Invalid access to memory location.", u"Неверная попытка доступа к адресу памяти."},
    {ERROR_INVALID_FLAGS, u"Invalid flags.", u"Неверные флаги."},
    {ERROR_NO_UNICODE_TRANSLATION,
     u"No mapping for the Unicode character exists in the target multi-byte code page.",
     u"Для символа Юникода не существует отображения в целевой многобайтовой кодовой странице."},
    {ERROR_IO_DEVICE, u"The request could not be performed because of an I/O device error.",
     u"Запрос не был выполнен из-за ошибки ввода/вывода на устройстве."},
    {ERROR_CANCELLED, u"The operation was canceled by the user.", u"Операция была отменена пользователем."},
    {ERROR_PRIVILEGE_NOT_HELD, u"A required privilege is not held by the client.",
     u"Клиент не обладает требуемыми правами."},
    {ERROR_FILE_CORRUPT, u"The file or directory is corrupted and unreadable.",
     u"Файл или папка повреждены. Чтение невозможно."},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle.", u"Недопустимый дескриптор окна."},
    {ERROR_INVALID_MENU_HANDLE, u"Invalid menu handle.", u"Недопустимый дескриптор меню."},
    {ERROR_INVALID_CURSOR_HANDLE, u"Invalid cursor handle.", u"Недопустимый дескриптор указателя."},
    {ERROR_INVALID_ACCEL_HANDLE, u"Invalid accelerator table handle.",
     u"Недопустимый дескриптор таблицы сочетаний клавиш."},
    {ERROR_TLW_WITH_WSCHILD, u"Cannot create a top-level child window.",
     u"Не удается создать дочернее окно верхнего уровня."},
    {ERROR_CANNOT_FIND_WND_CLASS, u"Cannot find window class.", u"Не удается найти класс окна."},
    {ERROR_WINDOW_OF_OTHER_THREAD, u"Invalid window; it belongs to other thread.",
     u"Недопустимое окно, принадлежащее другому потоку."},
    {ERROR_CLASS_ALREADY_EXISTS, u"Class already exists.", u"Класс уже существует."},
    {ERROR_CLASS_DOES_NOT_EXIST, u"Class does not exist.", u"Класс не существует."},
    {ERROR_CLASS_HAS_WINDOWS, u"Class still has open windows.", u"Класс все еще имеет открытые окна."},
    {ERROR_INVALID_INDEX, u"Invalid index.", u"Неверный индекс."},
    {ERROR_NO_SCROLLBARS, u"The window does not have scroll bars.", u"Окно не имеет полос прокрутки."},
    {ERROR_CLIPBOARD_NOT_OPEN, u"Thread does not have a clipboard open.", u"Буфер обмена не открыт потоком."},
    {ERROR_INVALID_GW_COMMAND, u"Invalid GW_* command.", u"Неверная команда GW_*."},
    {ERROR_INVALID_THREAD_ID, u"Invalid thread identifier.", u"Неверный идентификатор потока."},
    {ERROR_NON_MDICHILD_WINDOW,
     u"Cannot process a message from a window that is not a multiple document interface (MDI) window.",
     u"Не удается обработать сообщение от окна, не являющегося многодокументным (MDI) окном."},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired.",
     u"Операция возвращена из-за превышения времени ожидания."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, u"The specified image file did not contain a resource section.",
     u"Указанный файл образа не содержит раздела ресурсов."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The specified resource type cannot be found in the image file.",
     u"Не удается найти указанный тип ресурса в файле образа."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, u"The specified resource name cannot be found in the image file.",
     u"Не удается найти указанное имя ресурса в файле образа."},
    {ERROR_RESOURCE_LANG_NOT_FOUND, u"The specified resource language ID cannot be found in the image file.",
     u"Указанный идентификатор языка ресурса не найден в файле образа."},
    {ERROR_NOT_ENOUGH_QUOTA, u"Not enough quota is available to process this command.",
     u"Недостаточно квоты для обработки команды."},
    {ERROR_CANT_RESOLVE_FILENAME, u"The name of the file cannot be resolved by the system.",
     u"Не удается разрешить имя файла."},
    // Compound-file codes (STG_E_*) are added here when the compound files arrive.
};

// Scans from the top and stops at the first match, so the rows need no sorting (the table is not
// in numeric order), but a second row for the same code would never be reached.
const SystemMessage* FindEntry(DWORD code) {
    for (const SystemMessage& m : kMessages) {
        if (m.code == code) {
            return &m;
        }
    }
    return nullptr;
}

// Counts UTF-16 code units up to the terminator, which is the unit FormatMessage uses for nSize
// and for its return value. The pointer must not be null.
size_t Length(const char16_t* s) {
    size_t n = 0;
    while (s[n] != 0) {
        ++n;
    }
    return n;
}

} // namespace

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD dwErrCode) {
    t_lastError = dwErrCode;
}

namespace platform {

// Many errno values share one Win32 code, so the original errno cannot be recovered from the
// result. The function only translates; SetLastErrorFromErrno also stores the result.
DWORD ErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
    case ENXIO:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    // Opening a directory as a file (EISDIR) is reported as a refusal, the answer Windows'
    // CreateFile gives for a plain open of a directory.
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    // Both values are treated as a clash over a file lock, so an EAGAIN from some other kind of
    // call comes out as a lock violation too.
    case EAGAIN:
    case EDEADLK:
        return ERROR_LOCK_VIOLATION;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
        return ERROR_BUSY;
    case EIO:
        return ERROR_IO_DEVICE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ESPIPE:
        return ERROR_SEEK;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    // This is ERROR_TIMEOUT (1460), a different number from the WAIT_TIMEOUT (258) of wait
    // functions; code that tests for one will not match the other.
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case ECANCELED:
        return ERROR_OPERATION_ABORTED;
    case ENOSYS:
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    case EILSEQ:
        return ERROR_NO_UNICODE_TRANSLATION;
    case EFAULT:
        return ERROR_NOACCESS;
    case ENODEV:
        return ERROR_NOT_READY;
    // An errno without a case of its own still becomes a failure code, so a failed call can't look
    // like ERROR_SUCCESS.
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Takes the errno as an argument, so the caller can save it before clean-up calls overwrite it.
// Passing 0 stores ERROR_SUCCESS and so wipes the thread's earlier error.
DWORD SetLastErrorFromErrno(int err) {
    DWORD code = ErrorFromErrno(err);
    SetLastError(code);
    return code;
}

LANGID GetDefaultMessageLanguage() {
    return g_defaultLanguage.load();
}

// The id is stored unchecked and applies to all threads from their next neutral lookup. With a
// default that is neither Russian nor English, neutral lookups in FindSystemMessage return null;
// FormatMessage then turns to English, while FormatSystemMessage returns an empty string.
void SetDefaultMessageLanguage(LANGID lang) {
    g_defaultLanguage.store(lang);
}

// Returns null both for a code that is not in the table and for a language without texts; the last
// error is not touched. Only the primary language counts, so 0x409 and 0x809 both give the English
// text.
const char16_t* FindSystemMessage(DWORD code, LANGID lang) {
    const SystemMessage* m = FindEntry(code);
    if (m == nullptr) {
        return nullptr;
    }
    WORD primary = PRIMARYLANGID(lang);
    // The default is put in once and not resolved further: if it is neutral itself, neither
    // language below matches and the result is null.
    if (primary == LANG_NEUTRAL) {
        primary = PRIMARYLANGID(GetDefaultMessageLanguage());
    }
    if (primary == LANG_RUSSIAN) {
        return m->russian;
    }
    if (primary == LANG_ENGLISH) {
        return m->english;
    }
    return nullptr;
}

// The null result is turned into an empty string here, so callers need no check of their own.
// There is no fallback to English and no line break, unlike in FormatMessage.
CString FormatSystemMessage(DWORD code, LANGID lang) {
    const char16_t* text = FindSystemMessage(code, lang);
    return text != nullptr ? CString(text) : CString();
}

} // namespace platform

// Checks the flags and the language first, then finds the text, then settles the buffer, and
// writes only when everything fits. Each failure returns 0 with the reason in the last error;
// success returns the length in UTF-16 units without the terminator. Flags other than
// FORMAT_MESSAGE_FROM_SYSTEM and FORMAT_MESSAGE_ALLOCATE_BUFFER have no effect.
DWORD FormatMessage(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPTSTR lpBuffer,
                    DWORD nSize, va_list* Arguments) {
    (void)lpSource;
    (void)Arguments;
    // The null check covers both modes: lpBuffer is either the destination of the text or the
    // place where the address of the new block is stored.
    if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || lpBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WORD primary = PRIMARYLANGID(dwLanguageId);
    // Languages without texts are turned away before the lookup, so that the caller can tell a
    // missing language from a missing message.
    if (primary != LANG_NEUTRAL && primary != LANG_RUSSIAN && primary != LANG_ENGLISH) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return 0;
    }
    const char16_t* text = platform::FindSystemMessage(dwMessageId, dwLanguageId);
    if (text == nullptr && primary == LANG_NEUTRAL) {
        // A neutral request falls back to English, as the system's language search does.
        text = platform::FindSystemMessage(dwMessageId, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT));
    }
    // Russian and English have a text in every row and a neutral request has already tried
    // English, so a null here means that the code is not in the table.
    if (text == nullptr) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // For "Access is denied." this is 17 + 2 = 19, so the caller's buffer must hold at least 20
    // units with the terminator, and the function returns 19.
    const size_t length = Length(text) + 2; // with the system's "\r\n"
    char16_t* out = lpBuffer;
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // When allocating, nSize is a minimum size, not a limit: with 20 units needed, an nSize of
        // 0 gives 20 units and an nSize of 64 gives 64.
        size_t units = length + 1 > nSize ? length + 1 : nSize;
        // The caller owns this block and must release it with LocalFree, which relies on its
        // having come from malloc. Its address is stored through lpBuffer only after the null
        // check, so a failed allocation leaves the caller's pointer as it was.
        out = static_cast<char16_t*>(std::malloc(units * sizeof(char16_t)));
        if (out == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *reinterpret_cast<LPTSTR*>(lpBuffer) = out;
    } else if (nSize < length + 1) {
        // A buffer that is too small is left untouched; the text is not cut to fit. An nSize of
        // exactly length + 1 is enough.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Copies the text without its terminator; length already includes the line break, hence the
    // minus 2. The break and a new terminator follow at length - 2, length - 1 and length, which
    // fills exactly length + 1 units.
    std::memcpy(out, text, (length - 2) * sizeof(char16_t));
    out[length - 2] = u'\r';
    out[length - 1] = u'\n';
    out[length] = 0;
    return static_cast<DWORD>(length);
}

// Counterpart of the malloc in FormatMessage, so pass only blocks that came from malloc. A null
// handle does nothing, and the null result is Win32's sign of success.
HLOCAL LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}
