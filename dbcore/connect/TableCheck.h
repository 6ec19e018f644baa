#pragma once
// The table check after login: the schema object is built from every module's table registrars,
// one row of every table is read through its definition, every table goes under the connection's
// change watch and the foreign keys the definitions declare but the database lacks are created.

class CxDatabase;

// 1 when every table answers its definition (or quick skipped the check), else 0 after the message
// that names the table. A null schema makes a new CxDatabaseEx, which becomes g_pDatabase.
int InitTables(CxDatabase* pDatabase, int bQuick);

// Runs CreateTables and then LinkTables of every registrar of the table registrars' group.
void CreateRegisteredTables();
