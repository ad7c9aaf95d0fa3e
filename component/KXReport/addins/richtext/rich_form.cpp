/*
 * Edits rich text in a modal window and converts it from and to RTF, with a second dialog for
 * paragraph settings. ShowEditor loads a view's text through SetText, and GetText writes the
 * result back between the designer's BeforeChange and AfterChange. Editing commands act on the
 * editor's QTextDocument; signals then lead to SelectionChanged, which brings the tool bars in
 * line with the caret, and to TextChanged, which refreshes the undo items and the modified mark.
 * FUpdating keeps that refresh from being taken for user input, and LastAction supplies the label
 * for the undo and redo texts.
 */
#include "addins/richtext/rich_form.h"
#include "core/base/file_names.h"

#include "addins/richtext/rich_text.h"
#include "addins/richtext/rich_view.h"
#include "addins/richtext/rtf_reader.h"
#include "addins/richtext/rtf_writer.h"
#include "core/base/font_sizes.h"
#include "core/base/resource_manager.h"
#include "core/export/report_designer.h"
#include "designer/controls/font_combo.h"
#include "designer/controls/ruler.h"
#include "output/controls/popup_window.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString Text(int number) {
    // KXLoadText delivers code page 936 bytes, while Qt needs Unicode.
    return cp936::ToUnicode(KXLoadText(number));
}

// The tool buttons' 16 x 16 glyphs, drawn here: a symbol or letters, or lines for alignment.
QIcon Glyph(const QString& symbol, int fontStyle = 0) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(symbol.size() > 1 ? 10 : 13);
    font.setBold(fontStyle == 1);
    font.setItalic(fontStyle == 2);
    font.setUnderline(fontStyle == 3);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, symbol);
    return QIcon(pixmap);
}

QIcon AlignGlyph(Qt::Alignment alignment) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int i = 0; i < 5; ++i) {
        // Long and short lines alternate, 14 and 8 pixels wide, three rows apart from y = 2 to y =
        // 14. A short line starts at x = 1 when left-aligned, at 15 - 8 = 7 when right-aligned and
        // at (16 - 8) / 2 = 4 otherwise.
        const int width = i % 2 ? 8 : 14;
        const int left = alignment == Qt::AlignLeft    ? 1
                         : alignment == Qt::AlignRight ? 15 - width
                                                       : (16 - width) / 2;
        painter.fillRect(left, 2 + i * 3, width, 1, Qt::black);
    }
    return QIcon(pixmap);
}

} // namespace

// --- the editor -----------------------------------------------------------------------------------

void TKXRichEditor::keyPressEvent(QKeyEvent* event) {
    // The label is set before the base class edits the text, because that edit signals
    // TextChanged, which puts LastAction into the undo item. Keys without printable text, such as
    // Enter or the arrows, leave the label as it was.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        LastAction = "delete";
    else if (!event->text().isEmpty() && event->text()[0].isPrint())
        LastAction = "typing";
    QTextEdit::keyPressEvent(event);
}

void TKXRichEditor::dropEvent(QDropEvent* event) {
    // Set before the base call, which hands the dropped data to insertFromMimeData; that method
    // keeps this label instead of writing paste.
    LastAction = "drag and drop";
    QTextEdit::dropEvent(event);
}

// QTextEdit by itself does not accept bare image data, so insertFromMimeData would not be reached
// for it.
bool TKXRichEditor::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

// Pictures are added to the document under a name of their own and placed at the caret.
void TKXRichEditor::insertFromMimeData(const QMimeData* source) {
    if (LastAction != "drag and drop") LastAction = "paste";
    // A source that announces an image but yields a null one goes to the base class like other
    // data.
    const QImage image = source->hasImage() ? qvariant_cast<QImage>(source->imageData()) : QImage();
    if (image.isNull()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // The counter goes up before each use, so two pastes get different names and the second does
    // not replace the first one's resource.
    const QString name = QString("%1:pasted%2").arg(KXRtfPictureScheme).arg(++FPictures);
    document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(image.width());
    format.setHeight(image.height());
    textCursor().insertImage(format);
}

// --- the form ---------------------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXRichForm, TObject)

TKXRichForm::TKXRichForm(QWidget* parent) : QDialog(parent) {
    // The order matters. The tool bars have to exist before the layout takes them, the menu bar
    // before BuildMenus looks it up among the form's children, and both sets of actions before the
    // signals are connected and NewFile runs, because SelectionChanged and TextChanged use several
    // of them without null checks.
    setWindowTitle(Text(48380));
    FFileName = Text(47209);
    resize(610, 420);
    SetDialogFont(*this, KXLoadText);
    FEditor = new TKXRichEditor(this);
    FEditor->setTabChangesFocus(true);
    FEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FEditor->document()->setDocumentMargin(6);
    FRuler = new TKXRuler(this);
    FRuler->SetRichEdit(FEditor);
    FPosition = new QLabel(this);
    FModified = new QLabel(this);
    auto* status = new QStatusBar(this);
    status->addWidget(FPosition, 1);
    status->addWidget(FModified, 1);
    BuildToolBars();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menus = new QMenuBar(this);
    layout->setMenuBar(menus);
    layout->addWidget(FTools);
    layout->addWidget(FFormat);
    layout->addWidget(FRuler);
    layout->addWidget(FEditor, 1);
    layout->addWidget(status);
    BuildMenus();
    connect(FEditor, &QTextEdit::cursorPositionChanged, this, &TKXRichForm::SelectionChanged);
    connect(FEditor, &QTextEdit::selectionChanged, this, &TKXRichForm::SelectionChanged);
    connect(FEditor->document(), &QTextDocument::contentsChanged, this, &TKXRichForm::TextChanged);
    // Undo can become available or unavailable without a change of text, for example when SetText
    // clears the stacks.
    connect(FEditor->document(), &QTextDocument::undoAvailable, this, &TKXRichForm::TextChanged);
    FRuler->OnIndChanged = [this](QObject*) { SelectionChanged(); };
    NewFile();
}

// Finds only actions made by AddAction; the tool-bar buttons are not in the map, and an unknown
// number gives null.
QAction* TKXRichForm::Action(int textNumber) const {
    const auto found = FActions.find(textNumber);
    return found == FActions.end() ? nullptr : found->second;
}

// The action is added to the form itself as well as to the caller's menu, so that its shortcut
// belongs to the form. FActions keeps the first action of a number, since emplace does not replace
// an entry; a second action under the same number could not be found through Action.
QAction* TKXRichForm::AddAction(int textNumber, std::function<void()> handler, const QKeySequence& key) {
    auto* action = new QAction(Text(textNumber), this);
    action->setToolTip(Text(textNumber));
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, [handler] { handler(); });
    addAction(action);
    FActions.emplace(textNumber, action);
    return action;
}

void TKXRichForm::BuildToolBars() {
    FTools = new QToolBar(this);
    // These buttons are not entered in FActions. SelectionChanged recognises the cut and copy
    // buttons by their tool tips, so a tool tip has to remain the plain text of its number.
    auto tool = [this](int number, const QString& glyph, const std::function<void()>& handler) {
        QAction* action = FTools->addAction(Glyph(glyph), Text(number), handler);
        action->setToolTip(Text(number));
        return action;
    };
    tool(45155, "\u2610", [this] { NewFile(); });
    tool(45561, "\u25B1", [this] { Open(); });
    tool(45562, "\u25A3", [this] { Save(); });
    tool(45582, "\u2315", [this] { Find(false); });
    tool(45091, "\u2702", [this] {
        FEditor->LastAction = "cut";
        FEditor->cut();
    });
    tool(45092, "\u2750", [this] { FEditor->copy(); });
    tool(45093, "\u25A4", [this] { FEditor->paste(); });
    tool(45094, "\u21B6", [this] { FEditor->undo(); });
    tool(45095, "\u21B7", [this] { FEditor->redo(); });
    tool(45575, "[f]", [this] { InsertExpression(); });
    tool(45573, "\u2713", [this] { accept(); });
    tool(45574, "\u2717", [this] { reject(); });

    FFormat = new QToolBar(this);
    FFontName = new TKXFontComboBox(FFormat);
    FFontName->setFixedWidth(150);
    FFontName->OnChange = [this](QObject*) {
        // SelectionChanged also writes the caret's font into this box; the check keeps that from
        // being applied as the user's choice.
        if (FUpdating) return;
        QTextCharFormat format;
        const QString name = cp936::ToUnicode(FFontName->FontName());
        format.setFontFamilies({name});
        MergeFormat(format);
    };
    FFormat->addWidget(FFontName);
    FSize = new QComboBox(FFormat);
    FSize->setEditable(true);
    FSize->setFixedWidth(59);
    FSize->setMaxVisibleItems(12);
    const auto& names = KXFontSizeNames();
    // The first KXChineseSizeCount names are skipped unless the user interface is Chinese.
    for (size_t i = KXChineseUI() ? 0 : KXChineseSizeCount; i < names.size(); ++i)
        FSize->addItem(cp936::ToUnicode(names[i]));
    connect(FSize, &QComboBox::textActivated, this, [this] {
        if (FUpdating) return;
        // Zero means no usable size and is ignored. A positive result is taken as points, a
        // negative one as pixels at 96 per inch: -16 gives 16 * 72 / 96 = 12 points.
        const int size = KXGetFontSize(*FSize);
        if (size == 0) return;
        QTextCharFormat format;
        format.setFontPointSize(size > 0 ? size : -size * 72.0 / 96.0);
        MergeFormat(format);
    });
    FFormat->addWidget(FSize);
    FColor = new TKXColorPickerButton(FFormat);
    FColor->SetColorType(kxptFont);
    // SelectionChanged does not write to the two colour buttons, so their handlers do without the
    // FUpdating check.
    FColor->OnColorChange = [this](QObject*) {
        QTextCharFormat format;
        format.setForeground(ColorToQColor(FColor->CurrentColor()));
        MergeFormat(format);
    };
    FFormat->addWidget(FColor);
    FBackground = new TKXColorPickerButton(FFormat);
    FBackground->SetColorType(kxptFill);
    FBackground->OnColorChange = [this](QObject*) {
        QTextCharFormat format;
        format.setBackground(ColorToQColor(FBackground->CurrentColor()));
        MergeFormat(format);
    };
    FFormat->addWidget(FBackground);
    // The toggled signal comes from setChecked as well as from a click. The check of FUpdating
    // lets SelectionChanged set the buttons without formatting the text at the caret.
    auto toggle = [this](int number, const QIcon& glyph, const std::function<void(bool)>& handler) {
        QAction* action = FFormat->addAction(glyph, Text(number));
        action->setToolTip(Text(number));
        action->setCheckable(true);
        connect(action, &QAction::toggled, this, [this, handler](bool on) {
            if (!FUpdating) handler(on);
        });
        return action;
    };
    FBold = toggle(45564, Glyph("B", 1), [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        MergeFormat(f);
    });
    FItalic = toggle(45565, Glyph("I", 2), [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        MergeFormat(f);
    });
    FUnderline = toggle(45569, Glyph("U", 3), [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        MergeFormat(f);
    });
    // In the exclusive group below, choosing one button also switches the former one off; only the
    // one going on may set the alignment.
    FLeft = toggle(45566, AlignGlyph(Qt::AlignLeft), [this](bool on) {
        if (on) SetAlignment(Qt::AlignLeft);
    });
    FCenter = toggle(45567, AlignGlyph(Qt::AlignHCenter), [this](bool on) {
        if (on) SetAlignment(Qt::AlignHCenter);
    });
    FRight = toggle(45568, AlignGlyph(Qt::AlignRight), [this](bool on) {
        if (on) SetAlignment(Qt::AlignRight);
    });
    auto* group = new QActionGroup(this);
    for (QAction* a : {FLeft, FCenter, FRight})
        group->addAction(a);
    FBullets = toggle(45570, Glyph("\u2022\u2261"), [this](bool on) { SetBullets(on); });
    // Superscript and subscript are two values of one property, so choosing one ends the other,
    // and SelectionChanged then releases the other button. Switching either off returns the text
    // to the normal position.
    auto vertical = [this](QTextCharFormat::VerticalAlignment align, bool on) {
        QTextCharFormat f;
        f.setVerticalAlignment(on ? align : QTextCharFormat::AlignNormal);
        MergeFormat(f);
        SelectionChanged();
    };
    FSuper = toggle(45580, Glyph("x\u00B2"),
                    [vertical](bool on) { vertical(QTextCharFormat::AlignSuperScript, on); });
    FSub = toggle(45581, Glyph("x\u2082"),
                  [vertical](bool on) { vertical(QTextCharFormat::AlignSubScript, on); });
}

void TKXRichForm::BuildMenus() {
    auto* bar = findChild<QMenuBar*>();
    QMenu* file = bar->addMenu(Text(45154));
    file->addAction(AddAction(
        45155, [this] { NewFile(); }, QKeySequence("Ctrl+N")));
    file->addAction(AddAction(
        45156, [this] { Open(); }, QKeySequence("Ctrl+O")));
    file->addAction(AddAction(45188, [this] { SaveAs(); }));
    file->addAction(AddAction(
        45159, [this] { Print(); }, QKeySequence("Ctrl+P")));
    file->addAction(AddAction(
        45162, [this] { accept(); }, QKeySequence("Alt+X")));
    QMenu* edit = bar->addMenu(Text(45163));
    edit->addAction(FUndo = AddAction(
                        45164, [this] { FEditor->undo(); }, QKeySequence("Ctrl+Z")));
    edit->addAction(FRedo = AddAction(
                        45165, [this] { FEditor->redo(); }, QKeySequence("Ctrl+Y")));
    edit->addAction(AddAction(
        45166,
        [this] {
            FEditor->LastAction = "cut";
            FEditor->cut();
        },
        QKeySequence("Ctrl+X")));
    edit->addAction(AddAction(
        45167, [this] { FEditor->copy(); }, QKeySequence("Ctrl+C")));
    edit->addAction(AddAction(
        45168, [this] { FEditor->paste(); }, QKeySequence("Ctrl+V")));
    edit->addAction(AddAction(45572, [this] { FEditor->paste(); }));
    edit->addAction(AddAction(
        45170, [this] { FEditor->selectAll(); }, QKeySequence("Ctrl+A")));
    edit->addAction(AddAction(
        45582, [this] { Find(false); }, QKeySequence("Ctrl+F")));
    edit->addAction(AddAction(
        45583, [this] { Find(true); }, QKeySequence("F3")));
    edit->addAction(AddAction(
        45584, [this] { Replace(); }, QKeySequence("Ctrl+H")));
    edit->addAction(AddAction(
        45585, [] {}, QKeySequence("Alt+Return")));
    QMenu* insert = bar->addMenu(Text(45586));
    // Embedded documents have no servers here: an object goes in as its picture.
    insert->addAction(AddAction(45587, [this] { InsertPicture(); }));
    insert->addAction(AddAction(45588, [this] { InsertPicture(); }));
    insert->addAction(AddAction(45575, [this] { InsertExpression(); }));
    QMenu* format = bar->addMenu(Text(45589));
    format->addAction(AddAction(45576, [this] { FormatFont(); }));
    format->addAction(AddAction(45852, [this] { FormatParagraph(); }));
    // The editor copies: these must not also fire as the form's shortcuts.
    for (int number : {45166, 45167, 45168, 45170, 45164, 45165})
        Action(number)->setShortcutContext(Qt::WidgetShortcut);
}

// Loading does not count as an edit. The undo stacks are emptied so that the user cannot undo back
// to the empty document, and the modified flag is cleared after the changes made by the load,
// because ShowEditor later decides by it.
void TKXRichForm::SetText(const TJvRichEdit& text) {
    FEditor->document()->clear();
    KXReadRtf(text.Rtf(), *FEditor->document());
    FEditor->document()->setDocumentMargin(6);
    FEditor->document()->clearUndoRedoStacks();
    FEditor->document()->setModified(false);
    TextChanged();
}

// Writes from a copy taken by KXCopyRange from position 0, so the editor's own document and its
// undo history stay as they are.
void TKXRichForm::GetText(TJvRichEdit& text) const {
    QTextDocument copy;
    KXCopyRange(*FEditor->document(), 0, copy);
    text.LoadRtf(KXWriteRtf(copy));
}

// A result other than mrOk leaves the view alone and gives false. With mrOk and a clear modified
// flag the answer is true, but neither the view's text nor the designer is touched. Otherwise the
// text is replaced between BeforeChange and AfterChange, which are left out when the view has no
// report or no open designer.
bool TKXRichForm::ShowEditor(TKXRichView& view) {
    FView = &view;
    SetText(view.RichEdit());
    if (ShowModalDialog(*this) != mrOk) return false;
    if (!FEditor->document()->isModified()) return true;
    TKXViewDesigner* designer = view.Report() ? view.Report()->Designer() : nullptr;
    if (designer) designer->BeforeChange();
    GetText(view.RichEdit());
    if (designer) designer->AfterChange();
    return true;
}

// --- following the caret ------------------------------------------------------------------------

void TKXRichForm::SelectionChanged() {
    // While this is set, the handlers of the font, size and toggle controls return without
    // formatting. It has to stay set until the last control is written and is cleared only at the
    // end, so an early return added in between would leave those controls dead.
    FUpdating = true;
    const QTextCursor cursor = FEditor->textCursor();
    const QTextCharFormat f = cursor.charFormat();
    FBold->setChecked(f.fontWeight() >= QFont::Bold);
    FItalic->setChecked(f.fontItalic());
    FUnderline->setChecked(f.fontUnderline());
    FSuper->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    FSub->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    FBullets->setChecked(cursor.currentList() != nullptr);
    // Text without a family or a size of its own shows those of the document's default font.
    const QStringList families = f.fontFamilies().toStringList();
    FFontName->SetFontName(cp936::FromUnicode(families.isEmpty() ? FEditor->document()->defaultFont().family()
                                                                 : families.first()));
    const double points =
        f.fontPointSize() > 0 ? f.fontPointSize() : FEditor->document()->defaultFont().pointSizeF();
    // The first number is the size in pixels at 96 per inch, made negative, and the second is in
    // points: 12 points give -16 and 12. The size box's handler follows the same sign rule.
    KXShowFontSize(*FSize, -int(std::lround(points * 96 / 72)), int(std::lround(points)));
    // Centre is tested first, then right; anything else, justified text included, shows as left.
    const Qt::Alignment align = cursor.blockFormat().alignment();
    (align & Qt::AlignHCenter ? FCenter : align & Qt::AlignRight ? FRight : FLeft)->setChecked(true);
    FRuler->UpdateIndents();
    const QTextBlock block = cursor.block();
    // Both count from 1. A line here is a paragraph of the document, so wrapped lines do not add
    // to it.
    const int line = block.blockNumber() + 1, column = cursor.positionInBlock() + 1;
    FPosition->setText(QString::asprintf("行: %3d  列: %3d", line, column));
    const bool selection = cursor.hasSelection();
    // Numbers without an entry in FActions give null and are skipped; the tool bar's cut and copy
    // buttons are handled by the loop after this one.
    for (int number : {45091, 45092, 45166, 45167, 45572})
        if (QAction* a = Action(number)) a->setEnabled(selection);
    for (QAction* a : FTools->actions())
        if (a->toolTip() == Text(45091) || a->toolTip() == Text(45092)) a->setEnabled(selection);
    Action(45585)->setEnabled(selection && cursor.charFormat().isImageFormat());
    FUpdating = false;
}

// Runs on the document's signals and is also called directly after each setModified, which does
// not raise the signals connected here. The label of the last action is shown only while there is
// something to undo or redo.
void TKXRichForm::TextChanged() {
    QTextDocument* document = FEditor->document();
    FModified->setText(document->isModified() ? "修改" : "");
    FUndo->setEnabled(document->isUndoAvailable());
    FUndo->setText("取消(&U) " + (document->isUndoAvailable() ? FEditor->LastAction : QString()));
    FRedo->setEnabled(document->isRedoAvailable());
    FRedo->setText("重复(&R) " + (document->isRedoAvailable() ? FEditor->LastAction : QString()));
}

// A selection takes the format at once; without one, the format waits for the text typed next,
// as in word processors.
void TKXRichForm::MergeFormat(const QTextCharFormat& format) {
    // Cleared before the merge, because the merge can signal TextChanged, which would show the
    // previous action's label for a formatting step.
    FEditor->LastAction.clear();
    FEditor->mergeCurrentCharFormat(format);
}

void TKXRichForm::SetAlignment(Qt::Alignment alignment) {
    FEditor->setAlignment(alignment);
}

void TKXRichForm::SetBullets(bool on) {
    QTextCursor cursor = FEditor->textCursor();
    if (on && !cursor.currentList()) {
        cursor.createList(QTextListFormat::ListDisc);
    } else if (!on) {
        // Taking a paragraph out of a list moves the list's indent to the paragraph, so the indent
        // is set to 0. The block format is read after the removal, because one read before would
        // still name the list and put the paragraph back.
        if (QTextList* list = cursor.currentList()) list->remove(cursor.block());
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
    }
}

// --- files ------------------------------------------------------------------------------------------

void TKXRichForm::NewFile() {
    // This text stands for a document that has no file yet: Save compares FFileName with it and
    // then asks for a name.
    FFileName = Text(47209);
    FEditor->clear();
    // An earlier OpenFile may have made the editor read-only.
    FEditor->setReadOnly(false);
    FEditor->document()->setDefaultFont(FEditor->font());
    FEditor->document()->setModified(false);
    TextChanged();
}

// An exception while reading leaves FFileName and the read-only state as they were. The modified
// flag is cleared after the load, since filling the document can set it.
void TKXRichForm::OpenFile(const QString& fileName, bool readOnly) {
    KXReadRtf(KXReadRichFile(cp936::FromUnicode(fileName)), *FEditor->document());
    FEditor->document()->setDocumentMargin(6);
    FFileName = fileName;
    FEditor->setReadOnly(readOnly);
    FEditor->document()->setModified(false);
    TextChanged();
}

// The RTF is complete before the file is written, and the name and the modified flag change only
// after the write. An exception on the way leaves both as they were, so Save still aims at the
// former file.
void TKXRichForm::SaveFile(const QString& fileName) {
    QTextDocument copy;
    KXCopyRange(*FEditor->document(), 0, copy);
    const QByteArray rtf = KXWriteRtf(copy);
    KXWriteWholeStream(cp936::FromUnicode(fileName),
                       [&rtf](TStream& file) { file.WriteBuffer(rtf.constData(), rtf.size()); });
    FFileName = fileName;
    FEditor->document()->setModified(false);
    TextChanged();
}

void TKXRichForm::Open() {
    const QString filter = Text(47218) + "(*.rtf)|*.rtf|" + Text(47212) + "(*.txt)|*.txt";
    QFileDialog dialog(this, QString(), QApplication::applicationDirPath(), filter.split('|').at(0));
    dialog.setNameFilters({Text(47218) + "(*.rtf)", Text(47212) + "(*.txt)"});
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return;
    OpenFile(dialog.selectedFiles().first(), false);
}

void TKXRichForm::Save() {
    if (FFileName == Text(47209))
        SaveAs();
    else
        SaveFile(FFileName);
}

void TKXRichForm::SaveAs() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({Text(47218) + "(*.rtf)"});
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return;
    SaveFile(dialog.selectedFiles().first());
}

void TKXRichForm::Print() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (ShowModalDialog(dialog) != mrOk) return;
    printer.setDocName(FFileName);
    FEditor->print(&printer);
}

// --- search -----------------------------------------------------------------------------------------

void TKXRichForm::Find(bool again) {
    // With again set, the last text is searched for without asking, unless there is none yet.
    // Cancelling the dialog keeps the former text.
    QString& searched = FSearched;
    if (!again || searched.isEmpty()) {
        QInputDialog dialog(this);
        dialog.setLabelText(Text(45582));
        dialog.setTextValue(FEditor->textCursor().selectedText());
        if (ShowModalDialog(dialog) != mrOk) return;
        searched = dialog.textValue();
    }
    // The search runs forward from the caret and does not wrap round, so text that occurs only
    // before the caret is reported as not found.
    if (!FEditor->find(searched))
        QMessageBox::warning(this, windowTitle(), Text(48371).arg(searched));
}

void TKXRichForm::Replace() {
    QInputDialog find(this);
    find.setLabelText(Text(45584));
    find.setTextValue(FEditor->textCursor().selectedText());
    if (ShowModalDialog(find) != mrOk) return;
    QInputDialog with(this);
    with.setLabelText(Text(45584));
    if (ShowModalDialog(with) != mrOk) return;
    // A successful find selects the match, and insertText replaces a selection, so each call
    // exchanges one occurrence after the caret.
    if (!FEditor->find(find.textValue())) {
        QMessageBox::warning(this, windowTitle(), Text(48371).arg(find.textValue()));
        return;
    }
    FEditor->textCursor().insertText(with.textValue());
}

// --- inserting ----------------------------------------------------------------------------------------

void TKXRichForm::InsertPicture() {
    QFileDialog dialog(this);
    dialog.setNameFilters({Text(47216) + " (*.bmp *.ico *.wmf *.emf *.jpg *.png)", Text(47221) + " (*.*)"});
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return;
    const QImage image(dialog.selectedFiles().first());
    if (image.isNull()) return;
    // The picture goes through the clipboard so that insertFromMimeData names and places it like a
    // pasted one. This replaces whatever the user had on the clipboard.
    QApplication::clipboard()->setImage(image);
    FEditor->LastAction = "paste";
    FEditor->paste();
}

void TKXRichForm::InsertExpression() {
    // Without a current designer, or when it gives back an empty expression, the text stays
    // unchanged.
    if (!KXCurrentDesigner) return;
    AnsiString expression;
    KXCurrentDesigner->InsertExpression(FView, expression);
    if (expression.empty()) return;
    FEditor->textCursor().insertText(cp936::ToUnicode(expression));
}

void TKXRichForm::FormatFont() {
    QFontDialog dialog(FEditor->currentFont(), this);
    if (ShowModalDialog(dialog) != mrOk) return;
    QTextCharFormat format;
    format.setFont(dialog.selectedFont());
    MergeFormat(format);
}

void TKXRichForm::FormatParagraph() {
    TKXParaFormatDlg dialog(this);
    dialog.SetFormat(FEditor->textCursor().blockFormat());
    if (ShowModalDialog(dialog) != mrOk) return;
    QTextCursor cursor = FEditor->textCursor();
    // Starting from the present format keeps settings the dialog does not offer, such as tab
    // stops. With a selection, setBlockFormat reaches every paragraph in it.
    QTextBlockFormat format = cursor.blockFormat();
    dialog.ApplyTo(format);
    cursor.setBlockFormat(format);
    // The caret has not moved, so the ruler and the alignment buttons are refreshed here.
    SelectionChanged();
}

// --- the paragraph dialog ----------------------------------------------------------------------------

namespace {

QSpinBox* AddNumber(QGridLayout& grid, int row, int textNumber, QWidget* parent, int step = 1) {
    auto* label = new QLabel(Text(textNumber), parent);
    auto* spin = new QSpinBox(parent);
    spin->setRange(-9999, 9999);
    spin->setSingleStep(step);
    label->setBuddy(spin);
    grid.addWidget(label, row, 0);
    grid.addWidget(spin, row, 1);
    return spin;
}

// The dialog shows points while the document holds pixels at 96 per inch: 16 pixels are 12 points.
// Rounding to whole points can shift a value on the way there and back: 15 pixels give 11 points,
// which give about 14.67 pixels.
int Points(double pixels) {
    return int(std::lround(pixels * 0.75));
}

double Pixels(int points) {
    return points * 4.0 / 3.0;
}

} // namespace

TKXParaFormatDlg::TKXParaFormatDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(45853));
    resize(393, 216);
    SetDialogFont(*this, KXLoadText);
    auto* indents = new QGroupBox(Text(45840), this);
    auto* indentGrid = new QGridLayout(indents);
    LeftIndent = AddNumber(*indentGrid, 0, 45841, indents);
    RightIndent = AddNumber(*indentGrid, 1, 45842, indents);
    FirstIndent = AddNumber(*indentGrid, 2, 45843, indents);
    auto* align = new QGroupBox(Text(45844), this);
    auto* alignBox = new QVBoxLayout(align);
    Alignment = new QButtonGroup(this);
    // The ids are 0 left, 1 right and 2 centred; SetFormat and ApplyTo rely on this order.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(Text(45845 + i), align);
        Alignment->addButton(button, i);
        alignBox->addWidget(button);
    }
    auto* spacing = new QGroupBox(Text(45848), this);
    auto* spacingGrid = new QGridLayout(spacing);
    SpaceBefore = AddNumber(*spacingGrid, 0, 45849, spacing);
    SpaceAfter = AddNumber(*spacingGrid, 1, 45850, spacing);
    LineSpacing = AddNumber(*spacingGrid, 2, 45851, spacing, 5);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Text(47000), QDialogButtonBox::AcceptRole);
    buttons->addButton(Text(47001), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(indents, 0, 0);
    grid->addWidget(align, 0, 1);
    grid->addWidget(spacing, 0, 2);
    grid->addWidget(buttons, 1, 0, 1, 3);
}

// The first-line field is measured from the same edge as the left indent, not from the indent
// itself: a left margin of 40 pixels with a text indent of 20 shows 30 and 45 points. A line
// spacing of 0 stands for every line-height type other than MinimumHeight.
void TKXParaFormatDlg::SetFormat(const QTextBlockFormat& format) {
    FirstIndent->setValue(Points(format.leftMargin() + format.textIndent()));
    LeftIndent->setValue(Points(format.leftMargin()));
    RightIndent->setValue(Points(format.rightMargin()));
    SpaceBefore->setValue(Points(format.topMargin()));
    SpaceAfter->setValue(Points(format.bottomMargin()));
    const bool atLeast = format.lineHeightType() == QTextBlockFormat::MinimumHeight;
    LineSpacing->setValue(atLeast ? Points(format.lineHeight()) : 0);
    const Qt::Alignment a = format.alignment();
    Alignment->button(a & Qt::AlignHCenter ? 2 : a & Qt::AlignRight ? 1 : 0)->setChecked(true);
}

// Reverses SetFormat: with 30 and 45 points the text indent is 45 - 30 = 15 points, which is 20
// pixels. A first line that starts left of the left indent gives a negative text indent, a hanging
// indent.
void TKXParaFormatDlg::ApplyTo(QTextBlockFormat& format) const {
    format.setLeftMargin(Pixels(LeftIndent->value()));
    format.setTextIndent(Pixels(FirstIndent->value() - LeftIndent->value()));
    format.setRightMargin(Pixels(RightIndent->value()));
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    // checkedId is -1 when no button is chosen; the clamp turns that into left.
    format.setAlignment(aligns[std::clamp(Alignment->checkedId(), 0, 2)]);
    format.setTopMargin(Pixels(SpaceBefore->value()));
    format.setBottomMargin(Pixels(SpaceAfter->value()));
    // Zero or less selects single spacing; a positive value is a minimum, so taller text still
    // gets a higher line.
    if (LineSpacing->value() <= 0)
        format.setLineHeight(100, QTextBlockFormat::SingleHeight);
    else
        format.setLineHeight(Pixels(LineSpacing->value()), QTextBlockFormat::MinimumHeight);
}
