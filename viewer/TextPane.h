#ifndef KY_VIEWER_TEXTPANE_H
#define KY_VIEWER_TEXTPANE_H

#include <string>

// The read-only text box in which the viewer shows a file. The dialog
// implements it on its rich edit; tests record the calls.
class TextPane
{
public:
    virtual ~TextPane() = default;
    // Replaces the whole text; an empty text clears the box.
    virtual void setText(const std::string &text) = 0;
    // Inserts the text at the caret, leaving the caret behind it.
    virtual void insertAtCaret(const std::string &text) = 0;
    // Puts the caret at the start and scrolls it into view.
    virtual void caretToStart() = 0;
    // Sets the face name of all text in the box; nothing else of the font changes.
    virtual void setFaceName(const std::string &face) = 0;
};

#endif
