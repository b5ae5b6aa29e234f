// A small Qt window for the accessibility tests: a line edit holding "hello accessible world" (or
// the text of a --text=<text> argument) and an Edit menu whose Cut, Copy and Paste carry the usual
// shortcuts. Once shown it prints one line:
//   ready <window id> <field x> <field y> <field width> <field height> <text left> <width of "hello">
//         <width of the whole text>
// with positions relative to the window's client area, so that a test can place the glyphs on
// screen through the X server itself. With --toolbar the window also has a tool bar of three
// buttons (New, Open, Save) and prints a second line:
//   toolbar <x> <y> <width> <height>
// relative to the client area as well. Each later change of the field's text prints
//   text <the field's text>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

class ProbeField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // Where the text starts inside the field, as the field paints it.
    int textLeft() const {
        QStyleOptionFrame option;
        initStyleOption(&option);
        QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        // The field keeps two pixels between its contents edge and the first glyph.
        return contents.x() + textMargins().left() + 2;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Velmo accessible probe");
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    QString text = "hello accessible world";
    bool withToolbar = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--toolbar") == 0) withToolbar = true;
        if (std::strncmp(argv[i], "--text=", 7) == 0) text = QString::fromUtf8(argv[i] + 7);
    }
    auto* field = new ProbeField(text, central);
    layout->addWidget(field);
    layout->addStretch();
    window.setCentralWidget(central);
    QMenu* edit = window.menuBar()->addMenu("Edit");
    QAction* cut = edit->addAction("Cut", field, &QLineEdit::cut);
    cut->setShortcut(QKeySequence::Cut);
    QAction* copy = edit->addAction("Copy", field, &QLineEdit::copy);
    copy->setShortcut(QKeySequence::Copy);
    QAction* paste = edit->addAction("Paste", field, &QLineEdit::paste);
    paste->setShortcut(QKeySequence::Paste);
    QToolBar* toolbar = nullptr;
    if (withToolbar) {
        toolbar = window.addToolBar("Tools");
        toolbar->setMovable(false);
        for (const char* name : {"New", "Open", "Save"})
            toolbar->addAction(name);
    }
    QObject::connect(field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("text %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    window.resize(420, 160);
    window.move(60, 80);
    window.show();
    field->setFocus();
    QTimer::singleShot(300, [&] {
        QPoint origin = field->mapTo(&window, QPoint(0, 0));
        const QFontMetrics metrics(field->font());
        std::printf("ready %lu %d %d %d %d %d %d %d\n", static_cast<unsigned long>(window.winId()),
                    origin.x(), origin.y(), field->width(), field->height(), field->textLeft(),
                    metrics.horizontalAdvance("hello"), metrics.horizontalAdvance(field->text()));
        if (toolbar) {
            QPoint corner = toolbar->mapTo(&window, QPoint(0, 0));
            std::printf("toolbar %d %d %d %d\n", corner.x(), corner.y(), toolbar->width(), toolbar->height());
        }
        std::fflush(stdout);
    });
    return application.exec();
}
