#pragma once
// The demo host's databases: the system database with the print front end's tables and the
// sample layouts, and the business database of a small library (books, readers, loans). Both
// are SQLite files in the host's data folder unless the settings file names other connection
// strings (a PostgreSQL server, say); missing tables are made and filled on the first start.
#include "platform/db/ado.h"

#include <QString>

#include <utility>
#include <vector>

class TDBGrid;

// One of the host's screens: its module key and caption, the statement of the rows its grid
// shows, the condition text the grid printing receives, the name of its sample grid layout and
// the grid's columns (field, pixels).
struct HostScreen {
    const char* Key;
    const char* Caption;
    const char* Sql;
    const char* Condition;
    const char* GridLayout;
    std::vector<std::pair<const char*, int>> Columns;
};
const std::vector<HostScreen>& HostScreens();
// Gives the grid the screen's columns.
void SetUpScreenColumns(TDBGrid& grid, const HostScreen& screen);

class HostData {
  public:
    // The folder of the SQLite files and of the settings file "kxhost.ini".
    explicit HostData(const QString& folder);
    TADOConnection System, Business;
    // The module keys of the host's screens.
    static constexpr const char* BooksKey = "books";
    static constexpr const char* ReadersKey = "readers";
    static constexpr const char* LoansKey = "loans";

  private:
    void CreateBusinessTables();
    void FillBusinessTables();
    void StoreSampleLayouts();
    void StoreSampleGridLayouts();
};

// The connection string of one database: the settings file's value, else an SQLite file of
// that name in the folder.
AnsiString HostConnectionString(const QString& folder, const char* setting, const char* fileName);
