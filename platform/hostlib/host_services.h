#pragma once
// The host maker's services as the print front end relies on them: the host's open connections
// to its system and business databases, the current user, the host's message routine and its
// query class. A host program fills the variables before it calls the front end; the library
// only reads them.
#include "platform/db/ado.h"

class QWidget;

// The operator signed in to the host.
struct TZNUser {
    AnsiString Name;
    // The user's choice to print without the print dialog.
    bool PrintWithoutDialog = false;
};

// The open connection to the host's system database (the layout tables) and to its business
// database; null until the host assigns them.
extern TADOConnection* GConnect_SYS;
extern TADOConnection* GConnect_data;
extern TZNUser* curruser;
// The host's main window: owner and centre of the front end's dialogs; null for none.
extern QWidget* GHostMainForm;

// The host's message routine: `text` in an information box captioned "提示"; `detail`, when
// not empty, follows on its own line. `kind` picks the icon (0 information, 1 warning, 2 error).
int ZNMsginfo(const AnsiString& text, const AnsiString& detail, int kind);

// The host's query: a parameterised query over one of its connections whose rows can be
// edited, added and deleted. Changes are written at once to the table the statement reads
// from ("SELECT ... FROM <table> ..."), the row named by the table's "id" column (a table
// without one can only have rows deleted, named by all their plain values); a new row
// without an id gets the one the database gives it; a row someone removed since it was read
// raises instead of counting as saved or deleted. Every value travels as a bound parameter.
class TZNAdoQuery : public TADOQuery {
    KX_CLASS(TZNAdoQuery)
  public:
    explicit TZNAdoQuery(TComponent* AOwner = nullptr);
    // The row order as "<column> [ASC|DESC], ..."; setting it on an open query opens it again.
    const AnsiString& Sort() const { return FSort; }
    void SetSort(const AnsiString& value);

  protected:
    AnsiString CommandText() const override;
    void InternalPost(const std::vector<Variant>& values, bool inserting) override;
    void InternalDelete(const std::vector<Variant>& values) override;

  private:
    AnsiString FSort;

    AnsiString UpdateTable() const;
    int KeyIndex() const;
};

// A host screen as the library sees it: the form that owns the screen's datasets, findable by
// name while it exists, with the caption the screen shows.
class TZNForm : public TComponent {
    KX_CLASS(TZNForm)
  public:
    explicit TZNForm(TComponent* AOwner = nullptr);
    ~TZNForm() override;
    AnsiString Caption;
};
