// drawn_images.h - the monitor's images, painted with QPainter at start: the
// sixteen 16 x 16 toolbar images, the eight 16-pixel images of the tree
// (0 for detail lines, n for a layer of level n) and the program's icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <vector>

namespace qmx::ui {

inline constexpr int kImageSize = 16;
inline constexpr int kTreeImageCount = 8;

// Toolbar image 0 to 15, in the order of the toolbar's command buttons.
QPixmap ToolbarPixmap(int index);
std::vector<QPixmap> TreePixmaps();
QIcon ProgramIcon();

} // namespace qmx::ui
