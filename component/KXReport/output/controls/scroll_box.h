#pragma once
// The scroll box that holds the preview's draw panel: its two window scroll bars keep their
// settings in TKXScrollBar objects, which report every change of position through the box's
// one OnChange event.
#include <QAbstractScrollArea>
#include <functional>

class QScrollBar;
class TKXScrollBox;

enum TKXScrollBarKind { kxsbHorizontal, kxsbVertical };

// The window's scroll codes.
constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;

// The scroll information as the window holds it.
struct TScrollInfo {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

class TKXScrollBar {
  public:
    TKXScrollBar(TKXScrollBox* box, TKXScrollBarKind kind);

    TKXScrollBarKind Kind() const { return FKind; }
    int SmallChange = 1;
    int LargeChange = 10;
    int ThumbValue = 1;
    int Position() const { return FPosition; }
    int Range() const { return FRange; }
    int PageSize() const { return FPageSize; }
    const TScrollInfo& ScrollInfo() const { return FInfo; }

    // Clamped to 0 .. Range - PageSize; a change moves the window's bar and raises OnChange.
    void SetPosition(int pos);
    void SetRange(int value);
    void SetPageSize(int value);
    // A scroll message of the window's bar: code and, for thumb codes, the track position.
    void Scroll(int code, int trackPos = 0);

  private:
    QScrollBar* Bar() const;

    TKXScrollBox* FBox;
    TKXScrollBarKind FKind;
    int FPosition = 0;
    int FRange = 2;
    int FPageSize = 1;
    TScrollInfo FInfo;
};

using TKXScrollEvent = std::function<void(TKXScrollBar* Sender, TKXScrollBarKind Kind)>;

class TKXScrollBox : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit TKXScrollBox(QWidget* parent = nullptr);

    TKXScrollBar& HorzScrollBar() { return FHorz; }
    TKXScrollBar& VertScrollBar() { return FVert; }
    TKXScrollEvent OnChange;

  protected:
    void scrollContentsBy(int, int) override {}
    bool focusNextPrevChild(bool) override { return false; }

  private:
    void Track(TKXScrollBar& bar, QScrollBar* window, int action);

    TKXScrollBar FHorz;
    TKXScrollBar FVert;
};
