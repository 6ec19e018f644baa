#pragma once
// Command 5192: the import of exchange packages with the register's hooks.

class CWnd;

void RunImportCommand(CWnd* pParent);
