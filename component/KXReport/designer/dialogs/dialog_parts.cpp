/*
 * Holds the helpers the option dialogs are built from: the frame and its buttons, access to the
 * open designer, and the list of data sources. The designer helpers go through KXCurrentDesigner
 * and give an empty result or do nothing when it is null, so callers need no check of their own.
 * KXUnicode and KXAnsi carry text between Qt and the report's code page 936. KXSourceRow relies on
 * the row layout made by KXFillSourceList, so the two have to change together.
 */
#include "designer/dialogs/dialog_parts.h"

#include "core/base/variables.h"
#include "core/datasource/dictionary.h"
#include "core/export/report_designer.h"
#include "core/report/report.h"
#include "designer/controls/tool_glyphs.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// A small "f(x)" glyph for the expression buttons.
QIcon ExpressionGlyph() {
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(Qt::darkBlue);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, "fx");
    return QIcon(pixmap);
}

} // namespace

void KXSetupOptionDialog(QDialog& dialog, const char* name, int captionText, int width, int height) {
    dialog.setObjectName(name);
    KXSetupDialog(dialog, captionText, width, height);
}

void KXAddOkCancel(QDialog& dialog, int x, int y, QPushButton*& ok, QPushButton*& cancel) {
    ok = KXPlaced(new QPushButton(KXText(47000), &dialog), x, y, 75, 25);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    cancel = KXPlaced(new QPushButton(KXText(47001), &dialog), x + 80, y, 75, 25);
    cancel->setObjectName("CancelButton");
    // The dialog is also the context object of the connection, so the handler cannot outlive the
    // reference it holds.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { SetModalResult(dialog, mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { SetModalResult(dialog, mrCancel); });
}

QToolButton* KXExpressionButton(QWidget* parent, const char* name, int hint, int x, int y) {
    auto* button = KXPlaced(new QToolButton(parent), x, y, 22, 22);
    button->setObjectName(name);
    button->setIcon(ExpressionGlyph());
    button->setToolTip(KXText(hint));
    return button;
}

QString KXAskExpression(TKXView* view) {
    if (!KXCurrentDesigner) return {};
    AnsiString text;
    KXCurrentDesigner->InsertExpression(view, text);
    return KXUnicode(text);
}

std::vector<TKXView*> KXPageViews() {
    std::vector<TKXView*>* objects = KXCurrentDesigner ? KXCurrentDesigner->PageObjects() : nullptr;
    // The vector is a copy, but the views are not: the pointers are good only as long as the page
    // keeps its objects.
    return objects ? *objects : std::vector<TKXView*>{};
}

std::vector<TKXView*> KXSelectedViews() {
    std::vector<TKXView*> selected;
    for (TKXView* view : KXPageViews())
        if (view->Selected) selected.push_back(view);
    return selected;
}

void KXNotifyBeforeChange() {
    if (KXCurrentDesigner) KXCurrentDesigner->BeforeChange();
}

void KXNotifyAfterChange() {
    if (KXCurrentDesigner) KXCurrentDesigner->AfterChange();
}

void KXOfferedDataSets(TStrings& list) {
    // Without a designer or a report the list is left untouched.
    if (KXCurrentDesigner && KXCurrentDesigner->Report)
        KXCurrentDesigner->Report->Dictionary().GetDataSetList(list);
}

QString KXUnicode(const AnsiString& text) {
    return cp936::ToUnicode(text);
}

AnsiString KXAnsi(const QString& text) {
    return cp936::FromUnicode(text);
}

QIcon KXBandGlyph() {
    return KXToolGlyph("KX_BMPBAND", "B");
}

QIcon KXDataSetGlyph() {
    return KXToolGlyph("KX_BMPDATASET", "D");
}

void KXFillSourceList(QListWidget& list) {
    list.clear();
    list.setIconSize(QSize(16, 16));
    // Rows 0 and 1 are fixed and the data sets start at row 2; ListedRow and the band dialogs
    // count on that.
    list.addItem(KXText(47076));
    list.addItem(new QListWidgetItem(KXDataSetGlyph(), KXText(47333)));
    TStringList names;
    KXOfferedDataSets(names);
    for (int i = 0; i < names.Count(); ++i)
        list.addItem(new QListWidgetItem(KXDataSetGlyph(), KXUnicode(names.Strings(i))));
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setSizeHint(QSize(0, 16));
}

namespace {

int ListedRow(const QListWidget& list, const QString& text) {
    // The fixed rows are skipped, so a data set named like one of their texts is not mistaken for
    // it. Row 0 can therefore stand for not found.
    for (int i = 2; i < list.count(); ++i)
        if (list.item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return i;
    return 0;
}

// The list names a data set by its dictionary alias where it has one.
QString AliasOf(const QString& name) {
    if (!KXCurrentDesigner || !KXCurrentDesigner->Report) return {};
    const TKXVariables& aliases = KXCurrentDesigner->Report->Dictionary().FieldAliases();
    const int index = aliases.IndexOf(KXAnsi(name));
    // Empty for a name without an entry and for an entry with an empty alias; in both cases
    // KXSourceRow searches by the name.
    return index < 0 ? QString() : KXUnicode(VarToStr(aliases.ValueAt(index)));
}

} // namespace

int KXSourceRow(const QListWidget& list, const QString& name) {
    // With the alias "Orders" for "Table1", the entry "Orders" wins, and "Table1" is looked for
    // only when the alias is not listed.
    const QString alias = AliasOf(name);
    const int row = alias.isEmpty() ? 0 : ListedRow(list, alias);
    return row != 0 ? row : ListedRow(list, name);
}
