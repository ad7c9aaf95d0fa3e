/*
 * Shows the rows of a data source in a read-only grid above a bar of movement buttons and a record
 * number box. The constructor opens the dataset, takes the record count once and goes to the first
 * record; after that the buttons and the box work through MoveBy, which moves the dataset and
 * rewrites the box. FNumber is the form's own count of the current record, starting at 1.
 * FDataSource is a reference, so the caller's data source must outlive the form.
 */
#include "data/editors/data_preview.h"

#include "data/editors/editor_support.h"
#include "output/controls/dialog_support.h"
#include "platform/db/db_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

KX_DEFINE_CLASS(TKXDFormPreviewData, TObject)

namespace {

QPushButton* NavButton(QWidget* parent, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setFixedWidth(32);
    return button;
}

} // namespace

TKXDFormPreviewData::TKXDFormPreviewData(TDataSource& dataSource, QWidget* parent)
    : QDialog(parent), FDataSource(dataSource) {
    KXSetupDialog(*this, 0, 560, 380);
    setWindowTitle(KXDCaption(48370, ""));
    setSizeGripEnabled(true);
    setMinimumSize(320, 200);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* layout = new QVBoxLayout(this);
    FGrid = new TDBGrid(this);
    FGrid->SetReadOnly(true);
    layout->addWidget(FGrid);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(KXDCaption(48250, "Record"), this));
    FFirst = NavButton(this, "|<");
    FPrior = NavButton(this, "<");
    FNumberEdit = new QLineEdit(this);
    FNumberEdit->setFixedWidth(80);
    FNext = NavButton(this, ">");
    FLast = NavButton(this, ">|");
    FOk = new QPushButton(KXDCaption(47000, "OK"), this);
    for (QWidget* control :
         {static_cast<QWidget*>(FFirst), static_cast<QWidget*>(FPrior), static_cast<QWidget*>(FNumberEdit),
          static_cast<QWidget*>(FNext), static_cast<QWidget*>(FLast)})
        bar->addWidget(control);
    bar->addStretch();
    bar->addWidget(FOk);
    // Enter in the number edit moves to that record and presses no button.
    for (QPushButton* button : {FFirst, FPrior, FNext, FLast, FOk})
        button->setAutoDefault(false);
    layout->addLayout(bar);

    TDataSet* dataSet = dataSource.DataSet();
    if (dataSet && !dataSet->Active()) dataSet->Open();
    FCount = dataSet ? dataSet->RecordCount() : 0;
    if (dataSet) dataSet->First();
    FGrid->SetDataSource(&dataSource);
    FNumberEdit->setText("1");

    // A distance of FCount + 1 overshoots from any record: with 10 records, 10 - 11 = -1 goes to
    // the first and 1 + 11 = 12 to the last.
    connect(FFirst, &QPushButton::clicked, this, KXGuarded([this] { MoveBy(-(FCount + 1)); }));
    connect(FPrior, &QPushButton::clicked, this, KXGuarded([this] { MoveBy(-1); }));
    connect(FNext, &QPushButton::clicked, this, KXGuarded([this] { MoveBy(1); }));
    connect(FLast, &QPushButton::clicked, this, KXGuarded([this] { MoveBy(FCount + 1); }));
    connect(FNumberEdit, &QLineEdit::editingFinished, this, KXGuarded([this] { NumberTyped(); }));
    connect(FOk, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
}

TKXDFormPreviewData::~TKXDFormPreviewData() {
    // The grid is a child widget that the base destructor deletes later, so it still exists here
    // and can let go of the caller's data source.
    FGrid->SetDataSource(nullptr);
}

void TKXDFormPreviewData::Execute() {
    ShowModalDialog(*this);
}

void TKXDFormPreviewData::MoveBy(int distance) {
    TDataSet* dataSet = FDataSource.DataSet();
    if (!dataSet || !dataSet->Active()) return;
    const int number = FNumber + distance;
    // An empty dataset still shows record 1: with FCount 0 a step forward gives 2, takes the
    // last-record branch and stores max(0, 1) = 1.
    if (number <= 1) {
        dataSet->First();
        FNumber = 1;
    } else if (number >= FCount) {
        dataSet->Last();
        FNumber = std::max(FCount, 1);
    } else {
        dataSet->MoveBy(distance);
        FNumber = number;
    }
    FNumberEdit->setText(QString::number(FNumber));
}

void TKXDFormPreviewData::NumberTyped() {
    bool number = false;
    // Typing 7 at record 3 moves by 4. Text that is no integer, or an unchanged number, moves
    // nothing and puts FNumber back in the box.
    const int typed = FNumberEdit->text().trimmed().toInt(&number);
    if (number && typed != FNumber)
        MoveBy(typed - FNumber);
    else
        FNumberEdit->setText(QString::number(FNumber));
}
