// The viewer's text pane on the widget model's rich edit.
#include "TextPaneFactory.h"

#include "ui/Controls.h"
#include "ui/Dialog.h"

using namespace kp::ui;

namespace {

class RichEditPane : public TextPane
{
public:
    explicit RichEditPane(RichEdit &box) : cBox(box) {}

    void setText(const std::string &text) override { cBox.setText(text); }
    void insertAtCaret(const std::string &text) override { cBox.insertAtCaret(text); }
    void caretToStart() override
    {
        cBox.setCaret(0);
        cBox.setFirstVisibleLine(0);
    }
    void setFaceName(const std::string &face) override { cBox.setFaceName(face); }

private:
    // Not owned: the box must outlive the pane.
    RichEdit &cBox;
};

} // namespace

bool RichEditPanes::load()
{
    // Has to run before the dialog is created, because the template names its text box by this
    // class. The parent window creates the control from the template item.
    registerControlKind(kRichEditClass, [](Window &parent, const DialogItem &item, const Rect &pixels) -> Window * {
        return parent.create<RichEdit>(&parent, item.id, item.text, item.style, pixels);
    });
    return true;
}

std::unique_ptr<TextPane> RichEditPanes::makePane(Window &box)
{
    // A box of another kind gives null here, upon which ViewerDialog::create destroys the dialog
    // and returns null itself.
    auto *richEdit = dynamic_cast<RichEdit *>(&box);
    if (!richEdit)
        return nullptr;
    return std::make_unique<RichEditPane>(*richEdit);
}
