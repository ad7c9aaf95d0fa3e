/*
 * Builds a modal dialog that edits the two coded choices of a link. The constructor lays out four
 * value labels, two radio groups and the buttons; Execute fills them from the link, waits for the
 * answer and writes the choices back only on OK. A radio button's id is its position in its list,
 * and that id is the number stored in the link.
 */
#include "data/query/query_link_dialog.h"

#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TKXDFormQBLink::TKXDFormQBLink(QWidget* parent) : QDialog(parent) {
    setObjectName("KXDFormQBLink");
    KXSetupDialog(*this, 0, 296, 241);
    setWindowTitle(KXText(48359));
    const QString captions[4] = {KXText(48360), KXText(48361), KXText(48362), KXText(48363)};
    // Rows are 20 apart: the last starts at 68 and ends at 85, just above the group boxes at 92.
    for (int i = 0; i < 4; ++i) {
        KXPlaced(new QLabel(captions[i], this), 8, 8 + i * 20, 60, 17);
        FValues[i] = KXPlaced(new QLabel(this), 72, 8 + i * 20, 130, 17);
    }
    // The order must match KXQBOperators, since the position is what the link stores. The
    // temporary UTF-8 captions live until the statement ends, and the widgets have copied them by
    // then.
    FOperators = MakeGroup(KXText(48364).toUtf8().constData(), {"=", "<", ">", "<=", ">=", "<>"}, 8);
    FJoinTypes = MakeGroup(KXText(48365).toUtf8().constData(), {KXText(48366).toUtf8().constData(), KXText(48367).toUtf8().constData(), KXText(48368).toUtf8().constData(), KXText(48369).toUtf8().constData()}, 106);
    FOk = KXPlaced(new QPushButton(KXText(47000), this), 212, 8, 75, 25);
    FOk->setDefault(true);
    FCancel = KXPlaced(new QPushButton(KXText(47001), this), 212, 38, 75, 25);
    connect(FOk, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
}

QButtonGroup* TKXDFormQBLink::MakeGroup(const char* caption, const std::vector<const char*>& items, int x) {
    auto* box = KXPlaced(new QGroupBox(caption, this), x, 92, 94, 141);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(this);
    for (size_t i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        layout->addWidget(radio);
        group->addButton(radio, int(i));
    }
    layout->addStretch();
    return group;
}

bool TKXDFormQBLink::Execute(TKXQBLinkItem& link, const AnsiString& field1, const AnsiString& field2) {
    const QString values[4] = {cp936::ToUnicode(link.Table1), cp936::ToUnicode(field1),
                               cp936::ToUnicode(link.Table2), cp936::ToUnicode(field2)};
    for (int i = 0; i < 4; ++i)
        FValues[i]->setText(values[i]);
    // Operator must be 0 to 5 and JoinType 0 to 3; QButtonGroup::button returns null for an id it
    // does not hold.
    FOperators->button(link.Operator)->setChecked(true);
    FJoinTypes->button(link.JoinType)->setChecked(true);
    KXCentreOnScreen(*this);
    if (ShowModalDialog(*this) != mrOk) return false;
    link.Operator = FOperators->checkedId();
    link.JoinType = FJoinTypes->checkedId();
    return true;
}
