#pragma once
// The paragraph ruler over a rich-text edit: an inch scale of the edit's width and three
// markers (first-line, left and right indent) that the user drags to set the current
// paragraph's indents, with a guide line through the edit while dragging.
#include "platform/rtl/ansi_string.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QTextEdit;

// A small picture control; naming a bitmap sizes the control to it.
class TKXTrackIcon : public QWidget {
    Q_OBJECT
  public:
    explicit TKXTrackIcon(QWidget* parent = nullptr);
    const AnsiString& BitmapName() const { return FBitmapName; }
    void SetBitmapName(const AnsiString& name);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AnsiString FBitmapName;
};

// A paragraph's indents in points: the first line from the left edge, the other lines from the
// first line, and the right edge.
struct TKXParagraphIndents {
    int FirstIndent = 0;
    int LeftIndent = 0;
    int RightIndent = 0;
};
TKXParagraphIndents KXParagraphIndents(const QTextEdit& edit);
void KXSetParagraphIndents(QTextEdit& edit, const TKXParagraphIndents& indents);

class TKXRuler : public QWidget {
    Q_OBJECT
  public:
    explicit TKXRuler(QWidget* parent = nullptr);

    void SetRichEdit(QTextEdit* edit);
    QTextEdit* RichEdit() const { return FRichEdit; }
    TKXTrackIcon* FirstInd() const { return FFirstInd; }
    TKXTrackIcon* LeftInd() const { return FLeftInd; }
    TKXTrackIcon* RightInd() const { return FRightInd; }
    // Places the markers at the current paragraph's indents.
    void UpdateIndents();
    // After a drag changed the indents; Sender is the rich edit.
    std::function<void(QObject* Sender)> OnIndChanged;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Points to ruler x and back, from the left (or right) of the edit's text area.
    int IndentToRuler(int points, bool fromRight) const;
    int RulerToIndent(int x, bool fromRight) const;
    int TextLeft() const;
    int TextRight() const;
    void MarkerMouse(TKXTrackIcon* marker, QEvent* event);
    void MoveGuide(int rulerX);
    void Dropped(TKXTrackIcon* marker);

    QPointer<QTextEdit> FRichEdit;
    TKXTrackIcon* FFirstInd;
    TKXTrackIcon* FLeftInd;
    TKXTrackIcon* FRightInd;
    QWidget* FGuide = nullptr;
    bool FDragging = false;
    int FPixelsPerInch = 96;
};
