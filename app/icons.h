#pragma once
// Icons drawn at run time: one per document kind for the toolbar, the search glass and the tree images.

#include <QIcon>

namespace tuk::ui {

// `kind` 0..4 in toolbar order (PS, SA, DI, NE, PR).
QIcon kindIcon(int kind);
// The program's own icon: the kinds' document with a band of their five colours (as the package's icon).
QIcon appIcon();
QIcon searchIcon();
// Images of the DIFFIDE tree (1, 3, 4, 5, 6); a null icon for any other number.
QIcon treeImage(int image);

} // namespace tuk::ui
