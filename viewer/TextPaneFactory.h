#ifndef KY_VIEWER_TEXTPANEFACTORY_H
#define KY_VIEWER_TEXTPANEFACTORY_H

#include "TextPane.h"

#include <memory>

namespace kp::ui {
class Window;
}

// What provides the viewer's text box: it makes the box's control class
// known before the dialog is created, and then gives the pane over the box
// the dialog holds. The program ends when it cannot be loaded.
class TextPaneFactory
{
public:
    virtual ~TextPaneFactory() = default;
    // Makes the text box's class available to dialog templates; false when
    // it cannot be.
    virtual bool load() = 0;
    // The pane over `box`; null when the box is of a kind it does not serve.
    virtual std::unique_ptr<TextPane> makePane(kp::ui::Window &box) = 0;
};

// The factory of the widget model's rich edit.
class RichEditPanes : public TextPaneFactory
{
public:
    bool load() override;
    std::unique_ptr<TextPane> makePane(kp::ui::Window &box) override;
};

// The class name the dialog template gives the text box.
inline constexpr const char *kRichEditClass = "RichEdit20A";

#endif
