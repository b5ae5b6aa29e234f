#pragma once

// What an element of another application's accessibility tree is: the desktop's own roles, with
// the numbers the accessibility bus gives them, so that a backend takes a role number as it comes.
// Whether a text is one line or many, or hidden, is the element's state, not its role.
//
// The families below are the groupings the program's checks share; each check names the roles
// beyond them itself. Pure; safe from any thread.

#include <cstdint>
#include <optional>

namespace velmo {

namespace Platform {

enum class AccessibleRole : std::uint32_t {
    invalid = 0,
    acceleratorLabel,
    alert,
    animation,
    arrow,
    calendar,
    canvas,
    checkBox,
    checkMenuItem,
    colorChooser,
    columnHeader,
    comboBox,
    dateEditor,
    desktopIcon,
    desktopFrame,
    dial,
    dialog,
    directoryPane,
    drawingArea,
    fileChooser,
    filler,
    focusTraversable,
    fontChooser,
    frame,
    glassPane,
    htmlContainer,
    icon,
    image,
    internalFrame,
    label,
    layeredPane,
    list,
    listItem,
    menu,
    menuBar,
    menuItem,
    optionPane,
    pageTab,
    pageTabList,
    panel,
    passwordText,
    popupMenu,
    progressBar,
    button,
    radioButton,
    radioMenuItem,
    rootPane,
    rowHeader,
    scrollBar,
    scrollPane,
    separator,
    slider,
    spinButton,
    splitPane,
    statusBar,
    table,
    tableCell,
    tableColumnHeader,
    tableRowHeader,
    tearoffMenuItem,
    terminal,
    text,
    toggleButton,
    toolBar,
    toolTip,
    tree,
    treeTable,
    unknown,
    viewport,
    window,
    extended,
    header,
    footer,
    paragraph,
    ruler,
    application,
    autocomplete,
    editBar,
    embedded,
    entry,
    chart,
    caption,
    documentFrame,
    heading,
    page,
    section,
    redundantObject,
    form,
    link,
    inputMethodWindow,
    tableRow,
    treeItem,
    documentSpreadsheet,
    documentPresentation,
    documentText,
    documentWeb,
    documentEmail,
    comment,
    listBox,
    grouping,
    imageMap,
    notification,
    infoBar,
    levelBar,
    titleBar,
    blockQuote,
    audio,
    video,
    definition,
    article,
    landmark,
    log,
    marquee,
    math,
    rating,
    timer,
    staticText,
    mathFraction,
    mathRoot,
    subscript,
    superscript,
    descriptionList,
    descriptionTerm,
    descriptionValue,
    footnote,
    contentDeletion,
    contentInsertion,
    mark,
    suggestion,
    menuButton,
    switchButton,
};

namespace AccessibleRoles {

// The role of a number the bus gave; nothing for numbers the desktop has no role for.
constexpr std::optional<AccessibleRole> fromNumber(std::uint32_t number) {
    if (number == 0 || number > static_cast<std::uint32_t>(AccessibleRole::switchButton)) return std::nullopt;
    return static_cast<AccessibleRole>(number);
}

// Text the user types into: one line or many, a password, a combo box's entry, a word
// processor's page.
constexpr bool isTextEntry(AccessibleRole role) {
    using enum AccessibleRole;
    return role == entry || role == text || role == passwordText || role == documentText || role == comboBox;
}

// Text shown to be read: labels, paragraphs, headings, captions.
constexpr bool isStaticText(AccessibleRole role) {
    using enum AccessibleRole;
    return role == label || role == paragraph || role == heading || role == caption || role == staticText;
}

// Elements that only hold others: panels, sections, forms, a document's frame, a view's viewport.
constexpr bool isGrouping(AccessibleRole role) {
    using enum AccessibleRole;
    return role == filler || role == panel || role == viewport || role == documentFrame || role == section ||
           role == form || role == grouping || role == blockQuote || role == article || role == landmark;
}

// Buttons pressed with one click: push, toggle and menu buttons.
constexpr bool isButton(AccessibleRole role) {
    using enum AccessibleRole;
    return role == button || role == toggleButton || role == menuButton;
}

// Items of a menu, whatever they do when chosen.
constexpr bool isMenuItem(AccessibleRole role) {
    using enum AccessibleRole;
    return role == menuItem || role == checkMenuItem || role == radioMenuItem || role == tearoffMenuItem;
}

} // namespace AccessibleRoles

} // namespace Platform

} // namespace velmo
