// The text search over prepared pages: each page is drawn into a metafile and its text runs
// are searched in drawing order, so a hit is exactly where the page draws the text.
#include "output/preview/preview_search.h"

#include "core/base/resource_manager.h"
#include "output/preview/preview_view.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Resource texts are code page 936 bytes, while the widgets need Unicode.
QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int Nearest(double value) {
    return int(std::nearbyint(value));
}

// A word ends at the end of the text, a carriage return, a space, a hyphen or a byte from 0x81 to
// 0xFE, the lead bytes of code page 936. A Chinese character right after a Latin word therefore
// ends it, while a comma does not. The cast matters because a plain char may be signed.
bool EndsWord(const AnsiString& text, size_t position) {
    if (position >= text.size()) return true;
    const auto c = uint8_t(text[position]);
    return c == '\r' || c == ' ' || c == '-' || (c >= 0x81 && c <= 0xFE);
}

} // namespace

// Compares bytes as they are; a caller that ignores case folds both texts first. Whole words,
// "cat" in "cats cat": the hit at 0 is followed by s, the search resumes at 3, and the hit at 5
// ends the text, so it matches. The refusal of an empty search text also keeps the loop moving, as
// an empty one would not advance it.
bool KXPreviewTextMatches(const AnsiString& text, const AnsiString& searchText, bool wholeWords) {
    if (searchText.empty()) return false;
    if (!wholeWords) return text.find(searchText) != AnsiString::npos;
    // Only the character after an occurrence is looked at; after one that fails the search goes
    // on past it.
    for (size_t from = 0;;) {
        const size_t at = text.find(searchText, from);
        if (at == AnsiString::npos) return false;
        if (EndsWord(text, at + searchText.size())) return true;
        from = at + searchText.size();
    }
}

// --- the find dialog -------------------------------------------------------------------------------

TKXPreviewSearchForm::TKXPreviewSearchForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(45000));
    SetDialogFont(*this, KXLoadText);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Text(45001), this);
    edtSearchTxt = new QLineEdit(this);
    // The buddy lets the label's shortcut key move the focus to the edit.
    label->setBuddy(edtSearchTxt);
    layout->addWidget(label);
    layout->addWidget(edtSearchTxt);
    auto* groups = new QHBoxLayout;
    auto* options = new QGroupBox(Text(45002), this);
    options->setObjectName("GroupBox1");
    auto* optionsLayout = new QVBoxLayout(options);
    chkCaseSensitive = new QCheckBox(Text(45003), options);
    chkWholewords = new QCheckBox(Text(45377), options);
    optionsLayout->addWidget(chkCaseSensitive);
    optionsLayout->addWidget(chkWholewords);
    auto* origin = new QGroupBox(Text(45004), this);
    origin->setObjectName("GroupBox2");
    auto* originLayout = new QVBoxLayout(origin);
    rdbFromFirst = new QRadioButton(Text(45005), origin);
    rdbFromCursor = new QRadioButton(Text(45006), origin);
    // The two buttons exclude each other because they share a parent box, so one of them is
    // checked from here on.
    rdbFromFirst->setChecked(true);
    originLayout->addWidget(rdbFromFirst);
    originLayout->addWidget(rdbFromCursor);
    groups->addWidget(options);
    groups->addWidget(origin);
    layout->addLayout(groups);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(Text(47000), this);
    btnCancel = new QPushButton(Text(47001), this);
    btnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    edtSearchTxt->setObjectName("edtSearchTxt");
    chkCaseSensitive->setObjectName("chkCaseSensitive");
    chkWholewords->setObjectName("chkWholewords");
    rdbFromFirst->setObjectName("rdbFromFirst");
    rdbFromCursor->setObjectName("rdbFromCursor");
    btnOK->setObjectName("btnOK");
    btnCancel->setObjectName("btnCancel");
    // The buttons close the dialog through a modal result, which Find compares with mrOk before it
    // reads the fields.
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
}

// The text of the last search is selected, so typing replaces it.
void TKXPreviewSearchForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edtSearchTxt->setFocus();
    edtSearchTxt->selectAll();
}

// --- the search ------------------------------------------------------------------------------------

void TKXVirtualPreview::Find() {
    if (!FPreviewReport || Building) return;
    TKXPreviewSearchForm form(this);
    form.edtSearchTxt->setText(cp936::ToUnicode(SearchText));
    form.chkCaseSensitive->setChecked(CaseSensitive);
    form.chkWholewords->setChecked(WholeWords);
    if (ShowModalDialog(form) != mrOk) return;
    SearchText = cp936::FromUnicode(form.edtSearchTxt->text());
    CaseSensitive = form.chkCaseSensitive->isChecked();
    WholeWords = form.chkWholewords->isChecked();
    // Here the searched text is folded, and SearchPageText folds each run the same way. The folded
    // text is what the next dialog starts with.
    if (!CaseSensitive) SearchText = AnsiUpperCase(SearchText);
    if (form.rdbFromFirst->isChecked()) {
        SearchPage = 0;
        SearchRecord = 0;
    } else if (CurrentPage != SearchPage + 1) {
        // Reached when another page than the last searched one is current: page 7 gives index 6,
        // from its first record. On the same page SearchRecord is kept, so the search goes on
        // behind the last hit.
        SearchPage = CurrentPage - 1;
        SearchRecord = 0;
    }
    FindNext();
}

void TKXVirtualPreview::FindNext() {
    // Pages may still be written while a build runs.
    if (Building) return;
    // The old highlight goes first, so it is gone as well when no further hit follows. After the
    // last page SearchPage stays past the end, and a repeated call finds nothing until the start
    // is set again.
    Found = false;
    FDrawPanel->update();
    TKXEndPages* pages = EndPages();
    if (!pages) return;
    while (SearchPage < PageCount && SearchPage < pages->Count()) {
        TKXEndPage& page = *pages->Pages(SearchPage);
        if (SearchPageText(page)) {
            ShowFound(page);
            return;
        }
        // Drawing a page for the search decodes its objects. Those of pages off the screen are
        // released at once, so a search through a long report does not pile them up.
        if (!page.PageVisible) page.FreeObjects();
        SearchRecord = 0;
        ++SearchPage;
    }
}

// The search text and its two options survive; just the hit and the starting point are reset.
void TKXVirtualPreview::ClearSearch() {
    Found = false;
    FoundPage = -1;
    SearchPage = 0;
    SearchRecord = 0;
    FDrawPanel->update();
}

// Draws the page at its unscaled screen size, so a hit's rectangle is in page pixels and can be
// scaled for any zoom later. Runs are matched one by one: a phrase the page draws in two runs is
// not found, and a run that holds the text twice counts as one hit.
bool TKXVirtualPreview::SearchPageText(TKXEndPage& page) {
    const int width = page.PageInfo.ScreenWidth, height = page.PageInfo.ScreenHeight;
    TMetafile metafile;
    metafile.SetWidth(width);
    metafile.SetHeight(height);
    {
        TMetafileCanvas canvas(&metafile, nullptr);
        const bool visible = page.PageVisible;
        // The flag is forced on for this drawing and put back, because FindNext and the panel's
        // paint decide by it which pages keep their objects.
        page.PageVisible = true;
        page.Draw(canvas, TRect{0, 0, width, height});
        page.PageVisible = visible;
    }
    for (const TRecordedText& run : metafile.TextRuns()) {
        // Records before the starting point were searched already: a hit at record 12 leaves 13
        // here for the next call.
        if (run.RecordIndex < SearchRecord) continue;
        const AnsiString text = CaseSensitive ? run.Text : AnsiUpperCase(run.Text);
        if (!KXPreviewTextMatches(text, SearchText, WholeWords)) continue;
        FoundRect = run.Bounds;
        FoundPage = SearchPage;
        // The next search on this page starts after the hit.
        SearchRecord = run.RecordIndex + 1;
        Found = true;
        return true;
    }
    return false;
}

void TKXVirtualPreview::ShowFound(TKXEndPage& page) {
    CurrentPage = SearchPage + 1;
    UpdateStatus();
    const int l = Nearest(FoundRect.Left * Scale), t = Nearest(FoundRect.Top * Scale);
    const int w = Nearest((FoundRect.Right - FoundRect.Left) * Scale);
    const int h = Nearest((FoundRect.Bottom - FoundRect.Top) * Scale);
    const TRect& r = page.PageRect;
    const int x = l + r.Left;
    const int panelWidth = FDrawPanel->width(), panelHeight = FDrawPanel->height();
    TKXScrollBar& vert = FScrollBox->VertScrollBar();
    TKXScrollBar& horz = FScrollBox->HorzScrollBar();
    // A hit below the panel's height is brought to the bottom edge: page top 10, hit 900 down and
    // 20 high, panel 600 high gives 10 + 900 + 20 - 600 = 330. Otherwise the page's top is shown
    // with a gap of 10.
    vert.SetPosition(t + 10 > panelHeight - h ? r.Top + t + h - panelHeight : r.Top - 10);
    // The hit's own left is what has to come into view: a page in a later column starts right
    // of the window, and moving by the page's left twice would carry the hit out of it again.
    horz.SetPosition(x > panelWidth - w ? x + w - panelWidth + 10 : r.Left - 10);
    // Pending events are handled before the immediate repaint. The layout is then marked valid, as
    // the panel would paint plain grey without it.
    QCoreApplication::processEvents();
    LayoutValid = true;
    FDrawPanel->repaint();
}

// Worked out anew on each call from page pixels: left 100 at scale 1.5 on a page at 10, scrolled
// by 40, gives 10 + 150 - 40 = 120. Without a hit on an existing page the result is empty, which
// PaintHighlight takes as nothing to draw.
TRect TKXVirtualPreview::FoundOnPanel() const {
    TKXEndPages* pages = EndPages();
    if (!Found || !pages || FoundPage < 0 || FoundPage >= std::min(PageCount, pages->Count())) return {};
    const TRect& r = pages->Pages(FoundPage)->PageRect;
    const int l = Nearest(FoundRect.Left * Scale), t = Nearest(FoundRect.Top * Scale);
    const int w = Nearest((FoundRect.Right - FoundRect.Left) * Scale);
    const int h = Nearest((FoundRect.Bottom - FoundRect.Top) * Scale);
    const int x = r.Left + l + OffsetX, y = r.Top + t + OffsetY;
    return {x, y, x + w, y + h};
}
