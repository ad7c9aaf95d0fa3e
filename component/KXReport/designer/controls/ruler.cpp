/*
 * Converts between a paragraph's block format, its indents in points and the positions of three
 * draggable markers. UpdateIndents carries values from the edit to the markers; a drag goes the
 * other way, from eventFilter through MarkerMouse to Dropped, which writes the format and calls
 * OnIndChanged. The edit changes only on release: while the mouse moves, just the marker and the
 * guide line follow it. Without an edit the markers can still be dragged, but nothing is stored.
 */
#include "designer/controls/ruler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

constexpr double PixelsPerPoint = 1.3333; // 96 / 72

int PointsToPixels(int points) {
    return int(points * PixelsPerPoint);
}

int PixelsToPoints(int pixels) {
    return int(pixels / PixelsPerPoint);
}

} // namespace

// --- TKXTrackIcon -----------------------------------------------------------------------------

TKXTrackIcon::TKXTrackIcon(QWidget* parent) : QWidget(parent) {}

// The markers are drawn, not loaded: a triangle pointing down or up.
void TKXTrackIcon::SetBitmapName(const AnsiString& name) {
    FBitmapName = name;
    // The size fits the triangles in paintEvent, whose corners run from 0 to 8 across and 0 to 7
    // down.
    resize(9, 8);
    update();
}

void TKXTrackIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool down = FBitmapName == "KX_RULERDOWN";
    QPolygon triangle = down ? QPolygon({{0, 0}, {8, 0}, {4, 7}}) : QPolygon({{4, 0}, {8, 7}, {0, 7}});
    painter.setPen(Qt::black);
    painter.setBrush(Qt::lightGray);
    painter.drawPolygon(triangle);
}

// --- paragraph indents ---------------------------------------------------------------------------

// The block format keeps the indents in pixels at 96 per inch, exactly: points * 4 / 3.
TKXParagraphIndents KXParagraphIndents(const QTextEdit& edit) {
    const QTextBlockFormat format = edit.textCursor().blockFormat();
    auto points = [](double pixels) { return int(std::lround(pixels * 0.75)); };
    TKXParagraphIndents indents;
    indents.FirstIndent = points(format.leftMargin() + format.textIndent());
    indents.LeftIndent = points(-format.textIndent());
    indents.RightIndent = points(format.rightMargin());
    return indents;
}

void KXSetParagraphIndents(QTextEdit& edit, const TKXParagraphIndents& indents) {
    QTextCursor cursor = edit.textCursor();
    // Starting from the current format keeps its other properties, such as the alignment. With a
    // selection, setBlockFormat gives the result to all the selected paragraphs.
    QTextBlockFormat format = cursor.blockFormat();
    format.setLeftMargin((indents.FirstIndent + indents.LeftIndent) * 4.0 / 3.0);
    format.setTextIndent(-indents.LeftIndent * 4.0 / 3.0);
    format.setRightMargin(indents.RightIndent * 4.0 / 3.0);
    cursor.setBlockFormat(format);
    edit.setTextCursor(cursor);
}

// --- TKXRuler -----------------------------------------------------------------------------------

TKXRuler::TKXRuler(QWidget* parent) : QWidget(parent) {
    setFixedHeight(26);
    FFirstInd = new TKXTrackIcon(this);
    FFirstInd->SetBitmapName("KX_RULERDOWN");
    FFirstInd->move(3, 2);
    FLeftInd = new TKXTrackIcon(this);
    FLeftInd->SetBitmapName("KX_RULERUP");
    FLeftInd->move(3, 12);
    FRightInd = new TKXTrackIcon(this);
    FRightInd->SetBitmapName("KX_RULERUP");
    FRightInd->move(475, 13);
    // The markers have no mouse handling of their own; the ruler sees their events first through
    // this filter.
    for (TKXTrackIcon* marker : {FFirstInd, FLeftInd, FRightInd})
        marker->installEventFilter(this);
}

// The ruler doesn't connect to the edit's signals, so UpdateIndents has to be called again when
// the cursor enters a paragraph with other indents.
void TKXRuler::SetRichEdit(QTextEdit* edit) {
    FRichEdit = edit;
    UpdateIndents();
}

int TKXRuler::TextLeft() const {
    if (!FRichEdit) return 0;
    const int margin = int(FRichEdit->document()->documentMargin());
    // Going through global coordinates lets the ruler and the edit sit in different parents.
    return mapFromGlobal(FRichEdit->viewport()->mapToGlobal(QPoint(margin, 0))).x();
}

int TKXRuler::TextRight() const {
    if (!FRichEdit) return width();
    const int margin = int(FRichEdit->document()->documentMargin());
    const QWidget* viewport = FRichEdit->viewport();
    return mapFromGlobal(viewport->mapToGlobal(QPoint(viewport->width() - margin, 0))).x();
}

int TKXRuler::IndentToRuler(int points, bool fromRight) const {
    return fromRight ? TextRight() - PointsToPixels(points) : TextLeft() + PointsToPixels(points);
}

// The inverse of IndentToRuler: from the right, the indent grows as x gets smaller.
int TKXRuler::RulerToIndent(int x, bool fromRight) const {
    return PixelsToPoints(fromRight ? TextRight() - x : x - TextLeft());
}

void TKXRuler::UpdateIndents() {
    if (!FRichEdit) return;
    const TKXParagraphIndents indents = KXParagraphIndents(*FRichEdit);
    // A marker points with its middle: at 9 pixels wide, half is 4, so an indent at x 100 puts the
    // marker at 96. Dropped adds the same half back.
    const int half = FFirstInd->width() / 2;
    FFirstInd->move(IndentToRuler(indents.FirstIndent, false) - half, FFirstInd->y());
    FLeftInd->move(IndentToRuler(indents.FirstIndent + indents.LeftIndent, false) - half, FLeftInd->y());
    FRightInd->move(IndentToRuler(indents.RightIndent, true) - half, FRightInd->y());
}

void TKXRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect band(6, 4, width() - 12, height() - 8);
    painter.fillRect(band, Qt::white);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(band.topLeft(), band.topRight());
    painter.drawLine(band.topLeft(), band.bottomLeft());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    painter.drawLine(band.topRight(), band.bottomRight());
    if (!FRichEdit) return;
    painter.setPen(Qt::black);
    QFont small = font();
    small.setPixelSize(8);
    painter.setFont(small);
    const int left = TextLeft();
    // Only whole inches are marked: an edit 600 pixels wide gives 588 / 96 = 6 inches, so 24
    // quarter steps. Full inches get a number, halves a longer tick and the other quarters a
    // shorter one.
    const int inches = (FRichEdit->width() - 12) / FPixelsPerInch;
    for (int quarter = 1; quarter <= inches * 4; ++quarter) {
        const int x = left + quarter * FPixelsPerInch / 4;
        if (quarter % 4 == 0) {
            painter.drawText(QRect(x - 10, band.top() + 3, 20, 10), Qt::AlignHCenter | Qt::AlignTop,
                             QString::number(quarter / 4));
        } else if (quarter % 2 == 0) {
            painter.drawLine(x, band.top() + 7, x, band.bottom() - 5);
        } else {
            painter.drawLine(x, band.top() + 8, x, band.bottom() - 7);
        }
    }
}

bool TKXRuler::eventFilter(QObject* watched, QEvent* event) {
    if (auto* marker = qobject_cast<TKXTrackIcon*>(watched); marker && marker->parent() == this)
        MarkerMouse(marker, event);
    return QWidget::eventFilter(watched, event);
}

void TKXRuler::MarkerMouse(TKXTrackIcon* marker, QEvent* event) {
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    // Move events report no button, which is 0, and the left button is 1; the comparison lets both
    // through and drops the other buttons.
    if (!mouse || mouse->button() > Qt::LeftButton) return;
    // The marker moves under the pointer during a drag, so positions are taken in the ruler's
    // coordinates, which stay put.
    const int x = marker->mapTo(this, mouse->position().toPoint()).x();
    const int half = marker->width() / 2;
    if (event->type() == QEvent::MouseButtonPress) {
        FDragging = true;
        marker->move(std::max(0, x - half), marker->y());
        MoveGuide(marker->x() + half);
    } else if (event->type() == QEvent::MouseMove && FDragging) {
        marker->move(std::clamp(x - half, 0, width() - marker->width()), marker->y());
        MoveGuide(marker->x() + half);
    } else if (event->type() == QEvent::MouseButtonRelease && FDragging) {
        FDragging = false;
        // Without an edit MoveGuide never made a guide, hence the test.
        if (FGuide) FGuide->hide();
        Dropped(marker);
    }
}

// A dotted line through the edit at the marker's place.
void TKXRuler::MoveGuide(int rulerX) {
    if (!FRichEdit) return;
    if (!FGuide) {
        FGuide = new QWidget(FRichEdit->viewport());
        FGuide->setObjectName("IndentGuide");
        FGuide->setAttribute(Qt::WA_TransparentForMouseEvents);
        FGuide->setStyleSheet("border-left: 1px dotted palette(window-text);");
    }
    const int x = FRichEdit->viewport()->mapFromGlobal(mapToGlobal(QPoint(rulerX, 0))).x();
    FGuide->setGeometry(x, 0, 1, FRichEdit->viewport()->height());
    FGuide->show();
}

void TKXRuler::Dropped(TKXTrackIcon* marker) {
    if (!FRichEdit) return;
    const int half = marker->width() / 2;
    TKXParagraphIndents indents = KXParagraphIndents(*FRichEdit);
    // FirstIndent has to be set before LeftIndent, which is measured from it.
    if (marker == FFirstInd) indents.FirstIndent = std::max(0, RulerToIndent(marker->x() + half, false));
    if (marker == FFirstInd || marker == FLeftInd)
        indents.LeftIndent =
            std::max(-indents.FirstIndent, RulerToIndent(FLeftInd->x() + half, false) - indents.FirstIndent);
    if (marker == FRightInd) indents.RightIndent = std::max(0, RulerToIndent(marker->x() + half, true));
    KXSetParagraphIndents(*FRichEdit, indents);
    if (OnIndChanged) OnIndChanged(FRichEdit);
}
