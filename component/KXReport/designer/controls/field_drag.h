#pragma once
// The drag format of a field dragged from the insert-fields window. The payload is the field
// text as the window gives it (code page 936 bytes), so that the page and the script accept
// only drags from that list and know what to insert.
inline constexpr char KXFieldDragFormat[] = "application/x-kxreport-field";
