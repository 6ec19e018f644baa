#pragma once
// Win32's resource functions over the layer's resource registry (ResourceRegistry.h). Every
// deliverable registers its resources under its own module handle; a null module means the search
// chain: the current resource module when one was set, then the program, then the libraries
// (the one loaded last first), so a program replaces a library's resource by using the same id.

#include "platform/win/Handles.h"

// An id is a "name" whose value fits in 16 bits; anything above is a pointer to a text.
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPTSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEW(i) MAKEINTRESOURCE(i)
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_DLGINCLUDE MAKEINTRESOURCE(17)
#define RT_PLUGPLAY MAKEINTRESOURCE(19)
#define RT_VXD MAKEINTRESOURCE(20)
#define RT_ANICURSOR MAKEINTRESOURCE(21)
#define RT_ANIICON MAKEINTRESOURCE(22)
#define RT_HTML MAKEINTRESOURCE(23)

// Names are compared without regard to case; "#123" names the id 123. The language is ignored:
// every resource of the layer is language-neutral.
HRSRC FindResource(HMODULE hModule, LPCTSTR lpName, LPCTSTR lpType);
HRSRC FindResourceEx(HMODULE hModule, LPCTSTR lpType, LPCTSTR lpName, WORD wLanguage);
// hModule may be null; the resource handle alone identifies the resource.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
// The resource's bytes, valid for the life of the process. Two zero bytes follow the data of
// embedded files (not counted in the size), so a text read up to its terminator stays inside.
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Resources are never unloaded: FALSE, as Win32 answers.
BOOL FreeResource(HGLOBAL hResData);

// Null: the program's module. A name matches a registered module's name without regard to case,
// folder or ".dll"/".exe" extension ("Z:\...\PelmarLib.dll" finds "pelmarlib").
HMODULE GetModuleHandle(LPCTSTR lpModuleName);

// MFC's resource module: the module the framework loads its resources from (the program's, until
// AfxSetResourceHandle names another).
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// The first module of the search chain that holds the resource; null when none does.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
