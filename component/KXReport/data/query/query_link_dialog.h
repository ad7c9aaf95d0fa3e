#pragma once
// The link options dialog of the query builder: the join operator and join type of one link
// between two table fields.
#include "data/query/query_model.h"

#include <QDialog>

class QButtonGroup;
class QPushButton;

class TKXDFormQBLink : public QDialog {
    Q_OBJECT
  public:
    explicit TKXDFormQBLink(QWidget* parent = nullptr);
    // Shows the link with the names of its two fields; OK copies the chosen operator and join
    // type into it and answers true.
    bool Execute(TKXQBLinkItem& link, const AnsiString& field1, const AnsiString& field2);

    QButtonGroup* OperatorGroup() const { return FOperators; }
    QButtonGroup* JoinTypeGroup() const { return FJoinTypes; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

  private:
    QButtonGroup* FOperators = nullptr;
    QButtonGroup* FJoinTypes = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
    class QLabel* FValues[4] = {};

    QButtonGroup* MakeGroup(const char* caption, const std::vector<const char*>& items, int x);
};
