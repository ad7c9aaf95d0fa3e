#pragma once
// Holds back the painting of a widget that long work changes many times a second (a progress
// line, a bar, a status panel): the widget keeps every change, but it paints at most once per
// interval (Interval, or longer for a widget that is costly to paint and shows little that
// people follow closely); changes held back paint when the interval is over, as soon as events
// are handled.
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class QWidget;

class TKXPaintPacer {
  public:
    static constexpr int Interval = 50; // milliseconds

    explicit TKXPaintPacer(QWidget& widget, int interval = Interval);
    // Call before changing the widget: the change paints when events are next handled if
    // painting was last let through an interval ago, else when the interval is over.
    // Answers whether the change paints at once (false: it is held back).
    bool BeforeChange();
    // The next change paints when events are next handled (the window or its bar appears).
    void LetThrough();
    // Called whenever painting is let through, before the widget paints: a change that was
    // held back and not yet made goes in here.
    std::function<void()> OnLetThrough;

  private:
    void PaintHeldBack();

    QWidget& FWidget;
    int FInterval;
    QElapsedTimer FLetThrough; // since painting was last let through
    QTimer FTimer;             // paints what was held back when the interval is over
};
