#pragma once
// Ids of the database library's dialog templates and their controls.

#include "platform/base/Types.h"

constexpr UINT IDD_CANTREMOVE = 6587;
constexpr UINT IDC_CANTREMOVE_LIST = 5004;
constexpr UINT IDC_CANTREMOVE_EXPORT = 6535;
constexpr UINT IDC_DIALOG_INFOBAR = 5117;

// The search and filter dialog of the SQL lists.
constexpr UINT IDD_SQLLISTSEARCH = 6537;
constexpr UINT IDC_SQLLISTSEARCH_PHRASE = 5474;
constexpr UINT IDC_SQLLISTSEARCH_FIELD = 6538;
constexpr UINT IDC_SQLLISTSEARCH_FIND = 5968;
constexpr UINT IDC_SQLLISTSEARCH_NEXT = 5600;
constexpr UINT IDC_SQLLISTSEARCH_ALL = 6536;
constexpr UINT IDC_SQLLISTSEARCH_FILTER = 6504;
constexpr UINT IDC_SQLLISTSEARCH_LIST = 5004;
constexpr UINT IDC_SQLLISTSEARCH_LIST_LABEL = 5118;
constexpr UINT IDC_SQLLISTSEARCH_COMPACT = 5160;

// The quick-search bar above the SQL lists.
constexpr UINT IDD_SQLQUICKSEARCH = 6551;
constexpr UINT IDC_SQLQUICKSEARCH_TEXT = 5414;
constexpr UINT IDC_SQLQUICKSEARCH_PARTS = 6591;

// The login dialog.
constexpr UINT IDD_CONNECT = 5475;
constexpr UINT IDC_CONNECT_BANNER = 6530;
constexpr UINT IDC_CONNECT_CONFIG = 6512;
constexpr UINT IDC_CONNECT_USER = 5115;
constexpr UINT IDC_CONNECT_PASSWORD = 6523;
constexpr UINT IDC_CONNECT_SETTINGS = 5172;
constexpr UINT IDC_CONNECT_LANGUAGE = 6514;
constexpr UINT IDC_CONNECT_RELOADCONFIG = 6577;

// The connection list and the configuration edit dialog.
constexpr UINT IDD_SELDB = 6524;
constexpr UINT IDC_SELDB_LIST = 5004;
constexpr UINT IDC_SELDB_ADD = 5616;
constexpr UINT IDC_SELDB_CHANGE = 5615;
constexpr UINT IDC_SELDB_REMOVE = 5617;
constexpr UINT IDD_SELDB_EDIT = 6520;
constexpr UINT IDC_SELDB_NAME_LABEL = 5456;
constexpr UINT IDC_SELDB_NAME = 6521;
constexpr UINT IDC_SELDB_SERVER = 6522;
constexpr UINT IDC_SELDB_DATABASE = 6525;
constexpr UINT IDC_SELDB_USER = 6526;
constexpr UINT IDC_SELDB_PORT = 6528;
constexpr UINT IDC_SELDB_ALL = 5499;

// The folder-name dialog.
constexpr UINT IDD_EDITFOLDER = 6532;
constexpr UINT IDC_EDITFOLDER_NAME = 6531;
constexpr UINT IDC_EDITFOLDER_LIST = 5004;

// The move dialog.
constexpr UINT IDD_MOVEITEM = 6533;
constexpr UINT IDC_MOVEITEM_TREE = 5415;
constexpr UINT IDC_MOVEITEM_CAPTION = 5118;

// The templates directory and the template picker.
constexpr UINT IDD_DIRTEMPLATE = 6508;
constexpr UINT IDC_DIRTEMPLATE_LIST = 5004;
constexpr UINT IDC_DIRTEMPLATE_LOADFOLDER = 6509;
constexpr UINT IDC_DIRTEMPLATE_LOADFILE = 6607;
constexpr UINT IDD_TPLSELECT = 6518;
constexpr UINT IDC_TPLSELECT_LIST = 5004;
