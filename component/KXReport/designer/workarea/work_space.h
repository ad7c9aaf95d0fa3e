#pragma once
// The work area: the panel on which the objects of the designer's current page are drawn
// (with the same drawing code as preview and print, at the designer's zoom), selected with the
// mouse or a rubber band, moved and resized with handles and grid snapping, inserted by drawing
// a rectangle with a palette tool, deleted, bound to a field of their band's data set through a
// drop-down list, and copied and pasted through the private clipboard format.
//
// Coordinates are pixels of the design surface at the designer's zoom, relative to the panel.
#include "designer/controls/field_drag.h"
#include "platform/graphics/types.h"
#include "platform/rtl/ansi_string.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QListWidget;
class TKXCustomDesignerForm;
class TKXView;

// The clipboard format of copied report objects.
extern const char* const KXObjectClipboardFormat;
// True when the clipboard holds copied report objects.
bool KXClipboardHoldsObjects();

// The style new memo objects take; the designers' toolbars keep it up to date.
struct TKXNewMemoStyle {
    AnsiString FontName = "Arial";
    int FontSize = 10; // points; negative: the pixel height of a Chinese size name
    int FontCharset = 1;
    uint16_t FontStyle = 0; // the stored style word: bit 0 italic, 1 bold, 2 underline, 3 strike-out
    TColor FontColor = 0;
    int HAlign = 0, VAlign = 0;
    TColor FillColor = 0x1FFFFFFF; // none
    int32_t FrameWidth = 265;      // thousandths of a millimetre
    TColor FrameColor = 0;
    bool Frames[4] = {false, false, false, false}; // left, top, right, bottom
};
extern TKXNewMemoStyle KXNewMemoStyle;

// Palette kinds besides the type codes of objects (0 memo, 1 picture, 2 sub-report, 4 calc
// memo, 6 shape, 7 outline) and the add-ins (100 + registry index).
enum : int { kxkSelectTool = -1, kxkBand = 5 };

class TKXWorkSpace : public QWidget {
    Q_OBJECT
  public:
    explicit TKXWorkSpace(TKXCustomDesignerForm* designer, QWidget* parent = nullptr);
    ~TKXWorkSpace() override;

    TKXCustomDesignerForm* Designer;
    bool BandMoved = false;
    bool DrawingSuspended = false;
    bool SelectMode = true; // the selection tool is active
    bool MouseIsDown = false;
    bool FieldDragActive = false;
    int HandleState = 0; // 0 none; 1-8 the edge of a single object being dragged
    bool RubberBand = false;
    int MinLeft = 0, MinTop = 0;
    int LastObjectIndex = -1;
    bool Moved = false;
    QPoint LastPoint;
    TKXView* DropDownObject = nullptr;
    TKXView* DropDownBand = nullptr;
    QListWidget* DropDownList = nullptr;
    // The floating rectangle (rubber band, insertion or field-drag rectangle) and the starting
    // rectangle of a multiple selection.
    TRect FloatRect{};
    TRect StartRect{};
    bool StartRectValid = false;

    // --- the palette's tools ---
    // The chosen palette kind: kxkSelectTool, a type code, kxkBand or 100 + add-in index.
    int ToolKind = kxkSelectTool;
    // Starts inserting objects of `kind`: the next rectangle drawn with the left button (or a
    // click, which gives the default size) creates one. With `keepTool` the tool stays chosen
    // after an insertion, else the selection tool comes back.
    void StartInsert(int kind, bool keepTool = false);
    // Back to the selection tool; OnToolReset tells the palette to raise its buttons.
    void SelectTool();
    std::function<void()> OnToolReset;
    // The designer's object menu, asked for by a right click (global position).
    std::function<void(const QPoint&)> OnObjectMenu;

    // --- operations ---
    void ResetState();
    void SetPageSize();
    void SnapToGrid(int& x, int& y) const;
    // Draws the objects up to `maxIndex` again (10000: all) inside `region` (null: all).
    void RedrawRegion(int maxIndex = 10000, const QRegion* region = nullptr);
    // 0 redraw the objects, 1 toggle the selection handles, 2 toggle the drag outlines.
    void ShowHandles(int kind);
    void GetMultipleSelection();
    void CopyToClipboard();
    void DeleteSelected(bool withUndo);
    // Pastes at the mouse position (or the visible top-left corner when the mouse is outside).
    // A block that cannot be read raises EReadError and changes nothing.
    void Paste();
    void PasteAt(const QPoint& mouse);
    void SelectAll();
    // A field dropped from the insert-fields window at `point`: a memo "[field]".
    void DropField(const AnsiString& field, const QPoint& point);

    // The objects of the current page; empty when none.
    std::vector<TKXView*>& Objects() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    enum class Drag { None, Moving, ResizeOne, ResizeMany, Split, Band, Insert };
    struct Remembered {
        int Left, Top, Width, Height;
    };

    void MouseDown(const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers keys);
    void MouseMove(const QPoint& at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys);
    void MouseUp(const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers keys);
    TRect ToolRect(int x, int y) const;
    void NewObjectSize(int& width, int& height) const;
    bool AcceptsField(const QDropEvent& event) const;
    void HoverCursor(const QPoint& at);
    void FindSplitter(const QPoint& at);
    void DetectDropDown(const QPoint& at);
    void ShowDropDownList();
    void DropDownListClick();
    bool HitsHandle(const QPoint& at, int hx, int hy) const;
    int HitObject(const QPoint& at) const;
    void UnselectAll();
    void SelectBandContents(Qt::KeyboardModifiers keys);
    void DragMove(int dx, int dy);
    void DragResizeOne(int dx, int dy);
    void FinishRubberBand();
    void FinishSplit();
    void FinishResizeMany();
    void FinishMove();
    void InsertObject();
    TKXView* CreateForKind();
    void PlaceNewObject(TKXView* view, TRect rect);
    void AddSubReportPage(TKXView* view);
    void RenderObjects();
    void FillBackground(class QPainter& painter);
    void DrawMarkers(TKXView* view, class TCanvas& canvas);
    void DrawBackPicture(class TKXReportPage& page, class TCanvas& canvas);
    void MarkObjectsOnNoBand(class QPainter& painter);
    void DrawPageFrame(class TKXReportPage& page, class QPainter& painter);
    void DrawOverlays(class QPainter& painter);

    QImage FImage;
    bool FImageDirty = true;
    bool FHandlesShown = true;
    bool FOutlinesShown = false;
    Drag FDrag = Drag::None;
    bool FFirstMove = false;
    bool FKeepTool = false;
    Qt::CursorShape FCursor = Qt::ArrowCursor;
    bool FFollowLeft = false, FFollowTop = false; // which edges of a single object follow
    bool FSizeX = false, FSizeY = false;
    std::vector<Remembered> FRemembered;
    // The splitter: its line, where it started and the two objects.
    int FSplitX = 0, FSplitStart = 0;
    TKXView* FSplitLeft = nullptr;
    TKXView* FSplitRight = nullptr;
};
