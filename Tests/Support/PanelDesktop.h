#pragma once

// A private X server managed by openbox, and another program's client on it that makes windows
// and reads what the window manager says of them. The X headers stay in its source, away from
// Qt's, which they break.

#include <cstdint>
#include <memory>
#include <string>

namespace velmo {

class PanelDesktop {
public:
    // The desktop, or nothing with the reason in `whyNot`.
    static std::unique_ptr<PanelDesktop> start(std::string& whyNot);
    ~PanelDesktop();
    PanelDesktop(const PanelDesktop&) = delete;
    PanelDesktop& operator=(const PanelDesktop&) = delete;

    const std::string& display() const;

    // A managed window of the client at the position it asks for (root coordinates), with its
    // class and process number; mapped. With `above` it is kept above others and, like a palette,
    // takes no focus.
    std::uint64_t clientWindow(const std::string& className, unsigned long pid, int x, int y, int width,
                               int height, bool above);
    // Destroys every window made so far.
    void destroyWindows();
    std::uint64_t activeWindow();
    std::uint64_t inputFocus();
    bool isViewable(std::uint64_t window);
    // A compositing manager holds the screen's selection.
    bool hasCompositor();
    // Where the window's top-left corner is on the root.
    std::pair<int, int> rootPosition(std::uint64_t window);
    // How many button presses the client's window has received so far.
    int buttonPresses(std::uint64_t window);

private:
    struct State;
    explicit PanelDesktop(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace velmo
