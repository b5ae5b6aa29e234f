#pragma once

// The row at the foot of the installed-extensions page that opens the maker: a divider, then a
// rounded panel with the sparkles plate, the maker's title and note, and the open button, which
// calls the model's `openWindow`.
//
// Thread contract: main thread only.

#include "Maker/ExtensionMakerModel.h"

#include <QWidget>

namespace velmo {

class FinderButton;

class ExtensionMakerRow : public QWidget {
public:
    explicit ExtensionMakerRow(ExtensionMakerModel& model, QWidget* parent = nullptr);
    FinderButton* openButton() const { return open_; }

private:
    FinderButton* open_ = nullptr;
};

} // namespace velmo
