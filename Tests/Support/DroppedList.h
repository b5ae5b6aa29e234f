#pragma once

// What a combo box's dropped-down list draws: its list is a window of its own, which takes its
// colours from elsewhere than the combo's window, so a test opens it and reads the pixels.
//
// Thread contract: main thread only, with Qt's application made.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>

namespace velmo::testing {

// The lightness of the dropped-down list's ground beside its last item, which is not the current
// one when the combo holds two items or more. The list is closed again.
inline int droppedListGround(QComboBox& combo) {
    combo.showPopup();
    QApplication::processEvents();
    const QImage drawn = combo.view()->viewport()->grab().toImage();
    combo.hidePopup();
    return drawn.pixelColor(drawn.width() - 3, drawn.height() - 3).lightness();
}

} // namespace velmo::testing
