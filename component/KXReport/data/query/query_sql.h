#pragma once
// The SQL generator of the query builder: turns the model into a SELECT statement with its
// joins, grouping and ordering, wrapped into lines of about 60 characters.
#include "data/query/query_model.h"

class TKXSQL {
  public:
    explicit TKXSQL(const TKXQBModel& model) : FModel(model) {}

    // Builds the six lists from the model and writes the statement into `lines`.
    void Generate(TStrings& lines);
    // Builds the lists from the open query designer's model and replaces its SQL editor's text;
    // nothing without an open designer.
    static void GenerateSQL();

    // A "table.field" name as it stands in a clause (valid once the FROM list is built).
    AnsiString QuoteName(const AnsiString& name) const;

    std::vector<AnsiString> From, FromAliases, Select, GroupBy, OrderBy, Where;

  private:
    void BuildFrom();
    void BuildSelect();
    void BuildWhere();
    void WriteClause(TStrings& lines, const char* head, const std::vector<AnsiString>& items,
                     const char* separator) const;

    const TKXQBModel& FModel;
};
