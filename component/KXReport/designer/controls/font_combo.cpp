/*
 * Reset fills the list with the installed families and the aliases, storing each entry's type bits
 * under FontTypeRole for the delegate and FontType. A choice from the list, a finished edit and
 * SetFontName all end in Changed, which calls OnChange only when the name differs from the last
 * one reported. FUpdating silences Changed while the list or the text is being altered.
 */
#include "designer/controls/font_combo.h"

#include "platform/graphics/font_aliases.h"
#include "platform/rtl/codepage.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include <set>

namespace {

constexpr int FontTypeRole = Qt::UserRole + 1;

// An alias is judged by the font it resolves to. A scalable text font gets 4 + 256 = 260, and a
// scalable symbol font only 4.
int FontTypeOf(const QString& family) {
    const QString resolved = QFontInfo(QFont(family)).family();
    int type = QFontDatabase::isSmoothlyScalable(resolved) ? TrueTypeFontType : RasterFontType;
    if (!QFontDatabase::writingSystems(resolved).contains(QFontDatabase::Symbol)) type |= NotSymbolCharset;
    return type;
}

// Each option that is set can only exclude a family, so with no options every family passes.
bool Passes(const QString& family, int type, TFontListOptions options) {
    const QString resolved = QFontInfo(QFont(family)).family();
    // The enum values are bit numbers, not masks: kxfoFixedPitchOnly is 2 and tests the bit of
    // value 4.
    auto has = [&](TFontListOption option) { return options & (1 << option); };
    if (has(kxfoAnsiOnly) && !QFontDatabase::writingSystems(resolved).contains(QFontDatabase::Latin))
        return false;
    if (has(kxfoTrueTypeOnly) && !(type & TrueTypeFontType)) return false;
    if (has(kxfoFixedPitchOnly) && !QFontDatabase::isFixedPitch(resolved)) return false;
    // No font here carries the OEM character set.
    if (has(kxfoOEMFontsOnly)) return false;
    if (has(kxfoNoSymbolFonts) && !(type & NotSymbolCharset)) return false;
    if (has(kxfoScalableOnly) && !QFontDatabase::isScalable(resolved)) return false;
    return true;
}

// Each entry: its glyph (outline or device font) and, in the open list, its name in its own
// face at 16 pixels.
class FontItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->fillRect(option.rect, option.state & QStyle::State_Selected ? option.palette.highlight()
                                                                             : option.palette.base());
        const int type = index.data(FontTypeRole).toInt();
        const QRect glyph(option.rect.left() + 2, option.rect.center().y() - 6, 13, 12);
        if (type & TrueTypeFontType) {
            painter->setPen(Qt::darkGray);
            painter->drawText(glyph, Qt::AlignCenter, "T");
            // A second T, three pixels right and two down, makes the double-T sign of an outline
            // font.
            painter->drawText(glyph.translated(3, 2), Qt::AlignCenter, "T");
        } else if (type & DeviceFontType) {
            painter->drawRect(glyph.adjusted(2, 2, -2, -2));
        }
        QFont face(index.data().toString());
        face.setPixelSize(16);
        painter->setFont(face);
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                              : option.palette.text().color());
        // The text starts 23 pixels in, clear of the glyph, which takes up pixels 2 to 14.
        painter->drawText(option.rect.adjusted(15 + 2 + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data().toString());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QFont arial("Arial");
        arial.setPixelSize(16);
        // The height comes from one fixed font, so rows stay equally tall whatever face each is
        // drawn in.
        return {QStyledItemDelegate::sizeHint(option, index).width(), QFontMetrics(arial).height()};
    }
};

} // namespace

TKXFontComboBox::TKXFontComboBox(QWidget* parent) : TCustomComboBox97(parent) {
    setEditable(true);
    // A typed name must not become a list entry; SetFontName keeps an unknown one as text only.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(18);
    setItemDelegate(new FontItemDelegate(this));
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] { SetFontName(FontName()); });
    // A virtual call made during construction runs this class's Reset, not an override in a
    // derived class.
    Reset();
}

void TKXFontComboBox::Reset() {
    // Clearing and filling the list moves the current index, which would otherwise be reported as
    // font changes.
    FUpdating = true;
    clear();
    std::set<QString> seen;
    QStringList families = QFontDatabase::families() + FontAliasFamilies();
    families.sort(Qt::CaseInsensitive);
    for (const QString& family : families) {
        // A name can be both an installed family and an alias; names that differ only in case
        // count as one, and the first in sort order stays.
        if (!seen.insert(family.toLower()).second) continue;
        const int type = FontTypeOf(family);
        if (!Passes(family, type, FOptions)) continue;
        addItem(family);
        setItemData(count() - 1, type, FontTypeRole);
    }
    view()->setMinimumWidth(240);
    setCurrentIndex(-1);
    FUpdating = false;
}

void TKXFontComboBox::Rebuild() {
    // Taken first, because Reset leaves nothing selected. Setting it again brings back even a name
    // that the new options filter out, as plain text.
    const AnsiString name = FontName();
    Reset();
    SetFontName(name);
}

void TKXFontComboBox::SetDevice(TFontDevice value) {
    if (std::exchange(FDevice, value) != value) Rebuild();
}

void TKXFontComboBox::SetOptions(TFontListOptions value) {
    if (std::exchange(FOptions, value) != value) Rebuild();
}

void TKXFontComboBox::SetTrueTypeOnly(bool value) {
    // Changes this one bit and keeps the other options; SetOptions rebuilds the list only if the
    // value really differs.
    SetOptions(value ? FOptions | (1 << kxfoTrueTypeOnly) : FOptions & ~(1 << kxfoTrueTypeOnly));
}

AnsiString TKXFontComboBox::FontName() const {
    return cp936::FromUnicode(currentText());
}

void TKXFontComboBox::SetFontName(const AnsiString& value) {
    const int index = findText(cp936::ToUnicode(value), Qt::MatchFixedString);
    FUpdating = true;
    setCurrentIndex(index);
    // Selecting index -1 clears the text, so an unknown name has to be written after it.
    if (index < 0) setEditText(cp936::ToUnicode(value));
    FUpdating = false;
    // Called once the index and the text are both final, so OnChange sees the finished name and
    // runs at most once.
    Changed();
}

int TKXFontComboBox::FontType(int index) const {
    return itemData(index, FontTypeRole).toInt();
}

void TKXFontComboBox::Changed() {
    if (FUpdating) return;
    const AnsiString name = FontName();
    if (name == FLastName) return;
    // Stored before the callback, so a handler that sets the same name again does not cause
    // another call.
    FLastName = name;
    if (OnChange) OnChange(this);
}
