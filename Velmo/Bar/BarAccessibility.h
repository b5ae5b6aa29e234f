#pragma once

// The bar's view to assistive technology: one button per shown item, labelled with its title, that
// presses the item; an item with alternates also tells how to reach them and offers an action that
// opens them. Separators, plates and the other drawn layers are not exposed.
//
// Thread contract: main thread only.

namespace velmo {

// Installs, once per process, the factory that gives every bar view its accessible interface.
void installBarAccessibility();

} // namespace velmo
