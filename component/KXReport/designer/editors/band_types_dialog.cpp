#include "designer/editors/band_types_dialog.h"

#include "core/base/resource_manager.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr int FirstBandName = 47077; // names of band types 0 to 17
constexpr int ButtonCount = 17;

QString Text(int number, const char* fallback) {
    const QString text = cp936::ToUnicode(KXLoadText(number));
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// Types that a page may hold any number of.
bool Repeatable(int type) {
    return (type >= 4 && type <= 7) || type == 11 || type == 12 || type == 16;
}

bool BarredInChild(int type) {
    return type <= 3 || type == 9 || type == 10;
}

// Double clicking a radio button presses OK.
class DoubleClickFilter : public QObject {
  public:
    explicit DoubleClickFilter(QDialog* dialog) : QObject(dialog), FDialog(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            static_cast<QRadioButton*>(watched)->click();
            SetModalResult(*FDialog, mrOk);
            return true;
        }
        return false;
    }

  private:
    QDialog* FDialog;
};

} // namespace

TKXBandTypesForm::TKXBandTypesForm(std::function<bool(int)> hasBand, QWidget* parent)
    : QDialog(parent), FHasBand(std::move(hasBand)) {
    setObjectName("TKXBandTypesForm");
    SetDialogFont(*this, KXLoadText);
    setWindowTitle(Text(45510, "Insert new band"));
    Group = new QGroupBox(Text(45511, "Band type"), this);
    auto* filter = new DoubleClickFilter(this);
    for (int type = 0; type < ButtonCount; ++type) {
        auto* button = new QRadioButton(cp936::ToUnicode(KXLoadText(FirstBandName + type)), Group);
        button->setProperty("tag", type);
        button->installEventFilter(filter);
        connect(button, &QRadioButton::clicked, this, [this, type] { BandType = type; });
        Buttons.push_back(button);
    }
    FOk = new QPushButton(Text(47000, "OK"), this);
    FCancel = new QPushButton(Text(47001, "Cancel"), this);
    FOk->setObjectName("OkButton");
    FCancel->setObjectName("CancelButton");
    FOk->setDefault(true);
    connect(FOk, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
    PlaceButtons();
}

// Two columns: types 0 to 10, then 11 to 16, each as wide as the widest band-type name + 20.
void TKXBandTypesForm::PlaceButtons() {
    const QFontMetrics metrics(font());
    int w = 0;
    for (int type = 0; type <= 17; ++type)
        w = std::max(w, metrics.horizontalAdvance(cp936::ToUnicode(KXLoadText(FirstBandName + type))));
    w += 20;
    const int groupLeft = 8, groupTop = 8;
    Group->setGeometry(groupLeft, groupTop, 2 * w + 54, 20 + 20 * 11 + 8);
    for (int type = 0; type < ButtonCount; ++type) {
        QRadioButton* button = Buttons[size_t(type)];
        const int width = metrics.horizontalAdvance(button->text()) + 20;
        if (type <= 10)
            button->setGeometry(12, 20 + 20 * type, width, 18);
        else
            button->setGeometry(w + 42, 20 * type - 200, width, 18);
    }
    const int clientWidth = Group->width() + 2 * groupLeft;
    const int top = Group->geometry().bottom() + 10;
    const QSize ok = FOk->sizeHint(), cancel = FCancel->sizeHint();
    FOk->setGeometry(clientWidth - ok.width() - cancel.width() - 10, top, ok.width(), ok.height());
    FCancel->setGeometry(clientWidth - ok.width() - 5, top, cancel.width(), cancel.height());
    setFixedSize(clientWidth, top + ok.height() + 10);
}

void TKXBandTypesForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    BandType = -1;
    for (int type = 0; type < ButtonCount; ++type) {
        bool enabled = Repeatable(type) || !(FHasBand && FHasBand(type));
        if (SubReportChild && BarredInChild(type)) enabled = false;
        Buttons[size_t(type)]->setEnabled(enabled);
        if (enabled && BandType < 0) {
            Buttons[size_t(type)]->setChecked(true);
            BandType = type;
        }
    }
}
