#pragma once
// Docks, toolbars and their items, menu items built in code, and the flat combo box: the
// toolbar framework of the preview and the designers on Qt's main-window toolbars.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

class QMainWindow;

class TToolbar97;

// One side of a window that holds toolbars in rows. A toolbar's place in it is its row and its
// position (pixels from the dock's start), which is what the settings keep.
class TKXDock : public QObject {
    Q_OBJECT
  public:
    TKXDock(QMainWindow* form, Qt::ToolBarArea position, const QString& name);

    QMainWindow* Form() const { return FForm; }
    Qt::ToolBarArea Position() const { return FPosition; }
    // Docks the toolbar in row `row` at pixel `pos`; the rows are laid out again so that each
    // toolbar keeps its row and its order by position.
    void DockToolbar(TToolbar97* toolbar, int pos, int row);
    // The dock that holds the toolbar now, or nullptr while it floats.
    static TKXDock* DockOf(const TToolbar97* toolbar);
    // Docks are found by name among the window's children, as the settings name them.
    static TKXDock* FindDock(QMainWindow* form, const QString& name);

  private:
    void Rearrange();

    QMainWindow* FForm;
    Qt::ToolBarArea FPosition;
};

class TToolbar97 : public QToolBar {
    Q_OBJECT
  public:
    TToolbar97(QMainWindow* form, const QString& name);

    // Row and position in the current dock, as the user sees them now (floating: both 0).
    int DockRow() const;
    int DockPos() const;
    TKXDock* CurrentDock() const { return TKXDock::DockOf(this); }
    // Floats the toolbar with its top-left at the given screen point.
    void Float(const QPoint& topLeft);

  private:
    friend class TKXDock;
    int FRequestedPos = 0;
    int FRequestedRow = 0;
};

class TKXToolbarSep {
  public:
    explicit TKXToolbarSep(QToolBar* toolbar = nullptr);
    void AddTo(QToolBar* toolbar);
    QAction* Action() const { return FAction; }

  private:
    QAction* FAction = nullptr;
};

class TKXEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TKXEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    // Puts the edit on the toolbar unless it is there already.
    void AddTo(QToolBar* toolbar);
};

// A flat toolbar button; Dropdown buttons show an arrow that opens their menu or panel.
class TKXToolbarButton : public QToolButton {
    Q_OBJECT
  public:
    explicit TKXToolbarButton(QWidget* parent = nullptr);
    // Makes the control the button's parent unless it already is (on a toolbar: appended).
    void AddTo(QWidget* parent);
    // Buttons of one group index other than 0 act as radio buttons.
    void SetGroupIndex(int value, bool allowAllUp = false);
    int GroupIndex() const { return FGroupIndex; }

  private:
    int FGroupIndex = 0;
};

class TKXMenuBar : public QMenuBar {
    Q_OBJECT
  public:
    using QMenuBar::QMenuBar;
};

class TKXCustomMenuItem : public QAction {
    Q_OBJECT
  public:
    explicit TKXCustomMenuItem(QObject* owner);

    // The check mark. Only a checked item is checkable, so an unchecked one shows no empty
    // box, and any item can be checked at any time.
    bool Checked() const { return isChecked(); }
    void SetChecked(bool value);

    // The item's own submenu, made on first use.
    QMenu* SubMenu();
    void AddToMenu(QMenuBar* menuBar);
    void AddToItem(TKXCustomMenuItem* item);
    void AddToPopup(QMenu* popup);
    int Tag = 0;
    int HelpContext = 0;

  private:
    QMenu* FSubMenu = nullptr;
};

class TKXMenuItem : public TKXCustomMenuItem {
    Q_OBJECT
  public:
    using TKXCustomMenuItem::TKXCustomMenuItem;
};

class TKXSubMenuItem : public TKXMenuItem {
    Q_OBJECT
  public:
    using TKXMenuItem::TKXMenuItem;
};

class TKXSeparatorMenuItem : public TKXMenuItem {
    Q_OBJECT
  public:
    explicit TKXSeparatorMenuItem(QObject* owner);
};

// Items owned by the application object, for the pop-up menus the report objects build.
TKXSeparatorMenuItem* KXNewSeparatorItem();
TKXMenuItem* KXNewMenuItem(const QString& caption, const QKeySequence& shortcut, bool checked, bool enabled,
                           const std::function<void(QObject* Sender)>& onClick, int helpContext,
                           const QString& name, int tag);

// A combo box with the flat toolbar look: a plain frame until the mouse or the focus makes it
// hot. Disabled, it takes its parent's colour. The mouse wheel never changes its selection.
class TCustomComboBox97 : public QComboBox {
    Q_OBJECT
  public:
    explicit TCustomComboBox97(QWidget* parent = nullptr);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool IsHot() const;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void UpdateLook();
    void TakeParentColor();
    void RestoreColor();

    bool FFlat = false;
    bool FHover = false;
    // The colours of the enabled control, kept while it is disabled.
    QPalette FEnabledPalette;
    bool FOwnPalette = false;
    bool FParentColored = false;
};

class TKXComboBox97 : public TCustomComboBox97 {
    Q_OBJECT
  public:
    explicit TKXComboBox97(QWidget* parent = nullptr);
};
