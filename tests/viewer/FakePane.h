#ifndef KY_TEST_VIEWER_FAKEPANE_H
#define KY_TEST_VIEWER_FAKEPANE_H

#include "TextPane.h"

#include <string>
#include <vector>

// A text pane that keeps its text, caret and face as a rich edit would, and
// logs every call.
class FakePane : public TextPane
{
public:
    void setText(const std::string &text) override
    {
        cText = text;
        cCaret = text.size();
        cLog.push_back("setText");
    }
    void insertAtCaret(const std::string &text) override
    {
        cText.insert(cCaret, text);
        cCaret += text.size();
        cLog.push_back("insert");
    }
    void caretToStart() override
    {
        cCaret = 0;
        cLog.push_back("caretToStart");
    }
    void setFaceName(const std::string &face) override
    {
        cFace = face;
        cLog.push_back("face " + face);
    }

    std::string cText;
    size_t cCaret = 0;
    std::string cFace;
    std::vector<std::string> cLog;
};

#endif
