#pragma once
// The designers add no page beyond the most a layout can hold: the objects of such a page could
// never be saved.
class QWidget;
class TKXPages;

// True when `added` more pages fit; otherwise says why in a message box and answers false.
bool KXRoomForPages(QWidget* parent, const TKXPages& pages, int added = 1);

// Raises EKXTooManyPages, saying why, when the layout holds more pages than a layout can: the
// designers save no such layout, even with the pages beyond empty.
void KXCheckPagesToSave(const TKXPages& pages);
