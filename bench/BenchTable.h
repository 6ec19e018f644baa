#pragma once
// A table of the data model that a benchmark registers itself, over a table of the data set or of
// its own: a list unless given another type.

#include "pelmarlib/dbmodel/CxDatabase.h"

class BenchTable : public CxTable {
public:
    BenchTable(LPCTSTR name, LPCTSTR title, LPCTSTR internal, TableTypes type = ttList)
        : CxTable(name, title, internal), m_type(type) {}
    TableTypes GetTableType() override { return m_type; }

private:
    TableTypes m_type;
};
