#pragma once
// Command 5191: the export of an exchange package, refused while a service point lacks its town
// (the receiver groups the sender's data by towns).

class CWnd;

// 1 when a service point that is no folder has no town, 0 when every one has, -1 when the
// directory cannot be read.
int FindServicePointWithoutTown();

// Says so and stops when a service point lacks its town; a failed query stops without a word;
// otherwise runs the export wizard with the register's hooks.
void RunExportCommand(CWnd* pParent);
